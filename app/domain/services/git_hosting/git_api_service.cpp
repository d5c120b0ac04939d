#include "domain/services/git_hosting/git_api_service.h"

#include "core/utils/app_exception.h"
#include "domain/services/git_hosting/git_hosting_json.h"

namespace {

// The keys that differ between the two services' repository records.
struct RepoKeys {
    const char *fullName;
    const char *cloneUrl;
    const char *sshUrl;
};

GitRepo repoFrom(const Json &j, const RepoKeys &keys) {
    GitRepo repo;
    repo.id = GitJson::idText(j, "id");
    repo.fullName = GitJson::text(j, keys.fullName);
    repo.defaultBranch = GitJson::optText(j, "default_branch").value_or(QStringLiteral("main"));
    repo.cloneUrl = GitJson::text(j, keys.cloneUrl);
    repo.sshUrl = GitJson::text(j, keys.sshUrl);
    return repo;
}

GitHostingHttp::Request accountRequest(const GitAccount &account, const QString &path) {
    GitHostingHttp::Request request;
    request.path = path;
    request.headers = GitApiService::headersFor(account);
    request.limitMs = GitHostingHttp::kAccountLimitMs;
    return request;
}

QFuture<HttpResponse> accountGet(const GitAccount &account, const QString &path) {
    return GitHostingHttp::send(account, accountRequest(account, path));
}

// Every page of a list (up to the bound), each element through `map`.
template <typename T>
QFuture<HostedList<T>> pagedGet(const GitAccount &account, const QString &path, T (*map)(const Json &)) {
    const QString service = GitHostingHttp::serviceWord(account);
    return GitHostingHttp::sendPaged<T>(account, accountRequest(account, path), [service, map](const HttpResponse &r) {
        GitHostingHttp::check(r, service);
        return GitJson::mapArray<T>(r, service, GitJson::decode(r, service), map);
    });
}

} // namespace

GitHeaders GitApiService::_githubHeaders(const QString &token) {
    return {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token},
            {QStringLiteral("Accept"), QStringLiteral("application/vnd.github+json")},
            {QStringLiteral("X-GitHub-Api-Version"), QStringLiteral("2022-11-28")}};
}

GitHeaders GitApiService::_gitlabHeaders(const QString &token) {
    return {{QStringLiteral("PRIVATE-TOKEN"), token}, {QStringLiteral("Accept"), QStringLiteral("application/json")}};
}

GitHeaders GitApiService::headersFor(const GitAccount &account) {
    return account.isGitlab() ? _gitlabHeaders(account.token()) : _githubHeaders(account.token());
}

QString GitApiService::_msg(const QByteArray &body) { return GitJson::serviceMessage(body); }

QFuture<QString> GitApiService::validate(const GitAccount &account) {
    const bool gitlab = account.isGitlab();
    const QString service = GitHostingHttp::serviceWord(account);
    return accountGet(account, gitlab ? QStringLiteral("/api/v4/user") : QStringLiteral("/user")).then([gitlab, service](const HttpResponse &r) -> QString {
        GitHostingHttp::check(r, service);
        const Json j = GitJson::decode(r, service);
        try {
            GitJson::requireObject(j);
            if (gitlab) return GitJson::optText(j, "username").value_or(QStringLiteral("(gitlab user)"));
            return GitJson::optText(j, "login").value_or(QStringLiteral("(github user)"));
        } catch (const AppException &e) {
            GitJson::decodeFailed(r, service, e.message());
        }
    });
}

QFuture<HostedList<GitRepo>> GitApiService::listRepos(const GitAccount &account) {
    return account.isGitlab() ? _gitlabRepos(account) : _githubRepos(account);
}

QFuture<HostedList<GitRepo>> GitApiService::_githubRepos(const GitAccount &account) {
    return pagedGet<GitRepo>(account, QStringLiteral("/user/repos?per_page=100&sort=updated&affiliation=owner,collaborator,organization_member"),
                    &GitApiService::githubRepo);
}

QFuture<HostedList<GitRepo>> GitApiService::_gitlabRepos(const GitAccount &account) {
    return pagedGet<GitRepo>(account, QStringLiteral("/api/v4/projects?membership=true&per_page=100&order_by=last_activity_at&simple=true"),
                    &GitApiService::gitlabRepo);
}

QFuture<QStringList> GitApiService::listBranches(const GitAccount &account, const GitRepo &repo) {
    const QString path = account.isGitlab()
                             ? QStringLiteral("/api/v4/projects/") + repo.id + QStringLiteral("/repository/branches?per_page=100")
                             : QStringLiteral("/repos/") + repo.fullName + QStringLiteral("/branches?per_page=100");
    return pagedGet<QString>(account, path, &GitApiService::branchName).then([](const HostedList<QString> &all) {
        QStringList names;
        for (const QString &name : all)
            if (!name.isEmpty()) names << name;
        return names;
    });
}

QString GitApiService::branchName(const Json &j) { return GitJson::text(j, "name"); }

GitRepo GitApiService::githubRepo(const Json &j) {
    GitRepo repo = repoFrom(j, {"full_name", "clone_url", "ssh_url"});
    repo.isPrivate = GitJson::boolean(j, "private");
    return repo;
}

GitRepo GitApiService::gitlabRepo(const Json &j) {
    GitRepo repo = repoFrom(j, {"path_with_namespace", "http_url_to_repo", "ssh_url_to_repo"});
    // A missing visibility counts as private.
    repo.isPrivate = GitJson::optText(j, "visibility").value_or(QStringLiteral("private")) != QLatin1String("public");
    return repo;
}
