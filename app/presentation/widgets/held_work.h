#pragma once
// Typed work a dialog holds until its caller's write lands. The dialog's Save goes through
// save(): the dialog closes only once the write landed, so a failed write keeps the text open.
// HeldWork is an invisible child of the dialog and an UnsavedChanges holder, so the window's or
// the tab's close finds the dialog's work and its "save" awaits the same write.
#include <QFuture>
#include <QString>
#include <QWidget>
#include <functional>

#include "presentation/widgets/unsaved_changes.h"

class HeldWork : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    struct Hooks {
        std::function<bool()> changed;        // the work differs from what the dialog opened with
        std::function<QString()> summary;     // the line of the close question
        std::function<QFuture<bool>()> write; // writes the work now; true once it landed
        std::function<void()> written;        // runs once a write landed (the dialog closes)
    };
    HeldWork(QWidget *dialog, Hooks hooks);

    // One write at a time; a second call while one runs answers false at once.
    QFuture<bool> save();
    bool saving() const { return m_saving; }

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override { return m_hooks.summary ? m_hooks.summary() : QString(); }
    QFuture<bool> saveUnsavedChanges() override { return save(); }
    void discardUnsavedChanges() override { m_settled = true; }

signals:
    void savingChanged(bool saving);

private:
    Hooks m_hooks;
    bool m_saving = false;
    bool m_settled = false; // written or discarded: nothing left to ask about
};
