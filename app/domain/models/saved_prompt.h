#pragma once
// One prompt of the prompt engineer's history ("prompt_engineer_history", a JSON array text,
// newest first). Its JSON has six text members in this order: "id", "title", "goal",
// "prompt", "systemPrompt", "createdAt". "createdAt" is ISO-8601: local times without a zone
// and with milliseconds (and microseconds when not zero); a time that was read with a zone is
// kept in UTC and written back with "Z".
//
// Reading: a member that is missing or null reads as "", any other value in its text form (an
// integer id as its digits); a missing or unparsable "createdAt" as now. A value that is not
// an object fails with AppException.
#include <QDateTime>
#include <QString>

#include "core/utils/json.h"

struct SavedPrompt {
    QString id; // microseconds since the epoch at the save, in decimal
    QString title;
    QString goal;
    QString prompt;
    QString systemPrompt;
    QDateTime createdAt;
    int createdMicros = 0; // the microseconds beyond createdAt's millisecond

    Json toJson() const;
    static SavedPrompt fromJson(const Json &j);
};
