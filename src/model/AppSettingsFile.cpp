#include "model/AppSettingsFile.h"

#include "base/RegularFile.h"
#include "model/XmlReader.h"
#include "model/XmlWriter.h"

namespace wf {

namespace {

// The name of the Setup in `text`: everything up to and including the last
// folder separator or drive colon goes, then the last full stop and what
// follows it. The forward slash counts as a separator too, so that no text
// in the file can lead outside the ProgramFolder on any platform.
QString bareSetupName(const QString &text)
{
    qsizetype start = 0;
    for (const QChar separator : {u'\\', u':', u'/'})
        start = std::max(start, text.lastIndexOf(separator) + 1);
    QString name = text.mid(start);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

// The elements of the panel widths, each with its member.
struct LogPanelElement
{
    const char *name;
    int LogPanelWidths::*width;
};

constexpr LogPanelElement kLogPanelElements[] = {
    {"MainLogWidth", &LogPanelWidths::main},
    {"UploadLogWidth", &LogPanelWidths::upload},
};

} // namespace

bool SaveAppSettingsFile(const QString &path, const QString &lastFile, UserPrompts &prompts, bool verifyAfterSending,
                         const LogPanelWidths &logPanels)
{
    return writeReportingFailures(prompts, [&] {
        XmlWriter xml;
        xml.startElement(u"LocalSettings");
        xml.startElement(u"Application");
        xml.textElement(u"LastFile", lastFile);
        if (verifyAfterSending)
            xml.textElement(u"VerifyAfterSending", u"True");
        for (const LogPanelElement &element : kLogPanelElements) {
            if (const int width = logPanels.*element.width; width > 0)
                xml.textElement(QString::fromLatin1(element.name), QString::number(width));
        }
        xml.endElement();
        xml.endElement();
        xml.save(path);
    });
}

QString LoadAppSettingsFile(const QString &path, bool *verifyAfterSending, LogPanelWidths *logPanels)
{
    if (verifyAfterSending)
        *verifyAfterSending = false;
    if (logPanels)
        *logPanels = {};
    if (!entryExists(path))
        return QString();
    const XmlReader xml(path);
    QString lastFile;
    for (pugi::xml_node child = xml.root().first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || !XmlReader::hasName(child, "Application"))
            continue;
        if (const pugi::xml_node node = XmlReader::findChild(child, "LastFile"))
            lastFile = bareSetupName(xml.text(node));
        if (const pugi::xml_node node = XmlReader::findChild(child, "VerifyAfterSending"); node && verifyAfterSending)
            *verifyAfterSending = xml.text(node).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        for (const LogPanelElement &element : kLogPanelElements) {
            const pugi::xml_node node = XmlReader::findChild(child, element.name);
            if (!node || !logPanels)
                continue;
            bool number = false;
            const int width = xml.text(node).trimmed().toInt(&number);
            logPanels->*element.width = number && width > 0 ? width : 0;
        }
    }
    return lastFile;
}

} // namespace wf
