#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace wf {

// Windows-1252, the character set of Wrenfold's files and of pages that are
// not UTF-8. Our own table: Qt 6 does not promise this codec.
//
// Every byte maps to one character and back: the five bytes that
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the
// control characters of the same value, as Windows itself reads them, so any
// byte string survives a decode and an encode unchanged.
QString fromWindows1252(QByteArrayView bytes);
// The same, appended to `text`.
void appendWindows1252(QString &text, QByteArrayView bytes);

// Encodes a text. A character that Windows-1252 cannot hold is written as a
// numeric character reference ("&#8364;" style, decimal), which both XML and
// HTML read back as that character, so nothing typed is lost.
QByteArray toWindows1252(QStringView text);
// The same, appended to `bytes`.
void appendToWindows1252(QByteArray &bytes, QStringView text);

// The byte of a character, or -1 when Windows-1252 cannot hold it.
int windows1252Byte(char32_t c);

} // namespace wf
