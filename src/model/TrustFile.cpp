/*
 * Keeps the peers the user trusts as an XML list of Peer elements, written through XmlWriter and
 * read back through XmlReader. The port is the only value that is converted, to decimal text and
 * back; the other values pass through as text.
 */
#include "model/TrustFile.h"

#include "base/Error.h"
#include "base/RegularFile.h"
#include "model/XmlReader.h"
#include "model/XmlWriter.h"

#include <QDir>

namespace wf {

void saveTrustFile(const QString &path, const QList<TrustedPeer> &peers)
{
    XmlWriter xml;
    xml.startElement(u"TrustedPeers");
    for (const TrustedPeer &peer : peers) {
        xml.startElement(u"Peer");
        xml.textElement(u"Kind", peer.kind);
        xml.textElement(u"Host", peer.host);
        xml.textElement(u"Port", QString::number(peer.port));
        xml.textElement(u"Fingerprint", peer.fingerprint);
        xml.endElement();
    }
    xml.endElement();
    xml.save(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QList<TrustedPeer> loadTrustFile(const QString &path)
{
    if (!entryExists(path))
        return {};
    const XmlReader xml(path);
    const auto textOf = [&xml](pugi::xml_node peer, const char *name) {
        // The child's name is matched without regard to letter case, so "host" also counts. A
        // missing child gives an empty string, and the check below then drops the entry.
        const pugi::xml_node node = XmlReader::findChild(peer, name);
        return node ? xml.text(node) : QString();
    };
    QList<TrustedPeer> peers;
    // Nodes that are not Peer elements, such as comments or other elements, are passed over. The
    // root's own name is never checked.
    for (pugi::xml_node node = xml.root().first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element || !XmlReader::hasName(node, "Peer"))
            continue;
        TrustedPeer peer{textOf(node, "Kind"), textOf(node, "Host"), 0, textOf(node, "Fingerprint")};
        const QString port = textOf(node, "Port");
        bool ok = false;
        // A missing or empty Port also fails toInt. Such an entry therefore makes the whole load
        // throw, even when it also lacks a kind and would otherwise just be left out.
        peer.port = port.toInt(&ok);
        if (!ok)
            throw Error(QStringLiteral("The trust file %1 holds a port that is not a number: \"%2\"")
                            .arg(QDir::toNativeSeparators(path), port));
        if (!peer.kind.isEmpty() && !peer.host.isEmpty() && !peer.fingerprint.isEmpty())
            peers.append(peer);
    }
    return peers;
}

} // namespace wf
