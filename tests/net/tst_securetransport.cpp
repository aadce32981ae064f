#include "app/Session.h"
#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "model/TrustFile.h"
#include "net/CurlGlobal.h"
#include "net/FtpClient.h"
#include "net/PeerIdentity.h"
#include "net/PeerTrust.h"

#include "FtpTestServer.h"
#include "ScriptedPrompts.h"
#include "ServerSession.h"
#include "SftpTestServer.h"
#include "TestErrors.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using testfiles::readBytes;
using testfiles::writeBytes;
using wf::MessageIcon;
using wf::TrustAnswer;

namespace {

// Every status line of both logs.
QStringList allLines(wf::Session &s)
{
    return s.lTrace().lines() + s.lFTPTrace().lines();
}

// The client's note on the transport of its last log-on.
QString transportLine(const wf::SessionLog &log)
{
    const QStringList lines = log.lines().filter(QRegularExpression("^INFO: Transport: "));
    return lines.isEmpty() ? QString() : lines.last();
}

// A PeerTrust that trusts everything once and remembers what it was shown.
class TrustingOnce : public wf::PeerTrust
{
public:
    Grant check(const wf::PeerIdentity &peer) override
    {
        seen << peer.fingerprint;
        return Grant::Once;
    }
    QStringList seen;
};

} // namespace

class TestSecureTransport : public QObject
{
    Q_OBJECT

    wf::CurlGlobal m_curl;
    FtpTestServer m_ftps;
    SftpTestServer m_sftp;
    QString m_noSsh; // why no SSH server runs here; empty when it does
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<wf::Session> m_session;

    // The server of a transport ("ftps" or "sftp"), or none when it is
    // "sftp" and no SSH server can run on this machine (m_noSsh says why).
    ScriptServer *server(const QString &transport)
    {
        if (transport == QLatin1String("sftp")) {
            if (!m_noSsh.isEmpty())
                return nullptr;
            return &m_sftp;
        }
        return &m_ftps;
    }

    QString hostOf(const QString &transport) const
    {
        return transport == QLatin1String("sftp") ? m_sftp.host() : m_ftps.tlsHost();
    }

    // A new Session whose Setup logs on to `host`, on the test's ProgramFolder
    // (made by the first call of a test, kept by the later ones).
    wf::Session &session(const QString &host, const QString &password = ScriptServer::kPassword)
    {
        m_session.reset();
        if (m_prompts)
            m_prompts->verifyAllUsed();
        if (!m_folder)
            m_folder = std::make_unique<QTemporaryDir>();
        m_prompts = std::make_unique<ScriptedPrompts>();
        m_session = serverSession(m_folder->path(), *m_prompts, host, password);
        m_session->tSettings().edit();
        m_session->tSettings().setText(u"Directory", "uploads");
        m_session->tSettings().post();
        return *m_session;
    }

    QString local(const QString &name) const { return m_folder->filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_ftps.startTls(), qPrintable(m_ftps.errorString()));
        if (!m_sftp.start()) {
            QVERIFY2(m_sftp.unavailable(), qPrintable(m_sftp.errorString()));
            m_noSsh = QStringLiteral("no SSH server can run here (python3-asyncssh is missing)");
        }
        QVERIFY(QDir(m_ftps.filePath(QString())).mkpath("uploads/sub"));
        QVERIFY(QDir(m_sftp.filePath(QString())).mkpath("uploads/sub"));
    }

    void cleanup()
    {
        m_session.reset();
        if (m_prompts)
            QVERIFY(m_prompts->verifyAllUsed());
        m_prompts.reset();
        m_folder.reset();
    }

    void hostField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("transport"); // -1: refused
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("logOnUrl");
        const int ftp = int(wf::Transport::Ftp);
        const int tls = int(wf::Transport::FtpTls);
        const int sftp = int(wf::Transport::Sftp);
        QTest::newRow("host") << "example.com" << ftp << 21 << "ftp://example.com/";
        QTest::newRow("host and port") << " example.com:2121 " << ftp << 2121 << "ftp://example.com:2121/";
        QTest::newRow("ftps") << "ftps://example.com" << tls << 21 << "ftp://example.com/";
        QTest::newRow("ftpes, capitals, port, slash")
            << "FTPES://Example.COM:990/" << tls << 990 << "ftp://example.com:990/";
        QTest::newRow("sftp") << "sftp://example.com" << sftp << 22 << "sftp://example.com/~/";
        QTest::newRow("sftp with port") << "sftp://127.0.0.1:2222" << sftp << 2222 << "sftp://127.0.0.1:2222/~/";
        QTest::newRow("ftp:// is not a form") << "ftp://example.com" << -1 << 0 << "";
        QTest::newRow("another scheme") << "https://example.com" << -1 << 0 << "";
        QTest::newRow("no host") << "sftp://" << -1 << 0 << "";
        QTest::newRow("a path") << "sftp://example.com/pub" << -1 << 0 << "";
        QTest::newRow("a password") << "sftp://wren:Fold-7-Secret@example.com" << -1 << 0 << "";
    }

    void hostField()
    {
        QFETCH(QString, field);
        QFETCH(int, transport);
        QFETCH(int, port);
        QFETCH(QString, logOnUrl);
        wf::ServerAddress address;
        const QString message = errorOf([&] { address = wf::ServerAddress::parse(field); });
        if (transport < 0) {
            QVERIFY2(message.startsWith("The FTP host must be a host name"), qPrintable(message));
            QVERIFY(!message.contains("Secret"));
            return;
        }
        QCOMPARE(message, QString());
        QCOMPARE(int(address.transport()), transport);
        QCOMPARE(address.port(), port);
        QCOMPARE(QString::fromLatin1(address.directoryUrl(QString())), logOnUrl);
    }

    // The certificate comes from the server: every cut of a real one is
    // refused without reading past its end; the whole one gives the
    // fingerprint that the server itself states.
    void certificateBytes()
    {
        QByteArray base64;
        for (const QByteArray &line : readBytes(m_ftps.keyPath("cert.pem")).split('\n')) {
            if (line.startsWith("-----BEGIN CERTIFICATE"))
                base64 = " ";
            else if (line.startsWith("-----END CERTIFICATE"))
                break;
            else if (!base64.isEmpty())
                base64 += line;
        }
        const QByteArray der = QByteArray::fromBase64(base64.trimmed());
        QCOMPARE(wf::PeerIdentity::fromCertificate(der).fingerprint, m_ftps.fingerprint());
        for (qsizetype length = 0; length < der.size(); ++length) {
            const QString message = errorOf([&] { wf::PeerIdentity::fromCertificate(der.first(length)); });
            QVERIFY2(message == "The server's certificate cannot be read", qPrintable(QString::number(length)));
        }
        QVERIFY(!errorOf([] { wf::PeerIdentity::fromCertificate("\x30\x84\xff\xff\xff\xff\x30\x00"); }).isEmpty());
    }

    void trust_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<TrustAnswer>("answer");
        for (const char *transport : {"ftps", "sftp"}) {
            QTest::addRow("%s, cancel", transport) << transport << TrustAnswer::Cancel;
            QTest::addRow("%s, trust this time", transport) << transport << TrustAnswer::ThisTime;
            QTest::addRow("%s, trust always", transport) << transport << TrustAnswer::Always;
        }
    }

    // The first log-on shows the server's identity; the answer decides
    // whether the user name and password are sent, and what is remembered.
    void trust()
    {
        QFETCH(QString, transport);
        QFETCH(TrustAnswer, answer);
        ScriptServer *srv = server(transport);
        if (!srv)
            QSKIP(qPrintable(m_noSsh));
        wf::Session &s = session(hostOf(transport));
        m_prompts->expectTrust(answer);
        if (answer == TrustAnswer::Cancel)
            m_prompts->expectAnyMessage(MessageIcon::Error);

        QCOMPARE(s.logOn(), answer != TrustAnswer::Cancel);

        QCOMPARE(m_prompts->trustAsked.size(), 1);
        const wf::PeerIdentity peer = m_prompts->trustAsked.first();
        QCOMPARE(peer.fingerprint, srv->infoLines().first());
        QCOMPARE(peer.port, int(srv->port()));
        if (transport == QLatin1String("sftp")) {
            QCOMPARE(peer.keyType, "ssh-ed25519");
        } else {
            QVERIFY2(peer.subject.contains("localhost") && peer.issuer.contains("localhost"), qPrintable(peer.subject));
            QVERIFY(!peer.validUntil.isEmpty());
            QVERIFY2(peer.problem.contains("self-signed") || peer.problem.contains("self signed"),
                     qPrintable(peer.problem));
        }
        QVERIFY(peer.description().contains(peer.fingerprint));
        const bool stored = QFileInfo::exists(s.trustFilePath());
        QCOMPARE(stored, answer == TrustAnswer::Always);

        if (answer == TrustAnswer::Cancel) {
            QVERIFY(!s.lTrace().lines().contains("CLIENT: USER wren"));
            QVERIFY2(s.lTrace().lines().last().contains("was not trusted"), qPrintable(s.lTrace().lines().last()));
            return;
        }
        QVERIFY2(transportLine(s.lTrace()).contains(peer.fingerprint), qPrintable(transportLine(s.lTrace())));
        s.logOff();

        // Log on again, from a new start of Wrenfold: a stored fingerprint
        // asks nothing; one trusted this time is asked about again.
        wf::Session &again = session(hostOf(transport));
        if (answer == TrustAnswer::ThisTime)
            m_prompts->expectTrust(TrustAnswer::ThisTime);
        QVERIFY(again.logOn());
        QVERIFY(transportLine(again.lTrace())
                    .endsWith(answer == TrustAnswer::Always ? "trusted as stored" : "trusted for this log-on"));
        again.logOff();
        if (stored) {
            const QList<wf::TrustedPeer> entries = wf::loadTrustFile(again.trustFilePath());
            QCOMPARE(entries.size(), 1);
            QCOMPARE(entries.first().fingerprint, peer.fingerprint);
            QCOMPARE(QFileInfo(again.trustFilePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                     QFile::Permissions());
        }
    }

    void changedIdentityIsRefused_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::newRow("ftps, another certificate") << "ftps";
        QTest::newRow("sftp, another host key") << "sftp";
    }

    // A server that shows another identity where a trusted one was stored
    // is refused, with both fingerprints named, and the stored one stays.
    void changedIdentityIsRefused()
    {
        QFETCH(QString, transport);
        if (!server(transport))
            QSKIP(qPrintable(m_noSsh));
        const bool ssh = transport == QLatin1String("sftp");
        FtpTestServer ftps;
        SftpTestServer sftp;
        ScriptServer &srv = ssh ? static_cast<ScriptServer &>(sftp) : ftps;
        QVERIFY2(ssh ? sftp.start() : ftps.startTls(), qPrintable(srv.errorString()));
        const QString host = ssh ? sftp.host() : ftps.tlsHost();
        const QString trusted = srv.infoLines().first();
        wf::Session &s = session(host);
        m_prompts->expectTrust(TrustAnswer::Always);
        QVERIFY(s.logOn());
        s.logOff();
        const quint16 trustedPort = srv.port();

        // The other identity comes from a server on a port of its own, and
        // the stored trust is moved to that port: starting it again on the
        // same port could find the port taken by a connection of another
        // test in the meantime.
        srv.stop();
        QVERIFY2(ssh ? sftp.start("other_key") : ftps.startTls("other.pem"), qPrintable(srv.errorString()));
        QByteArray trustFile = readBytes(s.trustFilePath());
        const QByteArray storedPort = "<Port>" + QByteArray::number(trustedPort) + "</Port>";
        QVERIFY(trustFile.contains(storedPort));
        trustFile.replace(storedPort, "<Port>" + QByteArray::number(srv.port()) + "</Port>");
        QVERIFY(writeBytes(s.trustFilePath(), trustFile));
        const QString shown = srv.infoLines().first();
        QVERIFY(shown != trusted);
        wf::Session &again = session(ssh ? sftp.host() : ftps.tlsHost());
        m_prompts->expectAnyMessage(MessageIcon::Error);

        QVERIFY(!again.logOn());

        const QString message = m_prompts->shown().last().text;
        QVERIFY2(message.contains("has changed") && message.contains(trusted) && message.contains(shown),
                 qPrintable(message));
        QVERIFY(again.lTrace().lines().last().startsWith("EXCEPTION: "));
        QVERIFY(!again.lTrace().lines().contains("CLIENT: USER wren"));
        QVERIFY(m_prompts->trustAsked.isEmpty());
        QCOMPARE(readBytes(again.trustFilePath()), trustFile);
    }

    void trustFileFailures_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("a damaged file is not read over") << true;
        QTest::newRow("a file that cannot be written") << false;
    }

    // A trust file that cannot be read stops the log-on before anything is
    // asked, and stays as it is; one that cannot be written is reported, and
    // the answer "Trust always" then holds for this log-on only.
    void trustFileFailures()
    {
        QFETCH(bool, damaged);
        wf::Session &s = session(m_ftps.tlsHost());
        const QByteArray damage = "<?xml version=\"1.0\"?>\n<TrustedPeers><Peer>";
        if (damaged) {
            QVERIFY(writeBytes(s.trustFilePath(), damage));
            m_prompts->expectAnyMessage(MessageIcon::Error);
            QVERIFY(!s.logOn());
            QVERIFY2(m_prompts->shown().last().text.contains("Wrenfold.trust"),
                     qPrintable(m_prompts->shown().last().text));
            QVERIFY(m_prompts->trustAsked.isEmpty());
            QCOMPARE(readBytes(s.trustFilePath()), damage);
            return;
        }
        m_prompts->expectTrust(TrustAnswer::Always);
        m_prompts->expectAnyMessage(MessageIcon::Warning);
        {
            testfiles::FileSizeLimit limit(16);
            if (!limit.active())
                QSKIP("cannot limit the file size here");
            QVERIFY(s.logOn());
        }
        QVERIFY(m_prompts->shown().last().text.startsWith("Cannot write the file"));
        QVERIFY(transportLine(s.lTrace()).endsWith("trusted for this log-on"));
        QVERIFY(!QFileInfo::exists(s.trustFilePath()));
        s.logOff();
    }

    void transfers_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<bool>("passive");
        QTest::newRow("ftps, passive") << "ftps" << true;
        QTest::newRow("ftps, active") << "ftps" << false;
        QTest::newRow("sftp") << "sftp" << true;
    }

    // Get File, Send File and Send Files over a secure transport, with both
    // clients under the same trust: what ftpGet stored, ftpSend does not ask.
    void transfers()
    {
        QFETCH(QString, transport);
        ScriptServer *srv = server(transport);
        if (!srv)
            QSKIP(qPrintable(m_noSsh));
        QFETCH(bool, passive);
        const QByteArray page = "<html>\r\n<!-- LINKSTART -->\r\n<!-- LINKEND -->\r\n</html>\r\n";
        QVERIFY(writeBytes(srv->filePath("Files.html"), page));
        wf::Session &s = session(hostOf(transport));
        s.tSettings().edit();
        s.tSettings().setYesNo(u"FTPPassive", passive);
        s.tSettings().post();
        if (!passive && !wf::FtpClient::activeModeWorksOverTls()) {
            m_prompts->expectAnyMessage(MessageIcon::Error);
            QVERIFY(!s.logOn());
            QVERIFY2(m_prompts->shown().last().text.contains("turn passive mode (FTPPassive) on"),
                     qPrintable(m_prompts->shown().last().text));
            return;
        }
        m_prompts->expectTrust(TrustAnswer::Always);

        QVERIFY(s.logOn());
        QVERIFY(s.lFiles().stringList().contains("Files.html"));
        QVERIFY(!s.lFiles().stringList().contains("."));
        s.getFile();
        QCOMPARE(readBytes(local("Files.html")), page);
        QVERIFY(writeBytes(local("Files.html"), "changed"));
        s.sendFile();
        QCOMPARE(readBytes(srv->filePath("Files.html")), QByteArray("changed"));
        s.logOff();

        QVERIFY(QDir().mkpath(local("Files")));
        for (const char *name : {"a.zip", "b.zip", "c.zip"})
            QVERIFY(writeBytes(local(QStringLiteral("Files/") + name), name));
        QVERIFY(s.uploadLogOn());
        s.sendFiles({"c.zip", "a.zip"});
        s.uploadLogOff();
        for (const char *name : {"a.zip", "c.zip"})
            QCOMPARE(readBytes(srv->filePath(QStringLiteral("uploads/") + name)), QByteArray(name));
        QVERIFY(!QFileInfo::exists(srv->filePath("uploads/b.zip")));
        QStringList listed = s.lbSentFiles().stringList();
        listed.sort();
        QCOMPARE(listed, (QStringList{"a.zip", "c.zip", "sub"}));

        const QStringList lines = allLines(s);
        QCOMPARE(lines.count("TRANSFER END."), 4);
        const QString used = transportLine(s.lFTPTrace());
        QVERIFY2(used.startsWith(transport == QLatin1String("sftp") ? "INFO: Transport: SFTP (SSH); host key"
                                                                    : "INFO: Transport: FTP over TLS"),
                 qPrintable(used));
        QVERIFY(used.endsWith("trusted as stored"));
        if (transport == QLatin1String("sftp"))
            QVERIFY(lines.contains("INFO: Authentication complete"));
        else
            QVERIFY(lines.contains("CLIENT: PROT P"));
        for (const QString &line : lines)
            QVERIFY2(!line.contains(ScriptServer::kPassword), qPrintable(line));
    }

    void logOnFailures_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::newRow("ftps, server without TLS")
            << "plain" << ScriptServer::kPassword << "does not offer FTP over TLS: it refused AUTH TLS. [FTP error 64]";
        QTest::newRow("ftps, wrong password") << "ftps"
                                              << "Wrong-Secret"
                                              << "The server refused the user name or password";
        QTest::newRow("sftp, wrong password") << "sftp"
                                              << "Wrong-Secret"
                                              << "The server refused the user name or password";
    }

    void logOnFailures()
    {
        QFETCH(QString, transport);
        QFETCH(QString, password);
        QFETCH(QString, error);
        FtpTestServer plain;
        QString host;
        if (transport == QLatin1String("plain")) {
            QVERIFY2(plain.start(), qPrintable(plain.errorString()));
            host = QStringLiteral("ftps://") + plain.host();
        } else {
            if (!server(transport))
                QSKIP(qPrintable(m_noSsh));
            host = hostOf(transport);
        }
        wf::Session &s = session(host, password);
        if (transport != QLatin1String("plain"))
            m_prompts->expectTrust(TrustAnswer::ThisTime);
        m_prompts->expectAnyMessage(MessageIcon::Error);

        QVERIFY(!s.logOn());

        const QString message = m_prompts->shown().last().text;
        QVERIFY2(message.contains(error), qPrintable(message));
        if (transport == QLatin1String("plain"))
            QVERIFY(!s.lTrace().lines().contains("CLIENT: USER wren"));
        const QStringList texts = allLines(s) << message;
        for (const QString &line : texts)
            QVERIFY2(!line.contains("Secret"), qPrintable(line));
    }

    void sftpWorkingDirectory_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder"); // the folder below the server's root that it names
        QTest::newRow("empty is the root") << ""
                                           << "";
        QTest::newRow("relative") << "tree"
                                  << "tree";
        QTest::newRow("absolute") << "/tree/sub"
                                  << "tree/sub";
        QTest::newRow("characters a URL escapes") << "tree/we ird #%"
                                                  << "tree/we ird #%";
    }

    // SFTP has no working directory of its own: the client keeps it, checks
    // that it can be listed, and lists it without "." and "..".
    void sftpWorkingDirectory()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        if (!server("sftp"))
            QSKIP(qPrintable(m_noSsh));
        const QDir root(m_sftp.filePath(QString()));
        QVERIFY(root.mkpath("tree/sub") && root.mkpath("tree/we ird #%"));
        QVERIFY(writeBytes(m_sftp.filePath("tree/sub/x.txt"), "x"));
        QVERIFY(writeBytes(m_sftp.filePath("tree/we ird #%/z.txt"), "x"));
        TrustingOnce trust;
        wf::FtpClient client;
        client.setPeerTrust(&trust);
        QStringList entries;
        connect(&client, &wf::FtpClient::dirEntry, this, [&entries](const QString &name) { entries << name; });
        client.logOn({m_sftp.host(), ScriptServer::kUser, ScriptServer::kPassword, true});

        client.setWorkingDirectory(path);
        QVERIFY(errorOf([&] {
                    client.setWorkingDirectory("no such folder");
                }).startsWith("The server has no folder \"no such folder\""));
        client.listDirectory();

        entries.sort();
        QCOMPARE(entries, QDir(root.filePath(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name));
        QCOMPARE(trust.seen, QStringList{m_sftp.fingerprint()});
        client.logOff();
    }

    // A client that no PeerTrust backs logs on only where the system vouches.
    void withoutTrustNothingUnverified()
    {
        wf::FtpClient client;
        QStringList trail;
        connect(&client, &wf::FtpClient::trail, this, [&trail](int, const QString &line) { trail << line; });
        const QString message = errorOf([&] {
            client.logOn({m_ftps.tlsHost(), ScriptServer::kUser, ScriptServer::kPassword, true});
        });
        QVERIFY2(message.contains("cannot be trusted here"), qPrintable(message));
        QVERIFY(!trail.contains("USER wren"));
        QVERIFY(!client.isLoggedOn());
    }
};

QTEST_GUILESS_MAIN(TestSecureTransport)
#include "tst_securetransport.moc"
