#pragma once
// What the step views and the history sheet ask of the prompt engineer's screen. The screen
// implements it, so the views it builds never include the screen itself.
#include <QFuture>
#include <QString>

#include "domain/models/prompt_brief.h"
#include "presentation/screens/prompt_engineer/prompt_wizard.h"

class PromptHistory;
class PromptTextController;
class QLineEdit;
class QPlainTextEdit;
struct SavedPrompt;

class PromptWizardHost {
public:
    static constexpr int kMaxDeepenRounds = 4;
    static constexpr int kBodyWidth = 860;

    virtual ~PromptWizardHost() = default;

    virtual const PromptWizard &wizard() const = 0;
    virtual bool isBusy() const = 0;
    virtual bool isTestRunning() const = 0;
    virtual PromptHistory &history() const = 0;
    virtual QPlainTextEdit *goalField() const = 0;
    virtual QLineEdit *refineField() const = 0;

    virtual QFuture<void> _askRound() = 0;
    virtual QFuture<void> _generate(bool refine = false) = 0;
    virtual void _toggleOption(const PromptQuestion &question, const QString &label) = 0;
    virtual void customEdited(const PromptQuestion &question, const QString &text) = 0;
    virtual PromptTextController *_customCtrl(const QString &questionId) = 0;
    virtual void setCategory(PromptCategory v) = 0;
    virtual void setTargetAi(PromptTargetAi v) = 0;
    virtual void setLanguage(PromptLanguage v) = 0;
    virtual void setDetail(PromptDetail v) = 0;
    virtual void backToBrief() = 0;

    virtual void _copy(const QString &text, const QString &message) = 0;
    virtual QFuture<void> _tryRun() = 0;
    virtual QFuture<void> _save() = 0;
    virtual void _restart() = 0;
    virtual void openSaved(const SavedPrompt &saved) = 0;
    virtual QFuture<void> _deleteSaved(const QString &id) = 0;
};
