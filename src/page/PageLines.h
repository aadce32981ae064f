#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <functional>

namespace wf {

// Where text goes piece by piece: a long text is handed over in several
// calls, so that no piece is larger than about a megabyte's worth.
using TextSink = std::function<void(QStringView)>;

// Walks the lines of some bytes from the first on, without a table of them:
// bytes of any size are walked in constant memory. Lines end at CR LF, at a
// lone CR or at a lone LF; a break at the very end starts no new line. The
// next CR and the next LF are each found with memchr and kept until passed,
// which is much faster than looking at every byte.
class LineWalk
{
public:
    explicit LineWalk(QByteArrayView bytes) : m_data(bytes.data()), m_size(bytes.size()) { settle(); }

    bool atEnd() const { return m_start >= m_size; }
    qsizetype line() const { return m_line; }
    qsizetype start() const { return m_start; }
    // Where the line's text ends, and where the next line starts.
    qsizetype end() const { return m_end; }
    qsizetype next() const { return m_next; }
    QByteArrayView text() const { return QByteArrayView(m_data + m_start, m_end - m_start); }

    void advance()
    {
        m_start = m_next;
        ++m_line;
        settle();
    }

    // Moves on to the line that holds byte `at`, or whose break does.
    void moveTo(qsizetype at)
    {
        while (!atEnd() && m_next <= at)
            advance();
    }

private:
    qsizetype find(char c, qsizetype from) const
    {
        if (from >= m_size)
            return m_size;
        const void *found = std::memchr(m_data + from, c, static_cast<std::size_t>(m_size - from));
        return found ? static_cast<const char *>(found) - m_data : m_size;
    }

    void settle()
    {
        if (m_cr < m_start)
            m_cr = find('\r', m_start);
        if (m_lf < m_start)
            m_lf = find('\n', m_start);
        m_end = std::min(m_cr, m_lf);
        if (m_end == m_size)
            m_next = m_size;
        else if (m_end == m_cr && m_lf == m_end + 1 && m_lf < m_size)
            m_next = m_end + 2;
        else
            m_next = m_end + 1;
    }

    const char *m_data;
    qsizetype m_size;
    qsizetype m_line = 0;
    qsizetype m_start = 0;
    qsizetype m_end = 0;
    qsizetype m_next = 0;
    qsizetype m_cr = -1;
    qsizetype m_lf = -1;
};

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
    // stays the whole page; adding a line to a window copies it. The lines
    // read as the merge reads a page: every tab counts as four spaces, when
    // lines are compared and in their texts, though the bytes keep the tab.
    static PageLines window(QByteArray bytes, bool utf8, qsizetype from, qsizetype to);
    // The same window without a table of where its lines stand, for a
    // stretch too long to keep one: `lines` is how many lines [from, to)
    // holds. Its lines can only be walked in order (walk(), writeTexts()),
    // never looked up one by one, and nothing can be added to it.
    static PageLines windowWithoutTable(QByteArray bytes, bool utf8, qsizetype from, qsizetype to, qsizetype lines);

    qsizetype size() const { return m_table ? m_lines.size() : m_count; }
    bool hasTable() const { return m_table; }
    bool utf8() const { return m_utf8; }
    // Whether lines read with every tab as four spaces, and a line may hold one.
    bool expandsTabs() const { return m_tabs; }
    const QByteArray &bytes() const { return m_bytes; }
    // Line `i` as its bytes, tabs as they stand. Needs the table.
    QByteArrayView line(qsizetype i) const;
    // Whether line `i` reads the same as line `j` of `other`. Needs both tables.
    bool sameLine(qsizetype i, const PageLines &other, qsizetype j) const;
    QString text(qsizetype i) const;
    // The texts of lines [from, to), all of them by default.
    QStringList texts(qsizetype from = 0, qsizetype to = -1) const;
    // The lines that hold `needle`, each once, in page order; none for an
    // empty needle. A find that runs over a line's end is no find. Needs
    // the table.
    QList<qsizetype> linesHolding(QByteArrayView needle) const;

    // Hands lines [from, to) to `visit` in order, as their bytes, until it
    // returns false; returns false then, true when every line was visited.
    // Without a table the lines are found from the window's first on.
    bool walk(qsizetype from, qsizetype to, const std::function<bool(QByteArrayView)> &visit) const;
    // Writes the texts of lines [from, to) to `sink`, each after `prefix`
    // and followed by a line feed. A long line goes in pieces of a megabyte
    // of its bytes, so that no line is ever held as text whole.
    void writeTexts(qsizetype from, qsizetype to, QChar prefix, const TextSink &sink) const;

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
    bool m_tabs = false;
    bool m_table = true;
    // Without a table: the window's bytes and how many lines it holds.
    qsizetype m_from = 0;
    qsizetype m_to = 0;
    qsizetype m_count = 0;
};

// Whether two lines read the same when every tab counts as four spaces.
bool sameWithTabsExpanded(QByteArrayView a, QByteArrayView b);

} // namespace wf
