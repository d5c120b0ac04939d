#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/services/git_hosting/git_review_api.h"
#include "support/await.h"
#include "support/loopback_http_server.h"
#include "support/qt_printers.h"
#include "domain/services/git_hosting/git_hosting_fixture.h"

namespace git_review_api_test {

namespace {
using testawait::await;
using testawait::failureOf;

class GitReviewApiTest : public githosting::HostingFixture {
protected:
    GitRepo ghRepo{"11", "octo/app"};
    GitRepo glRepo{"42", "grp/app"};
    GitPullRequest ghPr() const {
        GitPullRequest pr;
        pr.number = 5;
        pr.repoFullName = "octo/app";
        pr.headSha = "abc123";
        return pr;
    }
    GitPullRequest glPr() const {
        GitPullRequest pr;
        pr.number = 3;
        pr.projectId = "42";
        return pr;
    }
};

Json parsed(const char *text) { return Json::parse(text); }

std::string states(const QList<CiState> &list) {
    QStringList names;
    for (CiState s : list) names << CiStateX::name(s);
    return names.join(',').toStdString();
}
} // namespace

TEST(GitReviewRecordsTest, PullRequestsOfBothServicesAndSearchItems) {
    const GitPullRequest merged = GitReviewApi::_githubPr(
        parsed(R"({"number":7,"title":"Fix","user":{"login":"ann"},"head":{"ref":"fix","sha":"s1"},"base":{"ref":"main"},
                   "state":"closed","merged_at":"2024-05-01T10:00:00Z","html_url":"https://gh/octo/app/pull/7","draft":true,"comments":4})"),
        "octo/app");
    EXPECT_EQ(merged, (GitPullRequest{7, "Fix", "ann", "fix", "main", "merged", "https://gh/octo/app/pull/7", "s1", true, 4, "octo/app", "",
                                      CiState::none}));
    EXPECT_EQ(GitReviewApi::_githubPr(parsed(R"({"state":"closed","merged_at":null})"), "").state, "closed");
    EXPECT_EQ(GitReviewApi::_githubPr(parsed(R"({"user":null})"), "r").state, "open");

    struct GitlabCase {
        const char *json;
        const char *state;
        bool draft;
        CiState ci;
    };
    const GitlabCase gitlab[] = {
        {R"({"state":"opened"})", "open", false, CiState::none},
        {R"({"state":"merged","draft":true})", "merged", true, CiState::none},
        {R"({"state":"locked"})", "closed", false, CiState::none},
        {R"({})", "open", false, CiState::none},
        {R"({"draft":false,"work_in_progress":true})", "open", true, CiState::none},
        {R"({"pipeline":{"status":"running"},"head_pipeline":{"status":"failed"}})", "open", false, CiState::running},
        {R"({"pipeline":null,"head_pipeline":{"status":"success"}})", "open", false, CiState::success},
    };
    for (const GitlabCase &c : gitlab) {
        SCOPED_TRACE(c.json);
        const GitPullRequest mr = GitReviewApi::_gitlabMr(parsed(c.json), "grp/app", "42");
        EXPECT_EQ(mr.state, c.state);
        EXPECT_EQ(mr.draft, c.draft);
        EXPECT_EQ(mr.ciState, c.ci);
        EXPECT_EQ(mr.projectId, "42");
    }
    const GitPullRequest mr = GitReviewApi::_gitlabMr(
        parsed(R"({"iid":3,"title":"T","author":{"username":"bo"},"source_branch":"f","target_branch":"main","web_url":"w","sha":"s",
                   "user_notes_count":2})"),
        "grp/app", "42");
    EXPECT_EQ(mr, (GitPullRequest{3, "T", "bo", "f", "main", "open", "w", "s", false, 2, "grp/app", "42", CiState::none}));

    const GitPullRequest item = GitReviewApi::githubSearchItem(
        parsed(R"({"number":9,"title":"S","user":{"login":"cy"},"repository_url":"https://api.github.com/repos/octo/app","html_url":"h"})"));
    EXPECT_EQ(item.repoFullName, "octo/app");
    EXPECT_EQ(item.state, "open");
    EXPECT_EQ(GitReviewApi::githubSearchItem(parsed(R"({"repository_url":"https://x/y"})")).repoFullName, "");

    // A field of the wrong kind is an error, not a default.
    for (const char *bad : {R"({"title":5})", R"({"user":"ann"})", R"({"number":"7"})", R"({"draft":"yes"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(GitReviewApi::_githubPr(parsed(bad), ""), AppException);
    }
}

TEST(GitReviewRecordsTest, CiStatesParseAndCombine) {
    struct ParseCase {
        std::optional<QString> status, conclusion;
        CiState state;
    };
    const ParseCase parse[] = {
        {"completed", "success", CiState::success}, {"completed", "", CiState::success},        {"completed", "failure", CiState::failed},
        {"completed", "TIMED_OUT", CiState::failed}, {"completed", "neutral", CiState::none},   {"completed", "skipped", CiState::cancelled},
        {"canceled", std::nullopt, CiState::cancelled}, {"in_progress", std::nullopt, CiState::running}, {"manual", std::nullopt, CiState::pending},
        {"created", std::nullopt, CiState::pending}, {std::nullopt, std::nullopt, CiState::none}, {"passed", std::nullopt, CiState::success},
    };
    for (const ParseCase &c : parse) {
        SCOPED_TRACE(c.status.value_or("<absent>").toStdString() + "/" + c.conclusion.value_or("<absent>").toStdString());
        EXPECT_EQ(CiStateX::parse(c.status, c.conclusion), c.state);
    }

    using S = CiState;
    const auto run = [](const char *status, std::optional<QString> conclusion = std::nullopt) { return CiStateX::parse(status, conclusion); };
    struct WorstCase {
        QList<CiState> list;
        CiState worst;
    };
    const WorstCase worst[] = {
        {{run("completed", "success"), run("completed", "failure"), run("in_progress")}, S::failed},
        {{run("queued"), run("completed", "success")}, S::pending},
        {{run("completed", "neutral")}, S::none},
        {{run("completed", "cancelled"), run("completed", "success")}, S::success},
        {{run("completed", "cancelled")}, S::none},
        {{S::running, S::pending}, S::running},
        {{}, S::none},
    };
    for (const WorstCase &c : worst) {
        SCOPED_TRACE(states(c.list));
        EXPECT_EQ(GitReviewApi::_worst(c.list), c.worst);
    }
}

TEST(GitReviewRecordsTest, DiffCountsAndProjectPaths) {
    EXPECT_EQ(GitReviewApi::_countPrefix("@@ -1,2 +1,2 @@\n-old\n+new\n++plus", "+"), 1);
    EXPECT_EQ(GitReviewApi::_countPrefix("@@ -1,2 +1,2 @@\n-old\n+new\n++plus", "-"), 1);
    EXPECT_EQ(GitReviewApi::_countPrefix("--- a/f\n+++ b/f\n+a\n+b\n-c\n", "+"), 2);
    EXPECT_EQ(GitReviewApi::_countPrefix("", "+"), 0);

    struct PathCase {
        const char *url;
        const char *path;
    };
    const PathCase paths[] = {
        {"https://gitlab.com/grp/sub/proj/-/merge_requests/12", "grp/sub/proj"},
        {"https://gl.example:8443/a/b/-/merge_requests", "a/b"},
        {"https://gitlab.com/grp/proj/merge_requests/12", ""},
        {"", ""},
    };
    for (const PathCase &c : paths) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(GitReviewApi::_repoFromWebUrl(c.url), c.path);
    }
}

TEST(GitReviewRecordsTest, CommentsFilesRunsAndJobs) {
    const GitPrComment gh = GitReviewApi::commentOf(parsed(R"({"user":{"login":"ann"},"body":"LGTM","created_at":"2024-05-01T10:00:00Z"})"), false);
    EXPECT_EQ(gh.author, "ann");
    ASSERT_TRUE(gh.createdAt.has_value());
    EXPECT_EQ(gh.createdAt->toUTC(), QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    EXPECT_FALSE(GitReviewApi::commentOf(parsed(R"({"created_at":"yesterday"})"), false).createdAt.has_value());
    EXPECT_EQ(GitReviewApi::commentOf(parsed(R"({"author":{"username":"bo"},"body":"ok"})"), true).author, "bo");

    const GitPrFile glFile = GitReviewApi::fileOf(parsed(R"({"old_path":"a.txt","new_path":null,"diff":"@@ -1 +1 @@\n-x\n+y\n+z"})"), true);
    EXPECT_EQ(glFile.path, "a.txt");
    EXPECT_EQ(glFile.additions, 2);
    EXPECT_EQ(glFile.deletions, 1);
    const GitPrFile ghFile = GitReviewApi::fileOf(parsed(R"({"filename":"b.cpp","additions":3,"deletions":4})"), false);
    EXPECT_EQ(ghFile.path, "b.cpp");
    EXPECT_EQ(ghFile.additions, 3);
    EXPECT_EQ(ghFile.patch, "");

    const GitCiRun ghRun = GitReviewApi::ciRunOf(
        parsed(R"({"id":99,"display_title":"Build","head_branch":"main","status":"completed","conclusion":"success",
                   "run_started_at":"2024-05-01T10:00:00Z","updated_at":"2024-05-01T10:02:30Z"})"),
        false);
    EXPECT_EQ(ghRun.id, "99");
    EXPECT_EQ(ghRun.title, "Build");
    EXPECT_EQ(ghRun.state, CiState::success);
    ASSERT_TRUE(ghRun.duration.has_value());
    EXPECT_EQ(ghRun.duration->count(), 150000);
    EXPECT_EQ(GitReviewApi::ciRunOf(parsed(R"({"id":1})"), false).title, "run");
    EXPECT_FALSE(GitReviewApi::ciRunOf(parsed(R"({"id":1,"updated_at":"2024-05-01T10:02:30Z"})"), false).duration.has_value());
    const GitCiRun glRun = GitReviewApi::ciRunOf(parsed(R"({"id":55,"ref":"dev","status":"failed","updated_at":"2024-05-01T10:02:30Z"})"), true);
    EXPECT_EQ(glRun.title, "pipeline #55");
    EXPECT_EQ(glRun.branch, "dev");
    EXPECT_EQ(glRun.state, CiState::failed);
    EXPECT_FALSE(glRun.duration.has_value());

    const GitCiJob job = GitReviewApi::ciJobOf(parsed(R"({"id":4,"name":"test","status":"completed","conclusion":"failure"})"), false);
    EXPECT_EQ(job.id, "4");
    EXPECT_EQ(job.state, CiState::failed);
    EXPECT_EQ(GitReviewApi::ciJobOf(parsed(R"({"id":4,"status":"success","conclusion":"failure"})"), true).state, CiState::success);
}

TEST_F(GitReviewApiTest, ListsAskTheExactPathsAndMapTheAnswers) {
    answer("/repos/octo/app/pulls?state=open&per_page=50&sort=updated&direction=desc", 200,
           R"([{"number":1,"title":"A"},{"number":2,"title":"B"}])");
    const auto pulls = await(GitReviewApi::listPullRequests(github(), ghRepo));
    ASSERT_EQ(pulls.size(), 2);
    EXPECT_EQ(pulls[1].title, "B");
    EXPECT_EQ(pulls[1].repoFullName, "octo/app");

    answer("/api/v4/projects/42/merge_requests?state=opened&per_page=50&order_by=updated_at", 200, R"([{"iid":8}])");
    const auto mrs = await(GitReviewApi::listPullRequests(gitlab(), glRepo));
    ASSERT_EQ(mrs.size(), 1);
    EXPECT_EQ(mrs[0].projectId, "42");
    EXPECT_EQ(mrs[0].repoFullName, "grp/app");

    // The review query travels as one query value.
    server.setHandler([](const HttpExchange &e) {
        if (e.path == "/search/issues" && e.query.queryItemValue("q", QUrl::FullyDecoded) == "is:pr is:open review-requested:ann archived:false" &&
            e.query.queryItemValue("per_page") == "50" && e.query.queryItemValue("sort") == "updated")
            return HttpAnswer{.body = R"({"total_count":1,"items":[{"number":4,"repository_url":"https://h/repos/octo/app"}]})"};
        return HttpAnswer{.status = 404, .body = "{}"};
    });
    const auto inbox = await(GitReviewApi::listReviewInbox(github(), "ann"));
    ASSERT_EQ(inbox.size(), 1);
    EXPECT_EQ(inbox[0].repoFullName, "octo/app");

    server.setHandler([](const HttpExchange &e) {
        if (e.rawTarget == "/api/v4/merge_requests?scope=all&state=opened&reviewer_username=ann&per_page=50")
            return HttpAnswer{.body = R"([{"iid":6,"project_id":77,"web_url":"https://gitlab.com/grp/sub/proj/-/merge_requests/6"},
                                          {"iid":7,"web_url":"https://gitlab.com/x/-/merge_requests/7"}])"};
        if (e.rawTarget == "/search/issues?q=x") return HttpAnswer{.body = R"({"items":null})"};
        return HttpAnswer{.status = 404, .body = "{}"};
    });
    const auto glInbox = await(GitReviewApi::listReviewInbox(gitlab(), "ann"));
    ASSERT_EQ(glInbox.size(), 2);
    EXPECT_EQ(glInbox[0].projectId, "77");
    EXPECT_EQ(glInbox[0].repoFullName, "grp/sub/proj");
    EXPECT_EQ(glInbox[1].projectId, "");
}

TEST_F(GitReviewApiTest, CommentsFilesAndTheirFailures) {
    answer("/repos/octo/app/issues/5/comments?per_page=100", 200, R"([{"user":{"login":"ann"},"body":"hi"}])");
    EXPECT_EQ(await(GitReviewApi::listComments(github(), ghPr())).at(0).body, "hi");

    answer("/api/v4/projects/42/merge_requests/3/notes?per_page=100&sort=asc", 200,
           R"([{"body":"first","author":{"username":"bo"}},{"body":"added 1 commit","system":true},{"body":"second","system":false}])");
    const auto notes = await(GitReviewApi::listComments(gitlab(), glPr()));
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0].body, "first");
    EXPECT_EQ(notes[1].body, "second");

    answer("/api/v4/projects/42/merge_requests/3/changes", 200, R"({"changes":[{"new_path":"a","diff":"+x"}]})");
    EXPECT_EQ(await(GitReviewApi::listFiles(gitlab(), glPr())).at(0).additions, 1);
    answer("/api/v4/projects/42/merge_requests/3/changes", 200, R"({"id":1})");
    EXPECT_TRUE(await(GitReviewApi::listFiles(gitlab(), glPr())).isEmpty());
    answer("/repos/octo/app/pulls/5/files?per_page=100", 200, R"([{"filename":"a","additions":1},{"filename":"b","additions":"2"}])");
    EXPECT_EQ(failureOf(GitReviewApi::listFiles(github(), ghPr())), R"(GitHub 200: type error: "additions" is not an integer)");
    answer("/repos/octo/app/pulls/5/files?per_page=100", 404, R"({"message":"Not Found"})");
    EXPECT_EQ(failureOf(GitReviewApi::listFiles(github(), ghPr())), "GitHub 404: Not Found");
}

TEST_F(GitReviewApiTest, CommentingAndMergingSendTheirBodies) {
    answer("/repos/octo/app/issues/5/comments", 201, R"({"id":1})");
    EXPECT_EQ(failureOf(GitReviewApi::comment(github(), ghPr(), "Nice \"work\"")), "");
    auto sent = server.requests().last();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(Json::parse(sent.body.toStdString()), parsed(R"({"body":"Nice \"work\""})"));
    EXPECT_EQ(sent.header("Content-Type"), "application/json");

    answer("/api/v4/projects/42/merge_requests/3/notes", 202, R"({"message":"later"})");
    EXPECT_EQ(failureOf(GitReviewApi::comment(gitlab(), glPr(), "x")), "GitLab 202: later");

    struct MergeCase {
        GitProvider provider;
        const char *method;
        const char *target;
        const char *body; // empty: none sent
    };
    const MergeCase merges[] = {
        {GitProvider::gitlab, "squash", "/api/v4/projects/42/merge_requests/3/merge?squash=true", ""},
        {GitProvider::gitlab, "merge", "/api/v4/projects/42/merge_requests/3/merge", ""},
        {GitProvider::gitlab, "rebase", "/api/v4/projects/42/merge_requests/3/merge", ""},
        {GitProvider::github, "squash", "/repos/octo/app/pulls/5/merge", R"({"merge_method":"squash"})"},
    };
    for (const MergeCase &c : merges) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        answer(c.target, 200, R"({"merged":true})");
        const bool gitlab = c.provider == GitProvider::gitlab;
        EXPECT_EQ(failureOf(GitReviewApi::merge(account(c.provider), gitlab ? glPr() : ghPr(), c.method)), "");
        sent = server.requests().last();
        EXPECT_EQ(sent.method, "PUT");
        EXPECT_EQ(sent.rawTarget, c.target);
        if (*c.body) {
            EXPECT_EQ(Json::parse(sent.body.toStdString()), parsed(c.body));
            EXPECT_EQ(sent.header("Content-Type"), "application/json");
        } else {
            EXPECT_TRUE(sent.body.isEmpty());
            EXPECT_FALSE(sent.hasHeader("Content-Type"));
        }
    }
    answer("/repos/octo/app/pulls/5/merge", 405, R"({"message":"Pull Request is not mergeable"})");
    EXPECT_EQ(failureOf(GitReviewApi::merge(github(), ghPr(), "merge")), "GitHub 405: Pull Request is not mergeable");
}

TEST_F(GitReviewApiTest, CiStateOfARequestNeverFails) {
    GitPullRequest noHead = ghPr();
    noHead.headSha.clear();
    EXPECT_EQ(await(GitReviewApi::ciStateForPr(github(), noHead)), CiState::none);
    EXPECT_TRUE(server.requests().isEmpty()) << "no request without a head hash";

    const QString checks = "/repos/octo/app/commits/abc123/check-runs";
    struct Case {
        int status;
        const char *body;
        CiState state;
    };
    const Case cases[] = {
        {200, R"({"check_runs":[{"status":"completed","conclusion":"success"},{"status":"in_progress","conclusion":null}]})", CiState::running},
        {200, R"({"check_runs":[]})", CiState::none},
        {200, R"({"total_count":0})", CiState::none},
        {200, R"({"check_runs":[3]})", CiState::none},
        {200, "not json", CiState::none},
        {500, R"({"check_runs":[{"status":"completed","conclusion":"success"}]})", CiState::none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        answer(checks, c.status, c.body);
        EXPECT_EQ(await(GitReviewApi::ciStateForPr(github(), ghPr())), c.state);
    }

    answer("/api/v4/projects/42/merge_requests/3", 200, R"({"head_pipeline":{"status":"pending"}})");
    EXPECT_EQ(await(GitReviewApi::ciStateForPr(gitlab(), glPr())), CiState::pending);
    answer("/api/v4/projects/42/merge_requests/3", 500, R"({"pipeline":{"status":"success"}})");
    EXPECT_EQ(await(GitReviewApi::ciStateForPr(gitlab(), glPr())), CiState::none);

    const GitAccount refused("x", "X", GitProvider::github, "t", "http://gh.example.org");
    EXPECT_EQ(await(GitReviewApi::ciStateForPr(refused, ghPr())), CiState::none);
}

TEST_F(GitReviewApiTest, CiRunsEncodeTheBranchAndJobsAreListed) {
    server.setHandler([](const HttpExchange &e) {
        if (e.path == "/repos/octo/app/actions/runs")
            return HttpAnswer{.body = QByteArray(R"({"workflow_runs":[{"id":1,"name":")") + e.query.queryItemValue("branch", QUrl::FullyDecoded).toUtf8() +
                                      "\"}]}"};
        if (e.path == "/api/v4/projects/42/pipelines") return HttpAnswer{.body = R"([{"id":2,"ref":"x"}])"};
        if (e.rawTarget == "/repos/octo/app/actions/runs/1/jobs") return HttpAnswer{.body = R"({"jobs":[{"id":10,"name":"build"}]})"};
        if (e.rawTarget == "/api/v4/projects/42/pipelines/2/jobs?per_page=100") return HttpAnswer{.body = R"([{"id":20,"status":"running"}])"};
        return HttpAnswer{.status = 404, .body = "{}"};
    });
    EXPECT_EQ(await(GitReviewApi::ciRuns(github(), ghRepo, "a&b")).at(0).title, "a&b");
    EXPECT_EQ(server.requests().last().query.queryItemValue("per_page"), "20");
    (void)await(GitReviewApi::ciRuns(github(), ghRepo, ""));
    EXPECT_EQ(server.requests().last().rawTarget, "/repos/octo/app/actions/runs?per_page=20");
    (void)await(GitReviewApi::ciRuns(gitlab(), glRepo, "feature/x y"));
    EXPECT_EQ(server.requests().last().query.queryItemValue("ref", QUrl::FullyDecoded), "feature/x y");
    (void)await(GitReviewApi::ciRuns(gitlab(), glRepo, ""));
    EXPECT_EQ(server.requests().last().rawTarget, "/api/v4/projects/42/pipelines?per_page=20");

    EXPECT_EQ(await(GitReviewApi::ciJobs(github(), ghRepo, "1")).at(0).name, "build");
    EXPECT_EQ(await(GitReviewApi::ciJobs(gitlab(), glRepo, "2")).at(0).state, CiState::running);
}

TEST_F(GitReviewApiTest, AJobLogFollowsARedirectWithoutTheToken) {
    LoopbackHttpServer storage([](const HttpExchange &) { return HttpAnswer{.body = "line 1\nline 2\n", .contentType = "text/plain"}; });
    answers["/repos/octo/app/actions/jobs/10/logs"] =
        HttpAnswer{.status = 302, .body = "", .headers = {{"Location", (storage.baseUrl() + "/blob/log?sig=1").toUtf8()}}};
    EXPECT_EQ(await(GitReviewApi::jobLog(github(), ghRepo, "10")), "line 1\nline 2\n");
    ASSERT_EQ(storage.requests().size(), 1);
    EXPECT_FALSE(storage.requests()[0].hasHeader("Authorization"));
    EXPECT_EQ(storage.requests()[0].rawTarget, "/blob/log?sig=1");
    EXPECT_EQ(server.requests().last().header("Authorization"), "Bearer tok-s3cret");

    // On the same origin the token stays; GitLab's header is dropped like GitHub's elsewhere.
    answers["/api/v4/projects/42/jobs/20/trace"] = HttpAnswer{.status = 307, .headers = {{"Location", "/moved/trace"}}};
    answers["/moved/trace"] = HttpAnswer{.status = 301, .headers = {{"Location", (storage.baseUrl() + "/t").toUtf8()}}};
    EXPECT_EQ(await(GitReviewApi::jobLog(gitlab(), glRepo, "20")), "line 1\nline 2\n");
    EXPECT_EQ(server.requests().last().rawTarget, "/moved/trace");
    EXPECT_EQ(server.requests().last().header("PRIVATE-TOKEN"), "tok-s3cret");
    EXPECT_FALSE(storage.requests().last().hasHeader("PRIVATE-TOKEN"));

    // A redirect to plain http elsewhere, and a loop, are refused.
    answers["/repos/octo/app/actions/jobs/11/logs"] = HttpAnswer{.status = 302, .headers = {{"Location", "http://storage.example.org/log"}}};
    EXPECT_TRUE(failureOf(GitReviewApi::jobLog(github(), ghRepo, "11")).startsWith("Refused: the address is not https"));
    answers["/repos/octo/app/actions/jobs/12/logs"] = HttpAnswer{.status = 302, .headers = {{"Location", "/repos/octo/app/actions/jobs/12/logs"}}};
    EXPECT_EQ(failureOf(GitReviewApi::jobLog(github(), ghRepo, "12")), "Too many redirects: more than 5");
    answers["/repos/octo/app/actions/jobs/13/logs"] = HttpAnswer{.status = 410, .body = R"({"message":"Gone"})"};
    EXPECT_EQ(failureOf(GitReviewApi::jobLog(github(), ghRepo, "13")), "GitHub 410: Gone");
}

TEST_F(GitReviewApiTest, CreatingAPullRequestSendsEachServicesFormAndReadsTheAnswer) {
    struct Case {
        GitProvider provider;
        bool draft;
        const char *target;
        const char *body; // exact JSON, keys in order
    };
    const Case cases[] = {
        {GitProvider::github, true, "/repos/octo/app/pulls", R"({"title":"Add X","head":"feat","base":"main","body":"Why","draft":true})"},
        {GitProvider::github, false, "/repos/octo/app/pulls", R"({"title":"Add X","head":"feat","base":"main","body":"Why","draft":false})"},
        {GitProvider::gitlab, true, "/api/v4/projects/42/merge_requests",
         R"({"title":"Draft: Add X","source_branch":"feat","target_branch":"main","description":"Why"})"},
        {GitProvider::gitlab, false, "/api/v4/projects/42/merge_requests",
         R"({"title":"Add X","source_branch":"feat","target_branch":"main","description":"Why"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.body));
        const bool gitlab = c.provider == GitProvider::gitlab;
        answers[c.target] = HttpAnswer{.status = 201,
                                       .body = gitlab ? R"({"iid":12,"title":"Add X","source_branch":"feat","target_branch":"main","web_url":"w"})"
                                                      : R"({"number":12,"title":"Add X","head":{"ref":"feat","sha":"s"},"base":{"ref":"main"}})"};
        const GitPullRequest pr = await(GitReviewApi::createPullRequest(account(c.provider), gitlab ? glRepo : ghRepo,
                                                                        {"Add X", "feat", "main", "Why", c.draft}));
        const HttpExchange sent = server.requests().last();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.rawTarget, c.target);
        EXPECT_EQ(sent.body.toStdString(), c.body);
        EXPECT_EQ(sent.header("Content-Type"), "application/json");
        EXPECT_EQ(pr.number, 12);
        EXPECT_EQ(pr.sourceBranch, "feat");
        EXPECT_EQ(pr.repoFullName, gitlab ? "grp/app" : "octo/app");
        EXPECT_EQ(pr.projectId, gitlab ? "42" : "");
    }

    // 200 is accepted too; a refusal, a damaged answer and an answer that is no object fail in
    // the service's form.
    struct Failure {
        int status;
        QByteArray body;
        QString error; // empty: succeeds
    };
    const Failure failures[] = {
        {200, R"({"number":3,"title":"T"})", ""},
        {422, R"({"message":"Validation Failed","errors":[{"code":"custom"}]})", "GitHub 422: Validation Failed"},
        {201, R"(["not","an","object"])", R"(GitHub 201: ["not","an","object"])"},
        {201, "created", "GitHub 201: created"},
        {201, R"({"number":"3"})", R"(GitHub 201: type error: "number" is not an integer)"},
    };
    for (const Failure &f : failures) {
        SCOPED_TRACE(f.body.toStdString());
        answer("/repos/octo/app/pulls", f.status, f.body);
        EXPECT_EQ(failureOf(GitReviewApi::createPullRequest(github(), ghRepo, {"T", "a", "b", "", false})), f.error);
    }
}

// Pull requests and a pull request's files follow their pages: 130 and 250, nothing dropped.
TEST_F(GitReviewApiTest, PullRequestsAndFilesFollowTheirPages) {
    const auto pages = [&](const QString &first, int total, int perPage, const std::function<QByteArray(int)> &element) {
        for (int start = 0, n = 1; start < total; start += perPage, ++n) {
            QByteArray body = "[";
            for (int i = start; i < std::min(total, start + perPage); ++i) body += (i > start ? "," : "") + element(i);
            const QString target = n == 1 ? first : first + "&page=" + QString::number(n);
            QList<QPair<QByteArray, QByteArray>> headers;
            if (start + perPage < total)
                headers << QPair<QByteArray, QByteArray>("Link", ("<" + server.baseUrl() + first + "&page=" + QString::number(n + 1) + R"(>; rel="next")").toUtf8());
            answers[target] = HttpAnswer{.status = 200, .body = body + "]", .headers = headers};
        }
    };
    pages("/repos/octo/app/pulls?state=open&per_page=50&sort=updated&direction=desc", 130, 50, [](int i) {
        return QStringLiteral(R"({"number":%1,"title":"t%1","user":{"login":"a"},"head":{"ref":"h","sha":"s"},"base":{"ref":"main"},"state":"open","html_url":"u"})")
            .arg(i + 1)
            .toUtf8();
    });
    const auto prs = await(GitReviewApi::listPullRequests(github(), ghRepo));
    ASSERT_EQ(prs.size(), 130);
    EXPECT_EQ(prs.last().number, 130);
    EXPECT_FALSE(prs.cut);

    pages("/repos/octo/app/pulls/5/files?per_page=100", 250, 100,
          [](int i) { return QStringLiteral(R"({"filename":"f%1","additions":1})").arg(i).toUtf8(); });
    const auto files = await(GitReviewApi::listFiles(github(), ghPr()));
    ASSERT_EQ(files.size(), 250);
    EXPECT_EQ(files.last().path, "f249");
}

} // namespace git_review_api_test
