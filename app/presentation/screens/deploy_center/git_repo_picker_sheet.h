#pragma once
// The deploy editor's repository helper: a bottom sheet (at most 75 % of the window high) that
// walks a git hosting account, one of its repositories and a branch, and hands back the branch,
// the repository's full name and a clone URL (SSH, else HTTPS) through picked(). Accounts are
// the store's, shown as it notifies; an account row deletes without a question, and the
// add-account dialog stores an account only once the service accepted its token.
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/models/git_account.h"
#include "domain/models/git_repo.h"
#include "presentation/screens/deploy_center/deploy_sheet.h"

class GitAccountProvider;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

struct GitRepoPick {
    QString branch;
    QString fullName;
    QString url;
};

class _GitAddAccountDialog;

class _GitRepoPickerSheet : public _DeployPickerSheet {
    Q_OBJECT
public:
    enum class _GitStep { accounts, repos, branches };

    // store null: the application's.
    explicit _GitRepoPickerSheet(QWidget *host, GitAccountProvider *store = nullptr);

    void _pickAccount(const GitAccount &account);
    void _pickRepo(const GitRepo &repo);
    void _returnResult(const QString &branch);
    _GitAddAccountDialog *_showAddAccount();
    void setSearch(const QString &text);

    _GitStep step() const { return m_step; }
    QString title() const;
    const QList<GitRepo> &repos() const { return m_repos; }
    // The repositories the search leaves, in the service's order.
    QList<GitRepo> shownRepos() const;
    // The branch rows, the default first (alone when the listing gave none).
    QStringList shownBranches() const;

Q_SIGNALS:
    void picked(const GitRepoPick &pick);

private:
    bool atFirstStep() const override { return m_step == _GitStep::accounts; }
    void stepBack() override;
    void showStep() override;
    void fillBody() override;

    GitAccountProvider &m_store;
    _GitStep m_step = _GitStep::accounts;
    std::optional<GitAccount> m_account;
    QList<GitRepo> m_repos;
    std::optional<GitRepo> m_repo;
    QStringList m_branches;
    QString m_search;

    QPushButton *m_addButton = nullptr;
    QLineEdit *m_searchField = nullptr;
};

class _GitAddAccountDialog : public _DeployDialog {
    Q_OBJECT
public:
    _GitAddAccountDialog(QWidget *host, GitAccountProvider &store, QPointer<_GitRepoPickerSheet> sheet);

    GitProvider provider() const { return m_provider; }
    void chooseProvider(GitProvider provider);
    void connectAccount();
    bool isBusy() const { return m_busy; }
    QString errorText() const { return m_error; }

private:
    void setBusy(bool busy);
    void showError(const QString &text);

    GitAccountProvider &m_store;
    QPointer<_GitRepoPickerSheet> m_sheet;
    GitProvider m_provider = GitProvider::github;
    bool m_busy = false;
    QString m_error;
    bool m_gone = false;
    QButtonGroup *m_segments = nullptr;
    QLineEdit *m_label = nullptr;
    QLineEdit *m_token = nullptr;
    QLineEdit *m_baseUrl = nullptr;
    QLabel *m_help = nullptr;
    QLabel *m_errorLine = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_connect = nullptr;
};
