#pragma once

#include <QString>

namespace wf {

class UserPrompts;

// Writes the application settings file at `path`, replacing any file there:
// the root "LocalSettings" holding "Application" holding "LastFile" with
// `lastFile` (the name of the Setup in force) as its text. When
// `verifyAfterSending` is on, "Application" also holds "VerifyAfterSending"
// with the text "True"; when it is off the element is left out, so the file
// stays as it always was. A failure is shown in a warning box through
// `prompts` and not passed on; the file that was there stays as it was.
// Returns false when the file could not be written.
bool SaveAppSettingsFile(const QString &path, const QString &lastFile, UserPrompts &prompts,
                         bool verifyAfterSending = false);

// Reads LastFile from the application settings file at `path`: the text of
// the first "LastFile" (letter case aside) of each child "Application" of the
// root (letter case counts; the root's own name is not looked at), the last
// one found winning, reduced to a bare Setup name: any folder and drive part
// and the last extension are removed, so the Setup always opens from the
// ProgramFolder. Returns an empty text when there is no file or no LastFile.
// `verifyAfterSending`, when given, is set from "VerifyAfterSending" (letter
// case aside) in the same "Application" elements: on for "True", off when
// missing or anything else. Throws wf::Error when the file cannot be read or
// is not well-formed.
QString LoadAppSettingsFile(const QString &path, bool *verifyAfterSending = nullptr);

} // namespace wf
