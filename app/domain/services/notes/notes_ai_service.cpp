#include "domain/services/notes/notes_ai_service.h"

#include <QRegularExpression>

#include "domain/models/ai_message.h"
#include "domain/services/ai/ai_service.h"

namespace NotesAiService {

const QList<NoteAiActionInfo> &actions() {
    static const QList<NoteAiActionInfo> list = {
        {NoteAiAction::summarize, QStringLiteral("Summarize page"), QStringLiteral("Short summary of the page"), QStringLiteral("Summary")},
        {NoteAiAction::meetingNotes, QStringLiteral("Meeting notes"), QStringLiteral("Summary + decisions + action items"),
         QStringLiteral("Meeting Notes")},
        {NoteAiAction::actionItems, QStringLiteral("Extract action items"), QStringLiteral("Turn into to-do blocks automatically"),
         QStringLiteral("Action items")},
        {NoteAiAction::improve, QStringLiteral("Improve writing"), QStringLiteral("Improve clarity & grammar"),
         QStringLiteral("Writing Improvement")},
        {NoteAiAction::fixGrammar, QStringLiteral("Fix spelling"), QStringLiteral("Correct spelling & punctuation only"),
         QStringLiteral("Spelling Correction")},
        {NoteAiAction::shorter, QStringLiteral("Shorten"), QStringLiteral("Make it more concise"), QStringLiteral("Shorter Version")},
        {NoteAiAction::longer, QStringLiteral("Expand"), QStringLiteral("Add detail & explanation"), QStringLiteral("Longer Version")},
        {NoteAiAction::translateEn, QStringLiteral("Translate to English"), QStringLiteral("Translate → English"),
         QStringLiteral("Translation (EN)")},
        {NoteAiAction::translateId, QStringLiteral("Translate to Indonesian"), QStringLiteral("Translate → Indonesian"),
         QStringLiteral("Translation (ID)")},
        {NoteAiAction::continueWriting, QStringLiteral("Continue writing"), QStringLiteral("AI continues your writing"),
         QStringLiteral("Continuation")},
        {NoteAiAction::custom, QStringLiteral("Ask AI…"), QStringLiteral("Free-form instruction on the page content"), QStringLiteral("AI")},
    };
    return list;
}

const NoteAiActionInfo &info(NoteAiAction action) { return actions()[int(action)]; }

QString actionName(NoteAiAction action) {
    static const char *names[] = {"summarize", "meetingNotes", "actionItems", "improve", "fixGrammar", "shorter",
                                  "longer", "translateEn", "translateId", "continueWriting", "custom"};
    return QStringLiteral("NoteAiAction.") + QLatin1String(names[int(action)]);
}

QString systemPrompt() {
    return QStringList{
        QStringLiteral("You are a helpful writing and note-taking assistant embedded in a notes application."),
        QStringLiteral("You help the user summarize, structure, translate, and improve their notes and meeting minutes."),
        QStringLiteral("Rules:"),
        QStringLiteral("- Respond in the SAME language as the user's note content unless explicitly asked to translate."),
        QStringLiteral("- Be concise and well-structured. Use Markdown (headings, bullet lists, **bold**) when it helps."),
        QStringLiteral("- For meeting notes, extract concrete decisions and action items with owners/dates when present."),
        QStringLiteral("- Do NOT invent facts that are not in the source text. If the note is empty or unclear, say so briefly."),
        QStringLiteral("- Output ONLY the requested content — no preamble like \"Here is...\" and no closing remarks."),
    }
        .join(QLatin1Char('\n'));
}

QString _promptFor(NoteAiAction action, const QString &pageText, const std::optional<QString> &customInstruction) {
    auto plain = [&](const QString &instruction) { return instruction + QStringLiteral("\n\n") + pageText; };
    switch (action) {
    case NoteAiAction::summarize:
        return plain(QStringLiteral(
            "Summarize the following note into a short, clear summary (3-6 sentences or bullet points, whichever fits best):"));
    case NoteAiAction::meetingNotes:
        return QStringList{
                   QStringLiteral("Turn the following raw meeting notes into clean, structured minutes. Use these Markdown sections "
                                  "(translate the headings to the note's language):"),
                   QStringLiteral("## Ringkasan"),
                   QStringLiteral("(2-4 sentence overview)"),
                   QStringLiteral("## Poin Penting"),
                   QStringLiteral("(bullet points)"),
                   QStringLiteral("## Keputusan"),
                   QStringLiteral("(bullet points, or \"-\" if none)"),
                   QStringLiteral("## Action Items"),
                   QStringLiteral("(checkbox list \"- [ ] task — owner — due\", or \"-\" if none)"),
                   QString(),
                   QStringLiteral("Raw notes:"),
                   pageText,
               }
            .join(QLatin1Char('\n'));
    case NoteAiAction::actionItems:
        return QStringLiteral("Extract every actionable task from the following note. Return ONLY a plain list, one task per line, "
                              "no bullets, no numbering, no extra text. Include owner and due date inline if mentioned. If there are "
                              "no tasks, return exactly \"NONE\".\n\nNote:\n") +
               pageText;
    case NoteAiAction::improve:
        return plain(QStringLiteral("Improve the writing of the following text: fix grammar and clarity, keep the original meaning "
                                    "and language, keep it roughly the same length. Return only the rewritten text:"));
    case NoteAiAction::fixGrammar:
        return plain(QStringLiteral("Fix only spelling, grammar and punctuation in the following text. Do not change wording, tone, "
                                    "or meaning. Return only the corrected text:"));
    case NoteAiAction::shorter:
        return plain(QStringLiteral("Make the following text more concise while keeping all key information and its language. "
                                    "Return only the shortened text:"));
    case NoteAiAction::longer:
        return plain(QStringLiteral("Expand the following text with more detail and clarity, keeping its language and intent. "
                                    "Return only the expanded text:"));
    case NoteAiAction::translateEn:
        return plain(QStringLiteral("Translate the following text to English. Preserve Markdown formatting. Return only the translation:"));
    case NoteAiAction::translateId:
        return plain(QStringLiteral("Translate the following text to Indonesian (Bahasa Indonesia). Preserve Markdown formatting. "
                                    "Return only the translation:"));
    case NoteAiAction::continueWriting:
        return plain(QStringLiteral("Continue writing the following note naturally, matching its tone and language. Add 1-3 coherent "
                                    "paragraphs. Return only the new text to append (do not repeat the existing text):"));
    case NoteAiAction::custom:
        return plain(customInstruction.value_or(QStringLiteral("Process")) + QLatin1Char(':'));
    }
    return pageText;
}

QFuture<QString> run(NoteAiAction action, const AiProviderConfig &config, const QString &pageText,
                     const std::optional<QString> &customInstruction) {
    return AiService::sendMessage(config, {AiMessage::user(_promptFor(action, pageText, customInstruction))}, systemPrompt())
        .then([](const QString &answer) { return answer.trimmed(); });
}

QStringList actionItemsFrom(const QString &answer) {
    if (answer.trimmed().toUpper() == QLatin1String("NONE")) return {};
    static const QRegularExpression marker(QStringLiteral("^[\\s\\-*0-9.\\[\\]x]+"));
    QStringList tasks;
    for (QString line : answer.split(QLatin1Char('\n'))) {
        line.remove(marker);
        line = line.trimmed();
        if (line.isEmpty() || line.toUpper() == QLatin1String("NONE")) continue;
        tasks << line;
    }
    return tasks;
}

QFuture<QStringList> extractActionItems(const AiProviderConfig &config, const QString &pageText) {
    return run(NoteAiAction::actionItems, config, pageText).then([](const QString &answer) { return actionItemsFrom(answer); });
}

} // namespace NotesAiService
