#pragma once
// The prompt engineer's state between requests, without widgets: the four brief choices, the
// step, the question rounds with the answers filed by question id, the readiness of the latest
// round, the generated prompt, the test output and the error text. The screen draws it and
// holds the text fields.
//
// Answers keep the order in which their questions were first touched, across rounds; an
// answer that became empty again keeps its place. A later question with the id of an earlier
// one shares its answer.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/models/prompt_brief.h"

struct SavedPrompt;

class PromptWizard {
public:
    enum Step { brief = 0, questions = 1, result = 2 };

    PromptCategory category = PromptCategory::coding;
    PromptTargetAi targetAi = PromptTargetAi::generic;
    PromptLanguage language = PromptLanguage::followInput;
    PromptDetail detail = PromptDetail::balanced;

    int step = brief;
    QList<PromptQuestionRound> rounds;
    int readiness = 0;
    QString roundNote;
    std::optional<GeneratedPrompt> generated;
    QString testOutput;
    QString errorText;

    // The goal trimmed, with the four choices.
    PromptBrief briefFor(const QString &goalText) const;
    // The answer filed under the id, or null.
    const PromptAnswer *answerFor(const QString &questionId) const;
    // An answer that is not empty is filed under the id.
    bool isAnswered(const QString &questionId) const;
    QList<PromptAnswer> answerList() const;

    // A tap on an option: removes a selected label, else adds it at the end (in place of the
    // selection for a single-choice question).
    void toggleOption(const PromptQuestion &question, const QString &label);
    // The custom text of the question's answer, as typed.
    void setCustom(const PromptQuestion &question, const QString &text);

    // A round arrived: appended, its readiness and note taken, the question step shown.
    void addRound(const PromptQuestionRound &round);
    // A prompt was generated: it is shown on the result step, the test output emptied.
    void showGenerated(const GeneratedPrompt &prompt);
    // Back to the brief: rounds, answers, readiness, note, generated prompt, test output and
    // error emptied; the choices stay.
    void restart();
    // A saved prompt on the result step (no breakdown, no tips); the choices, rounds, answers
    // and error stay.
    void openSaved(const SavedPrompt &saved);

private:
    void file(const PromptAnswer &answer);

    QStringList m_order;
    QHash<QString, PromptAnswer> m_answers;
};
