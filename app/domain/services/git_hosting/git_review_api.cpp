#include "domain/services/git_hosting/git_review_api.h"

#include <QUrl>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/json_strict.h"
#include "domain/services/git_hosting/git_api_service.h"
#include "domain/services/git_hosting/git_hosting_http.h"
#include "domain/services/git_hosting/git_hosting_json.h"

namespace {

GitHostingHttp::Request reviewRequest(const GitAccount &account, const QByteArray &method, const QString &path,
                                      const std::optional<Json> &body = std::nullopt) {
    GitHostingHttp::Request request;
    request.method = method;
    request.path = path;
    request.headers = GitApiService::headersFor(account);
    if (body) request.body = json::dump(*body).toUtf8();
    request.limitMs = GitHostingHttp::kReviewLimitMs;
    return request;
}

QFuture<HttpResponse> reviewCall(const GitAccount &account, const QByteArray &method, const QString &path,
                                 const std::optional<Json> &body = std::nullopt) {
    return GitHostingHttp::send(account, reviewRequest(account, method, path, body));
}

// A 200 answer decoded into a list: `pick` finds the array in the decoded answer.
template <typename T>
QList<T> readList(const HttpResponse &r, const QString &service, const std::function<const Json &(const Json &)> &pick,
                  const std::function<T(const Json &)> &map) {
    GitReviewApi::_check(r, service);
    const Json doc = GitJson::decode(r, service);
    const Json *array = nullptr;
    try {
        array = &pick(doc);
    } catch (const AppException &e) {
        GitJson::decodeFailed(r, service, e.message());
    }
    return GitJson::mapArray<T>(r, service, *array, map);
}

// One GET of a list.
template <typename T>
QFuture<QList<T>> listCall(const GitAccount &account, const QString &path, std::function<const Json &(const Json &)> pick,
                           std::function<T(const Json &)> map) {
    const QString service = GitHostingHttp::serviceWord(account);
    return reviewCall(account, "GET", path).then([service, pick, map](const HttpResponse &r) { return readList<T>(r, service, pick, map); });
}

// listCall over every page (up to the bound).
template <typename T>
QFuture<HostedList<T>> pagedListCall(const GitAccount &account, const QString &path, std::function<const Json &(const Json &)> pick,
                                     std::function<T(const Json &)> map) {
    const QString service = GitHostingHttp::serviceWord(account);
    return GitHostingHttp::sendPaged<T>(account, reviewRequest(account, "GET", path),
                                        [service, pick, map](const HttpResponse &r) { return readList<T>(r, service, pick, map); });
}

const Json &wholeAnswer(const Json &doc) { return doc; }

// The array under key of an object answer (missing: empty).
std::function<const Json &(const Json &)> under(const char *key) {
    return [key](const Json &doc) -> const Json & {
        GitJson::requireObject(doc);
        return GitJson::arrayAt(doc, key);
    };
}

QString ghRepoPath(const QString &fullName) { return QStringLiteral("/repos/") + fullName; }
QString glProjectPath(const QString &id) { return QStringLiteral("/api/v4/projects/") + id; }

QString encoded(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

std::optional<QDateTime> answerTime(const Json &j, const char *key) {
    const Json *v = json::strict::find(j, key);
    if (!v || !v->is_string()) return std::nullopt;
    const QDateTime t = QDateTime::fromString(QString::fromStdString(v->get<std::string>()), Qt::ISODateWithMs);
    if (!t.isValid()) return std::nullopt;
    return t;
}

CiState gitlabPipelineState(const Json &j) {
    auto status = GitJson::nestedText(j, "pipeline", "status");
    if (!status) status = GitJson::nestedText(j, "head_pipeline", "status");
    return CiStateX::parse(status);
}

} // namespace

void GitReviewApi::_check(const HttpResponse &response, const QString &service, const QList<int> &ok) {
    GitHostingHttp::check(response, service, ok);
}

// ---- records ----

GitPullRequest GitReviewApi::_githubPr(const Json &j, const QString &repoFullName) {
    GitPullRequest pr;
    pr.number = GitJson::integer(j, "number");
    pr.title = GitJson::text(j, "title");
    pr.author = GitJson::nestedText(j, "user", "login").value_or(QString());
    pr.sourceBranch = GitJson::nestedText(j, "head", "ref").value_or(QString());
    pr.targetBranch = GitJson::nestedText(j, "base", "ref").value_or(QString());
    pr.state = json::strict::find(j, "merged_at") ? QStringLiteral("merged")
                                                  : GitJson::optText(j, "state").value_or(QStringLiteral("open"));
    pr.webUrl = GitJson::text(j, "html_url");
    pr.headSha = GitJson::nestedText(j, "head", "sha").value_or(QString());
    pr.draft = GitJson::boolean(j, "draft");
    pr.commentCount = GitJson::integer(j, "comments");
    pr.repoFullName = repoFullName;
    return pr;
}

GitPullRequest GitReviewApi::_gitlabMr(const Json &j, const QString &repoFullName, const QString &projectId) {
    GitPullRequest pr;
    pr.number = GitJson::integer(j, "iid");
    pr.title = GitJson::text(j, "title");
    pr.author = GitJson::nestedText(j, "author", "username").value_or(QString());
    pr.sourceBranch = GitJson::text(j, "source_branch");
    pr.targetBranch = GitJson::text(j, "target_branch");
    const QString state = GitJson::optText(j, "state").value_or(QStringLiteral("opened"));
    pr.state = state == QLatin1String("opened")   ? QStringLiteral("open")
               : state == QLatin1String("merged") ? QStringLiteral("merged")
                                                  : QStringLiteral("closed");
    pr.webUrl = GitJson::text(j, "web_url");
    pr.headSha = GitJson::text(j, "sha");
    const bool draft = GitJson::boolean(j, "draft");
    const bool wip = GitJson::boolean(j, "work_in_progress");
    pr.draft = draft || wip;
    pr.commentCount = GitJson::integer(j, "user_notes_count");
    pr.repoFullName = repoFullName;
    pr.projectId = projectId;
    pr.ciState = gitlabPipelineState(j);
    return pr;
}

GitPullRequest GitReviewApi::githubSearchItem(const Json &j) {
    GitPullRequest pr;
    pr.number = GitJson::integer(j, "number");
    pr.title = GitJson::text(j, "title");
    pr.author = GitJson::nestedText(j, "user", "login").value_or(QString());
    pr.state = GitJson::optText(j, "state").value_or(QStringLiteral("open"));
    pr.webUrl = GitJson::text(j, "html_url");
    pr.draft = GitJson::boolean(j, "draft");
    pr.commentCount = GitJson::integer(j, "comments");
    const QString repositoryUrl = GitJson::text(j, "repository_url");
    const qsizetype at = repositoryUrl.lastIndexOf(QLatin1String("/repos/"));
    if (at >= 0) pr.repoFullName = repositoryUrl.mid(at + 7);
    return pr;
}

GitPrComment GitReviewApi::commentOf(const Json &j, bool gitlab) {
    GitPrComment c;
    c.author = GitJson::nestedText(j, gitlab ? "author" : "user", gitlab ? "username" : "login").value_or(QString());
    c.body = GitJson::text(j, "body");
    c.createdAt = answerTime(j, "created_at");
    return c;
}

GitPrFile GitReviewApi::fileOf(const Json &j, bool gitlab) {
    GitPrFile f;
    if (gitlab) {
        f.path = GitJson::optText(j, "new_path").value_or(GitJson::text(j, "old_path"));
        f.patch = GitJson::text(j, "diff");
        f.additions = _countPrefix(f.patch, QStringLiteral("+"));
        f.deletions = _countPrefix(f.patch, QStringLiteral("-"));
    } else {
        f.path = GitJson::text(j, "filename");
        f.additions = GitJson::integer(j, "additions");
        f.deletions = GitJson::integer(j, "deletions");
        f.patch = GitJson::text(j, "patch");
    }
    return f;
}

GitCiRun GitReviewApi::ciRunOf(const Json &j, bool gitlab) {
    GitCiRun run;
    run.id = GitJson::idText(j, "id");
    if (gitlab) {
        run.title = QStringLiteral("pipeline #") + run.id;
        run.branch = GitJson::text(j, "ref");
        run.state = CiStateX::parse(GitJson::optText(j, "status"));
        return run;
    }
    run.title = GitJson::optText(j, "name").value_or(GitJson::optText(j, "display_title").value_or(QStringLiteral("run")));
    run.branch = GitJson::text(j, "head_branch");
    run.state = CiStateX::parse(GitJson::optText(j, "status"), GitJson::optText(j, "conclusion"));
    const auto started = answerTime(j, "run_started_at");
    const auto updated = answerTime(j, "updated_at");
    if (started && updated) run.duration = std::chrono::milliseconds(started->msecsTo(*updated));
    return run;
}

GitCiJob GitReviewApi::ciJobOf(const Json &j, bool gitlab) {
    GitCiJob job;
    job.id = GitJson::idText(j, "id");
    job.name = GitJson::text(j, "name");
    job.state = gitlab ? CiStateX::parse(GitJson::optText(j, "status"))
                       : CiStateX::parse(GitJson::optText(j, "status"), GitJson::optText(j, "conclusion"));
    return job;
}

QString GitReviewApi::_repoFromWebUrl(const QString &webUrl) {
    const qsizetype at = webUrl.indexOf(QLatin1String("/-/merge_requests"));
    if (at < 0) return QString();
    const QUrl url(webUrl.left(at), QUrl::TolerantMode);
    if (!url.isValid()) return QString();
    QString path = url.path();
    if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    return path;
}

CiState GitReviewApi::_worst(const QList<CiState> &states) {
    for (CiState s : {CiState::failed, CiState::running, CiState::pending, CiState::success})
        if (states.contains(s)) return s;
    return CiState::none;
}

int GitReviewApi::_countPrefix(const QString &diff, const QString &sign) {
    const QString twice = sign + sign;
    int n = 0;
    for (QStringView line : QStringView(diff).split(QLatin1Char('\n')))
        if (line.startsWith(sign) && !line.startsWith(twice)) ++n;
    return n;
}

// ---- calls ----

QFuture<HostedList<GitPullRequest>> GitReviewApi::listPullRequests(const GitAccount &account, const GitRepo &repo) {
    if (account.isGitlab()) {
        const QString name = repo.fullName, id = repo.id;
        return pagedListCall<GitPullRequest>(account,
                                        glProjectPath(repo.id) + QStringLiteral("/merge_requests?state=opened&per_page=50&order_by=updated_at"),
                                        wholeAnswer, [name, id](const Json &e) { return _gitlabMr(e, name, id); });
    }
    const QString name = repo.fullName;
    return pagedListCall<GitPullRequest>(account,
                                    ghRepoPath(repo.fullName) + QStringLiteral("/pulls?state=open&per_page=50&sort=updated&direction=desc"),
                                    wholeAnswer, [name](const Json &e) { return _githubPr(e, name); });
}

QFuture<HostedList<GitPullRequest>> GitReviewApi::listReviewInbox(const GitAccount &account, const QString &userName) {
    if (account.isGitlab()) {
        // The name is encoded like any query value (a GitLab user name never changes by it).
        return pagedListCall<GitPullRequest>(account,
                                        QStringLiteral("/api/v4/merge_requests?scope=all&state=opened&reviewer_username=") +
                                            encoded(userName) + QStringLiteral("&per_page=50"),
                                        wholeAnswer, [](const Json &e) {
                                            return _gitlabMr(e, _repoFromWebUrl(GitJson::text(e, "web_url")), GitJson::idText(e, "project_id"));
                                        });
    }
    const QString query = QStringLiteral("is:pr is:open review-requested:") + userName + QStringLiteral(" archived:false");
    return pagedListCall<GitPullRequest>(account, QStringLiteral("/search/issues?q=") + encoded(query) + QStringLiteral("&per_page=50&sort=updated"),
                                    under("items"), &GitReviewApi::githubSearchItem);
}

QFuture<QList<GitPrComment>> GitReviewApi::listComments(const GitAccount &account, const GitPullRequest &pr) {
    const QString number = QString::number(pr.number);
    if (account.isGitlab()) {
        // System notes (label changes, pushes) are not comments.
        return listCall<std::optional<GitPrComment>>(account,
                                                     glProjectPath(pr.projectId) + QStringLiteral("/merge_requests/") + number +
                                                         QStringLiteral("/notes?per_page=100&sort=asc"),
                                                     wholeAnswer,
                                                     [](const Json &e) -> std::optional<GitPrComment> {
                                                         if (GitJson::boolean(e, "system")) return std::nullopt;
                                                         return commentOf(e, true);
                                                     })
            .then([](const QList<std::optional<GitPrComment>> &notes) {
                QList<GitPrComment> comments;
                for (const auto &n : notes)
                    if (n) comments << *n;
                return comments;
            });
    }
    return listCall<GitPrComment>(account, ghRepoPath(pr.repoFullName) + QStringLiteral("/issues/") + number + QStringLiteral("/comments?per_page=100"),
                                  wholeAnswer, [](const Json &e) { return commentOf(e, false); });
}

QFuture<void> GitReviewApi::comment(const GitAccount &account, const GitPullRequest &pr, const QString &text) {
    const QString number = QString::number(pr.number);
    const QString path = account.isGitlab()
                             ? glProjectPath(pr.projectId) + QStringLiteral("/merge_requests/") + number + QStringLiteral("/notes")
                             : ghRepoPath(pr.repoFullName) + QStringLiteral("/issues/") + number + QStringLiteral("/comments");
    const QString service = GitHostingHttp::serviceWord(account);
    return reviewCall(account, "POST", path, Json{{"body", text}}).then([service](const HttpResponse &r) { _check(r, service, {200, 201}); });
}

QFuture<void> GitReviewApi::merge(const GitAccount &account, const GitPullRequest &pr, const QString &method) {
    const QString number = QString::number(pr.number);
    const QString service = GitHostingHttp::serviceWord(account);
    QFuture<HttpResponse> sent;
    if (account.isGitlab()) {
        QString path = glProjectPath(pr.projectId) + QStringLiteral("/merge_requests/") + number + QStringLiteral("/merge");
        if (method == QLatin1String("squash")) path += QStringLiteral("?squash=true");
        sent = reviewCall(account, "PUT", path);
    } else {
        sent = reviewCall(account, "PUT", ghRepoPath(pr.repoFullName) + QStringLiteral("/pulls/") + number + QStringLiteral("/merge"),
                          Json{{"merge_method", method}});
    }
    return sent.then([service](const HttpResponse &r) { _check(r, service); });
}

QFuture<HostedList<GitPrFile>> GitReviewApi::listFiles(const GitAccount &account, const GitPullRequest &pr) {
    const QString number = QString::number(pr.number);
    // GitLab gives every change in one answer.
    if (account.isGitlab())
        return pagedListCall<GitPrFile>(account, glProjectPath(pr.projectId) + QStringLiteral("/merge_requests/") + number + QStringLiteral("/changes"),
                                   under("changes"), [](const Json &e) { return fileOf(e, true); });
    return pagedListCall<GitPrFile>(account, ghRepoPath(pr.repoFullName) + QStringLiteral("/pulls/") + number + QStringLiteral("/files?per_page=100"),
                               wholeAnswer, [](const Json &e) { return fileOf(e, false); });
}

QFuture<CiState> GitReviewApi::ciStateForPr(const GitAccount &account, const GitPullRequest &pr) {
    QFuture<CiState> state;
    if (account.isGitlab()) {
        state = reviewCall(account, "GET", glProjectPath(pr.projectId) + QStringLiteral("/merge_requests/") + QString::number(pr.number))
                    .then([](const HttpResponse &r) {
                        if (r.status != 200) return CiState::none;
                        const Json j = Json::parse(r.body.constData(), r.body.constData() + r.body.size(), nullptr, false);
                        if (!j.is_object()) return CiState::none;
                        return gitlabPipelineState(j);
                    });
    } else {
        if (pr.headSha.isEmpty()) return async::ready(CiState::none);
        state = reviewCall(account, "GET", ghRepoPath(pr.repoFullName) + QStringLiteral("/commits/") + pr.headSha + QStringLiteral("/check-runs"))
                    .then([](const HttpResponse &r) {
                        if (r.status != 200) return CiState::none;
                        const Json j = Json::parse(r.body.constData(), r.body.constData() + r.body.size(), nullptr, false);
                        if (!j.is_object()) return CiState::none;
                        QList<CiState> states;
                        for (const Json &run : GitJson::arrayAt(j, "check_runs")) {
                            GitJson::requireObject(run);
                            states << CiStateX::parse(GitJson::optText(run, "status"), GitJson::optText(run, "conclusion"));
                        }
                        return _worst(states);
                    });
    }
    return async::recover(state, [](const std::exception &) { return CiState::none; });
}

QFuture<QList<GitCiRun>> GitReviewApi::ciRuns(const GitAccount &account, const GitRepo &repo, const QString &branch) {
    if (account.isGitlab()) {
        QString path = glProjectPath(repo.id) + QStringLiteral("/pipelines?per_page=20");
        if (!branch.isEmpty()) path += QStringLiteral("&ref=") + encoded(branch);
        return listCall<GitCiRun>(account, path, wholeAnswer, [](const Json &e) { return ciRunOf(e, true); });
    }
    QString path = ghRepoPath(repo.fullName) + QStringLiteral("/actions/runs?per_page=20");
    if (!branch.isEmpty()) path += QStringLiteral("&branch=") + encoded(branch);
    return listCall<GitCiRun>(account, path, under("workflow_runs"), [](const Json &e) { return ciRunOf(e, false); });
}

QFuture<QList<GitCiJob>> GitReviewApi::ciJobs(const GitAccount &account, const GitRepo &repo, const QString &runId) {
    if (account.isGitlab())
        return listCall<GitCiJob>(account, glProjectPath(repo.id) + QStringLiteral("/pipelines/") + runId + QStringLiteral("/jobs?per_page=100"),
                                  wholeAnswer, [](const Json &e) { return ciJobOf(e, true); });
    return listCall<GitCiJob>(account, ghRepoPath(repo.fullName) + QStringLiteral("/actions/runs/") + runId + QStringLiteral("/jobs"),
                              under("jobs"), [](const Json &e) { return ciJobOf(e, false); });
}

QFuture<QString> GitReviewApi::jobLog(const GitAccount &account, const GitRepo &repo, const QString &jobId) {
    const QString path = account.isGitlab() ? glProjectPath(repo.id) + QStringLiteral("/jobs/") + jobId + QStringLiteral("/trace")
                                            : ghRepoPath(repo.fullName) + QStringLiteral("/actions/jobs/") + jobId + QStringLiteral("/logs");
    const QString service = GitHostingHttp::serviceWord(account);
    return reviewCall(account, "GET", path).then([service](const HttpResponse &r) {
        _check(r, service);
        return QString::fromUtf8(r.body);
    });
}

QFuture<GitPullRequest> GitReviewApi::createPullRequest(const GitAccount &account, const GitRepo &repo, const GitNewPullRequest &request) {
    const bool gitlab = account.isGitlab();
    Json body = Json::object();
    QString path;
    if (gitlab) {
        path = glProjectPath(repo.id) + QStringLiteral("/merge_requests");
        body["title"] = request.draft ? QStringLiteral("Draft: ") + request.title : request.title;
        body["source_branch"] = request.sourceBranch;
        body["target_branch"] = request.targetBranch;
        body["description"] = request.description;
    } else {
        path = ghRepoPath(repo.fullName) + QStringLiteral("/pulls");
        body["title"] = request.title;
        body["head"] = request.sourceBranch;
        body["base"] = request.targetBranch;
        body["body"] = request.description;
        body["draft"] = request.draft;
    }
    const QString service = GitHostingHttp::serviceWord(account);
    const QString name = repo.fullName, id = repo.id;
    return reviewCall(account, "POST", path, body).then([service, gitlab, name, id](const HttpResponse &r) {
        _check(r, service, {200, 201});
        const Json j = Json::parse(r.body.constData(), r.body.constData() + r.body.size(), nullptr, false);
        if (!j.is_object()) GitJson::decodeFailed(r, service, GitApiService::_msg(r.body));
        try {
            return gitlab ? _gitlabMr(j, name, id) : _githubPr(j, name);
        } catch (const AppException &e) {
            GitJson::decodeFailed(r, service, e.message());
        }
    });
}
