#pragma once
// The prompt engineer's requests: a round of clarifying questions about a brief, the final
// prompt written from the brief and the answers (optionally revising an earlier prompt by a
// correction), and a test run of a finished prompt. No state; every call stands alone.
//
// Every question and generation request is one user message under the fixed system prompt,
// sent through AiService::sendMessage with the caller's configuration. The model is asked for
// one JSON object, which is looked for in the free text of the answer (the last object with
// the required key, else the first object); only when the answer holds no JSON object at all
// the same request is sent once more with a note appended, and that second answer counts. The
// request texts are data in the library (:/prompt_engineer/).
//
// Failures: PromptEngineerException (its text form is the message alone) with
//   "AI tidak mengembalikan JSON yang bisa dibaca, bahkan setelah diminta ulang. ..." +
//       "\n\n" + the answer cut to 300 characters (askQuestions: no object at all)
//   "AI tidak memberi pertanyaan apa pun." + "\n\n" + the cut answer (no question in it)
//   "AI mengembalikan jawaban kosong." (generate: nothing left of the answer)
//   a message naming "questions", "options" or "tips" when that key holds no list;
// or AiService's own failure, passed on unchanged (no repetition follows a failed request).
//
// Threads: call on the UI thread; results arrive there. Looking for the object runs on a
// service thread, so a long answer full of braces never stalls the window.
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

#include "core/utils/json.h"
#include "domain/models/ai_provider_config.h"
#include "domain/models/prompt_brief.h"

// The balanced-brace substrings of a text, one at a time: from each "{" up to the "}" that
// closes it, braces inside JSON strings (with their escapes) not counted. After a yielded
// candidate the walk goes on behind it; a "{" that never closes is passed over by one
// character, so objects nested in it are still found. Linear in the text's length: the closing
// brace of every start is worked out in one pass over the text's string states.
class ObjectCandidates {
public:
    explicit ObjectCandidates(QString text);
    // The next candidate; none when the text has no more.
    std::optional<QStringView> next();

private:
    QString m_text;
    std::vector<int> m_close; // per position: the closing brace of a "{" there, or -1
    qsizetype m_at = 0;
};

class PromptEngineerService {
public:
    // A round of 3 to 5 questions. `answers`: every answer the wizard holds, in its order
    // (empty ones are left out of the request); `round`: 1 for the first; `languageCode`: the
    // interface language ("id" asks for Indonesian questions, any other code for English).
    static QFuture<PromptQuestionRound> askQuestions(const PromptBrief &brief, const AiProviderConfig &config,
                                                     const QList<PromptAnswer> &answers, int round,
                                                     const QString &languageCode);
    // The final prompt. With a correction that is not blank, the previous prompt and the
    // correction go into the request.
    static QFuture<GeneratedPrompt> generate(const QList<PromptAnswer> &answers, const PromptBrief &brief,
                                             const AiProviderConfig &config, const QString &previousPrompt = {},
                                             const QString &correction = {});
    // The prompt as the only user message, under its system prompt, or under AiService's
    // default one when it has none.
    static QFuture<QString> tryRun(const AiProviderConfig &config, const GeneratedPrompt &prompt);

    // --- the steps behind them ---
    static QString systemPrompt();
    static QString repeatNote();
    static QString questionRequest(const PromptBrief &brief, const QList<PromptAnswer> &answers, int round,
                                   const QString &languageCode);
    static QString generationRequest(const QList<PromptAnswer> &answers, const PromptBrief &brief,
                                     const QString &previousPrompt, const QString &correction);
    // The answered questions, one "- question\n  → answer" each; for none, the empty text of
    // a question request or of a generation request.
    static QString answersBlock(const QList<PromptAnswer> &answers, bool forGeneration);

    // The object of the answer (cleaned of reasoning blocks) that holds `requiredKey`, the last
    // one when several do; else the first object; none when there is no object.
    static std::optional<Json> _extractJson(const QString &answer, const char *requiredKey);
    static ObjectCandidates _objectCandidates(const QString &text) { return ObjectCandidates(text); }
    // The content of the first ``` fenced block (an optional "json" tag and the white space after
    // it dropped), untrimmed; the text itself when it has none.
    static QString _stripFence(const QString &text);
    // The integer part of a number, or a text read as a decimal integer (0 when it is none),
    // clamped to 0..100.
    static int _clampReadiness(const Json &value);
    // Trimmed; longer than 300 characters: the first 300 and "…".
    static QString _snippet(const QString &text);

    // The round in an answer's object; `answer` is what the failures quote.
    static PromptQuestionRound readRound(const std::optional<Json> &object, const QString &answer);
    // The prompt in an answer's object, or the answer itself when the object has none.
    static GeneratedPrompt readPrompt(const std::optional<Json> &object, const QString &answer);
};
