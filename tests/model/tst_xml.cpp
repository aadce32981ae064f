/*
 * Checks the XML writer and reader against exact bytes and strings: the writer's declaration,
 * escaping and character encoding, and the reader's reference resolution, verbatim text, name
 * matching, encoding detection and refusal messages. Each reader test writes its input to disk
 * through fileWith and then builds an XmlReader from that path, so every parse goes through a real
 * file. The data-driven checks pair a _data slot that fills named rows with a slot of the same
 * stem that fetches them, and QTest runs the second slot once per row.
 */
#include "model/XmlReader.h"
#include "model/XmlWriter.h"

#include "TestErrors.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

using wf::XmlReader;
using wf::XmlWriter;

class TestXml : public QObject
{
    Q_OBJECT

private:
    // Every call uses the same file name, doc.xml in m_dir, so a reader must be built from the
    // returned path before fileWith is called again. A failed write stops the whole run with
    // qFatal, so no test goes on to parse a file it did not write.
    QString fileWith(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("doc.xml"));
        if (!testfiles::writeBytes(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // One temporary folder for the whole test object, removed with it when QTemporaryDir is
    // destroyed.
    QTemporaryDir m_dir;

private slots:
    void writerBytes()
    {
        // The writer puts this declaration before every document, so each expected byte string
        // below starts with it; the root follows with no line break after its end.
        const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n";
        XmlWriter empty;
        empty.startElement(u"Links");
        empty.endElement();
        QCOMPARE(empty.bytes(), declaration + "<Links/>");

        XmlWriter xml;
        xml.startElement(u"A");
        // Expected output traced element by element: a null text gives the short form <Empty/>;
        // the five markup characters become entity references, and an existing &amp; is escaped
        // again rather than kept; CR, LF, tab and even \x01 pass through unchanged; é and € become
        // their single Windows-1252 bytes, while Ω and the emoji, which have no byte in that code
        // page, become the decimal references &#937; and &#128512;.
        xml.textElement(u"Empty", QString());
        xml.textElement(u"Markup", QStringLiteral("&<>'\"&amp;"));
        xml.textElement(u"Controls", QStringLiteral("a\r\nb\x01\tc"));
        xml.textElement(u"Chars", QString::fromUcs4(U"\u00e9\u20ac\u03a9\U0001F600"));
        xml.startElement(u"Group");
        xml.endElement();
        xml.endElement();
        QCOMPARE(xml.bytes(),
                 declaration + "<A><Empty/><Markup>&amp;&lt;&gt;&apos;&quot;&amp;amp;</Markup>"
                               "<Controls>a\r\nb\x01\tc</Controls><Chars>\xE9\x80&#937;&#128512;</Chars><Group/></A>");
    }

    // Only one level of references is resolved, so &amp;lt; yields &lt; and not <. Codes below 256
    // are read as Windows-1252 bytes, so &#128; gives € and &#150; an en dash, while larger codes
    // are taken as Unicode code points.
    void references_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("five entities") << "&amp;&lt;&gt;&apos;&quot;"
                                       << "&<>'\"";
        QTest::newRow("one level only") << "&amp;lt;"
                                        << "&lt;";
        QTest::newRow("decimal") << "&#233;" << QStringLiteral("\u00e9");
        QTest::newRow("hexadecimal") << "&#xe9;&#xE9;" << QStringLiteral("\u00e9\u00e9");
        QTest::newRow("below 256 is Windows-1252") << "&#128;&#150;" << QStringLiteral("\u20ac\u2013");
        QTest::newRow("255") << "&#255;" << QStringLiteral("\u00ff");
        QTest::newRow("wide") << "&#937;&#x1F600;" << QString::fromUcs4(U"\u03a9\U0001F600");
        // Anything malformed is left exactly as written: a bare &, an unknown or uppercase entity
        // name, an empty or zero code, a surrogate, 1114112 (one past the last code point
        // 0x10FFFF), an uppercase X, and a reference without its semicolon.
        QTest::newRow("not references") << "& &x; &#; &#0; &#xD800; &#1114112; &#X41; &AMP; a&b"
                                        << "& &x; &#; &#0; &#xD800; &#1114112; &#X41; &AMP; a&b";
        QTest::newRow("unterminated") << "&amp"
                                      << "&amp";
        // Found by fuzzing: taken for byte-order marks, these two were dropped
        // and their references left in the text.
        QTest::newRow("byte-order mark characters") << "a&#65279;b&#xFFFE;c" << QStringLiteral("a\ufeffb\ufffec");
    }

    void references()
    {
        QFETCH(QString, text);
        QFETCH(QString, resolved);
        QCOMPARE(XmlReader::resolveReferences(text), resolved);
    }

    // Text comes back without trimming or line-end normalisation: blanks and lone or paired
    // carriage returns survive; self-closed and empty elements give an empty string; CDATA is
    // taken literally, its &amp; unresolved; the comment is dropped and the text around it joined;
    // and under the windows-1252 declaration the bytes E9, 80 and 81 become é, € and U+0081.
    void textIsTakenExactly()
    {
        const XmlReader xml(
            fileWith("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
                     "<R><Blanks>   </Blanks><Lines> a\rb\r\n </Lines><Short/><Empty></Empty>"
                     "<Mixed>x<![CDATA[<&amp;>]]>y<!-- note -->z</Mixed><High>\xE9\x80\x81</High></R>"));
        // Looks a child of the root up by name and returns its text, so each check below names one
        // child element.
        const auto textOf = [&](const char *name) { return xml.text(XmlReader::findChild(xml.root(), name)); };
        QCOMPARE(textOf("Blanks"), QStringLiteral("   "));
        QCOMPARE(textOf("Lines"), QStringLiteral(" a\rb\r\n "));
        QCOMPARE(textOf("Short"), QString());
        QCOMPARE(textOf("Empty"), QString());
        QCOMPARE(textOf("Mixed"), QStringLiteral("x<&amp;>yz"));
        QCOMPARE(textOf("High"), QStringLiteral("\u00e9\u20ac\u0081"));
    }

    // hasName compares letter case exactly, while findChild does not and takes the first match in
    // document order: value finds Value, whose text is 1, before VALUE. A name with no child gives
    // a result that tests false.
    void namesAndLetterCase()
    {
        const XmlReader xml(fileWith("<Root><other/><Value>1</Value><VALUE>2</VALUE></Root>"));
        QVERIFY(XmlReader::hasName(xml.root(), "Root"));
        QVERIFY(!XmlReader::hasName(xml.root(), "root"));
        QCOMPARE(xml.text(XmlReader::findChild(xml.root(), "value")), QStringLiteral("1"));
        QVERIFY(!XmlReader::findChild(xml.root(), "Missing"));
    }

    // With neither a byte-order mark nor an encoding declaration, bytes are read as Windows-1252,
    // so the two UTF-8 bytes of é turn into Ã and ©; the EF BB BF mark or a declared UTF-8 makes
    // them one é.
    void utf8WhenMarkedOrDeclared_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString e = QStringLiteral("\u00e9");
        QTest::newRow("Windows-1252 by default") << QByteArray("<R>\xC3\xA9</R>") << QStringLiteral("\u00c3\u00a9");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF<R>\xC3\xA9</R>") << e;
        QTest::newRow("declared") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<R>\xC3\xA9</R>") << e;
    }

    void utf8WhenMarkedOrDeclared()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const XmlReader xml(fileWith(bytes));
        QCOMPARE(xml.text(xml.root()), text);
    }

    // Each expected text is the reader's wording followed by the line and column where it stopped,
    // so any change in the reported position breaks these rows.
    void malformedFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        QTest::newRow("empty file") << QByteArray() << "No document element found (line 1, column 1)";
        QTest::newRow("declaration only")
            << QByteArray("<?xml version=\"1.0\"?>\n") << "No document element found (line 2, column 1)";
        QTest::newRow("unclosed") << QByteArray("<?xml version=\"1.0\"?>\n<R><A>x</A>")
                                  << "Start-end tags mismatch (line 2, column 11)";
        QTest::newRow("wrong end tag") << QByteArray("<R>\n<A>x</B></R>")
                                       << "Start-end tags mismatch (line 2, column 7)";
        QTest::newRow("two roots") << QByteArray("<R/>\n<S/>") << "More than one root element (line 2, column 2)";
    }

    // Constructing the reader is the whole action: on a malformed file the constructor itself must
    // fail, with the path and the problem joined into one message.
    void malformedFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        const QString path = fileWith(bytes);
        QCOMPARE(errorOf([&] { XmlReader xml(path); }),
                 QStringLiteral("The file \"%1\" is not a well-formed XML document: %2").arg(path, problem));
    }

    // Nothing is ever written under missing.xml, so opening it fails; only the start of the
    // message, up to the path and colon, is fixed, leaving the reason after it free.
    void unreadableFileIsAnError()
    {
        const QString path = m_dir.filePath(QStringLiteral("missing.xml"));
        QVERIFY(errorOf([&] {
                    XmlReader xml(path);
                }).startsWith(QStringLiteral("Cannot open the file \"%1\": ").arg(path)));
    }
};

// Runs the slots in declaration order without a GUI application object; the moc include supplies
// the Q_OBJECT code for a class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestXml)
#include "tst_xml.moc"
