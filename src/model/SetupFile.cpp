#include "model/SetupFile.h"

#include "base/RegularFile.h"
#include "base/SecretText.h"
#include "base/UserPrompts.h"
#include "base/Windows1252.h"
#include "model/DataTable.h"
#include "model/XmlReader.h"
#include "model/XmlWriter.h"

#include <QList>
#include <QSet>

#include <algorithm>

namespace wf {

namespace {

struct Group
{
    SetupGroup group;
    const char *element;
    QList<const SettingField *> values; // in the order of their elements
};

// The setup file's element tree: the groups under the root "Settings", in
// the order in which they are written, and the settings each holds, by
// their place in it.
const QList<Group> &setupLayout()
{
    static const QList<Group> layout = [] {
        QList<Group> groups = {
            {SetupGroup::LinkFile, "LinkFileSetup", {}},
            {SetupGroup::Ftp, "FTPSetup", {}},
            {SetupGroup::LinkedItems, "LinkedItemsSetup", {}},
            {SetupGroup::Tag, "TagSetup", {}},
        };
        for (Group &group : groups) {
            for (const SettingField &field : fields::settings()) {
                if (field.stored != Stored::No && field.group == group.group)
                    group.values.append(&field);
            }
            std::sort(group.values.begin(), group.values.end(),
                      [](const SettingField *a, const SettingField *b) { return a->place < b->place; });
        }
        return groups;
    }();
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
bool isDefault(const SettingField &field, const QVariant &stored)
{
    const QVariant &standard = field.byDefault;
    if (standard.typeId() == QMetaType::Bool)
        return stored.toBool() == standard.toBool();
    return DataTable::textOf(stored) == standard.toString();
}

const Group *groupNamed(pugi::xml_node element)
{
    for (const Group &group : setupLayout()) {
        if (XmlReader::hasName(element, group.element))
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

void applyGroup(const XmlReader &xml, pugi::xml_node element, const Group &group, bool firstTime, DataTable &staged)
{
    staged.edit();
    for (const SettingField *value : group.values) {
        const int field = staged.field(value->name);
        if (firstTime && value->stored == Stored::WhenYes)
            staged.setValue(field, false);
        if (firstTime && value->stored == Stored::WhenNotDefault)
            staged.setValue(field, value->byDefault);
        const pugi::xml_node node = XmlReader::findChild(element, value->elementName().toLatin1().constData());
        if (!node)
            continue;
        const QString text = xml.text(node);
        staged.setFromText(field, value->stored == Stored::Scrambled ? unscrambledPassword(text) : text);
    }
    staged.post();
}

} // namespace

bool SaveSetupFile(const QString &path, const DataTable &tSettings, UserPrompts &prompts)
{
    return writeReportingFailures(prompts, [&] {
        XmlWriter xml;
        xml.startElement(u"Settings");
        for (const Group &group : setupLayout()) {
            xml.startElement(QString::fromLatin1(group.element));
            for (const SettingField *value : group.values) {
                const QVariant stored = tSettings.value(tSettings.field(value->name));
                if (value->stored == Stored::WhenYes && !stored.toBool())
                    continue;
                const QString text = DataTable::textOf(stored);
                if (value->stored == Stored::WhenNotDefault && isDefault(*value, stored))
                    continue;
                xml.textElement(value->elementName(),
                                value->stored == Stored::Scrambled ? scrambledPassword(text) : text);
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
    QSet<const Group *> applied;
    for (pugi::xml_node element = xml.root().first_child(); element; element = element.next_sibling()) {
        const Group *group = element.type() == pugi::node_element ? groupNamed(element) : nullptr;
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
