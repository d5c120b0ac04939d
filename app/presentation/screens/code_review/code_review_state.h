#pragma once
// What the code review screen shows, as plain data (the screen's one state; its views only read
// it), and what the views ask of the screen.
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "domain/models/git_account.h"
#include "domain/models/git_repo.h"
#include "domain/models/git_review.h"

class QPlainTextEdit;

// What the list column shows: the open pull requests of the chosen repository, or those that
// wait anywhere on the host for the user's review.
enum class CodeReviewMode { repo, inbox };

struct CodeReviewState {
    std::optional<GitAccount> account;
    QString login; // the account's user name as the token check gave it (the inbox's query)
    QList<GitRepo> repos;
    std::optional<GitRepo> repo;
    CodeReviewMode mode = CodeReviewMode::repo;
    QList<GitPullRequest> prs;
    std::optional<GitPullRequest> pr; // the opened one; none: the hint instead of the detail
    bool listLoading = false;         // the account, the repositories or a list
    QString listError;                // the last failure of the list column
    QList<GitPrFile> files;
    QList<GitPrComment> comments;
    QList<GitCiRun> runs;
    QList<GitCiJob> jobs;
    QString runId;
    QString jobLog;
    bool detailLoading = false; // the changed files or the CI runs
    int tabIndex = 0;           // 0 Diff, 1 CI, 2 Comments
    QSet<QString> collapsed;    // paths whose patch is folded
    bool sending = false;
    bool aiBusy = false;
    QString aiReview;
};

// The operations the list and the detail start; the screen runs them.
class CodeReviewHost {
public:
    virtual ~CodeReviewHost() = default;
    virtual const CodeReviewState &state() const = 0;
    // The comment being written; it lives as long as the screen.
    virtual QPlainTextEdit *commentInput() const = 0;

    virtual void chooseMode(CodeReviewMode mode) = 0;
    virtual void choosePr(const GitPullRequest &pr) = 0;
    virtual void chooseTab(int index) = 0;
    virtual void toggleFold(const QString &path) = 0;
    virtual void openInBrowser() = 0;
    virtual void startAiReview() = 0;
    virtual void closeAiReview() = 0;
    virtual void useAiReviewAsComment() = 0;
    virtual void startSendComment() = 0;
    virtual void startLoadCi() = 0;
    virtual void chooseRun(const GitCiRun &run) = 0;
    virtual void chooseJob(const GitCiJob &job) = 0;
    virtual void startMerge() = 0;
};
