/*
 * Turns notes markup into HTML by walking it one character at a time. Recognised tags are kept,
 * other tags are dropped, well-formed character references are copied, and each other "<", "&",
 * ">" and '"' is escaped. The tag and reference patterns start with \G, so a match must begin
 * exactly at the current index and never skips ahead. keptTag decides what a recognised tag
 * becomes. fontTag rebuilds an opening font tag from its allowed attributes only.
 */
#include "items/PreviewMarkup.h"

#include <QRegularExpression>

namespace wf {

namespace {

// A tag: "<", an optional "/", a name that starts with a letter, then
// anything but ">" up to the closing ">".
const QRegularExpression kTag(QStringLiteral("\\G<(/?)([A-Za-z][A-Za-z0-9]*)(?=[\\s/>])([^>]*)>"));
// An attribute name, optionally followed by "=" and a value that is double-quoted (group 2),
// single-quoted (group 3) or bare (group 4).
const QRegularExpression kAttribute(
    QStringLiteral("([A-Za-z_:][-A-Za-z0-9_:.]*)\\s*(?:=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+)))?"));
const QRegularExpression kCharacterReference(QStringLiteral("\\G&(?:[A-Za-z][A-Za-z0-9]*|#[0-9]+|#[xX][0-9A-Fa-f]+);"));

const QStringList kEmphasis = {QStringLiteral("b"), QStringLiteral("i"), QStringLiteral("u")};
const QStringList kFontAttributes = {QStringLiteral("face"), QStringLiteral("size"), QStringLiteral("color")};

QString fontTag(const QString &attributes)
{
    QString tag = QStringLiteral("<font");
    auto it = kAttribute.globalMatch(attributes);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1).toLower();
        if (!kFontAttributes.contains(name))
            continue;
        // Group 2 is empty when the attribute has no value or another value form matched. For
        // size=3, group 4 supplies "3" and the result is size="3".
        QString value = m.captured(2);
        if (m.capturedStart(3) >= 0)
            value = m.captured(3);
        else if (m.capturedStart(4) >= 0)
            value = m.captured(4);
        // Every value is written in double quotes after toHtmlEscaped, so a quote inside the value
        // is escaped and cannot end the attribute early.
        tag += QStringLiteral(" %1=\"%2\"").arg(name, value.toHtmlEscaped());
    }
    return tag + QLatin1Char('>');
}

// The HTML a tag becomes: the tag itself when the preview renders it,
// else nothing.
QString keptTag(bool closing, const QString &name, const QString &attributes)
{
    // The caller has already lowercased `name`, so "<B>" and "<b>" both match here.
    if (kEmphasis.contains(name))
        return closing ? QStringLiteral("</%1>").arg(name) : QStringLiteral("<%1>").arg(name);
    // A closing "</br>" yields nothing. An opening br with any attributes becomes a bare "<br />".
    if (name == QLatin1String("br"))
        return closing ? QString() : QStringLiteral("<br />");
    if (name == QLatin1String("font"))
        return closing ? QStringLiteral("</font>") : fontTag(attributes);
    return QString();
}

} // namespace

QString PreviewMarkup::toHtml(const QString &markup)
{
    QString html;
    html.reserve(markup.size() + markup.size() / 8);
    qsizetype i = 0;
    while (i < markup.size()) {
        const QChar c = markup.at(i);
        if (c == QLatin1Char('<')) {
            // The name must start with a letter right after "<" or "</" and be followed by
            // whitespace, "/" or ">". So "<3" or "< b>" fails, and the "<" is written as "&lt;".
            const QRegularExpressionMatch tag = kTag.match(markup, i);
            if (tag.hasMatch()) {
                html += keptTag(!tag.captured(1).isEmpty(), tag.captured(2).toLower(), tag.captured(3));
                // Skips the whole tag, so the name and attributes of a dropped tag never reach the
                // output.
                i = tag.capturedEnd();
                continue;
            }
            html += QStringLiteral("&lt;");
        } else if (c == QLatin1Char('&')) {
            const QRegularExpressionMatch reference = kCharacterReference.match(markup, i);
            if (reference.hasMatch()) {
                // A matched reference is copied as it is, so "&amp;" stays "&amp;". A lone "&"
                // without a valid reference becomes "&amp;" below.
                html += reference.captured();
                i = reference.capturedEnd();
                continue;
            }
            html += QStringLiteral("&amp;");
        } else if (c == QLatin1Char('>')) {
            html += QStringLiteral("&gt;");
        } else if (c == QLatin1Char('"')) {
            html += QStringLiteral("&quot;");
        } else {
            html += c;
        }
        ++i;
    }
    return html;
}

} // namespace wf
