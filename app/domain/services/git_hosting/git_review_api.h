#pragma once
// The pull-request review helpers of GitHub and GitLab: the open requests of a repository, the
// requests awaiting the user's review, their comments and changed files, commenting, merging,
// the CI state of a request and the CI runs, jobs and job logs of a repository.
//
// Every call is one request through GitHostingHttp (https only, 25 s in all, no connection
// kept, redirects followed by us without the token on another origin) with the account's
// headers; a body goes as a JSON object with "Content-Type" "application/json". An unaccepted
// status fails with _check's error, "<GitHub|GitLab> <status>: " + GitApiService::_msg(body);
// an answer that is not JSON, not the expected list, or holds an element that is not an object
// or a field of the wrong kind fails the whole call in the same form, never a partial list.
// ciStateForPr alone never fails: every failure gives CiState::none. Only the first page of
// each list is read.
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

#include "core/utils/json.h"
#include "domain/models/git_account.h"
#include "domain/models/git_repo.h"
#include "domain/models/git_review.h"
#include "domain/services/db/http_call.h"
#include "domain/services/git_hosting/git_hosting_http.h"

class GitReviewApi {
public:
    GitReviewApi() = delete;

    static QFuture<HostedList<GitPullRequest>> listPullRequests(const GitAccount &account, const GitRepo &repo);
    static QFuture<HostedList<GitPullRequest>> listReviewInbox(const GitAccount &account, const QString &userName);
    static QFuture<QList<GitPrComment>> listComments(const GitAccount &account, const GitPullRequest &pr);
    // Accepted on 200 and 201; the answer is not read.
    static QFuture<void> comment(const GitAccount &account, const GitPullRequest &pr, const QString &text);
    // GitHub sends {"merge_method": method}; GitLab sends no body, with "?squash=true" only for
    // the method "squash".
    static QFuture<void> merge(const GitAccount &account, const GitPullRequest &pr, const QString &method);
    static QFuture<HostedList<GitPrFile>> listFiles(const GitAccount &account, const GitPullRequest &pr);
    // GitHub: the worst of the head commit's check runs, none without a head hash (and then no
    // request); GitLab: the request's pipeline status.
    static QFuture<CiState> ciStateForPr(const GitAccount &account, const GitPullRequest &pr);
    // Newest first; an empty branch asks for every branch.
    static QFuture<QList<GitCiRun>> ciRuns(const GitAccount &account, const GitRepo &repo, const QString &branch);
    static QFuture<QList<GitCiJob>> ciJobs(const GitAccount &account, const GitRepo &repo, const QString &runId);
    // The whole body as text.
    static QFuture<QString> jobLog(const GitAccount &account, const GitRepo &repo, const QString &jobId);

    // GitHub: {"title", "head", "base", "body", "draft"}; GitLab: {"title" (with "Draft: " in front
    // for a draft), "source_branch", "target_branch", "description"}, no draft key. Accepted on
    // 200 and 201; an answer that is not an object fails in the refusal's form. The answer is
    // read as a listed request of the repository.
    static QFuture<GitPullRequest> createPullRequest(const GitAccount &account, const GitRepo &repo, const GitNewPullRequest &request);

    // Nothing when the status is in ok; throws the service's error otherwise.
    static void _check(const HttpResponse &response, const QString &service, const QList<int> &ok = {200});

    // The record builders (throw AppException on a field of the wrong kind).
    static GitPullRequest _githubPr(const Json &j, const QString &repoFullName);
    static GitPullRequest _gitlabMr(const Json &j, const QString &repoFullName, const QString &projectId);
    static GitPullRequest githubSearchItem(const Json &j);
    static GitPrComment commentOf(const Json &j, bool gitlab);
    static GitPrFile fileOf(const Json &j, bool gitlab);
    static GitCiRun ciRunOf(const Json &j, bool gitlab);
    static GitCiJob ciJobOf(const Json &j, bool gitlab);

    // "https://host/group/sub/project/-/merge_requests/7" gives "group/sub/project"; empty
    // without "/-/merge_requests" or for a text that is no address.
    static QString _repoFromWebUrl(const QString &webUrl);
    // failed, else running, else pending, else success, else none (cancelled counts for nothing).
    static CiState _worst(const QList<CiState> &states);
    // Lines beginning with sign but not with sign twice ("+" skips "+++" headers).
    static int _countPrefix(const QString &diff, const QString &sign);
};
