#pragma once
// The code review screen's dialogs; each closes with a result future (absent when dismissed).
//
// - NewPrDialog (content 520 wide): title (focused), the source and target branch pickers, a
//   description of up to 4 lines, the draft switch and the error line. The target starts as
//   the repository's default branch, the source as the first other branch (else the first
//   branch, else empty); a picker whose value is not among the branches shows no selection.
//   Create refuses a blank title, an empty source or a source equal to the target with
//   cr_pr_invalid; otherwise it sends the trimmed title and description and closes with the
//   created pull request, or shows the failure's message and keeps every field. Cancel closes
//   also while creating; the request's late answer is then dropped. A typed title or
//   description is work: Cancel asks first (its save is Create), and Escape or a click beside
//   the panel no longer closes it.
// - MergeMethodDialog: "cr_merge #n", the CI-failed warning when asked, then "merge", "squash"
//   and "rebase"; closes with the chosen method.
#include <QFuture>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/models/git_account.h"
#include "domain/models/git_repo.h"
#include "domain/models/git_review.h"
#include "presentation/widgets/dialog_outcome.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/unsaved_changes.h"

class BusySpinner;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ToggleSwitch;

class NewPrDialog : public OverlayPanel, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    NewPrDialog(QWidget *host, GitAccount account, GitRepo repo, QStringList branches);
    QFuture<std::optional<GitPullRequest>> result() const { return m_out.future(); }

    const QString &source() const { return m_source; }
    const QString &target() const { return m_target; }
    bool isBusy() const { return m_busy; }
    // Runs the check and, when it passes, the request.
    void create();

    QLineEdit *titleField() const { return m_title; }
    QComboBox *sourceBox() const { return m_sourceBox; }
    QComboBox *targetBox() const { return m_targetBox; }
    QPlainTextEdit *bodyField() const { return m_body; }
    ToggleSwitch *draftSwitch() const { return m_draft; }
    QLabel *errorLine() const { return m_error; }
    QPushButton *createButton() const { return m_create; }
    QPushButton *cancelButton() const { return m_cancel; }

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    // Create: true once the pull request exists (the dialog then closes with it).
    QFuture<bool> saveUnsavedChanges() override { return send(); }
    void discardUnsavedChanges() override;

private:
    QComboBox *branchPicker(QString *value);
    void refresh();
    QFuture<bool> send();
    void cancel();

    GitAccount m_account;
    GitRepo m_repo;
    QStringList m_branches;
    QString m_source;
    QString m_target;
    bool m_busy = false;
    QFuture<bool> m_sending;
    QString m_keptTitle, m_keptBody; // what a discard left, not asked about again
    QString m_errorText;
    QLineEdit *m_title;
    QComboBox *m_sourceBox = nullptr;
    QComboBox *m_targetBox = nullptr;
    QPlainTextEdit *m_body;
    ToggleSwitch *m_draft;
    QLabel *m_error;
    QPushButton *m_create;
    QLabel *m_createText;
    BusySpinner *m_spinner;
    QPushButton *m_cancel;
    DialogOutcome<GitPullRequest> m_out;
};

class MergeMethodDialog : public OverlayPanel {
    Q_OBJECT
public:
    MergeMethodDialog(QWidget *host, int number, bool ciFailed);
    QFuture<std::optional<QString>> result() const { return m_out.future(); }
    QLabel *warning() const { return m_warning; }
    // The method buttons in order.
    QList<QPushButton *> methodButtons() const { return m_methods; }

private:
    QLabel *m_warning = nullptr;
    QList<QPushButton *> m_methods;
    DialogOutcome<QString> m_out;
};
