#pragma once

#include <QByteArray>
#include <QString>

namespace wf {

// Overwrites a secret (the FTP password) with zeros where it stands and
// empties it, so that the memory it leaves holds no copy of it: a crash
// report or swapped-out page then shows nothing. A text shared with other
// copies is copied first, as any change would be, so those keep their
// value; the last copy to be wiped clears the shared bytes.
void wipe(QString &text);
void wipe(QByteArray &bytes);

} // namespace wf
