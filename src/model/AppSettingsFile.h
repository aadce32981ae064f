#pragma once

#include <QString>

namespace wf {

class UserPrompts;

// Writes the application settings file at `path`, replacing any file there:
// the root "LocalSettings" holding "Application" holding "LastFile" with
// `lastFile` (the name of the Setup in force) as its text. A failure is shown
// in a warning box through `prompts` and not passed on; the file that was
// there stays as it was.
void SaveAppSettingsFile(const QString &path, const QString &lastFile, UserPrompts &prompts);

// Reads LastFile from the application settings file at `path`: the text of
// the first "LastFile" (letter case aside) of each child "Application" of the
// root (letter case counts; the root's own name is not looked at), the last
// one found winning, reduced to a bare Setup name: any folder and drive part
// and the last extension are removed, so the Setup always opens from the
// ProgramFolder. Returns an empty text when there is no file or no LastFile.
// Throws wf::Error when the file cannot be read or is not well-formed.
QString LoadAppSettingsFile(const QString &path);

} // namespace wf
