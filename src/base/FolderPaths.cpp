/*
 * Checks names taken from a Setup and turns them into paths inside the Wrenfold folder. The
 * *Problem functions return a message, empty when all is well, and build on isOwnFile(), which
 * recognises Wrenfold's reserved names without regard to letter case. pagePathIn() and
 * pathInFolder() throw wf::Error instead. pathInFolder() walks the name one part at a time and
 * tests each growing prefix for a symbolic link with QFileInfo; pagePathIn() applies the page-name
 * rules before it and the regular-file check after it.
 */
#include "base/FolderPaths.h"

#include "base/Error.h"
#include "base/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace wf {

namespace {

// Gives the path in native separators, so the message points at the exact step that is a link.
Error linkError(const QString &path)
{
    return Error(QStringLiteral("%1 is a symbolic link: Wrenfold does not read or write through links. Remove the "
                                "link, or put the file itself in its place")
                     .arg(QDir::toNativeSeparators(path)));
}

bool isLink(const QString &path)
{
    // QFileInfo looks at the link itself (lstat), not at what it points to.
    return QFileInfo(path).isSymLink();
}

// Whether the path `parts` (below the folder) names one of Wrenfold's own
// files: in the folder itself a setup, items, application settings, trust
// or lock file (and the copies kept beside them, "Shop.wfi.unreadable"),
// Weblog.txt; anything under Backups. Without regard to letter case, as
// the file systems of Windows and macOS compare names.
bool isOwnFile(const QStringList &parts)
{
    // `parts` comes from QString::split and so has at least one entry; only the top-level part is
    // lower-cased and examined.
    const QString first = parts.first().toLower();
    if (first == QLatin1String("backups"))
        return true;
    // Below the top level only Backups is reserved, so "pages/Shop.wfi" passes.
    if (parts.size() > 1)
        return false;
    if (first == QLatin1String("weblog.txt"))
        return true;
    static const QStringList kOwnSuffixes{QStringLiteral("wfs"), QStringLiteral("wfi"), QStringLiteral("wfa"),
                                          QStringLiteral("trust"), QStringLiteral("lock")};
    const QStringList pieces = first.split(QLatin1Char('.'));
    // A last piece among the suffixes marks an own file: "shop.wfi" splits into "shop" and "wfi".
    if (pieces.size() > 1 && kOwnSuffixes.contains(pieces.last()))
        return true;
    // A middle "wfs" or "wfi" marks a copy kept beside an own file: "shop.wfi.unreadable" has
    // "wfi" at index 1. Index 0 is skipped, so "wfi.html" is not one.
    for (qsizetype i = 1; i + 1 < pieces.size(); ++i) {
        if (pieces.at(i) == QLatin1String("wfs") || pieces.at(i) == QLatin1String("wfi"))
            return true;
    }
    return false;
}

} // namespace

QString setupNameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("A Setup needs a name");
    // Both separators are refused on every platform, and so are the two names that stand for a
    // folder itself.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String(".") ||
        name == QLatin1String("..")) {
        return QStringLiteral("A setup name cannot contain \"/\" or \"\\\" and cannot be \".\" or \"..\": a Setup's "
                              "files always stay in the Wrenfold folder.");
    }
    return QString();
}

QString pageNameProblem(const QString &fileName)
{
    if (fileName.isEmpty())
        return QStringLiteral("The Setup names no page (Filename is empty)");
    const QString shown = QStringLiteral("The Filename \"%1\"").arg(fileName);
    // Besides the platform's own test, a leading separator or a second character ':' counts as a
    // full path on every platform, so "C:pages.html" is refused on Unix too.
    if (QDir::isAbsolutePath(fileName) || fileName.startsWith(QLatin1Char('/')) ||
        fileName.startsWith(QLatin1Char('\\')) || (fileName.size() > 1 && fileName.at(1) == QLatin1Char(':')))
        return shown + QStringLiteral(" is a full path: give the page's name in the Wrenfold folder, such as "
                                      "Files.html or pages/index.html");
    // Backslashes count as separators here, so "pages\..\x" climbs just as "pages/../x" does.
    const QStringList parts = QString(fileName).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    if (parts.contains(QLatin1String("..")))
        return shown + QStringLiteral(" climbs out of its folder with \"..\": the local page must stay in the Wrenfold "
                                      "folder");
    // A trailing separator leaves an empty last part: "pages/" splits into "pages" and "".
    if (parts.last().isEmpty() || parts.last() == QLatin1String("."))
        return shown + QStringLiteral(" names a folder, not a page");
    if (isOwnFile(parts))
        return shown + QStringLiteral(" names one of Wrenfold's own files, which Get File would replace with the "
                                      "server's page: give the web page's name, such as Files.html");
    return QString();
}

QString feedNameProblem(const QString &feed, const QString &page)
{
    if (feed.isEmpty())
        return QString();
    const QString shown = QStringLiteral("The FeedFile \"%1\"").arg(feed);
    const QStringList parts = QString(feed).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    // Tested before pageNameProblem(), so that the message speaks of the feed rather than of Get
    // File.
    if (isOwnFile(parts))
        return shown + QStringLiteral(" names one of Wrenfold's own files: give the feed a name of its own, such as "
                                      "releases.xml");
    if (QString problem = pageNameProblem(feed); !problem.isEmpty())
        return problem.replace(0, QStringLiteral("The Filename").size(), QStringLiteral("The FeedFile"));
    // Both sides are cleaned after backslashes become slashes, so "./Files.html" and "Files.html"
    // count as the same; the comparison keeps letter case.
    if (QDir::cleanPath(QString(feed).replace(QLatin1Char('\\'), QLatin1Char('/'))) ==
        QDir::cleanPath(QString(page).replace(QLatin1Char('\\'), QLatin1Char('/'))))
        return shown + QStringLiteral(" is the page itself: give the feed a name of its own, such as releases.xml");
    return QString();
}

QString pagePathIn(const QString &folder, const QString &fileName)
{
    const QString problem = pageNameProblem(fileName);
    if (!problem.isEmpty())
        throw Error(problem);
    // Throws if any step of the path below `folder` is a symbolic link.
    const QString path = pathInFolder(folder, fileName);
    // A named pipe there would hold every read of the page up for ever.
    refuseNonRegular(path);
    return path;
}

QString pathInFolder(const QString &folder, const QString &fileName)
{
    // Own names are not refused here, only names that would leave the folder: an absolute path, or
    // a ".." part with either separator.
    if (fileName.isEmpty() || QDir::isAbsolutePath(fileName) ||
        QString(fileName)
            .replace(QLatin1Char('\\'), QLatin1Char('/'))
            .split(QLatin1Char('/'))
            .contains(QLatin1String("..")))
        throw Error(QStringLiteral("The name \"%1\" leads out of the Wrenfold folder").arg(fileName));
    QString base = folder;
    // Adds a separator only when `folder` lacks one, so "/w" and "/w/" give the same base.
    if (!base.endsWith(QLatin1Char('/')) && !base.endsWith(QLatin1Char('\\')))
        base += QLatin1Char('/');
    // Each step below the folder: a link among them would lead elsewhere.
    QString path = base;
    const QStringList parts = QString(fileName).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Empty and "." parts add nothing to the path, so "a//b" checks "a" and then "a/b".
        if (parts.at(i).isEmpty() || parts.at(i) == QLatin1String("."))
            continue;
        path += parts.at(i);
        // Each prefix is checked on its own, so a link anywhere from the first subfolder down to
        // the file itself is refused; `folder` itself is never tested.
        if (isLink(path))
            throw linkError(path);
        if (i + 1 < parts.size())
            path += QLatin1Char('/');
    }
    // Returns the name as given, backslashes and all, not the path built for the checks.
    return base + fileName;
}

QString linkProblem(const QString &path)
{
    if (!isLink(path))
        return QString();
    return QStringLiteral("it is a symbolic link, and Wrenfold does not read or write through links");
}

void refuseLink(const QString &path)
{
    if (isLink(path))
        throw linkError(path);
}

} // namespace wf
