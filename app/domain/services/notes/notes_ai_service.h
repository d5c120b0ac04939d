#pragma once
// AI help on a notes page: the eleven actions, their prompts, and one call of the AI service per
// action with the notes assistant's system prompt. The page goes as its Markdown export.
// Threads: the UI thread (AiService's).
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/models/ai_provider_config.h"

enum class NoteAiAction {
    summarize,
    meetingNotes,
    actionItems,
    improve,
    fixGrammar,
    shorter,
    longer,
    translateEn,
    translateId,
    continueWriting,
    custom
};

struct NoteAiActionInfo {
    NoteAiAction action;
    QString title;    // the menu entry
    QString subtitle; // under it
    QString label;    // while waiting and as the result's title
};

namespace NotesAiService {

// The eleven actions in declaration order.
const QList<NoteAiActionInfo> &actions();
const NoteAiActionInfo &info(NoteAiAction action);
// "NoteAiAction." and the value's name.
QString actionName(NoteAiAction action);
QString systemPrompt();
QString _promptFor(NoteAiAction action, const QString &pageText, const std::optional<QString> &customInstruction);
// The answer, trimmed; the service's failures pass through.
QFuture<QString> run(NoteAiAction action, const AiProviderConfig &config, const QString &pageText,
                     const std::optional<QString> &customInstruction = std::nullopt);
// The tasks of an answer to the action-items prompt: "NONE" (any case) gives none; otherwise
// each line without its leading run of white space, "-", "*", digits, ".", "[", "]" and "x",
// empty and "NONE" lines dropped.
QStringList actionItemsFrom(const QString &answer);
QFuture<QStringList> extractActionItems(const AiProviderConfig &config, const QString &pageText);

} // namespace NotesAiService
