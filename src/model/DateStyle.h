#pragma once

#include <QDate>
#include <QString>

namespace wf {

class DataTable;

// How the items of a list write their Dates, so that a new item writes its
// Date the same way, whoever runs Wrenfold and whatever their regional
// settings: month names are always English.
struct DateStyle
{
    // A QDate format of the fixed set that of() recognises.
    QString format = QStringLiteral("d/M/yyyy");

    // The format most Dates of `tFiles` are written in, among d/M/yyyy,
    // dd/MM/yyyy, d.M.yyyy, dd.MM.yyyy, yyyy-MM-dd, M/d/yyyy, d MMMM yyyy
    // and MMMM d, yyyy. A Date is written in a format when that format reads
    // it as a day and writes that day back as the same text ("13/12/2005" is
    // both d/M/yyyy and dd/MM/yyyy). M/d/yyyy is taken only when a Date of
    // the list proves it, with a day after 12 in second place ("6/13/2005").
    // On a tie the earlier format of the set wins. d/M/yyyy for a list
    // without a Date in one of these formats.
    static DateStyle of(const DataTable &tFiles);

    // `day` in this style.
    QString write(QDate day) const;
};

} // namespace wf
