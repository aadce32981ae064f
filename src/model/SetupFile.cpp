#include "model/SetupFile.h"

#include "base/RegularFile.h"
#include "base/SecretText.h"
#include "base/UserPrompts.h"
#include "base/Windows1252.h"
#include "model/DataTable.h"
#include "model/SetupDefaults.h"
#include "model/XmlReader.h"
#include "model/XmlWriter.h"

#include <QList>
#include <QSet>

namespace wf {

namespace {

enum class Stored {
    Always,
    WhenYes,   // written only when yes; a file without it means no
    Scrambled, // the FTP password
    // Written only when it differs from a new Setup's default; a file
    // without it means the default. The Checksum tag pair: the files of a
    // Setup that does not use it stay as Wrenfold wrote them before it.
    WhenNotDefault,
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
         {{"TitleTagStart", "TitleTagStart"},
          {"TitleTagEnd", "TitleTagEnd"},
          {"TitleTagShow", "TitleTagShow"},
          {"NotesTagStart", "NotesTagStart"},
          {"NotesTagEnd", "NotesTagEnd"},
          {"NotesTagShow", "NotesTagShow"},
          {"FileNameTagStart", "FileNameTagStart"},
          {"FileNameTagEnd", "FileNameTagEnd"},
          {"FileNameTagShow", "FileNameTagShow"},
          {"SizeTagStart", "SizeTagStart"},
          {"SizeTagEnd", "SizeTagEnd"},
          {"SizeTagShow", "SizeTagShow"},
          {"DateTagStart", "DateTagStart"},
          {"DateTagEnd", "DateTagEnd"},
          {"DateTagShow", "DateTagShow"},
          {"VersionTagStart", "VersionTagStart"},
          {"VersionTagEnd", "VersionTagEnd"},
          {"VersionTagShow", "VersionTagShow"},
          {"SectionTagStart", "SectionTagStart"},
          {"SectionTagEnd", "SectionTagEnd"},
          {"SectionTagShow", "SectionTagShow"},
          {"PreTagStart", "PreTagStart"},
          {"PreTagShow", "PreTagShow"},
          {"PostTagStart", "PostTagStart"},
          {"PostTagShow", "PostTagShow"},
          {"ChecksumTagStart", "ChecksumTagStart", Stored::WhenNotDefault},
          {"ChecksumTagEnd", "ChecksumTagEnd", Stored::WhenNotDefault},
          {"ChecksumTagShow", "ChecksumTagShow", Stored::WhenNotDefault}}},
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

// Scrambling and unscrambling the password's text, one character to one
// character (the same steps both ways): a character Windows-1252 holds is
// scrambled as its byte; any other character stays as it is, and the key
// moves on over it all the same. Every character of the result is thus one
// Windows-1252 holds exactly when the character it came from is, so the
// reading tells the two kinds apart as the writing did. Such a character
// reaches the file as a character reference of the element text, which the
// reading resolves with the element's other references, once: a password
// typed as "&#300;x" comes back as typed.
QString scramblePasswordText(const QString &text)
{
    const QByteArray &key = scrambleKey();
    QByteArray bytes(text.size(), Qt::Uninitialized);
    QList<bool> kept(text.size(), false);
    for (qsizetype i = 0; i < text.size(); ++i) {
        QByteArray byte = toWindows1252(QStringView(text).sliced(i, 1));
        if (byte.size() == 1 && fromWindows1252(byte) == text[i]) {
            bytes[i] = byte[0];
        } else {
            // The key's own character at this place: ScrambleText leaves it
            // as it is.
            bytes[i] = key[key.size() - 1 - i % key.size()];
            kept[i] = true;
        }
        wipe(byte);
    }
    QByteArray scrambled = ScrambleText(bytes, key);
    QString result = fromWindows1252(scrambled);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (kept[i])
            result[i] = text[i];
    }
    wipe(bytes);
    wipe(scrambled);
    return result;
}

QString scrambledPassword(const QString &password)
{
    return scramblePasswordText(cutToWidth(password, kPasswordBuffer));
}

QString unscrambledPassword(const QString &elementText)
{
    // Each character is unscrambled by its position alone, so cutting to the
    // field's width happens after.
    return scramblePasswordText(cutToWidth(elementText, kPasswordBuffer));
}

// Whether `stored` is a new Setup's default of `field`: a yes/no that is no
// (or without value) where the default is no, a text equal to the default's.
bool isDefault(const char *field, const QVariant &stored)
{
    const QVariant standard = defaultSetting(QString::fromLatin1(field));
    if (standard.typeId() == QMetaType::Bool)
        return stored.toBool() == standard.toBool();
    return DataTable::textOf(stored) == standard.toString();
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
    staged.insertCopyOfRowInForce(tSettings);
}

void applyGroup(const XmlReader &xml, pugi::xml_node element, const SetupGroup &group, bool firstTime,
                DataTable &staged)
{
    staged.edit();
    for (const SetupValue &value : group.values) {
        const int field = staged.field(QString::fromLatin1(value.field));
        if (firstTime && value.stored == Stored::WhenYes)
            staged.setValue(field, false);
        if (firstTime && value.stored == Stored::WhenNotDefault)
            staged.setValue(field, defaultSetting(QString::fromLatin1(value.field)));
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
                if (value.stored == Stored::WhenNotDefault && isDefault(value.field, stored))
                    continue;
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
    if (!entryExists(path))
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
