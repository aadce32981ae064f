#pragma once

#include <QString>

namespace wf {

class DataTable;
class UserPrompts;

// Writes every item of tFiles to the items file at `path`, replacing any file
// there: the root "Links" with one "Link" per item, in the table's order. A
// pending edit of tFiles ends first (a changed row is posted, an unchanged new
// row dropped); afterwards the last item is current. An item's Section is
// written, after "Image", only when it is not empty, and so is its Checksum
// after that. A failure is shown in a
// warning box through `prompts` and not passed on; the file that was there
// stays as it was.
bool SaveItemsFile(const QString &path, DataTable &tFiles, UserPrompts &prompts);

// Replaces the items of tFiles by the items in the file at `path`: each child
// "Link" of the root (letter case counts; the root's own name is not looked
// at) becomes an item, its values found by name without regard to letter case,
// and OldOrder equal to Order. No file at `path`: nothing changes.
// Throws wf::Error when the file cannot be read, is not well-formed, or holds
// a value its field cannot take (the message names the value and the field);
// the file is read whole before anything changes, so tFiles is then as it was.
void LoadItemsFile(const QString &path, DataTable &tFiles);
// The same, reading the file `readBytes` at a time and parsing about
// `batchBytes` of it at once (a megabyte each above, see XmlRootChildren):
// with small sizes a test reads a file of a few items in several of each.
void LoadItemsFile(const QString &path, DataTable &tFiles, qint64 readBytes, qsizetype batchBytes);

} // namespace wf
