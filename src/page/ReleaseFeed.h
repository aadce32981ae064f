#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

namespace wf {

class DataTable;

// What the release feed says beside its items.
struct ReleaseFeedSettings
{
    QString title;      // the feed's title, also named as its author
    QString pageUrl;    // the page's public address: the feed's xml:base and its link
    QString linkPrefix; // FileURLPrefix, with which the page links the files
    // The feed's "updated" when no item's Date can be read (the newest
    // readable Date is used otherwise); the Unix epoch when not valid
    // either. Never the clock: the same items give the same bytes.
    QDateTime updated;
    // The locale whose short and long date formats an item's Date may be
    // written in, beside the fixed ones (see readItemDate()).
    QLocale locale = QLocale::c();
};

// The day an item's Date names: ISO ("2025-03-07"), "7 March 2025",
// "March 7, 2025" (and with "Mar"), "07.03.2025", or the short or long date
// format of `locale` (a year of two digits is taken after 1969). Nothing
// for a Date that none of them reads.
std::optional<QDate> readItemDate(QStringView date, const QLocale &locale);

// The newest day that an item's Date of `tFiles` names; nothing when none
// can be read.
std::optional<QDate> newestItemDate(const DataTable &tFiles, const QLocale &locale);

// An Atom 1.0 feed of the items of `tFiles`, in UTF-8: newest first by Date,
// or, when a Date cannot be read, by Order, highest first (new items get the
// highest Order). Each entry holds the title with the version ("Tool
// 1.2.3"), the item's file as its link, resolved against the page's
// address exactly as the page's own link (linkTarget()), the size and the
// checksum in its summary, and the notes, with their line breaks as
// "<br />", as its HTML content. An item without a file links to the page.
//
// An entry's id stays while the item's title, version, notes, date, size
// and checksum are edited: it is a name-based UUID (version 5) of the
// page's address and the item's link, the address where its file is
// published; an item without a file takes its Order instead. A second item
// with the same link (by Order, the higher one) gets "#2" added to what its
// UUID is made of, so the first keeps its id.
//
// The feed depends on nothing but its arguments: the same items and
// settings give the same bytes. Characters that XML 1.0 cannot hold (most
// control characters) are left out.
QByteArray writeReleaseFeed(const DataTable &tFiles, const ReleaseFeedSettings &settings);

// What addFeedLink() found in the page's head.
enum class FeedLink {
    Added,   // the link line was put before </head>
    Present, // the head links to an Atom feed already: the page is left as it is
    NoHead,  // the page has no </head>: the page is left as it is
};

// Makes sure the <head> of `page` (its bytes, in any of the page's
// charsets) holds one line `<link rel="alternate"
// type="application/atom+xml" title="TITLE" href="HREF" />`: it is put on
// a line of its own before the line of </head> (or right before </head>
// when other text stands before it on its line), with the page's own line
// ending. A head that holds an alternate link of that type already is left
// as it is, whatever its title and address. Characters beyond ASCII in the
// title and the address are written as character references, so that the
// line reads the same in every charset.
FeedLink addFeedLink(QByteArray &page, const QString &title, const QString &href);

} // namespace wf
