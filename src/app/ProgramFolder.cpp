#include "app/ProgramFolder.h"

#include "app/UserGuide.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace wf {

QString withTrailingSeparator(const QString &folder)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator()))
        return folder;
    return folder + QLatin1Char('/');
}

QString programFolderFor(const QString &programDir, const QString &dataDir)
{
    // An installation may well be writable (by root, or in a prefix of the
    // user's own), but it is no place for a user's Setups and pages.
    if (QFileInfo(programDir).isWritable() && !isInstalledProgram(programDir))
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
