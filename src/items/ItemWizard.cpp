/*
 * Runs one opening of the item wizard against tFiles. enterPage() gives out initialPage() once per
 * opening, until clearPageMarks() allows it again. store() writes a finished page into the current
 * or a new row and posts it. browse() and examineFile() read a chosen file's size and modification
 * day from the file system. browse() remembers the path it accepted, so that localFileOf() can
 * later find that file by name even outside the start folder.
 */
#include "items/ItemWizard.h"

#include "base/Error.h"
#include "base/UserPrompts.h"
#include "model/DataTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <filesystem>

namespace wf {

ItemWizard::ItemWizard(DataTable &tFiles, bool editing, const QString &startFolder)
    : m_table(tFiles), m_editing(editing), m_startFolder(startFolder)
{}

std::optional<ItemPage> ItemWizard::enterPage()
{
    // A later entry in the same opening returns nothing, so the page keeps what the user typed.
    if (m_pageFilled)
        return std::nullopt;
    m_pageFilled = true;
    return initialPage();
}

ItemPage ItemWizard::initialPage() const
{
    ItemPage page;
    if (!m_editing) {
        page.order = 1;
        return page;
    }
    // Editing with an empty table has no current row to read, so the page stays at Order 0 with
    // everything else empty.
    if (m_table.isEmpty())
        return page;
    // A null Order reads as 0.
    page.order = m_table.integer(item::Order).value_or(0);
    page.title = m_table.text(item::Title);
    page.notes = m_table.text(item::Notes);
    page.fileName = m_table.text(item::FileName);
    page.full = m_table.yesNo(item::Full);
    page.size = m_table.text(item::Size);
    page.date = m_table.text(item::Date);
    page.version = m_table.text(item::Version);
    page.section = m_table.text(item::Section);
    page.checksum = m_table.text(item::Checksum);
    return page;
}

qint32 ItemWizard::orderFromText(const QString &text)
{
    bool ok = false;
    // Base 10 after trimming: " -3" gives -3, while "12a" or "" fails and gives 0.
    const qint32 order = text.trimmed().toInt(&ok, 10);
    return ok ? order : 0;
}

void ItemWizard::store(const ItemPage &page)
{
    if (m_editing)
        m_table.edit(); // an empty table starts a new row instead
    else
        m_table.insert();
    m_table.setInteger(item::Order, page.order);
    m_table.setText(item::Title, page.title);
    m_table.setText(item::Notes, page.notes);
    m_table.setText(item::FileName, page.fileName);
    m_table.setYesNo(item::Full, page.full);
    m_table.setText(item::Size, page.size);
    m_table.setText(item::Date, page.date);
    m_table.setText(item::Version, page.version);
    m_table.setInteger(item::OldOrder, page.order);
    m_table.setText(item::Section, page.section);
    m_table.setText(item::Checksum, page.checksum);
    m_table.post();
}

std::optional<BrowsedFile> ItemWizard::browse(UserPrompts &prompts) const
{
    const QString chosen = prompts.openFileName({QStringLiteral("All files (*)"), m_startFolder, QString()});
    if (chosen.isEmpty())
        return std::nullopt;
    std::optional<BrowsedFile> found = examineFile(chosen, DateStyle::of(m_table));
    // Only a path that was examined successfully replaces the earlier choice; a cancelled dialog
    // or a vanished file leaves it in place.
    if (found)
        m_browsed = chosen;
    return found;
}

QString ItemWizard::localFileOf(const QString &fileName) const
{
    // The match is by name only: if the page's FileName differs from the browsed file's name, the
    // start folder's file of that name is used.
    if (!m_browsed.isEmpty() && QFileInfo(m_browsed).fileName() == fileName)
        return m_browsed;
    return QDir(m_startFolder).filePath(fileName);
}

std::optional<BrowsedFile> ItemWizard::examineFile(const QString &path, const DateStyle &dates)
{
    namespace fs = std::filesystem;
    const fs::path file = QFile(path).filesystemFileName();
    // symlink_status looks at the link itself, so a dangling link counts as found. It then fails
    // in last_write_time and throws instead of returning nothing.
    std::error_code error;
    // A name that exists but cannot be examined (it vanished after the
    // dialog, or it is a link to nothing) is an error; no name at all is not.
    if (fs::symlink_status(file, error).type() == fs::file_type::not_found)
        return std::nullopt;

    // The lambda reads `error` when it is called, so it reports whichever of the two calls failed.
    // It always throws, so no failed value is used after it.
    const auto fail = [&] {
        throw Error(QStringLiteral("Cannot examine the file %1: %2")
                        .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(error.message())));
    };
    const fs::file_time_type changed = fs::last_write_time(file, error);
    if (error)
        fail();
    const std::uintmax_t size = fs::file_size(file, error);
    if (error)
        fail();

    // file_clock has its own epoch; to_sys converts to system_clock, whose epoch is the Unix epoch
    // that fromMSecsSinceEpoch expects.
    const auto sinceEpoch = std::chrono::file_clock::to_sys(changed).time_since_epoch();
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
    // toLocalTime() makes this the local calendar day: a change at 23:30 UTC falls on the next day
    // east of UTC.
    const QDate day = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().date();

    BrowsedFile found;
    found.path = path;
    found.date = dates.write(day);
    // For example, a file of about 1.4 MB is written as 1468006, with no unit.
    found.size = QString::number(static_cast<quint64>(size));
    found.fileName = QFileInfo(path).fileName();
    return found;
}

} // namespace wf
