#pragma once

#include "command/CommandContext.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace wf {

class DataTable;

// One item to be made from a file: where the file is, and the values the
// item gets (see ItemCommands::examineFiles()).
struct FileItem
{
    QString path;     // the file as it was given, perhaps outside the local folder
    QString fileName; // its name, the item's FileName
    QString title;
    QString version;
    QString size;
    QString date;
    QString checksum;
    QString section;
    QString notes;
};

// The commands of the Items tab over the Setup in force: New, Edit (also a
// double-click on the grid), Delete and Add from Files. Adding and changing
// one item is left to the item wizard, which the front end hands to New and
// Edit as `showItemWizard`; it is called with the editing flag, tFiles and
// the Setup's LocalFileDirectory, and its result is not used. Failures are
// thrown as wf::Error for the front end to show. The context's references
// must outlive the commands.
class ItemCommands
{
public:
    using ShowItemWizard = std::function<void(bool editing, DataTable &tFiles, const QString &startFolder)>;

    explicit ItemCommands(const CommandContext &context) : m_context(context) {}

    // Posts pending edits, then opens the wizard on a new item.
    void newItem(const ShowItemWizard &showItemWizard);
    // Posts pending edits, then opens the wizard on the current item (on no
    // item when the list is empty: Finish then adds one).
    void editItem(const ShowItemWizard &showItemWizard);
    // Asks "Are you sure you wish to delete this item?" (OK / Cancel) and on
    // OK deletes the current item; the next one (or the new last one) becomes
    // current. Posts nothing. On an empty list OK fails with
    // "tFiles: Cannot perform this operation on an empty dataset".
    void deleteItem();

    // "Add from Files...": asks for files in LocalFileDirectory (several at
    // once) and adds them as addFiles() does. Returns how many were added.
    int addFromFiles();
    // Adds an item for each file of `paths`: examineFiles(), with checksums
    // only when the Setup shows the Checksum tag pair (ChecksumTagShow), then
    // for a file that an item lists already the question whether to update
    // that item (Yes: its Size, Date and Checksum are the file's; No: the
    // file is left out), then the list of the new items to confirm (their
    // titles and versions can be changed there; Cancel adds nothing), then
    // placeInLocalFolder(), where a file the user keeps in the local folder
    // adds no item, and insertItems(). Nothing is added when a file cannot
    // be used. Returns how many items were added or updated.
    int addFiles(const QStringList &paths);

    // Whether examineFiles() takes each file's SHA-256.
    enum class Checksums { Computed, Left };

    // The items the files of `paths` make, in their order, after pending
    // edits are posted: the name as FileName, the name without its
    // extension and its version as Title (see titleFromFileName()), the
    // version the name holds (see versionFromFileName()), the Date as the
    // wizard's Browse finds it (written as the list's items write theirs, see
    // DateStyle), the Size written as the list's items write
    // theirs (see SizeStyle: bytes, or "120 KB", "1.4 MB"), with Computed
    // the file's SHA-256 as Checksum (large files on a worker thread, see
    // FileHasher), and the Section of the current item. Changes nothing.
    // Throws wf::Error for a file that is missing, not a file, a symbolic
    // link, cannot be read, whose name holds a control character such as a
    // line break (the upload could not name it on the server) or is longer
    // than FileName holds, and for two files of one name.
    QList<FileItem> examineFiles(const QStringList &paths, Checksums checksums);
    // The names of the items' files that are outside LocalFileDirectory and
    // so are copied into it by placeInLocalFolder().
    QStringList filesToCopy(const QList<FileItem> &items) const;
    // What placeInLocalFolder() does with a file the user keeps.
    enum class KeptFile {
        Fails,    // nothing more is copied, and wf::Error says which file was kept
        DropsItem // its item is taken out of the list (a status line says so); the others go on
    };

    // Copies each file that is outside LocalFileDirectory into it, so that
    // the upload finds it; the copy keeps the file's modification time. A
    // file of the same name there is replaced only when the user agrees;
    // otherwise it is kept, as `kept` says. Each item's path then names the
    // file in the local folder.
    void placeInLocalFolder(QList<FileItem> &items, KeptFile kept = KeptFile::Fails);
    // Adds the items to `files` (tFiles, or a copy of it), with Orders after
    // the highest one, so that in the order the list is shown they stand
    // after its last item (ascending) or before its first one (descending),
    // in the order given. The last one added becomes current.
    static void insertItems(const QList<FileItem> &items, DataTable &files);

private:
    void openWizard(bool editing, const ShowItemWizard &showItemWizard);
    // The row of the item whose file (not a link to another site) is
    // `fileName`; -1 when none.
    int listedRow(const QString &fileName) const;
    // "tool-1.2.3.zip is already listed as "tool 1.2.3". Update that item?"
    bool askToUpdate(const QString &fileName, int row);
    bool confirmItems(QList<FileItem> &items);

    CommandContext m_context;
};

} // namespace wf
