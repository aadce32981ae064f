/*
 * Takes the lines between a page's start and end markers, and compares the list of the page that
 * was sent with the list of the page that is served. listDifference reads each page's list through
 * listBetweenMarkers, and reports the first difference it finds in words. A missing list, a
 * changed line, a short list or a long list each has its own message. Equal lists give an empty
 * text.
 */
#include "page/PageVerify.h"

#include "page/PageMerge.h"

namespace wf {

std::optional<QStringList> listBetweenMarkers(const PageLines &page, const QString &startTag, const QString &endTag)
{
    const MarkerScan markers = scanMarkers(page, startTag, endTag);
    // The start marker must be found and the end marker must lie below it. Markers on adjacent
    // lines give an empty list, not nothing.
    if (markers.startLine < 0 || markers.endLine <= markers.startLine)
        return std::nullopt;
    return page.texts(markers.startLine + 1, markers.endLine);
}

QString listDifference(const PageLines &sentPage, const PageLines &servedPage, const QString &startTag,
                       const QString &endTag)
{
    const std::optional<QStringList> sent = listBetweenMarkers(sentPage, startTag, endTag);
    if (!sent)
        return QStringLiteral("the page sent has no list between the markers \"%1\" and \"%2\"").arg(startTag, endTag);
    const std::optional<QStringList> served = listBetweenMarkers(servedPage, startTag, endTag);
    if (!served)
        return QStringLiteral("it has no list between the markers \"%1\" and \"%2\"").arg(startTag, endTag);
    const qsizetype common = std::min(sent->size(), served->size());
    for (qsizetype i = 0; i < common; ++i) {
        if (sent->at(i) != served->at(i))
            return QStringLiteral("line %1 of the list is \"%2\" where \"%3\" was sent")
                .arg(i + 1)
                .arg(served->at(i), sent->at(i));
    }
    if (served->size() < sent->size())
        return QStringLiteral("the list ends after %1 lines, but %2 were sent").arg(served->size()).arg(sent->size());
    if (served->size() > sent->size())
        return QStringLiteral("line %1 of the list, \"%2\", was not sent").arg(common + 1).arg(served->at(common));
    return QString();
}

} // namespace wf
