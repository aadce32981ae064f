#include "model/SetupDefaults.h"

#include "model/DataTable.h"

#include <QDir>
#include <QList>

namespace wf {

namespace {

struct Default
{
    const char *field;
    QVariant value;
};

// The defaults of a new Setup, in the order in which they are set.
// LocalFileDirectory depends on the ProgramFolder and is filled in on use.
QList<Default> defaultSettings()
{
    const QString web = QString::fromLatin1(kExampleWebHost);
    const QString three = QStringLiteral("   ");
    return {
        {"StartTag", QStringLiteral("<!-- LINKSTART -->")},
        {"EndTag", QStringLiteral("<!-- LINKEND -->")},
        {"Filename", QStringLiteral("Files.html")},
        {"URL", web + QStringLiteral("/Files.html")},
        {"Directory", QStringLiteral("Files")},
        {"LocalFileDirectory", QVariant()},
        {"FileURLPrefix", QStringLiteral("http://") + web + QStringLiteral("/Files/")},
        {"SortDescend", false},
        {"FileOnServer", false},
        {"AltLinkText", QStringLiteral("Click here to Download Now")},
        {"UseAltText", false},
        {"LinksInTitle", false},
        {"BulletItems", false},
        {"VersionTagShow", true},
        {"VersionTagStart", three},
        {"VersionTagEnd", QString()},
        {"FileNameTagShow", true},
        {"FileNameTagStart", QString()},
        {"FileNameTagEnd", QStringLiteral("</a>")},
        {"NotesTagShow", true},
        {"NotesTagStart", QString()},
        {"NotesTagEnd", QStringLiteral("<br />")},
        {"TitleTagShow", true},
        {"TitleTagStart", QStringLiteral("<strong>")},
        {"TitleTagEnd", QStringLiteral("</strong>")},
        {"DateTagShow", true},
        {"DateTagStart", three},
        {"DateTagEnd", QStringLiteral("<br />")},
        {"SizeTagShow", true},
        {"SizeTagStart", QString()},
        {"SizeTagEnd", QStringLiteral("<br /><br />")},
        {"PreTagStart", QString()},
        {"PreTagShow", false},
        {"PostTagStart", QString()},
        {"PostTagShow", false},
        {"FileServerDir", QString()},
        {"FTPUser", QString::fromLatin1(kPlaceholderUser)},
        {"FTPPassword", QString::fromLatin1(kPlaceholderPassword)},
        {"FTPHost", QString::fromLatin1(kExampleFtpHost)},
        {"FTPPassive", true},
        {"ChecksumTagShow", false},
        {"ChecksumTagStart", QStringLiteral("SHA-256: ")},
        {"ChecksumTagEnd", QStringLiteral("<br />")},
    };
}

} // namespace

void SetDefaultSettings(DataTable &tSettings, const QString &programFolder)
{
    tSettings.cancel();
    while (!tSettings.isEmpty())
        tSettings.remove();
    tSettings.insert();
    const QString localFiles = QDir::toNativeSeparators(programFolder + QStringLiteral("Files"));
    for (const Default &d : defaultSettings()) {
        const QString name = QString::fromLatin1(d.field);
        const bool isLocalFolder = name == QLatin1String("LocalFileDirectory");
        tSettings.setValue(tSettings.field(name), isLocalFolder ? QVariant(localFiles) : d.value);
    }
    tSettings.post();
}

QVariant defaultSetting(QStringView field)
{
    for (const Default &d : defaultSettings()) {
        if (field.compare(QLatin1String(d.field), Qt::CaseInsensitive) == 0)
            return d.value;
    }
    return QVariant();
}

void PostPendingEdits(DataTable &tSettings, DataTable &tFiles)
{
    if (tSettings.isEditing())
        tSettings.post();
    if (tFiles.isEditing())
        tFiles.post();
}

DataTable *newSettingsTable(QObject *parent)
{
    return new DataTable(QStringLiteral("tSettings"), settingsFields(), parent);
}

DataTable *newItemsTable(QObject *parent)
{
    auto *table = new DataTable(QStringLiteral("tFiles"), itemFields(), parent);
    table->setSortField(table->field(item::Order), true);
    return table;
}

} // namespace wf
