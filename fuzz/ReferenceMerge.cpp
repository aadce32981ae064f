/*
 * Reference line handling that the fuzz check compares the program's page merge against. Text is
 * split into lines and joined again, so line breaks come back as CR LF. findMarkers only locates
 * lines and changes none.
 */
#include "ReferenceMerge.h"

namespace wf::fuzz {

QStringList splitPageLines(QString text)
{
    // The tabs are replaced before the split, so a tab inside a marker or a kept line is compared
    // as four spaces.
    text.replace(QLatin1Char('\t'), QStringLiteral("    "));
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        // A CR directly followed by LF counts as one break. For example, "a\r\nb\rc\n" gives "a",
        // "b" and "c", and "a\n\n" gives "a" and one empty line.
        lines.append(text.sliced(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Text after the last break is the last line; nothing remains when the text ends with a break.
    if (start < text.size())
        lines.append(text.sliced(start));
    return lines;
}

QString joinPageLines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

ReferenceMarkers findMarkers(const QStringList &lines, const QString &startTag, const QString &endTag)
{
    ReferenceMarkers found;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // One line can hold both markers and then sets both fields.
        if (!startTag.isEmpty() && lines.at(i).contains(startTag))
            found.startLine = i;
        if (!endTag.isEmpty() && lines.at(i).contains(endTag))
            found.endLine = i;
    }
    return found;
}

} // namespace wf::fuzz
