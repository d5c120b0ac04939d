#include "presentation/screens/prompt_engineer/prompt_history.h"

PromptHistory::PromptHistory(QObject *parent)
    : QObject(parent), m_store({.key = QString::fromLatin1(kKey), .storeName = QStringLiteral("PromptEngineer"),
                                .keepGoodElements = true},
                               [](const SavedPrompt &p) { return p.toJson(); }, &SavedPrompt::fromJson) {
    m_store.load().then(this, [this](const StoredListLoad<SavedPrompt> &loaded) {
        m_prompts = loaded.items;
        m_gate.open();
        Q_EMIT changed();
    });
}

PromptHistory::~PromptHistory() = default;

QFuture<void> PromptHistory::add(const SavedPrompt &prompt) {
    return m_gate.run<void>(this, [this, prompt] {
        m_prompts.prepend(prompt);
        Q_EMIT changed();
        return m_store.save(m_prompts);
    });
}

QFuture<void> PromptHistory::remove(const QString &id) {
    return m_gate.run<void>(this, [this, id] {
        m_prompts.removeIf([&](const SavedPrompt &p) { return p.id == id; });
        Q_EMIT changed();
        return m_store.save(m_prompts);
    });
}
