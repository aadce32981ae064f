#pragma once

#include "EventWait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

// The feed in the file at `path` as feedparser reads it
// (tests/data/feed/read_feed.py): {"missing": true} when feedparser is not
// installed, {"problem": ...} when the reader did not end.
inline QJsonObject readFeedFile(const QString &path)
{
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(WF_TEST_DATA "/feed/read_feed.py"), path});
    if (!reader.waitForFinished(kEventWaitMs))
        return {{"problem", "the reader did not end"}};
    if (reader.exitCode() == 77)
        return {{"missing", true}};
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}
