#pragma once

#include <QByteArrayView>
#include <QString>

namespace wf::fuzz {

// The checks behind the fuzz targets, one per reader. Each feeds `input` to
// the reader through a file in `folder` (a folder of its own, which the check
// may fill) and returns what went wrong, or an empty text when nothing did.
// A reader may refuse an input with wf::Error; what it must never do is crash,
// hang, or let a value it accepted change or vanish when the file is written
// and read again. The fuzz targets abort on a non-empty answer; the
// regression test runs the saved inputs of tests/data/regressions through the
// same checks.

// The setup file: what LoadSetupFile accepts comes back unchanged from
// SaveSetupFile and a second LoadSetupFile.
QString checkSetupFile(const QString &folder, QByteArrayView input);

// The items file: the same for LoadItemsFile and SaveItemsFile, item by item.
QString checkItemsFile(const QString &folder, QByteArrayView input);

// The application settings file: the Setup name read never leads outside
// the ProgramFolder, and writing it and reading it again does not fail.
QString checkAppSettingsFile(const QString &folder, QByteArrayView input);

// The page merge. The input's first line is the start marker, its second the
// end marker, the rest the page's bytes. When ChangeFile merges, the lines up
// to the start marker line and from the end marker line on are the page's
// own, unchanged, and the page on disk is the merged one.
QString checkPageMerge(const QString &folder, QByteArrayView input);

} // namespace wf::fuzz
