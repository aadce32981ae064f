#include "items/ItemCommands.h"

#include "base/ControlText.h"
#include "base/Error.h"
#include "base/FolderPaths.h"
#include "base/SaveFile.h"
#include "base/UserPrompts.h"
#include "command/FileHasher.h"
#include "items/FileItems.h"
#include "items/ItemWizard.h"
#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "model/ItemSize.h"
#include "model/SetupDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <filesystem>
#include <limits>

namespace wf {

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// "12 Bytes, 2025-03-07 14:05:09": what tells two files of one name apart.
QString sizeAndDate(const QFileInfo &file)
{
    return QStringLiteral("%1 Bytes, %2")
        .arg(file.size())
        .arg(file.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// Whether `path` names a file directly inside `folder` (both as the system
// resolves them).
bool isInFolder(const QString &path, const QString &folder)
{
    const QString canonicalFolder = QDir(folder).canonicalPath();
    return !canonicalFolder.isEmpty() &&
           QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath() == canonicalFolder;
}

} // namespace

void ItemCommands::openWizard(bool editing, const ShowItemWizard &showItemWizard)
{
    PostPendingEdits(m_context.tSettings, m_context.tFiles);
    const QString startFolder = m_context.tSettings.text(setting::LocalFileDirectory);
    showItemWizard(editing, m_context.tFiles, startFolder);
}

void ItemCommands::newItem(const ShowItemWizard &showItemWizard)
{
    openWizard(false, showItemWizard);
}

void ItemCommands::editItem(const ShowItemWizard &showItemWizard)
{
    openWizard(true, showItemWizard);
}

void ItemCommands::deleteItem()
{
    const Answer answer = m_context.prompts.message(
        MessageIcon::Question, QStringLiteral("Are you sure you wish to delete this item?"), MessageButtons::OkCancel);
    if (answer == Answer::Ok)
        m_context.tFiles.remove();
}

int ItemCommands::addFromFiles()
{
    PostPendingEdits(m_context.tSettings, m_context.tFiles);
    const QString folder = m_context.tSettings.text(setting::LocalFileDirectory);
    const QStringList paths = m_context.prompts.openFileNames({QStringLiteral("All files (*)"), folder, QString()});
    return addFiles(paths);
}

int ItemCommands::addFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return 0;
    // A user who does not show checksums gets none stored: an item's
    // checksum is taken only for the page that shows it.
    const Checksums checksums =
        m_context.tSettings.yesNo(setting::ChecksumTagShow) ? Checksums::Computed : Checksums::Left;
    QList<FileItem> items = examineFiles(paths, checksums);
    // A file the list holds already updates its item when the user wants
    // it, and is left out when not: no item is listed twice.
    QHash<QString, int> updates; // file name -> its item's row
    QList<FileItem> adding;
    QList<FileItem> updating;
    for (const FileItem &item : std::as_const(items)) {
        const int row = listedRow(item.fileName);
        if (row < 0)
            adding << item;
        else if (askToUpdate(item.fileName, row)) {
            updates.insert(item.fileName, row);
            updating << item;
        }
    }
    if (!adding.isEmpty() && !confirmItems(adding))
        return 0;
    items = adding + updating;
    placeInLocalFolder(items, KeptFile::DropsItem);
    if (items.isEmpty())
        return 0;
    PostPendingEdits(m_context.tSettings, m_context.tFiles);
    DataTable &files = m_context.tFiles;
    QList<FileItem> added;
    // The updated items keep their Order, so no row moves before the new
    // ones are inserted.
    for (const FileItem &item : std::as_const(items)) {
        const auto update = updates.constFind(item.fileName);
        if (update == updates.cend()) {
            added << item;
            continue;
        }
        files.setCurrentRow(*update);
        files.edit();
        files.setText(item::Size, item.size);
        files.setText(item::Date, item.date);
        files.setText(item::Checksum, item.checksum);
        files.post();
    }
    insertItems(added, files);
    return static_cast<int>(items.size());
}

int ItemCommands::listedRow(const QString &fileName) const
{
    const DataTable &files = m_context.tFiles;
    const int name = files.field(item::FileName);
    const int full = files.field(item::Full);
    for (int row = 0; row < files.rowCount(); ++row) {
        if (!files.rowValue(row, full).toBool() && files.rowText(row, name) == fileName)
            return row;
    }
    return -1;
}

bool ItemCommands::askToUpdate(const QString &fileName, int row)
{
    const DataTable &files = m_context.tFiles;
    QString listedAs = files.rowText(row, files.field(item::Title)).toString();
    const QString version = files.rowText(row, files.field(item::Version)).toString();
    if (!version.isEmpty())
        listedAs += QLatin1Char(' ') + version;
    return m_context.prompts.message(
               MessageIcon::Question,
               QStringLiteral("%1 is already listed as \"%2\". Update that item?").arg(fileName, listedAs),
               MessageButtons::YesNo) == Answer::Yes;
}

QList<FileItem> ItemCommands::examineFiles(const QStringList &paths, Checksums checksums)
{
    DataTable &files = m_context.tFiles;
    PostPendingEdits(m_context.tSettings, files);
    const SizeStyle sizeStyle = SizeStyle::of(files);
    const DateStyle dateStyle = DateStyle::of(files);
    const int nameWidth = files.fields().at(files.field(item::FileName)).width;
    const QString section = files.text(item::Section);
    QList<FileItem> items;
    QSet<QString> names;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // Checked before anything is read: a link could bring in another
        // file than the one named, a folder is no download.
        refuseLink(path);
        if (!info.exists())
            throw Error(QStringLiteral("Cannot add %1: there is no such file").arg(shown(path)));
        if (!info.isFile())
            throw Error(QStringLiteral("Cannot add %1: it is not a file").arg(shown(path)));
        const QString name = info.fileName();
        // The upload refuses a name with a control character (a line break
        // would end the command that names it on the server, and the FTP
        // address of the file may hold none): refused before anything is
        // copied into the local folder.
        if (std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x20; }))
            throw Error(QStringLiteral("Cannot add %1: its name holds a control character, which the upload cannot "
                                       "name on a server")
                            .arg(escapedControls(shown(path))));
        // A cut name would link to a file that is not there.
        if (cutToWidth(name, nameWidth) != name)
            throw Error(QStringLiteral("Cannot add %1: an item holds a file name of at most %2 characters")
                            .arg(shown(path))
                            .arg(nameWidth));
        // Both would land in the local folder, and on the server, as one file.
        if (names.contains(name))
            throw Error(QStringLiteral("Cannot add two files named %1 at once").arg(name));
        names.insert(name);
        const std::optional<BrowsedFile> browsed = ItemWizard::examineFile(path, dateStyle);
        if (!browsed)
            throw Error(QStringLiteral("Cannot add %1: there is no such file").arg(shown(path)));
        FileItem item;
        item.path = path;
        item.fileName = browsed->fileName;
        item.title = titleFromFileName(name);
        item.version = versionFromFileName(name);
        item.size = sizeStyle.write(browsed->size.toLongLong());
        item.date = browsed->date;
        item.section = section;
        items.append(item);
    }
    // The checksums last: they take long for large files, and every other
    // reason to refuse the files has been found by then.
    if (checksums == Checksums::Computed) {
        for (FileItem &item : items)
            item.checksum = m_context.hasher.sha256(item.path);
    }
    return items;
}

bool ItemCommands::confirmItems(QList<FileItem> &items)
{
    RowChoice choice;
    choice.title = QStringLiteral("Add from Files");
    choice.text = items.size() == 1
                      ? QStringLiteral("This item will be added. Double-click a title or a version to change it.")
                      : QStringLiteral("These %1 items will be added. Double-click a title or a version to change it.")
                            .arg(items.size());
    choice.columns =
        QStringList{QStringLiteral("Title"), QStringLiteral("Version"), QStringLiteral("Size"), QStringLiteral("File")};
    choice.editableColumns = {0, 1};
    for (const FileItem &item : std::as_const(items))
        choice.rows.append({item.title, item.version, item.size, item.fileName});
    if (!m_context.prompts.confirmRows(choice))
        return false;
    for (qsizetype i = 0; i < items.size() && i < choice.rows.size(); ++i) {
        // A title emptied in the list keeps the one taken from the name: an
        // item is never without a title.
        const QString title = choice.rows.at(i).value(0);
        if (!title.trimmed().isEmpty())
            items[i].title = title;
        // A version may be emptied: not every file has one.
        items[i].version = choice.rows.at(i).value(1);
    }
    return true;
}

QStringList ItemCommands::filesToCopy(const QList<FileItem> &items) const
{
    const QString folder = m_context.tSettings.text(setting::LocalFileDirectory);
    QStringList names;
    for (const FileItem &item : items) {
        if (!isInFolder(item.path, folder))
            names << item.fileName;
    }
    return names;
}

void ItemCommands::placeInLocalFolder(QList<FileItem> &items, KeptFile kept)
{
    const QString folder = m_context.tSettings.text(setting::LocalFileDirectory);
    for (auto it = items.begin(); it != items.end();) {
        FileItem &item = *it;
        if (isInFolder(item.path, folder)) {
            ++it;
            continue;
        }
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            throw Error(QStringLiteral("Cannot copy %1 into the local folder: the folder %2 does not exist")
                            .arg(shown(item.path), shown(folder)));
        const QString target = QDir(folder).filePath(item.fileName);
        refuseLink(target);
        const QFileInfo existing(target);
        // A copy made before (a release run again) is taken as it is. An
        // item without a checksum has its file's taken for the comparison
        // only, and not kept.
        if (existing.isFile() && existing.size() == QFileInfo(item.path).size() &&
            m_context.hasher.sha256(target) ==
                (item.checksum.isEmpty() ? m_context.hasher.sha256(item.path) : item.checksum)) {
            item.path = target;
            ++it;
            continue;
        }
        if (existing.exists()) {
            // The file there is lost on Yes: Enter keeps it.
            const Answer answer = m_context.prompts.message(
                MessageIcon::Warning,
                QStringLiteral("The local folder %1 already holds a file named %2 (%3). Replace it with %4 (%5)?")
                    .arg(shown(folder), item.fileName, sizeAndDate(existing), shown(item.path),
                         sizeAndDate(QFileInfo(item.path))),
                MessageButtons::YesNo, Answer::No);
            if (answer != Answer::Yes) {
                if (kept == KeptFile::Fails)
                    throw Error(
                        QStringLiteral("Nothing was added: %1 in the local folder was kept").arg(item.fileName));
                m_context.lTrace.addStatusLine(QStringLiteral("Kept %1 in the local folder: no item was added for %2")
                                                   .arg(item.fileName, QDir::toNativeSeparators(item.path)));
                it = items.erase(it);
                continue;
            }
        }
        try {
            copyWholeFile(item.path, target);
        } catch (const CopyError &e) {
            throw Error(QStringLiteral("Cannot copy %1 into the local folder: %2").arg(shown(item.path), e.reason()));
        }
        // The copy shows the date of the file it came from, as the item does.
        std::error_code error;
        const auto changed = std::filesystem::last_write_time(QFile(item.path).filesystemFileName(), error);
        if (!error)
            std::filesystem::last_write_time(QFile(target).filesystemFileName(), changed, error);
        item.path = target;
        ++it;
    }
}

void ItemCommands::insertItems(const QList<FileItem> &items, DataTable &files)
{
    qint64 highest = 0;
    const int order = files.field(item::Order);
    for (int row = 0; row < files.rowCount(); ++row) {
        const QVariant value = files.rowValue(row, order);
        if (!value.isNull())
            highest = std::max<qint64>(highest, value.toInt());
    }
    const qint64 count = items.size();
    if (highest + count > std::numeric_limits<qint32>::max())
        throw Error(
            QStringLiteral("Cannot add the items: the highest Order is %1, and no Order can follow it").arg(highest));
    const bool descending = files.sortDescending();
    files.beginUpdate();
    for (qsizetype i = 0; i < count; ++i) {
        const FileItem &item = items.at(i);
        // Shown from first to last in the order given: counting up after the
        // last item, or down to just above the first one.
        const auto number = static_cast<qint32>(descending ? highest + count - i : highest + 1 + i);
        files.insert();
        files.setInteger(item::Order, number);
        files.setText(item::Title, item.title);
        files.setText(item::Notes, item.notes);
        files.setText(item::FileName, item.fileName);
        files.setYesNo(item::Full, false);
        files.setText(item::Size, item.size);
        files.setText(item::Date, item.date);
        files.setText(item::Version, item.version);
        files.setInteger(item::OldOrder, number);
        files.setText(item::Section, item.section);
        files.setText(item::Checksum, item.checksum);
        files.post();
    }
    files.endUpdate();
}

} // namespace wf
