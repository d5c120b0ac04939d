#pragma once
// The code review tool ("code_review"): pick a git hosting account and one of its repositories,
// browse the repository's open pull requests or those waiting for the user's review, open one
// beside the list with its diff, AI review, comments, CI runs and logs, merge it, or create a
// new one.
//
// Accounts come from GitAccountProvider, which the screen only reads; the header and the body
// rebuild on its notification. With no account the body is the no-account view alone. Once the
// store has loaded after the first showing, the first account is selected; one added later is
// not.
//
// Requests are never cancelled, and a late answer is dropped: every request remembers the
// account, the list (repository and mode) or the opened pull request it was asked for and
// writes only while that is still the current one (a busy flag it set is cleared either way).
// An answer arriving after the screen is gone changes nothing. The CI tab asks the pull
// request's own repository (its full name, on GitLab its project id) with its source branch,
// so an inbox request from another repository shows its own runs.
//
// Failures: account, repository, list, inbox and file-list failures go to the list's error
// line (kept until the next load); comments, CI, jobs, merge and a failed branch list before
// the new-PR dialog show a red message; a failed job log shows in the log panel; a failed AI
// review shows "AI gagal: " + the reason. The AI review sends the changed files to the
// configured AI service only when AI Review is pressed. Open in browser opens only http and
// https addresses.
//
// A comment typed and not sent is work the close question asks about: its "save" keeps it as
// the draft (preference "code_review_comment_draft") the comment field opens with next time,
// never posts it; a comment sent drops the draft.
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <type_traits>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/git_hosting/git_hosting_http.h"
#include "presentation/screens/code_review/code_review_state.h"
#include "presentation/widgets/unsaved_changes.h"

class CodeReviewDetail;
class CodeReviewList;
class GitAccountProvider;
class MergeMethodDialog;
class NewPrDialog;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

class CodeReviewScreen : public QWidget, public CodeReviewHost, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    static constexpr const char *kCommentDraftKey = "code_review_comment_draft";
    explicit CodeReviewScreen(QWidget *parent = nullptr);
    ~CodeReviewScreen() override;

    const CodeReviewState &state() const override { return m_s; }
    QPlainTextEdit *commentInput() const override { return m_commentInput; }

    // --- operations; each future finishes once the screen has taken the outcome ---
    // Waits for the store to load, then selects its first account (nothing without one).
    QFuture<void> _autoPickAccount();
    QFuture<void> _selectAccount(const GitAccount &account);
    QFuture<void> _selectRepo(const GitRepo &repo);
    // Keeps the opened pull request; starts the CI-state fill of the new list.
    QFuture<void> _loadPrs();
    // The first kCiFillCount of the list, one request at a time, known states skipped; stops
    // when the list is no longer the one shown.
    QFuture<void> _fillCiStates(const QList<GitPullRequest> &prs);
    QFuture<void> _loadInbox();
    QFuture<void> _openPr(const GitPullRequest &pr);
    void _toast(const QString &message, bool error = false);
    // A list the bound cut says how much of it shows.
    template <typename T> void noteCut(const HostedList<T> &list) {
        if (list.cut) _toast(GitHostingHttp::showingNote(int(list.size()), list.total));
    }
    QFuture<void> _newPr();
    QFuture<void> _aiReviewDiff();
    QFuture<void> _loadComments();
    QFuture<void> _sendComment();
    QFuture<void> _loadCi();
    QFuture<void> _openRun(const GitCiRun &run);
    QFuture<void> _openJobLog(const GitCiJob &job);
    QFuture<void> _merge();
    // The fill started by the last list load (finished when there is none).
    QFuture<void> lastCiFill() const { return m_ciFill; }
    // The start after the first showing (finished before it).
    QFuture<void> startup() const { return m_startup; }

    // --- what the views start (CodeReviewHost) ---
    void chooseMode(CodeReviewMode mode) override;
    void choosePr(const GitPullRequest &pr) override { _openPr(pr); }
    void chooseTab(int index) override;
    void toggleFold(const QString &path) override;
    void openInBrowser() override;
    void startAiReview() override { _aiReviewDiff(); }
    void closeAiReview() override;
    void useAiReviewAsComment() override;
    void startSendComment() override { _sendComment(); }
    void startLoadCi() override { _loadCi(); }
    void chooseRun(const GitCiRun &run) override { _openRun(run); }
    void chooseJob(const GitCiJob &job) override { _openJobLog(job); }
    void startMerge() override { _merge(); }

    // --- for tests and the look ---
    QComboBox *accountPicker() const { return m_accountPicker; }
    QComboBox *repoPicker() const { return m_repoPicker; }
    QPushButton *newPrButton() const { return m_newPrButton; }
    QPushButton *refreshButton() const { return m_refreshButton; }
    QWidget *emptyAccounts() const { return m_emptyAccounts; }
    CodeReviewList *list() const { return m_list; }
    CodeReviewDetail *detail() const { return m_detail; }
    QLabel *pickPrHint() const { return m_pickPrHint; }
    // The dialog open now, or null.
    NewPrDialog *newPrDialog() const;
    MergeMethodDialog *mergeDialog() const;

    // UnsavedChanges: the comment typed and not sent.
    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    enum Part { Header = 1, Body = 2, List = 4, Right = 8 };
    void buildUi();
    void refresh(int parts);
    void rebuildHeader();
    QWidget *buildEmptyAccounts(QWidget *parent);
    QFuture<void> fillFrom(const QList<GitPullRequest> &prs, int index, int listTicket, const GitAccount &account);
    // The opened request's own repository, as the CI calls name it.
    GitRepo prRepo() const;
    bool prCurrent(int ticket) const { return ticket == m_prTicket; }
    void dropOpenedPr();
    // The comment went out: the field and its draft are emptied.
    void dropSentComment();

    // Runs ok(value) or fail(message) on the screen once the request ends (a cancelled one
    // fails); the future finishes after the handler and after any future the handler returns.
    template <typename T, typename Ok, typename Fail> QFuture<void> after(QFuture<T> request, Ok ok, Fail fail);

    GitAccountProvider &m_accounts;
    CodeReviewState m_s;
    QPlainTextEdit *m_commentInput;
    QString m_keptComment; // the draft the field opened with, or last kept or sent
    int m_accountTicket = 0;
    int m_listTicket = 0;
    int m_prTicket = 0;
    int m_runTicket = 0;
    int m_logTicket = 0;
    bool m_autoPicked = false;
    bool m_dark = false;
    QFuture<void> m_ciFill;
    QFuture<void> m_startup;

    QVBoxLayout *m_headerSlot = nullptr;
    QWidget *m_header = nullptr;
    QComboBox *m_accountPicker = nullptr;
    QComboBox *m_repoPicker = nullptr;
    QPushButton *m_newPrButton = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QWidget *m_root = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_emptyAccounts = nullptr;
    CodeReviewList *m_list = nullptr;
    QStackedWidget *m_right = nullptr;
    QLabel *m_pickPrHint = nullptr;
    CodeReviewDetail *m_detail = nullptr;
    QPointer<NewPrDialog> m_newPrDialog;
    QPointer<MergeMethodDialog> m_mergeDialog;
};

template <typename T, typename Ok, typename Fail> QFuture<void> CodeReviewScreen::after(QFuture<T> request, Ok ok, Fail fail) {
    auto done = async::startedPromise();
    async::ended(request).then(this, [request, ok = std::move(ok), fail = std::move(fail), done]() mutable {
        QFuture<void> next = async::ready();
        auto run = [&next](auto &&f, auto &&...args) {
            using R = std::invoke_result_t<decltype(f), decltype(args)...>;
            if constexpr (std::is_void_v<R>)
                f(std::forward<decltype(args)>(args)...);
            else
                next = f(std::forward<decltype(args)>(args)...);
        };
        QString error;
        bool failed = false;
        if constexpr (std::is_void_v<T>) {
            try {
                QFuture<void>(request).waitForFinished();
                if (request.isCanceled()) throw AppException(QStringLiteral("cancelled"));
            } catch (const std::exception &e) {
                failed = true;
                error = displayMessage(e);
            }
            if (failed) run(fail, error);
            else run(ok);
        } else {
            std::optional<T> value;
            try {
                if (request.resultCount() == 0) {
                    QFuture<T>(request).waitForFinished();
                    throw AppException(QStringLiteral("cancelled"));
                }
                value = request.result();
            } catch (const std::exception &e) {
                failed = true;
                error = displayMessage(e);
            }
            if (failed) run(fail, error);
            else run(ok, std::move(*value));
        }
        async::ended(next).then([done] { done->finish(); });
    });
    return done->future();
}
