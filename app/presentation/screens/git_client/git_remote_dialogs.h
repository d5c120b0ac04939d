#pragma once
// The dialogs of the git client's remote operations and tools. Each closes with a result
// (absent for Cancel, the close icon or any other dismissal); none runs git except the remotes
// manager, whose buttons call the remote operations and show the list git gives back.
//
// - GitCredsDialog: host line, "Username", hidden "Password / Personal Access Token" (Enter is
//   Login), the note; (user, password) as typed.
// - GitSecretDialog: one hidden field (Enter is Continue) and the note; the text as typed.
// - GitRemotesDialog: "Manage Remotes": one row per remote (name, address, change address,
//   rename, delete), add and close.
// - GitPullBranchDialog (420 x 440): the mode chips (starting at "merge"), the filter and the
//   matching remote branches; a tap returns (name, mode).
// - GitIgnoreDialog (600 x 520): the .gitignore text; Save writes it unchanged through `write` and
//   returns it once written.
// - GitCleanDialog (560 x 480): every untracked entry with its check box (all checked); Delete
//   selected returns the checked ones in order.
// - GitReflogDialog (660 x 520): the reflog rows; Restore returns that row.
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "domain/services/git/git_remote_rules.h"
#include "presentation/screens/git_client/git_dialog_frame.h"

class GitRemoteOps;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

class GitCredsDialog : public GitDialogPanel {
    Q_OBJECT
public:
    GitCredsDialog(QWidget *host, const QString &hostLine);
    QFuture<std::optional<std::pair<QString, QString>>> result() const { return m_out.future(); }
    QLineEdit *userField() const { return m_user; }
    QLineEdit *passField() const { return m_pass; }
    void accept();

private:
    QLineEdit *m_user, *m_pass;
    DialogOutcome<std::pair<QString, QString>> m_out;
};

class GitSecretDialog : public GitDialogPanel {
    Q_OBJECT
public:
    GitSecretDialog(QWidget *host, const QString &title, const QString &label);
    QFuture<std::optional<QString>> result() const { return m_out.future(); }
    QLineEdit *field() const { return m_field; }
    void accept();

private:
    QLineEdit *m_field;
    DialogOutcome<QString> m_out;
};

class GitRemotesDialog : public GitDialogPanel {
    Q_OBJECT
public:
    GitRemotesDialog(QWidget *host, GitRemoteOps &ops, const QList<GitRemoteRules::Remote> &remotes);
    // Ends when the dialog closed.
    QFuture<std::optional<bool>> result() const { return m_out.future(); }
    const QList<GitRemoteRules::Remote> &remotes() const { return m_remotes; }
    void setRemotes(const QList<GitRemoteRules::Remote> &remotes);

private:
    void rebuild();
    void follow(QFuture<QList<GitRemoteRules::Remote>> refreshed);
    GitRemoteOps &m_ops;
    QList<GitRemoteRules::Remote> m_remotes;
    QVBoxLayout *m_list;
    QWidget *m_listHost;
    DialogOutcome<bool> m_out;
};

class GitPullBranchDialog : public GitDialogPanel {
    Q_OBJECT
public:
    GitPullBranchDialog(QWidget *host, const QString &branch, const QStringList &remoteBranches);
    QFuture<std::optional<std::pair<QString, QString>>> result() const { return m_out.future(); }
    QString mode() const { return m_mode; }
    void setMode(const QString &mode);
    QLineEdit *filterField() const { return m_filter; }
    QStringList visibleNames() const;
    void choose(const QString &name);

private:
    void refresh();
    QStringList m_names;
    QString m_mode = QStringLiteral("merge");
    QLineEdit *m_filter;
    QList<QPushButton *> m_chips;
    QVBoxLayout *m_list;
    QWidget *m_listHost;
    DialogOutcome<std::pair<QString, QString>> m_out;
};

class GitIgnoreDialog : public GitDialogPanel {
    Q_OBJECT
public:
    GitIgnoreDialog(QWidget *host, const QString &text, GitWriteText write = {});
    QFuture<std::optional<QString>> result() const { return m_out.future(); }
    QPlainTextEdit *editor() const { return m_editor; }
    static QString hint();
    void accept();

private:
    QPlainTextEdit *m_editor;
    DialogOutcome<QString> m_out;
    GitDialogParts::HeldText m_hold;
};

class GitCleanDialog : public GitDialogPanel {
    Q_OBJECT
public:
    GitCleanDialog(QWidget *host, const QStringList &entries);
    QFuture<std::optional<QStringList>> result() const { return m_out.future(); }
    QList<QCheckBox *> boxes() const { return m_boxes; }
    QPushButton *deleteButton() const { return m_delete; }
    void accept();

private:
    QStringList m_entries;
    QList<QCheckBox *> m_boxes;
    QPushButton *m_delete;
    DialogOutcome<QStringList> m_out;
};

class GitReflogDialog : public GitDialogPanel {
    Q_OBJECT
public:
    GitReflogDialog(QWidget *host, const QList<GitRemoteRules::ReflogEntry> &entries);
    QFuture<std::optional<GitRemoteRules::ReflogEntry>> result() const { return m_out.future(); }
    void restore(int row);
    int rowCount() const { return int(m_entries.size()); }

private:
    QList<GitRemoteRules::ReflogEntry> m_entries;
    DialogOutcome<GitRemoteRules::ReflogEntry> m_out;
};
