#include "app/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// The marker's file name comes from the build, which also writes the marker.
#ifndef WF_PORTABLE_MARKER
#error "WF_PORTABLE_MARKER must name the portable marker file"
#endif

namespace wf {

QString withTrailingSeparator(const QString &folder)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator()))
        return folder;
    return folder + QLatin1Char('/');
}

QString programFolderFor(const QString &programDir, const QString &dataDir)
{
    // Only a marker put there on purpose makes the program's folder the
    // place for Setups: an installation may well be writable (by root, or
    // in a prefix of the user's own), and none of its other files tells
    // for sure that it is one (a system may leave out its documentation).
    const QFileInfo marker(QDir(programDir).filePath(QStringLiteral(WF_PORTABLE_MARKER)));
    if (marker.isFile() && !marker.isSymLink() && QFileInfo(programDir).isWritable())
        return withTrailingSeparator(programDir);
    return withTrailingSeparator(dataDir);
}

QString defaultProgramFolder()
{
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString folder = programFolderFor(QCoreApplication::applicationDirPath(), dataDir);
    // The first start in the data folder finds it missing.
    if (folder == withTrailingSeparator(dataDir))
        QDir().mkpath(dataDir);
    return folder;
}

} // namespace wf
