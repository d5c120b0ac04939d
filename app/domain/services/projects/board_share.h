#pragma once
// A whole kanban board handed to another user as one text, and that text read back.
//
// Share text: the JSON object {"format": "WRENFOLD_BOARD_V1", "project", "columns" (by order),
// "cards" (live ones, store order)} as UTF-8, gzip (RFC 1952), standard padded base64 without
// line breaks. Attachment entries travel with their name and size only: the path, which shows
// the user's folders and serves nobody else, is written as "".
//
// Reading (decode): the answer trimmed, strict base64 (an HTML page fails), gunzip within
// kMaxBytes, UTF-8, a JSON object; every failure is an AppException whose message the import
// dialog shows after "Error: ". The download itself is capped at kMaxBytes too.
//
// Import (plan) builds and checks every column and card before any store sees one, so a
// refused board adds nothing. New ids are the project id, "_" and the whole old id: a prefix of
// the old id would make two random ids collide and the store keep only the first.
#include <QFuture>
#include <QList>
#include <QString>
#include <optional>

#include "core/utils/json.h"
#include "domain/models/board_time.h"
#include "domain/models/kanban_column.h"
#include "domain/models/project.h"
#include "domain/models/task_item.h"

namespace BoardShare {

inline constexpr const char *kFormat = "WRENFOLD_BOARD_V1";
inline constexpr qint64 kMaxBytes = 50LL * 1024 * 1024;
inline constexpr int kFileDropTimeoutMs = 20000;
inline constexpr int kPasteTimeoutMs = 15000;
inline constexpr int kFetchTimeoutMs = 20000;

// The board's JSON object; trashed cards are left out here too.
Json boardJson(const Project &project, const QList<KanbanColumn> &columns, const QList<TaskItem> &cards);
QString encode(const Json &board);
// Throws AppException naming the step that failed.
Json decode(const QString &answer);
bool hasBoardFormat(const Json &board);

struct Imported {
    Project project;
    QList<KanbanColumn> columns;
    QList<TaskItem> cards;
};
// The new project (id `projectId`, created `now`) with its columns and cards, all built;
// throws AppException at the first part that does not read.
Imported plan(const Json &board, const QString &projectId, const BoardTime &now);
// Microseconds since the epoch in base 36.
QString newProjectId(qint64 micros);

// The two services' base addresses: preference entries "projects_share_filedrop_url" and
// "projects_share_paste_url".
struct Endpoints {
    QString fileDrop;
    QString paste;
    static Endpoints fromSettings();
};
// The URL of the first service that took the text, or none when both failed (never fails).
QFuture<std::optional<QString>> upload(const QString &text, const Endpoints &endpoints);

// The GET of an import: the status and the body (at most kMaxBytes); fails on a network error
// or time-out with its text.
struct Fetched {
    int status = 0;
    QByteArray body;
};
QFuture<Fetched> fetch(const QString &url, int timeoutMs = kFetchTimeoutMs);

} // namespace BoardShare
