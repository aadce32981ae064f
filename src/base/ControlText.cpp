#include "base/ControlText.h"

namespace wf {

namespace {

bool isControl(char16_t c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
}

QString hexEscape(char16_t c)
{
    return QStringLiteral("\\x%1").arg(unsigned(c), 2, 16, QLatin1Char('0'));
}

// `text` itself when it holds no control character (the usual case, shared
// rather than copied), else with each one replaced by `shown(c)`.
template<typename Shown>
QString replacedControls(const QString &text, Shown shown)
{
    qsizetype first = 0;
    while (first < text.size() && !isControl(text.at(first).unicode()))
        ++first;
    if (first == text.size())
        return text;
    QString out = text.first(first);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (isControl(c))
            out += shown(c);
        else
            out += text.at(i);
    }
    return out;
}

} // namespace

QString escapedControls(const QString &text)
{
    return replacedControls(text, hexEscape);
}

QString visibleControls(const QString &text)
{
    return replacedControls(text, [](char16_t c) {
        if (c < 0x20)
            return QString(QChar(char16_t(0x2400 + c)));
        if (c == 0x7F)
            return QString(QChar(char16_t(0x2421)));
        return hexEscape(c);
    });
}

} // namespace wf
