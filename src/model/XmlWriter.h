#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace wf {

class UserPrompts;

// Writes the XML of Wrenfold's own files, whose bytes are fixed: Windows-1252
// without byte-order mark, the declaration and one line feed, then the element
// tree without any whitespace between tags and without a final line break.
// An element without content is written in short form (<Name/>). Element text
// has "&", "<", ">", the apostrophe and the double quote replaced by their
// entities, in that order; every other character stands as it is, control
// characters included, and a character that Windows-1252 cannot hold becomes a
// decimal character reference. Elements never carry attributes.
//
// Elements are opened and closed in document order; the writer keeps the
// stack of open elements. Not thread-safe; cheap to create.
class XmlWriter
{
public:
    XmlWriter();

    // Opens an element; its start tag is completed by its first child, or
    // the element is written in short form if it is closed without one.
    void startElement(QStringView name);
    // Closes the innermost open element.
    void endElement();
    // A complete element holding `text` (short form when the text is empty).
    void textElement(QStringView name, QStringView text);

    // The bytes of the document. Every element must have been closed.
    const QByteArray &bytes() const { return m_bytes; }

    // Writes the document to `path` through a temporary file in the same
    // folder, which replaces the file at `path` only when it is complete: a
    // full disk or a crash never leaves a damaged file where a good one was.
    // `permissions`, when given, are set on the new file before anything is
    // written to it, where the platform and the file system have them.
    // Throws wf::Error naming the file and the cause.
    void save(const QString &path, std::optional<QFileDevice::Permissions> permissions = std::nullopt) const;

private:
    void completeStartTag();

    QByteArray m_bytes;
    QList<QByteArray> m_open; // the names of the open elements, encoded
    bool m_startTagPending = false;
};

// Runs `write`, which builds and saves one of Wrenfold's files, and shows any
// failure's own message in a warning box with OK instead of passing it on:
// the file writers report their own failures, and their callers carry on.
// Returns false when the write failed, so that nothing claims a success.
bool writeReportingFailures(UserPrompts &prompts, const std::function<void()> &write);

} // namespace wf
