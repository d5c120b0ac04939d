#pragma once
// A card's checklist item and its attached files, as the card's JSON holds them:
// {"id", "title", "isCompleted"} and {"name", "path", "size"}.
#include <QDateTime>
#include <QString>
#include <functional>

#include "core/utils/json.h"

struct SubTask {
    QString id;
    QString title;
    bool isCompleted = false;

    Json toJson() const;
    // `id` and `title` texts required, `isCompleted` a boolean (false when missing or null);
    // throws AppException otherwise.
    static SubTask fromJson(const Json &j);
    bool operator==(const SubTask &) const = default;
};

// A checklist item made now: its id is the clock's microseconds since the epoch in base 36.
// Two items made in one microsecond share an id; nothing looks items up by id.
struct SubTaskHelper : SubTask {
    using MicrosClock = std::function<qint64()>;
    explicit SubTaskHelper(QString title, bool isCompleted = false, const MicrosClock &clock = {});
    static QString _generateId(const MicrosClock &clock = {});
};

struct Attachment {
    QString name;
    QString path;
    qint64 size = 0;

    Json toJson() const;
    // `name` and `path` texts required, `size` an integer (0 when missing or null).
    static Attachment fromJson(const Json &j);
    bool operator==(const Attachment &) const = default;
};
