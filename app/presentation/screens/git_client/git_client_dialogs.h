#pragma once
// The git client's dialogs. Each takes its inputs, lets the user change them and closes with a
// result (result(): absent for Cancel, the close icon or any other dismissal); none runs git.
//
// - GitPromptDialog: one line of text, returned as typed (untrimmed); Enter returns it too.
// - GitCompareDialog (560 wide): two ref drop-downs, Base and Compare; Compare returns both.
// - GitRebaseDialog (680 x 600): the plan's rows (newest first), each with a drag handle, an
//   action picker, the action's bar, the subject (struck through for drop) and the short hash;
//   "Run Rebase" returns the edited copies, the caller's list is never changed. It enforces
//   nothing about the plan.
// - GitInlineEditDialog (960 x 640, 28 from the window): the code editor over the file's text,
//   whose line breaks it keeps; Save awaits the save callback and closes with true on success,
//   else stays open with the text; Cancel gives false (disabled while saving); the close icon
//   gives nothing.
// - GitCommitMsgDialog (520 wide): a 3-10 line message, handed to `write` as typed on OK and
//   returned once that succeeded.
// - GitPushBranchDialog (440 x 460): remote, target branch, filtered suggestions of the remote's
//   branches, upstream and force flags; Push (only with a non-blank target) returns a PushChoice.
// - GitMenuRow: the icon-and-label row of the client's "more" menu.
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "domain/services/git/git_screen_rules.h"
#include "presentation/screens/git_client/git_dialog_frame.h"
#include "presentation/widgets/unsaved_changes.h"

class CodeScrollController;
class CodeTextController;
class GitReorderColumn;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class SyntaxCodeEditor;
class BusySpinner;

class GitPromptDialog : public GitDialogPanel {
    Q_OBJECT
public:
    GitPromptDialog(QWidget *host, const QString &title, const QString &label, const QString &hint);
    QFuture<std::optional<QString>> result() const { return m_out.future(); }
    QLineEdit *field() const { return m_field; }
    void accept();

private:
    QLineEdit *m_field;
    DialogOutcome<QString> m_out;
};

class GitCompareDialog : public GitDialogPanel {
    Q_OBJECT
public:
    GitCompareDialog(QWidget *host, const QStringList &refs, const GitRules::CompareStart &start);
    QFuture<std::optional<GitRules::CompareStart>> result() const { return m_out.future(); }
    QComboBox *baseBox() const { return m_base; }
    QComboBox *compareBox() const { return m_compare; }
    void accept();

private:
    QComboBox *m_base, *m_compare;
    DialogOutcome<GitRules::CompareStart> m_out;
};

class GitRebaseDialog : public GitDialogPanel {
    Q_OBJECT
public:
    GitRebaseDialog(QWidget *host, const QList<RebaseItem> &items);
    QFuture<std::optional<QList<RebaseItem>>> result() const { return m_out.future(); }
    const QList<RebaseItem> &items() const { return m_items; }
    void setAction(int row, RebaseAction action);
    // The list's reorder event: a later target is one less once the row is taken out.
    void move(int from, int to);
    // The subject label of a row (tests and the look).
    QLabel *subjectOf(int row) const;
    void accept();

private:
    void rebuildRows();
    QList<RebaseItem> m_items;
    GitReorderColumn *m_column;
    DialogOutcome<QList<RebaseItem>> m_out;
};

// A file edited in place: once typed in, Escape and a click outside no longer close it; its close
// and Cancel ask about changes not saved, as the window's close does.
class GitInlineEditDialog : public GitDialogPanel, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    using Save = std::function<QFuture<bool>(const QString &text)>;
    GitInlineEditDialog(QWidget *host, const QString &path, const QString &text, const QString &language, bool isDark,
                        Save onSave);
    ~GitInlineEditDialog() override;
    QFuture<std::optional<bool>> result() const { return m_out.future(); }
    CodeTextController *controller() const { return m_c; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    bool saving() const { return m_saving; }
    void save();

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override { return tr_("unsaved_code_file") + QStringLiteral(" ") + m_path; }
    QFuture<bool> saveUnsavedChanges() override { return write(); }
    void discardUnsavedChanges() override;

private:
    void setSaving(bool on);
    // Saves; true once written (the dialog then closes with true).
    QFuture<bool> write();
    // Closes with `outcome` once changes not saved are settled.
    void leave(std::optional<bool> outcome);
    CodeTextController *m_c;
    CodeScrollController *m_scroll;
    SyntaxCodeEditor *m_editor;
    QPushButton *m_save, *m_cancel;
    BusySpinner *m_spinner;
    Save m_onSave;
    QString m_path;
    QString m_saved; // the text as opened, or last saved
    bool m_saving = false;
    DialogOutcome<bool> m_out;
};

class GitCommitMsgDialog : public GitDialogPanel {
    Q_OBJECT
public:
    GitCommitMsgDialog(QWidget *host, const QString &title, const QString &message, GitWriteText write = {});
    QFuture<std::optional<QString>> result() const { return m_out.future(); }
    QPlainTextEdit *field() const { return m_field; }
    void accept();

private:
    QPlainTextEdit *m_field;
    DialogOutcome<QString> m_out;
    GitDialogParts::HeldText m_hold;
};

class GitPushBranchDialog : public GitDialogPanel {
    Q_OBJECT
public:
    GitPushBranchDialog(QWidget *host, const QString &branch, const QStringList &remotes, const QStringList &remoteBranches);
    QFuture<std::optional<PushChoice>> result() const { return m_out.future(); }
    QString remote() const { return m_remote; }
    void setRemote(const QString &remote);
    QLineEdit *targetField() const { return m_target; }
    QLineEdit *filterField() const { return m_filterField; }
    QPushButton *pushButton() const { return m_push; }
    QCheckBox *upstreamBox() const { return m_upstream; }
    QCheckBox *forceBox() const { return m_force; }
    QStringList suggestions() const;
    void accept();

private:
    void refresh();
    QStringList m_remotes, m_remoteBranches;
    QString m_remote;
    QComboBox *m_remoteBox;
    QLineEdit *m_target, *m_filterField;
    QVBoxLayout *m_list;
    QWidget *m_listHost;
    QCheckBox *m_upstream, *m_force;
    QPushButton *m_push;
    DialogOutcome<PushChoice> m_out;
};

class GitMenuRow : public QWidget {
    Q_OBJECT
public:
    GitMenuRow(const QString &icon, const QString &label, QWidget *parent = nullptr);
};
