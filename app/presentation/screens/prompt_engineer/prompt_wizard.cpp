#include "presentation/screens/prompt_engineer/prompt_wizard.h"

#include "domain/models/saved_prompt.h"

PromptBrief PromptWizard::briefFor(const QString &goalText) const {
    return {goalText.trimmed(), category, targetAi, language, detail};
}

const PromptAnswer *PromptWizard::answerFor(const QString &questionId) const {
    const auto it = m_answers.constFind(questionId);
    return it == m_answers.cend() ? nullptr : &*it;
}

bool PromptWizard::isAnswered(const QString &questionId) const {
    const PromptAnswer *a = answerFor(questionId);
    return a && !a->isEmpty();
}

QList<PromptAnswer> PromptWizard::answerList() const {
    QList<PromptAnswer> out;
    for (const QString &id : m_order) out << m_answers.value(id);
    return out;
}

void PromptWizard::file(const PromptAnswer &answer) {
    if (!m_answers.contains(answer.questionId)) m_order << answer.questionId;
    m_answers.insert(answer.questionId, answer);
}

void PromptWizard::toggleOption(const PromptQuestion &question, const QString &label) {
    const PromptAnswer *held = answerFor(question.id);
    const PromptAnswer current = held ? *held : PromptAnswer::empty(question.id, question.question);
    QStringList selected = current.selected;
    if (selected.contains(label)) {
        selected.removeAll(label);
    } else {
        if (!question.multi) selected.clear();
        selected << label;
    }
    file(current.copyWith(selected));
}

void PromptWizard::setCustom(const PromptQuestion &question, const QString &text) {
    const PromptAnswer *held = answerFor(question.id);
    file((held ? *held : PromptAnswer::empty(question.id, question.question)).copyWith(std::nullopt, text));
}

void PromptWizard::addRound(const PromptQuestionRound &round) {
    rounds << round;
    readiness = round.readiness;
    roundNote = round.note;
    step = questions;
}

void PromptWizard::showGenerated(const GeneratedPrompt &prompt) {
    generated = prompt;
    step = result;
    testOutput.clear();
}

void PromptWizard::restart() {
    step = brief;
    rounds.clear();
    m_order.clear();
    m_answers.clear();
    readiness = 0;
    roundNote.clear();
    testOutput.clear();
    errorText.clear();
    generated.reset();
}

void PromptWizard::openSaved(const SavedPrompt &saved) {
    generated = GeneratedPrompt{saved.title, saved.prompt, saved.systemPrompt, {}, {}};
    testOutput.clear();
    step = result;
}
