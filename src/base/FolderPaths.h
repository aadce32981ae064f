#pragma once

#include <QString>

namespace wf {

// Wrenfold reads and writes inside its folder only, and never through a
// symbolic link: a name from a Setup cannot lead out of the folder, and a
// link planted in it cannot send a write (or the read of a page to be
// published) elsewhere. These checks throw wf::Error with a message that
// names the value or the link.

// Why `name` cannot be a Setup's name (its files are <name>.wfs and
// <name>.wfi in the folder); empty when it can.
QString setupNameProblem(const QString &name);

// Why `fileName`, the Setup's Filename, cannot name the local page inside
// the folder: an absolute path, a ".." that climbs, or one of Wrenfold's
// own files (a setup, items, application settings, trust or lock file,
// Weblog.txt, anything under Backups), which Get File would replace with
// the server's bytes. Empty when it can (also a name in a subfolder,
// "pages/index.html").
QString pageNameProblem(const QString &fileName);

// Why `feed`, the Setup's FeedFile, cannot name the release feed beside
// the page `page`: the same checks as pageNameProblem(), and not the page
// itself. Empty when it can, and when `feed` is empty (no feed).
QString feedNameProblem(const QString &feed, const QString &page);

// `folder` + `fileName` (the local page), once pageNameProblem() has nothing
// against it, no part of the path below `folder` is a symbolic link, and
// what stands there, if anything, is a regular file (see RegularFile.h).
QString pagePathIn(const QString &folder, const QString &fileName);

// `folder` + `relativePath` for Wrenfold's own files below the folder
// ("Backups/Files.html.Shop.000001..."): the same checks as pagePathIn(),
// but the name may be one of Wrenfold's own.
QString pathInFolder(const QString &folder, const QString &relativePath);

// "it is a symbolic link, ..." when `path` is one (the link itself, not
// what it points to); empty otherwise. For "Cannot write X: " + this.
QString linkProblem(const QString &path);

// Throws when `path` is a symbolic link. Every write of the program's files,
// and the folders it keeps them in below its own, go through this; the
// Wrenfold folder itself is the user's choice and may be reached by one.
void refuseLink(const QString &path);

} // namespace wf
