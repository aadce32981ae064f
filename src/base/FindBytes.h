#pragma once

#include <QByteArrayView>

namespace wf {

// Where `needle` first stands in `bytes` at or after `from`; -1 when nowhere.
// The same answer as memmem(), found faster in text where the needle's first
// byte is common (every "<" of a web page starts a marker "<!-- ..."): 16
// places at a time are ruled out unless both the needle's first and last
// bytes stand there, and only those left are compared whole.
qsizetype findBytes(QByteArrayView bytes, QByteArrayView needle, qsizetype from = 0);

// Where each of two needles last stands in `bytes` (-1: nowhere; an empty
// needle stands nowhere), and whether a tab does, found in one pass: a
// check that needs no more reads a large page once instead of three times.
struct LastPlaces
{
    qsizetype first = -1;
    qsizetype second = -1;
    bool tab = false;
};
LastPlaces lastPlaces(QByteArrayView bytes, QByteArrayView first, QByteArrayView second);

} // namespace wf
