#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace wf {

// A page as its bytes and where each of its lines stands in them. Lines end
// at CR LF, at a lone CR or at a lone LF; a break at the very end ends the
// last line and starts no new one. Comparing lines compares their bytes, so
// a large page can be searched and compared without making a string of
// every line; a line is decoded only when its text is asked for. Copies
// share the bytes and the line table.
class PageLines
{
public:
    PageLines() = default;
    // The lines of `bytes`, which are UTF-8 when `utf8` is set, else
    // Windows-1252.
    PageLines(QByteArray bytes, bool utf8);
    // Lines given as text, held as UTF-8. A line holding breaks of its own
    // becomes the lines it holds.
    static PageLines fromTexts(const QStringList &lines);
    // The lines of `bytes` that stand in [from, to), where `from` is the
    // start of a line and `to` the start of a line or the end: a window on a
    // large page that shares its bytes instead of copying them. bytes()
    // stays the whole page; adding a line to a window copies it.
    static PageLines window(QByteArray bytes, bool utf8, qsizetype from, qsizetype to);

    qsizetype size() const { return m_lines.size(); }
    bool utf8() const { return m_utf8; }
    const QByteArray &bytes() const { return m_bytes; }
    QByteArrayView line(qsizetype i) const;
    QString text(qsizetype i) const;
    // The texts of lines [from, to), all of them by default.
    QStringList texts(qsizetype from = 0, qsizetype to = -1) const;
    // The lines that hold `needle`, each once, in page order; none for an
    // empty needle. A find that runs over a line's end is no find.
    QList<qsizetype> linesHolding(QByteArrayView needle) const;

    // Adds a line and CR LF after it: as bytes already in the page's
    // encoding, or as text, encoded (Windows-1252 writes what it cannot hold
    // as character references). Text holding line breaks adds the lines it
    // holds.
    void appendLine(QByteArrayView line);
    void appendText(QStringView line);
    void reserve(qsizetype bytes, qsizetype lines);

private:
    struct Span
    {
        qsizetype start;
        qsizetype length;
    };
    // Finds the lines of m_bytes in [from, to).
    void splitFrom(qsizetype from, qsizetype to);

    QByteArray m_bytes;
    QList<Span> m_lines;
    bool m_utf8 = true;
};

} // namespace wf
