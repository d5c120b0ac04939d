#pragma once
// The account helpers of the git hosting services: checking an account's token and listing the
// repositories it sees. The service follows the account's provider (gitlab: GitLab, anything
// else GitHub). Every call is one GET through GitHostingHttp (https only, 20 s in all, no
// connection kept); any status but 200 fails with "<GitHub|GitLab> <status>: " + _msg(body).
// A 200 answer that is not JSON, not the expected list, or holds an element that is not an
// object or a field of the wrong kind fails in the same form ("GitHub 200: type error: …");
// there is never a partial list. Lists follow their pages up to the bound (GitHostingHttp).
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/utils/json.h"
#include "domain/models/git_account.h"
#include "domain/models/git_repo.h"
#include "domain/services/git_hosting/git_hosting_http.h"

class GitApiService {
public:
    GitApiService() = delete;

    // The account's user name: "login" / "username", or "(github user)" / "(gitlab user)".
    static QFuture<QString> validate(const GitAccount &account);
    static QFuture<HostedList<GitRepo>> listRepos(const GitAccount &account);
    // The repository's branch names in the service's order, without empty or missing names
    // (every page up to the bound).
    static QFuture<QStringList> listBranches(const GitAccount &account, const GitRepo &repo);
    static QFuture<HostedList<GitRepo>> _githubRepos(const GitAccount &account);
    static QFuture<HostedList<GitRepo>> _gitlabRepos(const GitAccount &account);

    // "Authorization" "Bearer " + token, "Accept" "application/vnd.github+json",
    // "X-GitHub-Api-Version" "2022-11-28".
    static GitHeaders _githubHeaders(const QString &token);
    // "PRIVATE-TOKEN" token, "Accept" "application/json".
    static GitHeaders _gitlabHeaders(const QString &token);
    // The provider's headers for the account's token.
    static GitHeaders headersFor(const GitAccount &account);

    // The service's message in an error body: "message", else "error" (as text), else the body
    // cut to its first 120 characters. Never fails.
    static QString _msg(const QByteArray &body);

    // One repository of each service's list; throws AppException on a field of the wrong kind.
    static GitRepo githubRepo(const Json &j);
    static GitRepo gitlabRepo(const Json &j);
    // A branch element's "name" (empty when absent).
    static QString branchName(const Json &j);
};
