#pragma once

#include <QString>

namespace wf {

// What an item made from a file takes from the file's name.

// The name without its extension: "tool-1.2.3.zip" gives "tool-1.2.3". A
// compressed tar archive loses both parts ("tool.tar.gz" gives "tool"); a
// name that is all extension (".profile") stays as it is.
QString baseNameOf(const QString &fileName);

// The title an item takes from its file's name: the name without its
// extension and without the version it holds (see versionFromFileName()),
// which the item shows in Version: "tool-1.2.3.zip" gives "tool",
// "tool-1.2.3-linux.tar.xz" "tool-linux". A name that is nothing but its
// version ("1.2.3.zip") keeps it: an item is never without a title.
QString titleFromFileName(const QString &fileName);

// The version the name holds, empty when none: a number of two or more
// parts ("1.2.3"), or one of any number of parts after a "v" ("v2" gives
// "2"), standing at the start of the name or after "-", "_" or a blank,
// with a pre-release mark that follows it ("2.0-beta", "1.0rc1", "3.1.b2").
// "tool-1.2.3.zip" gives "1.2.3", "tool_v2.0-beta.tar.gz" gives "2.0-beta";
// a date ("report-2024-05-01.pdf") or a word with a digit ("x64") is none.
QString versionFromFileName(const QString &fileName);

} // namespace wf
