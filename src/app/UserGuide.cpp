/*
 * Finds the HTML user guide in one of two fixed places built from the program's folder. The first
 * that exists goes to the system through UserPrompts, and an error box reports when it cannot.
 */
#include "app/UserGuide.h"

#include <QDir>
#include <QFileInfo>

// Both come from the build: the guide's file name, and the folder it is
// installed in relative to the folder the programs are installed in.
#ifndef WF_USER_GUIDE
#error "WF_USER_GUIDE must name the user guide's file"
#endif
#ifndef WF_GUIDEDIR_FROM_BINDIR
#error "WF_GUIDEDIR_FROM_BINDIR must give the guide's installed folder relative to the programs' folder"
#endif

namespace wf {

namespace {

QString installedGuide(const QString &programDir)
{
    // cleanPath folds away any ".." in the build's relative folder and any doubled separators, so
    // the path names the guide's folder directly.
    return QDir::cleanPath(programDir + QStringLiteral("/" WF_GUIDEDIR_FROM_BINDIR "/" WF_USER_GUIDE));
}

} // namespace

QStringList userGuidePlaces(const QString &programDir)
{
    // Always exactly two places, build tree first; openUserGuide's not-found text reads both by
    // index.
    return {QDir::cleanPath(programDir + QStringLiteral("/" WF_USER_GUIDE)), installedGuide(programDir)};
}

void openUserGuide(UserPrompts &prompts, const QString &programDir)
{
    const QStringList places = userGuidePlaces(programDir);
    for (const QString &guide : places) {
        if (!QFileInfo(guide).isFile())
            continue;
        if (!prompts.openUrl(guide))
            prompts.message(MessageIcon::Error,
                            QStringLiteral("The user guide %1 could not be opened: no program to show HTML files "
                                           "was found. Open it in your web browser.")
                                .arg(QDir::toNativeSeparators(guide)),
                            MessageButtons::Ok);
        // The first guide found ends the search even when it could not be opened: the second place
        // is not tried.
        return;
    }
    prompts.message(MessageIcon::Error,
                    QStringLiteral("The user guide was not found. It was looked for as %1 and as %2.")
                        .arg(QDir::toNativeSeparators(places.at(0)), QDir::toNativeSeparators(places.at(1))),
                    MessageButtons::Ok);
}

} // namespace wf
