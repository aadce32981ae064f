#include "items/FileItems.h"

#include <QRegularExpression>
#include <QStringList>

namespace wf {

namespace {

// Extensions that stand for one kind of file only together with ".tar".
const QStringList &compressedTarSuffixes()
{
    static const QStringList suffixes = {QStringLiteral("gz"),  QStringLiteral("bz2"), QStringLiteral("xz"),
                                         QStringLiteral("zst"), QStringLiteral("lz"),  QStringLiteral("Z")};
    return suffixes;
}

} // namespace

QString baseNameOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return fileName;
    QString title = fileName.left(dot);
    const QString extension = fileName.mid(dot + 1);
    if (compressedTarSuffixes().contains(extension, Qt::CaseInsensitive) &&
        title.endsWith(QLatin1String(".tar"), Qt::CaseInsensitive) && title.size() > 4)
        title.chop(4);
    return title;
}

namespace {

// Where the version stands in `baseName`, with the separator before it.
QRegularExpressionMatch versionMatch(const QString &baseName)
{
    // The number: two or more parts, or any number of parts after a "v".
    // The mark: a pre-release word, or a single letter right after the
    // number ("1.0b2"), with its own number. Then nothing of a word may
    // follow, so that "1.2.3linux" is not taken for "1.2.3".
    static const QRegularExpression version(
        QStringLiteral("(?:^|[-_ ])(?:[vV](\\d+(?:\\.\\d+)*)|(\\d+(?:\\.\\d+)+))"
                       "((?:[-_.+~]?(?:alpha|beta|rc|pre|preview|dev|snapshot)\\.?\\d*)|(?:[a-z]\\d*))?"
                       "(?![A-Za-z0-9])"),
        QRegularExpression::CaseInsensitiveOption);
    return version.match(baseName);
}

} // namespace

QString titleFromFileName(const QString &fileName)
{
    const QString baseName = baseNameOf(fileName);
    const QRegularExpressionMatch match = versionMatch(baseName);
    if (!match.hasMatch())
        return baseName;
    QString title = baseName;
    title.remove(match.capturedStart(0), match.capturedLength(0));
    // "1.4 Manual" leaves " Manual": no separator is left at either end.
    static const QRegularExpression edges(QStringLiteral("^[-_ .]+|[-_ .]+$"));
    title.remove(edges);
    return title.isEmpty() ? baseName : title;
}

QString versionFromFileName(const QString &fileName)
{
    const QRegularExpressionMatch match = versionMatch(baseNameOf(fileName));
    if (!match.hasMatch())
        return QString();
    const QString number = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
    return number + match.captured(3);
}

} // namespace wf
