#pragma once
// The prompt engineer tool ("prompt_engineer"): a wizard of three steps that turns a brief
// into a ready-to-paste prompt. The brief step takes the goal and four choices; the question
// step shows the rounds of multiple-choice questions the AI asks, with the readiness of the
// latest round; the result step shows the generated prompt with copy, test run, save, start
// over and refinement. Saved prompts live in PromptHistory and open from the history sheet.
//
// Requests go through PromptEngineerService with AiAssistantProvider::activeConfig(), read
// once per request, and the interface language of LocaleProvider. One question round or
// generation runs at a time: the busy layer covers the body and every control that starts one
// is disabled; its cancel drops the outcome of the running one. A test run does not block the screen. Failures are shown as their text forms in
// the error view (a missing key: "Exception: API Key belum diset. ..."); the wizard keeps its
// step, rounds, answers and typed texts. A result that arrives after the screen is gone is
// dropped.
#include <QFuture>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "domain/models/prompt_brief.h"
#include "presentation/screens/prompt_engineer/prompt_wizard.h"
#include "presentation/screens/prompt_engineer/prompt_wizard_host.h"
#include "presentation/widgets/unsaved_changes.h"

class AiAssistantProvider;
class OverlayPanel;
class PromptHistory;
class PromptQuestionCard;
class PromptStepView;
class PromptTextController;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
struct SavedPrompt;

class PromptEngineerScreen : public QWidget, public PromptWizardHost, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    // Where a brief kept by the close question waits for the next start.
    static constexpr const char *kBriefDraftKey = "prompt_engineer_brief_draft";

    explicit PromptEngineerScreen(QWidget *parent = nullptr);
    ~PromptEngineerScreen() override;

    const PromptWizard &wizard() const override { return m_wizard; }
    bool isBusy() const override { return m_busy; }
    const QString &busyText() const { return m_busyText; }
    bool isTestRunning() const override { return m_testRunning; }
    PromptHistory &history() const override { return *m_history; }
    QPlainTextEdit *goalField() const override { return m_goal; }
    QLineEdit *refineField() const override { return m_refine; }
    QScrollArea *body() const { return m_scroll; }
    // The cards of every round shown now, oldest first.
    QList<PromptQuestionCard *> cards() const;

    // --- the wizard's operations; each future finishes once the screen has taken the outcome ---
    // The next round of questions (a blank goal: only the error text).
    QFuture<void> _askRound() override;
    // The prompt from the brief and every answer; with `refine`, a revision of the shown prompt
    // by the refine field's text.
    QFuture<void> _generate(bool refine = false) override;
    void _toggleOption(const PromptQuestion &question, const QString &label) override;
    // A change typed into a card's custom-answer field.
    void customEdited(const PromptQuestion &question, const QString &text) override;
    // The shared custom text of a question id, made empty on first use.
    PromptTextController *_customCtrl(const QString &questionId) override;
    // Animates the body to the top over 250 ms when it is on screen.
    void _scrollToTop();

    void setCategory(PromptCategory v) override;
    void setTargetAi(PromptTargetAi v) override;
    void setLanguage(PromptLanguage v) override;
    void setDetail(PromptDetail v) override;
    // The step-1 back button: the brief again, with rounds and answers kept.
    void backToBrief() override;
    void closeError();
    // The busy layer's cancel: the running round or generation is left to finish and its
    // outcome dropped; the wizard stays as it was.
    void cancelRequest();

    // --- the result step and the history ---
    void _copy(const QString &text, const QString &message) override;
    QFuture<void> _tryRun() override;
    QFuture<void> _save() override;
    void _restart() override;
    // Opens the history sheet (the one open sheet, or null).
    OverlayPanel *_openHistory();
    OverlayPanel *historySheet() const;
    void openSaved(const SavedPrompt &saved) override;
    QFuture<void> _deleteSaved(const QString &id) override;
    // A choice of the model menu (the custom-model entry opens its dialog).
    void chooseModel(const QString &value);

    // A typed brief not kept anywhere yet: saving stores the generated prompt with it when
    // there is one, else keeps the brief for the next start; discarding asks no more.
    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The header and the body from the state; the text fields and custom texts survive.
    void buildUi();
    // keepScroll: the body stays where it was scrolled to, else it starts at the top.
    void rebuildBody(bool keepScroll = true);
    QWidget *buildStepper(QWidget *parent);
    QWidget *buildError(QWidget *parent);
    void refreshModelButton();
    void refreshBusy();
    void refreshError();
    void setBusy(bool busy, const QString &text = {});
    void setError(const QString &text);
    // Takes the persistent fields back before the body that shows them is deleted.
    void parkFields();

    AiAssistantProvider &m_ai;
    PromptHistory *m_history;
    PromptWizard m_wizard;
    bool m_busy = false;
    QString m_busyText;
    bool m_testRunning = false;
    int m_request = 0; // the round or generation whose outcome counts
    QString m_keptGoal; // the brief as opened, restored or last kept (trimmed)
    bool m_dark = false;
    bool m_queued = false;

    QPlainTextEdit *m_goal;
    QLineEdit *m_refine;
    QHash<QString, PromptTextController *> m_custom;

    QWidget *m_root = nullptr;
    QPushButton *m_modelButton = nullptr;
    QLabel *m_modelGlyph = nullptr;
    QLabel *m_modelLabel = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QWidget *m_errorBox = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_busyLayer = nullptr;
    QLabel *m_busyLabel = nullptr;
    PromptStepView *m_step = nullptr;
    QPointer<OverlayPanel> m_sheet;
};
