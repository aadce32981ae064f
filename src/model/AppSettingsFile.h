#pragma once

#include <QString>

namespace wf {

class UserPrompts;

// The widths of the two status panels (the Main tab's and the Upload Files
// tab's) as the user left them; 0 for a panel the user never moved, which
// starts at its usual width.
struct LogPanelWidths
{
    int main = 0;
    int upload = 0;

    bool operator==(const LogPanelWidths &) const = default;
};

// Writes the application settings file at `path`, replacing any file there:
// the root "LocalSettings" holding "Application" holding "LastFile" with
// `lastFile` (the name of the Setup in force) as its text. When
// `verifyAfterSending` is on, "Application" also holds "VerifyAfterSending"
// with the text "True"; when it is off the element is left out, so the file
// stays as it always was. "MainLogWidth" and "UploadLogWidth" hold the
// widths in `logPanels` and are written only for a panel the user moved, for
// the same reason. A failure is shown in a warning box through
// `prompts` and not passed on; the file that was there stays as it was.
// Returns false when the file could not be written.
bool SaveAppSettingsFile(const QString &path, const QString &lastFile, UserPrompts &prompts,
                         bool verifyAfterSending = false, const LogPanelWidths &logPanels = {});

// Reads LastFile from the application settings file at `path`: the text of
// the first "LastFile" (letter case aside) of each child "Application" of the
// root (letter case counts; the root's own name is not looked at), the last
// one found winning, reduced to a bare Setup name: any folder and drive part
// and the last extension are removed, so the Setup always opens from the
// ProgramFolder. Returns an empty text when there is no file or no LastFile.
// `verifyAfterSending`, when given, is set from "VerifyAfterSending" (letter
// case aside) in the same "Application" elements: on for "True", off when
// missing or anything else. `logPanels`, when given, is set from
// "MainLogWidth" and "UploadLogWidth" the same way: a whole number above 0,
// else 0 (the usual width). Throws wf::Error when the file cannot be read or
// is not well-formed.
QString LoadAppSettingsFile(const QString &path, bool *verifyAfterSending = nullptr,
                            LogPanelWidths *logPanels = nullptr);

} // namespace wf
