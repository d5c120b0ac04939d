#include "domain/models/saved_prompt.h"

#include "core/utils/app_exception.h"
#include "domain/models/iso_date_time.h"
#include "domain/models/prompt_brief.h"

Json SavedPrompt::toJson() const {
    return Json{{"id", id},
                {"title", title},
                {"goal", goal},
                {"prompt", prompt},
                {"systemPrompt", systemPrompt},
                {"createdAt", isoTime::format(createdAt, createdMicros)}};
}

SavedPrompt SavedPrompt::fromJson(const Json &j) {
    if (!j.is_object()) throw AppException(QStringLiteral("saved prompt is not an object"));
    SavedPrompt p;
    p.id = PromptJson::textOr(j, "id");
    p.title = PromptJson::textOr(j, "title");
    p.goal = PromptJson::textOr(j, "goal");
    p.prompt = PromptJson::textOr(j, "prompt");
    p.systemPrompt = PromptJson::textOr(j, "systemPrompt");
    const auto at = j.find("createdAt");
    const auto parsed =
        at != j.end() && at->is_string() ? isoTime::parse(QString::fromStdString(at->get<std::string>())) : std::nullopt;
    if (parsed) {
        p.createdAt = parsed->time;
        p.createdMicros = parsed->micros;
    } else {
        p.createdAt = QDateTime::currentDateTime();
    }
    return p;
}
