#include "model/ItemsFile.h"

#include "base/RegularFile.h"
#include "model/DataTable.h"
#include "model/XmlReader.h"
#include "model/XmlRootChildren.h"
#include "model/XmlWriter.h"

#include <QList>

namespace wf {

namespace {

// Every "Link" holds an empty "Image" element after the values it always
// holds and before those only some items have. No field holds it; reading
// passes it over.
constexpr char kImageElement[] = "Image";

struct ItemValue
{
    const char *element; // the field's name, or kImageElement
    int field;           // the field's index in the table, -1 for "Image"
    Stored stored;
};

// The elements of one "Link" in `table` (tFiles or a table of its fields),
// in the order in which they are written: the item fields that are stored,
// in their order, with "Image" between the values written always and the
// others.
QList<ItemValue> linkLayout(const DataTable &table)
{
    static const QList<QByteArray> names = [] {
        QList<QByteArray> list;
        for (const ItemField &field : fields::items())
            list << field.name.toLatin1();
        return list;
    }();
    const ItemValue image = {kImageElement, -1, Stored::Always};
    QList<ItemValue> layout;
    bool imagePlaced = false;
    for (qsizetype i = 0; i < fields::items().size(); ++i) {
        const ItemField &field = fields::items().at(i);
        if (field.stored == Stored::No)
            continue;
        if (field.stored != Stored::Always && !imagePlaced) {
            layout.append(image);
            imagePlaced = true;
        }
        layout.append({names.at(i).constData(), table.field(field.name), field.stored});
    }
    if (!imagePlaced)
        layout.append(image);
    return layout;
}

} // namespace

bool SaveItemsFile(const QString &path, DataTable &tFiles, UserPrompts &prompts)
{
    return writeReportingFailures(prompts, [&] {
        const QList<ItemValue> layout = linkLayout(tFiles);
        QList<QString> names;
        for (const ItemValue &value : layout)
            names << QString::fromLatin1(value.element);
        tFiles.first();
        XmlWriter xml;
        xml.startElement(u"Links");
        for (int row = 0; row < tFiles.rowCount(); ++row) {
            xml.startElement(u"Link");
            for (qsizetype i = 0; i < layout.size(); ++i) {
                const ItemValue &value = layout.at(i);
                const int field = value.field;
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
    const QList<ItemValue> layout = linkLayout(staged);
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
            if (layout.at(i).field >= 0 && found.at(i))
                xml.appendText(texts, found.at(i));
            spans[i] = {start, texts.size() - start};
        }
        std::fill(values.begin(), values.end(), std::nullopt);
        for (qsizetype i = 0; i < layout.size(); ++i) {
            if (layout.at(i).field >= 0 && found.at(i))
                values[static_cast<std::size_t>(layout.at(i).field)] =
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
