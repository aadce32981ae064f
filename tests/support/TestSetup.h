#pragma once

#include "model/DataTable.h"
#include "model/SetupDefaults.h"
#include "page/LinkList.h"

#include <QList>
#include <QPair>
#include <QVariant>

#include <memory>

// Field names with the values to give them.
using Values = QList<QPair<QString, QVariant>>;

// The two tables of a Setup for tests: a new Setup's defaults with `changes`
// posted on top, and its items ordered ascending.
struct TestSetup
{
    std::unique_ptr<wf::DataTable> settings{wf::newSettingsTable()};
    std::unique_ptr<wf::DataTable> items{wf::newItemsTable()};

    explicit TestSetup(const Values &changes = {})
    {
        wf::SetDefaultSettings(*settings, QStringLiteral("/tmp/"));
        items->setSortDescending(false);
        settings->edit();
        for (const auto &[field, value] : changes)
            settings->setValue(settings->field(field), value);
        settings->post();
    }

    void add(const Values &fields)
    {
        items->insert();
        for (const auto &[field, value] : fields)
            items->setValue(items->field(field), value);
        items->post();
    }

    QStringList list() const { return wf::buildLinkList(wf::LinkListSettings::fromTable(*settings), *items); }
};

// The settings and the two items of the worked example, whose merged page is
// the fixture linklist/worked_example.html.
inline const Values kWorkedExampleSettings = {{"BulletItems", true},
                                              {"SectionTagShow", true},
                                              {"SectionTagStart", "<b>"},
                                              {"SectionTagEnd", "</b>"},
                                              {"FileURLPrefix", "dl"}};

inline void addWorkedExampleItems(TestSetup &s)
{
    s.add({{"Order", 1},
           {"Title", "Alpha"},
           {"Section", "Tools"},
           {"FileName", "alpha.zip"},
           {"Full", false},
           {"Version", "1.2"},
           {"Date", "3/5/2005"},
           {"Size", "20 KB"},
           {"Notes", "First\r\nSecond"}});
    s.add({{"Order", 2},
           {"Title", "Beta"},
           {"Section", "Docs"},
           {"FileName", "/pub/beta.pdf"},
           {"Full", true},
           {"Version", "2.0"},
           {"Date", "4/5/2005"},
           {"Size", "1 MB"},
           {"Notes", ""}});
}
