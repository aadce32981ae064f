#include "model/XmlWriter.h"

#include "base/Error.h"
#include "base/RegularFile.h"
#include "base/UserPrompts.h"
#include "base/Windows1252.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace wf {

namespace {

struct Replacement
{
    char16_t character;
    const char16_t *entity;
};

// The five replacements of element text, in their order ("&" first, so that
// the entities put in for the others stay as they are). Replacing each
// character once, in one pass, gives the same: no entity brings in a
// character that a later replacement changes.
constexpr Replacement kReplacements[] = {
    {u'&', u"&amp;"}, {u'<', u"&lt;"}, {u'>', u"&gt;"}, {u'\'', u"&apos;"}, {u'"', u"&quot;"},
};

const char16_t *entityOf(QChar c)
{
    if (c.unicode() > u'>')
        return nullptr;
    for (const Replacement &r : kReplacements) {
        if (c == QChar(r.character))
            return r.entity;
    }
    return nullptr;
}

} // namespace

XmlWriter::XmlWriter() : m_bytes(QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"))
{}

void XmlWriter::completeStartTag()
{
    if (!m_startTagPending)
        return;
    m_bytes += '>';
    m_startTagPending = false;
}

void XmlWriter::startElement(QStringView name)
{
    completeStartTag();
    m_open.append(toWindows1252(name));
    m_bytes += '<';
    m_bytes += m_open.last();
    m_startTagPending = true;
}

void XmlWriter::endElement()
{
    Q_ASSERT(!m_open.isEmpty());
    const QByteArray name = m_open.takeLast();
    if (m_startTagPending) {
        m_bytes += "/>";
        m_startTagPending = false;
        return;
    }
    m_bytes += "</";
    m_bytes += name;
    m_bytes += '>';
}

void XmlWriter::textElement(QStringView name, QStringView text)
{
    completeStartTag();
    // Written straight into the document, escaped and encoded in one pass:
    // room for the tags and for every character as its longest entity, cut
    // back afterwards. A character that needs a reference takes the slower
    // road below.
    const qsizetype start = m_bytes.size();
    m_bytes.resize(start + 2 * name.size() + 5 + 6 * text.size());
    char *out = m_bytes.data() + start;
    const auto put = [&out](QStringView part) {
        for (const QChar c : part) {
            const int byte = c.unicode() < 0x80 ? c.unicode() : windows1252Byte(c.unicode());
            if (byte < 0)
                return false;
            *out++ = static_cast<char>(byte);
        }
        return true;
    };
    bool direct = true;
    *out++ = '<';
    direct = put(name);
    if (text.isEmpty()) {
        *out++ = '/';
        *out++ = '>';
    } else {
        *out++ = '>';
        for (qsizetype i = 0; direct && i < text.size(); ++i) {
            const char16_t *entity = entityOf(text[i]);
            direct = put(entity ? QStringView(entity) : text.sliced(i, 1));
        }
        *out++ = '<';
        *out++ = '/';
        direct = direct && put(name);
        *out++ = '>';
    }
    if (direct) {
        m_bytes.resize(out - m_bytes.constData());
        return;
    }
    m_bytes.resize(start);
    const QByteArray encodedName = toWindows1252(name);
    m_bytes += '<' + encodedName;
    if (text.isEmpty()) {
        m_bytes += "/>";
        return;
    }
    m_bytes += '>';
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (const char16_t *entity = entityOf(text[i])) {
            appendToWindows1252(m_bytes, text.sliced(runStart, i - runStart));
            appendToWindows1252(m_bytes, QStringView(entity));
            runStart = i + 1;
        }
    }
    appendToWindows1252(m_bytes, text.sliced(runStart));
    m_bytes += "</" + encodedName + '>';
}

void XmlWriter::save(const QString &path, std::optional<QFileDevice::Permissions> permissions) const
{
    Q_ASSERT(m_open.isEmpty());
    QSaveFile file(path);
    const auto fail = [&](const QString &cause) {
        throw Error(QStringLiteral("Cannot write the file \"%1\": %2").arg(QDir::toNativeSeparators(path), cause));
    };
    if (const QString problem = fileKindProblem(path); !problem.isEmpty())
        fail(problem);
    // Unbuffered, so that a short write (a full disk, a size limit) shows in
    // the count here: a buffered QSaveFile can commit such a file cut short.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(file.errorString());
    // A file system without permissions (FAT) refuses them; the file is
    // written all the same, as it would be on a platform without them.
    if (permissions && !file.setPermissions(*permissions))
        file.unsetError();
    const qint64 written = file.write(m_bytes);
    if (written != m_bytes.size()) {
        fail(written < 0 || file.error() != QFileDevice::NoError
                 ? file.errorString()
                 : QStringLiteral("only %1 of %2 bytes could be written; the disk may be full")
                       .arg(written)
                       .arg(m_bytes.size()));
    }
    if (!file.commit())
        fail(file.errorString());
}

bool writeReportingFailures(UserPrompts &prompts, const std::function<void()> &write)
{
    try {
        write();
        return true;
    } catch (const std::exception &e) {
        warn(prompts, messageOf(e));
    }
    return false;
}

} // namespace wf
