#pragma once

#include <QString>

#include <pugixml.hpp>

#include <functional>

namespace wf {

// Reads the children of the root element of one of Wrenfold's XML files a
// batch at a time, for files that may be large (an items file of 100,000
// items): memory holds a window of about a megabyte of the file and the
// elements parsed from it, never the whole tree.
//
// The file must be well-formed as a whole, exactly as for XmlReader, whose
// rules and error messages apply: each batch is parsed by pugixml with the
// same options, and a file that is not taken batch by batch (a malformed
// one, or one with a document type declaration) is read whole by XmlReader
// instead, which throws the error a malformed file gives. Parse errors thus
// come before errors that `visit` throws: those are held until the rest of
// the file has been found well-formed.
//
// Not thread-safe; the nodes handed to `visit` live only during the call.
class XmlRootChildren
{
public:
    // How much of the file is read at a time, and about how much of it is
    // parsed in one batch.
    static constexpr qint64 kReadBytes = qint64(1) << 20;
    static constexpr qsizetype kBatchBytes = qsizetype(1) << 20;

    // Smaller sizes than the above let a test read a file of a few elements
    // in several reads and batches.
    explicit XmlRootChildren(const QString &path, qint64 readBytes = kReadBytes, qsizetype batchBytes = kBatchBytes)
        : m_path(path), m_readBytes(readBytes), m_batchBytes(batchBytes)
    {}
    XmlRootChildren(const XmlRootChildren &) = delete;
    XmlRootChildren &operator=(const XmlRootChildren &) = delete;

    // Calls `visit` for each child element of the root, in document order.
    // When the file turns out to need reading whole after some children were
    // visited already, `restart` is called first and every child is visited
    // again. Throws wf::Error when the file cannot be read or is not a
    // well-formed XML document, and passes on what `visit` throws.
    void forEach(const std::function<void(pugi::xml_node)> &visit, const std::function<void()> &restart);

    // Appends the text of an element handed to `visit`, as XmlReader::text()
    // gives it.
    void appendText(QString &out, pugi::xml_node element) const;

private:
    bool readInBatches(const std::function<void(pugi::xml_node)> &visit, bool &visited);

    QString m_path;
    qint64 m_readBytes;
    qsizetype m_batchBytes;
    bool m_utf8 = false;
};

} // namespace wf
