#include "model/SetupFile.h"

#include "app/UserPrompts.h"
#include "model/DataTable.h"
#include "model/SecretText.h"
#include "model/Windows1252.h"
#include "model/XmlReader.h"
#include "model/XmlWriter.h"

#include <QFileInfo>
#include <QList>
#include <QSet>

namespace wf {

namespace {

enum class Stored {
    Always,
    WhenYes,   // written only when yes; a file without it means no
    Scrambled, // the FTP password
};

struct SetupValue
{
    const char *element;
    const char *field;
    Stored stored = Stored::Always;
};

struct SetupGroup
{
    const char *name;
    QList<SetupValue> values;
};

// The setup file's element tree: the groups under the root "Settings" and the
// value elements of each, in the order in which they are written.
const QList<SetupGroup> &setupLayout()
{
    static const QList<SetupGroup> layout = {
        {"LinkFileSetup",
         {{"FileName", "Filename"},
          {"ServerDirectory", "FileServerDir"},
          {"FindStartTag", "StartTag"},
          {"FindEndTag", "EndTag"},
          {"AltLinkText", "AltLinkText"},
          {"PreviewURL", "URL"},
          {"FileOnServer", "FileOnServer"},
          {"LinksInTitle", "LinksInTitle"},
          {"BulletItems", "BulletItems"},
          {"UseAltText", "UseAltText", Stored::WhenYes},
          {"SortDescend", "SortDescend", Stored::WhenYes}}},
        {"FTPSetup",
         {{"FTPUser", "FTPUser"},
          {"FTPPassword", "FTPPassword", Stored::Scrambled},
          {"FTPHost", "FTPHost"},
          {"FTPPassive", "FTPPassive"}}},
        {"LinkedItemsSetup",
         {{"LocalFileDirectory", "LocalFileDirectory"},
          {"ServerFileDirectory", "Directory"},
          {"FileURLPrefix", "FileURLPrefix"}}},
        {"TagSetup",
         {{"TitleTagStart", "TitleTagStart"},       {"TitleTagEnd", "TitleTagEnd"},
          {"TitleTagShow", "TitleTagShow"},         {"NotesTagStart", "NotesTagStart"},
          {"NotesTagEnd", "NotesTagEnd"},           {"NotesTagShow", "NotesTagShow"},
          {"FileNameTagStart", "FileNameTagStart"}, {"FileNameTagEnd", "FileNameTagEnd"},
          {"FileNameTagShow", "FileNameTagShow"},   {"SizeTagStart", "SizeTagStart"},
          {"SizeTagEnd", "SizeTagEnd"},             {"SizeTagShow", "SizeTagShow"},
          {"DateTagStart", "DateTagStart"},         {"DateTagEnd", "DateTagEnd"},
          {"DateTagShow", "DateTagShow"},           {"VersionTagStart", "VersionTagStart"},
          {"VersionTagEnd", "VersionTagEnd"},       {"VersionTagShow", "VersionTagShow"},
          {"SectionTagStart", "SectionTagStart"},   {"SectionTagEnd", "SectionTagEnd"},
          {"SectionTagShow", "SectionTagShow"},     {"PreTagStart", "PreTagStart"},
          {"PreTagShow", "PreTagShow"},             {"PostTagStart", "PostTagStart"},
          {"PostTagShow", "PostTagShow"}}},
    };
    return layout;
}

// The password passes through a buffer of this many characters both ways.
constexpr int kPasswordBuffer = 255;

const QByteArray &scrambleKey()
{
    static const QByteArray key(kScrambleKey);
    return key;
}

// The password's element text: its Windows-1252 bytes scrambled, one
// character per byte. A character that Windows-1252 cannot hold travels as
// a character reference inside the scrambled bytes.
QString scrambledPassword(const QString &password)
{
    QByteArray bytes = toWindows1252(cutToWidth(password, kPasswordBuffer));
    const QString scrambled = fromWindows1252(ScrambleText(bytes, scrambleKey()));
    wipe(bytes);
    return scrambled;
}

QString unscrambledPassword(const QString &elementText)
{
    // Each byte is unscrambled by its position alone, so cutting after
    // unscrambling gives what cutting before would; cutting last lets a
    // character that travels as a reference count as one.
    QByteArray bytes = ScrambleText(toWindows1252(elementText), scrambleKey());
    QString plain = fromWindows1252(bytes);
    wipe(bytes);
    QString password = cutToWidth(XmlReader::resolveWideReferences(plain), kPasswordBuffer);
    wipe(plain);
    return password;
}

const SetupGroup *groupNamed(pugi::xml_node element)
{
    for (const SetupGroup &group : setupLayout()) {
        if (XmlReader::hasName(element, group.name))
            return &group;
    }
    return nullptr;
}

// Starts `staged` as a copy of the SettingsRecord's row in force, pending
// edits included; it stays empty when there is none.
void copyRowInForce(const DataTable &tSettings, DataTable &staged)
{
    if (tSettings.currentRow() < 0 && !tSettings.isEditing())
        return;
    staged.insert();
    for (int field = 0; field < tSettings.fields().size(); ++field)
        staged.setValue(field, tSettings.value(field));
    staged.post();
}

void applyGroup(const XmlReader &xml, pugi::xml_node element, const SetupGroup &group, bool firstTime,
                DataTable &staged)
{
    staged.edit();
    for (const SetupValue &value : group.values) {
        const int field = staged.field(QString::fromLatin1(value.field));
        if (firstTime && value.stored == Stored::WhenYes)
            staged.setValue(field, false);
        const pugi::xml_node node = XmlReader::findChild(element, value.element);
        if (!node)
            continue;
        const QString text = xml.text(node);
        staged.setFromText(field, value.stored == Stored::Scrambled ? unscrambledPassword(text) : text);
    }
    staged.post();
}

} // namespace

bool SaveSetupFile(const QString &path, const DataTable &tSettings, UserPrompts &prompts)
{
    return writeReportingFailures(prompts, [&] {
        XmlWriter xml;
        xml.startElement(u"Settings");
        for (const SetupGroup &group : setupLayout()) {
            xml.startElement(QString::fromLatin1(group.name));
            for (const SetupValue &value : group.values) {
                const QVariant stored = tSettings.value(tSettings.field(QString::fromLatin1(value.field)));
                if (value.stored == Stored::WhenYes && !stored.toBool())
                    continue;
                const QString text = DataTable::textOf(stored);
                xml.textElement(QString::fromLatin1(value.element),
                                value.stored == Stored::Scrambled ? scrambledPassword(text) : text);
            }
            xml.endElement();
        }
        xml.endElement();
        xml.save(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    });
}

bool LoadSetupFile(const QString &path, DataTable &tSettings, DataTable &tFiles, UserPrompts &prompts)
{
    if (!QFileInfo::exists(path))
        return true;
    const XmlReader xml(path);
    if (!XmlReader::hasName(xml.root(), "Settings")) {
        prompts.message(MessageIcon::Error, QString::fromLatin1(kNotSettingsMessage), MessageButtons::Ok);
        return false;
    }

    DataTable staged(tSettings.name(), tSettings.fields());
    copyRowInForce(tSettings, staged);
    QSet<const SetupGroup *> applied;
    for (pugi::xml_node element = xml.root().first_child(); element; element = element.next_sibling()) {
        const SetupGroup *group = element.type() == pugi::node_element ? groupNamed(element) : nullptr;
        if (!group)
            continue;
        const bool firstTime = !applied.contains(group);
        applied.insert(group);
        applyGroup(xml, element, *group, firstTime, staged);
    }

    tSettings.takeRowsFrom(staged);
    tFiles.clear();
    return true;
}

QByteArray ScrambleText(const QByteArray &text, const QByteArray &key)
{
    QByteArray result = text;
    if (result.isEmpty() || key.isEmpty())
        return result;
    qsizetype j = key.size() - 1;
    for (char &c : result) {
        if (j < 0)
            j = key.size() - 1;
        if (c != key[j])
            c = static_cast<char>(c ^ key[j]);
        --j;
    }
    return result;
}

} // namespace wf
