#pragma once

#include "model/DateStyle.h"

#include <QString>

#include <optional>

namespace wf {

class DataTable;
class UserPrompts;

// What the item wizard's page shows: one value per control. The notes are in
// the table's form, lines separated by CR LF.
struct ItemPage
{
    qint32 order = 0;
    QString section;
    QString title;
    QString version;
    QString date;
    QString notes;
    QString fileName;
    bool full = false;
    QString size;
    QString checksum; // read-only on the page: Compute fills it, and Browse when checksumOnBrowse()

    bool operator==(const ItemPage &) const = default;
};

// What "Browse for file" fills in for a chosen file.
struct BrowsedFile
{
    QString path;     // the file chosen
    QString fileName; // without its folder
    QString size;     // bytes, in decimal digits without separators
    QString date;     // the day of the last change, in the list's date style
};

// The item wizard without its window: which item it shows, what its page is
// filled with, when the page is complete, how Finish stores the item, and what
// Browse finds. One ItemWizard serves one opening of the wizard. The table
// must outlive it; it lives on the thread that runs the commands.
class ItemWizard
{
public:
    // `editing`: false enters a new item, true changes tFiles' current item.
    // `startFolder`: where the file browser opens (LocalFileDirectory).
    ItemWizard(DataTable &tFiles, bool editing, const QString &startFolder);

    bool editing() const { return m_editing; }
    const QString &startFolder() const { return m_startFolder; }

    // Whether Browse also takes the chosen file's checksum: only when the
    // Setup shows the Checksum tag pair (ChecksumTagShow), so that a user
    // who never shows checksums stores none. Compute takes it always.
    bool checksumOnBrowse() const { return m_checksumOnBrowse; }
    void setChecksumOnBrowse(bool on) { m_checksumOnBrowse = on; }

    // Forgets that the page was filled: done each time the wizard is shown.
    void clearPageMarks() { m_pageFilled = false; }
    // The page is entered: gives the values to fill it with the first time in
    // an opening, and nothing afterwards, so that what the user typed stays.
    std::optional<ItemPage> enterPage();
    // The values a fresh page shows. A new item: Order 1, everything else
    // empty. A changed item: its fields; with no current item (an empty
    // table) Order 0 and everything else empty.
    ItemPage initialPage() const;

    // The page is complete, and Finish can be pressed, exactly when the
    // title is not empty; blanks count.
    static bool isComplete(const QString &title) { return !title.isEmpty(); }

    // The Order of the spin box's text: a whole number, or 0 for an empty
    // box (or any other text that is not yet a number, such as "-").
    static qint32 orderFromText(const QString &text);

    // Finish: stores the page into tFiles, as a new row for a new item (and
    // for a changed item when the table is empty), else over the current
    // row. The fields are written in the order Order, Title, Notes, FileName,
    // Full, Size, Date, Version, OldOrder (equal to Order), Section,
    // Checksum, each cut to its width, and the row is posted: it takes its place in the table's
    // order, and no other item changes.
    void store(const ItemPage &page);

    // "Browse for file": asks for a file in the start folder (all files),
    // whose Date is written as the Dates of tFiles (see DateStyle::of()).
    // Nothing when the dialog is cancelled or nothing of the chosen name
    // exists; otherwise what the file's details fill in. Throws wf::Error
    // when the chosen name exists but the file cannot be examined.
    std::optional<BrowsedFile> browse(UserPrompts &prompts) const;
    // The details of the file at `path`, as browse() finds them. The Date is
    // the day of the file's last change in local time, written in `dates`,
    // the style of the list's Dates (see DateStyle; day/month/year without
    // leading zeros, "13/6/2005", unless told): the same in the window and in
    // a scheduled release, whatever the regional settings of whoever runs
    // them.
    static std::optional<BrowsedFile> examineFile(const QString &path, const DateStyle &dates = DateStyle());
    // The local file that the File / Link `fileName` stands for, for its
    // checksum: the file Browse chose last, when it has that name, else
    // the file of that name in the start folder.
    QString localFileOf(const QString &fileName) const;

private:
    DataTable &m_table;
    bool m_editing;
    QString m_startFolder;
    bool m_pageFilled = false;
    bool m_checksumOnBrowse = false;
    mutable QString m_browsed; // the path Browse chose last
};

} // namespace wf
