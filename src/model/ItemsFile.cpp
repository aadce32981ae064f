#include "model/ItemsFile.h"

#include "base/RegularFile.h"
#include "model/DataTable.h"
#include "model/XmlReader.h"
#include "model/XmlRootChildren.h"
#include "model/XmlWriter.h"

#include <QList>

namespace wf {

namespace {

enum class Stored {
    Always,
    // The Section heading and the Checksum, which many items do not have: a
    // file without them is byte for byte what Wrenfold wrote before them.
    WhenNotEmpty,
};

struct ItemValue
{
    const char *element;
    const char *field; // none for "Image", which is always written empty
    Stored stored = Stored::Always;
};

// The elements of one "Link", in the order in which they are written.
const QList<ItemValue> &itemLayout()
{
    static const QList<ItemValue> layout = {
        {"Order", "Order"},
        {"Title", "Title"},
        {"Notes", "Notes"},
        {"FileName", "FileName"},
        {"Full", "Full"},
        {"Size", "Size"},
        {"Date", "Date"},
        {"Version", "Version"},
        {"Image", nullptr},
        {"Section", "Section", Stored::WhenNotEmpty},
        {"Checksum", "Checksum", Stored::WhenNotEmpty},
    };
    return layout;
}

// The field index of each layout entry in `table`, -1 for "Image".
QList<int> layoutFields(const DataTable &table)
{
    QList<int> fields;
    for (const ItemValue &value : itemLayout())
        fields << (value.field ? table.field(QString::fromLatin1(value.field)) : -1);
    return fields;
}

} // namespace

bool SaveItemsFile(const QString &path, DataTable &tFiles, UserPrompts &prompts)
{
    return writeReportingFailures(prompts, [&] {
        const QList<int> fields = layoutFields(tFiles);
        QList<QString> names;
        for (const ItemValue &value : itemLayout())
            names << QString::fromLatin1(value.element);
        tFiles.first();
        XmlWriter xml;
        xml.startElement(u"Links");
        for (int row = 0; row < tFiles.rowCount(); ++row) {
            xml.startElement(u"Link");
            for (qsizetype i = 0; i < fields.size(); ++i) {
                const ItemValue &value = itemLayout().at(i);
                const int field = fields.at(i);
                // Texts are read in place; only numbers and yes/no take a string.
                QString formatted;
                QStringView text;
                if (field >= 0 && tFiles.fields().at(field).kind == FieldKind::Text)
                    text = tFiles.rowText(row, field);
                else if (field >= 0)
                    text = formatted = DataTable::textOf(tFiles.rowValue(row, field));
                if (value.stored == Stored::WhenNotEmpty && text.isEmpty())
                    continue;
                xml.textElement(names.at(i), text);
            }
            xml.endElement();
        }
        xml.endElement();
        tFiles.last();
        xml.save(path);
    });
}

void LoadItemsFile(const QString &path, DataTable &tFiles)
{
    LoadItemsFile(path, tFiles, XmlRootChildren::kReadBytes, XmlRootChildren::kBatchBytes);
}

void LoadItemsFile(const QString &path, DataTable &tFiles, qint64 readBytes, qsizetype batchBytes)
{
    if (!entryExists(path))
        return;
    XmlRootChildren xml(path, readBytes, batchBytes);

    DataTable staged(tFiles.name(), tFiles.fields());
    const QList<int> fields = layoutFields(staged);
    const QList<ItemValue> &layout = itemLayout();
    const auto order = static_cast<std::size_t>(staged.field(item::Order));
    const auto oldOrder = static_cast<std::size_t>(staged.field(item::OldOrder));
    QList<pugi::xml_node> found(layout.size());
    // The texts of one item, one after another in one string.
    QString texts;
    QList<std::pair<qsizetype, qsizetype>> spans(layout.size());
    std::vector<std::optional<QStringView>> values(static_cast<std::size_t>(staged.fields().size()));
    const auto readLink = [&](pugi::xml_node link) {
        if (!XmlReader::hasName(link, "Link"))
            return;
        // One pass over the children finds the first of each name.
        found.fill(pugi::xml_node());
        for (pugi::xml_node child = link.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            for (qsizetype i = 0; i < layout.size(); ++i) {
                if (!found.at(i) && qstricmp(child.name(), layout.at(i).element) == 0) {
                    found[i] = child;
                    break;
                }
            }
        }
        texts.resize(0);
        for (qsizetype i = 0; i < layout.size(); ++i) {
            const qsizetype start = texts.size();
            if (fields.at(i) >= 0 && found.at(i))
                xml.appendText(texts, found.at(i));
            spans[i] = {start, texts.size() - start};
        }
        std::fill(values.begin(), values.end(), std::nullopt);
        for (qsizetype i = 0; i < layout.size(); ++i) {
            if (fields.at(i) >= 0 && found.at(i))
                values[static_cast<std::size_t>(fields.at(i))] =
                    QStringView(texts).sliced(spans[i].first, spans[i].second);
        }
        // OldOrder starts equal to Order, both without value when it is missing.
        values[oldOrder] = values[order];
        staged.insertFromTexts(values);
    };
    xml.forEach(readLink, [&] { staged.clear(); });
    tFiles.takeRowsFrom(staged);
}

} // namespace wf
