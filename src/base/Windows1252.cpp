#include "base/Windows1252.h"

#include <QHash>

#include <array>

namespace wf {

namespace {

// The characters of bytes 0x80 to 0x9F; the rest equal their byte value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t charOf(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80];
    return byte;
}

// The byte of a character, or -1 when Windows-1252 cannot hold it.
int byteOf(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    static const QHash<char32_t, int> high = [] {
        QHash<char32_t, int> h;
        for (int i = 0; i < 32; ++i)
            h.insert(kHighControls[static_cast<std::size_t>(i)], 0x80 + i);
        return h;
    }();
    return high.value(c, -1);
}

} // namespace

QString fromWindows1252(QByteArrayView bytes)
{
    QString text;
    appendWindows1252(text, bytes);
    return text;
}

void appendWindows1252(QString &text, QByteArrayView bytes)
{
    // Windows-1252 is Latin-1 but for bytes 0x80 to 0x9F: convert as Latin-1
    // (fast), then put those few right.
    const qsizetype start = text.size();
    text.append(QLatin1StringView(bytes.data(), bytes.size()));
    const auto isHighControl = [](char byte) { return static_cast<unsigned char>(byte) - 0x80u < 0x20u; };
    // A plain loop without an early exit: the compiler makes it wide.
    bool any = false;
    for (const char byte : bytes)
        any |= isHighControl(byte);
    if (any) {
        QChar *out = text.data() + start;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (isHighControl(bytes[i]))
                out[i] = QChar(charOf(static_cast<unsigned char>(bytes[i])));
        }
    }
}

int windows1252Byte(char32_t c)
{
    return byteOf(c);
}

QByteArray toWindows1252(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    appendToWindows1252(bytes, text);
    return bytes;
}

void appendToWindows1252(QByteArray &bytes, QStringView text)
{
    // One byte per character while every character has one; from the first
    // that needs a reference on, character by character.
    const qsizetype start = bytes.size();
    bytes.resize(start + text.size());
    char *out = bytes.data() + start;
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const int byte = c < 0x80 ? c : byteOf(c);
        if (byte < 0)
            break;
        *out++ = static_cast<char>(byte);
    }
    bytes.resize(out - bytes.constData());
    for (; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const int byte = byteOf(c);
        if (byte >= 0)
            bytes.append(static_cast<char>(byte));
        else
            bytes.append("&#" + QByteArray::number(static_cast<uint>(c)) + ';');
    }
}

} // namespace wf
