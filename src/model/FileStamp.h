#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QString>

namespace wf {

// What tells whether a file was rewritten since it was last looked at: its
// time of change and its size. A missing file has an invalid time and the
// size -1, so that creating or deleting the file shows as a change too.
struct FileStamp
{
    QDateTime modified;
    qint64 size = -1;

    static FileStamp of(const QString &path)
    {
        const QFileInfo info(path);
        if (!info.exists())
            return {};
        return {info.lastModified(), info.size()};
    }

    bool exists() const { return size >= 0; }
    bool operator==(const FileStamp &) const = default;
};

} // namespace wf
