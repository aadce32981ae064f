#pragma once

#include <QByteArray>
#include <QString>

namespace wf {

class DataTable;
class UserPrompts;

// The key with which the FTP password is scrambled in the setup file; the
// same for writing and reading, so files stay readable between versions.
inline constexpr char kScrambleKey[] = "MossyGlen";

// Shown when a file that is not a setup file is opened as one.
inline constexpr char kNotSettingsMessage[] = "The chosen file does not contain Wrenfold settings";

// Writes the SettingsRecord (the row of tSettings, or its pending edit) to the
// setup file at `path`, replacing any file there: the root "Settings" with the
// groups "LinkFileSetup", "FTPSetup", "LinkedItemsSetup" and "TagSetup", the
// FTP password scrambled. UseAltText and SortDescend are written only when
// yes, as the last values of "LinkFileSetup"; the Checksum tag pair only
// where it differs from a new Setup's defaults, as the last values of
// "TagSetup", so that a Setup that does not use it is written as before
// it existed. The file is created readable
// and writable by its owner only, since it holds the password. A failure is
// shown in a warning box through `prompts` and not passed on; the file that
// was there stays as it was.
bool SaveSetupFile(const QString &path, const DataTable &tSettings, UserPrompts &prompts);

// Reads the setup file at `path` into tSettings and empties tFiles (the items
// are read from their own file afterwards).
// - No file at `path`: returns true and changes nothing.
// - A root other than "Settings" (letter case counts): shows the error box
//   kNotSettingsMessage through `prompts`, returns false, changes nothing.
// - Otherwise the groups are applied in document order onto the row in force
//   (a new row when tSettings has none): a value missing from the file keeps
//   the value it had, a group given twice wins with its last values, and
//   UseAltText and SortDescend are yes only when "LinkFileSetup" says so,
//   and the Checksum tag pair is a new Setup's unless "TagSetup" says
//   otherwise.
//   Returns true.
// Throws wf::Error when the file cannot be read, is not well-formed, or holds
// a value its field cannot take (the message names the value and the field);
// the file is read whole before anything changes, so the tables are then as
// they were.
bool LoadSetupFile(const QString &path, DataTable &tSettings, DataTable &tFiles, UserPrompts &prompts);

// Scrambles `text` with `key`: each byte is XORed with the key byte it meets,
// the key running backwards from its last byte and starting again, except
// that a byte equal to its key byte is left as it is, so that no zero byte
// can arise. Applied twice with the same key it gives back its input; the
// result has the length of the input, and an empty text or key changes nothing.
QByteArray ScrambleText(const QByteArray &text, const QByteArray &key);

} // namespace wf
