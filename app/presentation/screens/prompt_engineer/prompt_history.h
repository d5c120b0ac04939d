#pragma once
// The prompt engineer's saved prompts, newest first, kept under "prompt_engineer_history" as
// one JSON array text. The entry belongs to the prompt engineer alone: the backup file and
// cloud sync leave it out.
//
// Loading starts at construction. A stored value that is not a JSON array loads as an empty
// list and an element that is not a saved prompt is skipped; either way the stored value is
// first kept under "prompt_engineer_history_unreadable_backup", so the next write loses
// nothing. Adds and removes asked for before the load has finished wait for it, so an early
// save never writes a one-entry list over the stored history. Every change is made in memory,
// announced by changed(), then written; its future fails when the write fails (the change
// stays in memory).
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include "domain/models/saved_prompt.h"
#include "domain/services/security/stored_list.h"

class PromptHistory : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kKey = "prompt_engineer_history";

    explicit PromptHistory(QObject *parent = nullptr);
    ~PromptHistory() override;

    const QList<SavedPrompt> &prompts() const { return m_prompts; }
    bool isLoaded() const { return m_gate.isOpen(); }
    // A fresh future that finishes once the stored list is in memory.
    QFuture<void> whenLoaded() { return m_gate.whenOpen(); }

    // Puts the prompt first; finishes when it has been written.
    QFuture<void> add(const SavedPrompt &prompt);
    // Removes every prompt with the id; finishes when the rest has been written.
    QFuture<void> remove(const QString &id);

Q_SIGNALS:
    void changed();

private:
    QList<SavedPrompt> m_prompts;
    LoadGate m_gate;
    StoredList<SavedPrompt> m_store;
};
