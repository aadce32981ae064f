#include "ReaderChecks.h"
#include "ReferenceMerge.h"

#include "base/Error.h"
#include "base/UserPrompts.h"
#include "base/Windows1252.h"
#include "log/SessionLog.h"
#include "model/AppSettingsFile.h"
#include "model/DataTable.h"
#include "model/Fields.h"
#include "model/ItemsFile.h"
#include "model/SetupDefaults.h"
#include "model/SetupFile.h"
#include "page/LinkList.h"
#include "page/PageMerge.h"

#include <QFile>
#include <QStringDecoder>

#include <functional>
#include <memory>

namespace wf::fuzz {

namespace {

// Answers every prompt the safe way and remembers the last message, so that
// a write that failed can be told.
class QuietPrompts : public UserPrompts
{
public:
    using UserPrompts::message;
    Answer message(MessageIcon, const QString &text, MessageButtons buttons, Answer) override
    {
        lastMessage = text;
        return buttons == MessageButtons::Ok ? Answer::Ok : Answer::No;
    }
    QString openFileName(const FileDialogOptions &) override { return QString(); }
    QString saveFileName(const FileDialogOptions &) override { return QString(); }
    QString folderName(const FileDialogOptions &) override { return QString(); }
    QString askNewSetupName(const std::function<bool(const QString &)> &) override { return QString(); }
    QStringList openFileNames(const FileDialogOptions &) override { return {}; }
    int chooseRow(const RowChoice &) override { return -1; }
    bool confirmRows(RowChoice &) override { return false; }
    TrustAnswer askTrust(const PeerIdentity &) override { return TrustAnswer::Cancel; }
    bool printLog(const QStringList &, const QDateTime &) override { return false; }
    void setBusy(bool) override {}
    bool openUrl(const QString &) override { return false; }

    QString lastMessage;
};

QString writeInput(const QString &path, QByteArrayView input)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(input.data(), input.size()) != input.size())
        return QStringLiteral("cannot write the input to %1").arg(path);
    return QString();
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a text comes back as from one of Wrenfold's files. A character that
// Windows-1252 cannot hold is written as a character reference, and a
// reference below 256 is read as the Windows-1252 character of that byte (as
// a file of the Windows original means it), so the C1 control characters
// U+0080 to U+009F that Windows-1252 lacks come back as the characters of
// those bytes: a limit of the format, for characters nobody types.
QString asStored(QString text)
{
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 && u <= 0x9F && toWindows1252(QStringView(&c, 1)).size() != 1)
            c = fromWindows1252(QByteArray(1, char(u))).at(0);
    }
    return text;
}

// The first difference between two tables, row by row and field by field, in
// the text form in which the files store values; `actual` was read from a
// file that `expected` was written to.
QString firstDifference(const DataTable &expected, const DataTable &actual)
{
    if (expected.rowCount() != actual.rowCount())
        return QStringLiteral("%1 rows became %2").arg(expected.rowCount()).arg(actual.rowCount());
    for (int row = 0; row < expected.rowCount(); ++row) {
        for (int field = 0; field < expected.fields().size(); ++field) {
            const QString before = asStored(DataTable::textOf(expected.rowValue(row, field)));
            const QString after = DataTable::textOf(actual.rowValue(row, field));
            if (before != after)
                return QStringLiteral("row %1, field %2: \"%3\" became \"%4\"")
                    .arg(row)
                    .arg(expected.fields().at(field).name, before, after);
        }
    }
    return QString();
}

// The setup file holds the settings stored WhenYes (UseAltText,
// SortDescend, PlainFtpDontAsk) only when they are yes, and the yes/no
// settings added later (FeedLinkInHead) only when they are not their
// default no, so for those, no value and no are the same: both read as no.
// Makes that reading their value, so that tables can be compared field by
// field.
void settleStoredWhenYes(DataTable &tSettings)
{
    tSettings.edit();
    for (const SettingField &field : fields::settings()) {
        const bool defaultNo = field.stored == Stored::WhenNotDefault && field.byDefault.isValid() &&
                               field.byDefault.typeId() == QMetaType::Bool && !field.byDefault.toBool();
        if (field.kind == FieldKind::YesNo && (field.stored == Stored::WhenYes || defaultNo))
            tSettings.setYesNo(field.name, tSettings.yesNo(field.name));
    }
    tSettings.post();
}

// Runs a read that may refuse its input; true when it did not.
template<typename Read>
bool accepted(Read read)
{
    try {
        read();
        return true;
    } catch (const Error &) {
        return false;
    }
}

// Writes a file with `write` and reads it back with `read`, which returns
// what it finds wrong. A write that fails, or a read that throws, is wrong too.
QString writeAndReadBack(const std::function<void(UserPrompts &)> &write, const std::function<QString()> &read)
{
    QuietPrompts prompts;
    write(prompts);
    if (!prompts.lastMessage.isEmpty())
        return QStringLiteral("writing failed: ") + prompts.lastMessage;
    try {
        return read();
    } catch (const Error &e) {
        return QStringLiteral("the file written cannot be read: ") + e.message();
    }
}

} // namespace

QString checkSetupFile(const QString &folder, QByteArrayView input)
{
    const QString path = folder + QStringLiteral("/input.wfs");
    if (QString problem = writeInput(path, input); !problem.isEmpty())
        return problem;
    QuietPrompts prompts;
    const std::unique_ptr<DataTable> settings(newSettingsTable());
    const std::unique_ptr<DataTable> items(newItemsTable());
    bool isSetup = false;
    if (!accepted([&] { isSetup = LoadSetupFile(path, *settings, *items, prompts); }) || !isSetup ||
        settings->isEmpty())
        return QString();

    const QString copy = folder + QStringLiteral("/copy.wfs");
    return writeAndReadBack([&](UserPrompts &p) { SaveSetupFile(copy, *settings, p); },
                            [&] {
                                const std::unique_ptr<DataTable> again(newSettingsTable());
                                if (!LoadSetupFile(copy, *again, *items, prompts))
                                    return QStringLiteral("the file written is not taken for a setup file");
                                settleStoredWhenYes(*settings);
                                settleStoredWhenYes(*again);
                                return firstDifference(*settings, *again);
                            });
}

QString checkItemsFile(const QString &folder, QByteArrayView input)
{
    const QString path = folder + QStringLiteral("/input.wfi");
    if (QString problem = writeInput(path, input); !problem.isEmpty())
        return problem;
    const std::unique_ptr<DataTable> items(newItemsTable());
    if (!accepted([&] { LoadItemsFile(path, *items); }))
        return QString();

    const QString copy = folder + QStringLiteral("/copy.wfi");
    return writeAndReadBack([&](UserPrompts &p) { SaveItemsFile(copy, *items, p); },
                            [&] {
                                const std::unique_ptr<DataTable> again(newItemsTable());
                                LoadItemsFile(copy, *again);
                                return firstDifference(*items, *again);
                            });
}

QString checkAppSettingsFile(const QString &folder, QByteArrayView input)
{
    const QString path = folder + QStringLiteral("/input.wfa");
    if (QString problem = writeInput(path, input); !problem.isEmpty())
        return problem;
    QString lastFile;
    if (!accepted([&] { lastFile = LoadAppSettingsFile(path); }))
        return QString();
    for (const QChar c : {u'/', u'\\', u':'}) {
        if (lastFile.contains(c))
            return QStringLiteral("the Setup name \"%1\" holds a \"%2\"").arg(lastFile, c);
    }

    const QString copy = folder + QStringLiteral("/copy.wfa");
    return writeAndReadBack([&](UserPrompts &p) { SaveAppSettingsFile(copy, lastFile, p); },
                            [&] {
                                LoadAppSettingsFile(copy);
                                return QString();
                            });
}

QString checkPageMerge(const QString &folder, QByteArrayView input)
{
    QByteArrayView rest = input;
    const auto takeLine = [&rest] {
        const qsizetype end = rest.indexOf('\n');
        const QByteArrayView line = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        return QString::fromUtf8(line);
    };
    const QString startTag = takeLine();
    const QString endTag = takeLine();
    const QByteArray page = rest.toByteArray();
    const QString path = folder + QStringLiteral("/page.html");
    if (QString problem = writeInput(path, page); !problem.isEmpty())
        return problem;

    const std::unique_ptr<DataTable> settings(newSettingsTable());
    const std::unique_ptr<DataTable> items(newItemsTable());
    SetDefaultSettings(*settings, folder + QLatin1Char('/'));
    settings->edit();
    settings->setText(u"Filename", QStringLiteral("page.html"));
    settings->setText(u"StartTag", startTag);
    settings->setText(u"EndTag", endTag);
    settings->setYesNo(u"BulletItems", true);
    settings->post();
    for (int order : {1, 2}) {
        items->insert();
        items->setInteger(u"Order", order);
        items->setText(u"Title", QStringLiteral("Item\t%1").arg(order));
        items->setText(u"Notes", QStringLiteral("one\r\ntwo"));
        items->setText(u"FileName", QStringLiteral("file%1.zip").arg(order));
        items->post();
    }
    SessionLog lTrace;
    MergedPage merged;
    if (!accepted([&] { merged = ChangeFile(folder + QLatin1Char('/'), *settings, *items, lTrace); }))
        return readBytes(path) == page ? QString() : QStringLiteral("a refused merge changed the page");

    // The merge against the same merge made the plain way, as lines of text:
    // the lines up to the start marker line, the list, the lines from the
    // end marker line on, each followed by CR LF, in the page's encoding.
    // Stateless: a sequence cut off at the page's end is an error, not a
    // start kept for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(page);
    const bool utf8 = !decoder.hasError();
    if (!utf8)
        text = fromWindows1252(page);
    const QStringList original = splitPageLines(text);
    // The markers as the Setup holds them: a field cuts a text to its width.
    const ReferenceMarkers markers = findMarkers(original, settings->text(u"StartTag"), settings->text(u"EndTag"));
    if (markers.startLine != merged.startLine || markers.endLine != merged.endLine)
        return QStringLiteral("the marker lines are %1 and %2, not %3 and %4")
            .arg(merged.startLine)
            .arg(merged.endLine)
            .arg(markers.startLine)
            .arg(markers.endLine);
    QStringList expected = original.mid(0, merged.startLine + 1);
    for (QString line : buildLinkList(LinkListSettings::fromTable(*settings), *items))
        expected.append(line.replace(QLatin1Char('\t'), QStringLiteral("    ")));
    expected.append(original.mid(merged.endLine));
    const QString written = joinPageLines(expected);
    if (readBytes(path) != (utf8 ? written.toUtf8() : toWindows1252(written)))
        return QStringLiteral("the page on disk is not the merged page");
    return QString();
}

} // namespace wf::fuzz
