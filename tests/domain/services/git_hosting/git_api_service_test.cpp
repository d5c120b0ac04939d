#include <QDateTime>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "domain/services/git_hosting/git_api_service.h"
#include "domain/services/git_hosting/git_hosting_http.h"
#include "support/await.h"
#include "support/loopback_peers.h"
#include "support/qt_printers.h"
#include "domain/services/git_hosting/git_hosting_fixture.h"

namespace git_api_service_test {

namespace {
using testawait::await;
using testawait::failureOf;

const QString kGithubRepos = "/user/repos?per_page=100&sort=updated&affiliation=owner,collaborator,organization_member";
const QString kGitlabRepos = "/api/v4/projects?membership=true&per_page=100&order_by=last_activity_at&simple=true";

class GitApiServiceTest : public githosting::HostingFixture {};
} // namespace

TEST_F(GitApiServiceTest, HeadersPerServiceInOrderWithContentTypeOnlyWithABody) {
    using H = GitHeaders;
    EXPECT_EQ(GitApiService::_githubHeaders("t1"),
              (H{{"Authorization", "Bearer t1"}, {"Accept", "application/vnd.github+json"}, {"X-GitHub-Api-Version", "2022-11-28"}}));
    EXPECT_EQ(GitApiService::_gitlabHeaders("t2"), (H{{"PRIVATE-TOKEN", "t2"}, {"Accept", "application/json"}}));

    // On the wire: the builders' headers in their order, and no content type without a body.
    answer("/user", 200, R"({"login":"octo"})");
    answer("/api/v4/user", 200, R"({"username":"lab"})");
    EXPECT_EQ(await(GitApiService::validate(github())), "octo");
    EXPECT_EQ(await(GitApiService::validate(gitlab())), "lab");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    auto ours = [](const HttpExchange &e, const QList<QByteArray> &names) {
        QList<QByteArray> seen;
        for (const auto &[name, value] : e.headers)
            for (const QByteArray &n : names)
                if (name.compare(n, Qt::CaseInsensitive) == 0) seen << n;
        return seen;
    };
    EXPECT_EQ(ours(requests[0], {"Authorization", "Accept", "X-GitHub-Api-Version", "PRIVATE-TOKEN"}),
              (QList<QByteArray>{"Authorization", "Accept", "X-GitHub-Api-Version"}));
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok-s3cret");
    EXPECT_EQ(ours(requests[1], {"Authorization", "Accept", "X-GitHub-Api-Version", "PRIVATE-TOKEN"}),
              (QList<QByteArray>{"PRIVATE-TOKEN", "Accept"}));
    EXPECT_EQ(requests[1].header("PRIVATE-TOKEN"), "tok-s3cret");
    for (const auto &r : requests) EXPECT_FALSE(r.hasHeader("Content-Type"));
}

TEST_F(GitApiServiceTest, AnUnacceptedStatusFailsWithTheServiceWordStatusAndMessage) {
    const QByteArray page500 = "<html>" + QByteArray(487, 'x') + "</html>"; // 500 characters
    const QByteArray exactly120(120, 'y');
    struct Case {
        const char *name;
        GitProvider provider;
        int status;
        QByteArray body;
        QString expected;
    };
    const Case cases[] = {
        {"message", GitProvider::github, 401, R"({"message":"Bad credentials","documentation_url":"x"})", "GitHub 401: Bad credentials"},
        {"error only", GitProvider::gitlab, 403, R"({"error":"insufficient_scope"})", "GitLab 403: insufficient_scope"},
        {"message before error", GitProvider::gitlab, 401, R"({"error":"e","message":"401 Unauthorized"})", "GitLab 401: 401 Unauthorized"},
        {"message not text", GitProvider::gitlab, 400, R"({"message":{"name":["taken"]}})", R"(GitLab 400: {"name":["taken"]})"},
        {"html page", GitProvider::github, 502, page500, "GitHub 502: " + QString::fromLatin1(page500.left(120))},
        {"exactly 120", GitProvider::github, 502, exactly120, "GitHub 502: " + QString::fromLatin1(exactly120)},
        {"not json", GitProvider::github, 500, "Internal error", "GitHub 500: Internal error"},
        {"json array", GitProvider::github, 500, "[1,2]", "GitHub 500: [1,2]"},
        {"null message", GitProvider::github, 500, R"({"message":null})", R"(GitHub 500: {"message":null})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.provider == GitProvider::gitlab ? "/api/v4/user" : "/user", c.status, c.body);
        EXPECT_EQ(failureOf(GitApiService::validate(account(c.provider))), c.expected);
    }
}

TEST_F(GitApiServiceTest, RepositoriesAreMappedPerServiceInTheServicesOrder) {
    answer(kGithubRepos, 200,
           R"([{"id":123,"full_name":"octo/one","default_branch":"dev","clone_url":"https://h/octo/one.git","ssh_url":"git@h:octo/one.git","private":true},
               {"full_name":"octo/two","private":null,"default_branch":null},
               {"id":9007199254740993,"full_name":"octo/three"}])");
    const auto gh = await(GitApiService::listRepos(github()));
    ASSERT_EQ(gh.size(), 3);
    EXPECT_EQ(gh[0], (GitRepo{"123", "octo/one", "dev", "https://h/octo/one.git", "git@h:octo/one.git", true}));
    EXPECT_EQ(gh[1], (GitRepo{"", "octo/two", "main", "", "", false})); // missing id, null values as missing
    EXPECT_EQ(gh[2].id, "9007199254740993");                            // ids beyond 32 bits stay exact

    answer(kGitlabRepos, 200,
           R"([{"id":7,"path_with_namespace":"grp/sub/p","http_url_to_repo":"https://gl/p.git","ssh_url_to_repo":"git@gl:p.git","visibility":"public"},
               {"id":8,"path_with_namespace":"grp/q","visibility":"internal"},
               {"id":9,"path_with_namespace":"grp/r"}])");
    const auto gl = await(GitApiService::listRepos(gitlab()));
    ASSERT_EQ(gl.size(), 3);
    EXPECT_EQ(gl[0], (GitRepo{"7", "grp/sub/p", "main", "https://gl/p.git", "git@gl:p.git", false}));
    EXPECT_TRUE(gl[1].isPrivate); // internal
    EXPECT_TRUE(gl[2].isPrivate); // no visibility
    EXPECT_EQ(server.requests().last().rawTarget, kGitlabRepos);
}

TEST_F(GitApiServiceTest, ADamagedAnswerFailsTheWholeListWithTheServicesErrorForm) {
    struct Case {
        const char *name;
        QByteArray body;
        const char *expected;
    };
    const Case cases[] = {
        {"private as text", R"([{"full_name":"a/b"},{"full_name":"c/d","private":"yes"}])",
         R"(GitHub 200: type error: "private" is not a boolean)"},
        {"full name a number", R"([{"full_name":5}])", R"(GitHub 200: type error: "full_name" is not a text)"},
        {"element not an object", R"([{"full_name":"a/b"},3])", "GitHub 200: type error: an element is not a map"},
        {"not an array", R"({"full_name":"a/b"})", "GitHub 200: the answer is not a list"},
        {"not json", "<html>", "GitHub 200: the answer is not JSON"},
        {"id a float", R"([{"id":1.5}])", R"(GitHub 200: type error: "id" is not an id)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer(kGithubRepos, 200, c.body);
        EXPECT_EQ(failureOf(GitApiService::listRepos(github())), c.expected);
    }
}

TEST_F(GitApiServiceTest, ValidateFallsBackToTheServicesPlaceholderName) {
    answer("/user", 200, R"({"id":1})");
    answer("/api/v4/user", 200, R"({"name":"Lab User","username":null})");
    EXPECT_EQ(await(GitApiService::validate(github())), "(github user)");
    EXPECT_EQ(await(GitApiService::validate(gitlab())), "(gitlab user)");
    answer("/user", 200, R"({"login":42})");
    EXPECT_EQ(failureOf(GitApiService::validate(github())), R"(GitHub 200: type error: "login" is not a text)");
}

TEST_F(GitApiServiceTest, EveryCallUsesAConnectionOfItsOwn) {
    answer("/user", 200, R"({"login":"octo"})");
    for (int i = 0; i < 3; ++i) await(GitApiService::validate(github()));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_NE(requests[0].peerPort, requests[1].peerPort);
    EXPECT_NE(requests[1].peerPort, requests[2].peerPort);
}

TEST_F(GitApiServiceTest, TheLimitHoldsForTheWholeCall) {
    GitHostingHttp::setLimitForTesting(400);
    testpeers::SilentServer silent;
    const GitAccount quiet("q", "Q", GitProvider::github, "t", QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    EXPECT_EQ(failureOf(GitApiService::validate(quiet), 5000), "Batas waktu 400 ms habis: tidak ada jawaban dari 127.0.0.1");

    // An answer that keeps trickling never trips an inactivity limit; the whole-call one ends it.
    answers["/user"] = HttpAnswer{.body = QByteArray(200, ' ') + R"({"login":"slow"})", .trickleIntervalMs = 20};
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(failureOf(GitApiService::validate(github()), 5000), "Batas waktu 400 ms habis: tidak ada jawaban dari 127.0.0.1");
    EXPECT_LT(clock.elapsed(), 2500);
}

TEST_F(GitApiServiceTest, ATokenGoesOnlyToHttpsOrLoopbackAddresses) {
    struct Case {
        const char *baseUrl;
        bool allowed;
    };
    const Case cases[] = {
        {"https://api.github.com", true}, {"HTTPS://gitlab.example.org", true}, {"http://127.0.0.1:1", true},
        {"http://127.8.9.10:1", true},    {"http://[::1]:1", true},             {"http://localhost:1", true},
        {"http://gitlab.example.org", false}, {"http://127.0.0.1.example.org", false}, {"ftp://127.0.0.1", false},
        {"file:///etc/passwd", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.baseUrl);
        EXPECT_EQ(GitHostingHttp::allowedAddress(QUrl(c.baseUrl)), c.allowed);
    }

    const GitAccount plain("p", "P", GitProvider::gitlab, "tok-s3cret", "http://gitlab.example.org/");
    const QFuture<HostedList<GitRepo>> refused = GitApiService::listRepos(plain);
    EXPECT_TRUE(refused.isFinished()) << "refused before any connection";
    const QString why = failureOf(refused);
    EXPECT_TRUE(why.startsWith("Refused: the address is not https")) << why.toStdString();
    EXPECT_FALSE(why.contains("tok-s3cret"));
}

TEST_F(GitApiServiceTest, BranchesKeepTheServicesOrderWithoutNamelessOnes) {
    answer("/repos/octo/app/branches?per_page=100", 200, R"([{"name":"main"},{"commit":{}},{"name":""},{"name":null},{"name":"dev"}])");
    answer("/api/v4/projects/42/repository/branches?per_page=100", 200, R"([{"name":"release/1.0","default":true}])");
    EXPECT_EQ(await(GitApiService::listBranches(github(), GitRepo{"11", "octo/app"})), (QStringList{"main", "dev"}));
    EXPECT_EQ(await(GitApiService::listBranches(gitlab(), GitRepo{"42", "grp/app"})), QStringList{"release/1.0"});
    answer("/repos/octo/app/branches?per_page=100", 200, "[]");
    EXPECT_EQ(await(GitApiService::listBranches(github(), GitRepo{"11", "octo/app"})), QStringList{});

    answer("/repos/octo/app/branches?per_page=100", 404, R"({"message":"Not Found"})");
    EXPECT_EQ(failureOf(GitApiService::listBranches(github(), GitRepo{"11", "octo/app"})), "GitHub 404: Not Found");
    answer("/api/v4/projects/42/repository/branches?per_page=100", 200, R"([{"name":7}])");
    EXPECT_EQ(failureOf(GitApiService::listBranches(gitlab(), GitRepo{"42", "grp/app"})), R"(GitLab 200: type error: "name" is not a text)");
}

// ---- pages ----

// A page of `count` GitHub repository records numbered from `first`.
QByteArray githubRepoPage(int first, int count) {
    QByteArray out = "[";
    for (int i = 0; i < count; ++i)
        out += (i ? "," : "") + QStringLiteral(R"({"id":%1,"full_name":"o/r%1"})").arg(first + i).toUtf8();
    return out + "]";
}

QByteArray gitlabRepoPage(int first, int count) {
    QByteArray out = "[";
    for (int i = 0; i < count; ++i)
        out += (i ? "," : "") + QStringLiteral(R"({"id":%1,"path_with_namespace":"g/r%1"})").arg(first + i).toUtf8();
    return out + "]";
}

TEST_F(GitApiServiceTest, RepositoryListsFollowEveryPageUpToTheBound) {
    const auto page = [&](const QString &target, const QByteArray &body, QList<QPair<QByteArray, QByteArray>> headers) {
        answers[target] = HttpAnswer{.status = 200, .body = body, .headers = headers};
    };
    const auto link = [&](const QString &target) {
        return QPair<QByteArray, QByteArray>("Link", ("<" + server.baseUrl() + target + R"(>; rel="next", <x>; rel="last")").toUtf8());
    };
    // GitHub: 105 over two pages, the second reached by its Link.
    page(kGithubRepos, githubRepoPage(0, 100), {link(kGithubRepos + "&page=2")});
    page(kGithubRepos + "&page=2", githubRepoPage(100, 5), {});
    auto gh = await(GitApiService::listRepos(github()));
    ASSERT_EQ(gh.size(), 105);
    EXPECT_EQ(gh.last().fullName, "o/r104");
    EXPECT_FALSE(gh.cut);

    // GitLab: X-Next-Page until it is empty; X-Total gives the count.
    const QString p2 = "/api/v4/projects?membership=true&per_page=100&order_by=last_activity_at&simple=true&page=2";
    page(kGitlabRepos, gitlabRepoPage(0, 100), {{"X-Next-Page", "2"}, {"X-Total", "130"}});
    page(p2, gitlabRepoPage(100, 30), {{"X-Next-Page", ""}, {"X-Total", "130"}});
    auto gl = await(GitApiService::listRepos(gitlab()));
    ASSERT_EQ(gl.size(), 130);
    EXPECT_FALSE(gl.cut);

    // The bound: eleven pages of a hundred stop at a thousand and say so.
    for (int n = 1; n <= 11; ++n) {
        const QString target = n == 1 ? kGitlabRepos : QString(p2).replace("page=2", "page=" + QString::number(n));
        page(target, gitlabRepoPage((n - 1) * 100, 100), {{"X-Next-Page", QByteArray::number(n + 1)}, {"X-Total", "2500"}});
    }
    gl = await(GitApiService::listRepos(gitlab()));
    EXPECT_EQ(gl.size(), GitHostingHttp::kListBound);
    EXPECT_TRUE(gl.cut);
    EXPECT_EQ(gl.total, 2500);
    EXPECT_EQ(GitHostingHttp::showingNote(int(gl.size()), gl.total), tr_("githost_showing").arg(1000).arg(2500));
    EXPECT_EQ(GitHostingHttp::showingNote(1000, std::nullopt), tr_("githost_showing_first").arg(1000));

    // A next page on another address is not asked for: the token stays home.
    page(kGithubRepos, githubRepoPage(0, 100), {{"Link", R"(<https://elsewhere.example/user/repos?page=2>; rel="next")"}});
    const qsizetype asked = server.requests().size();
    gh = await(GitApiService::listRepos(github()));
    EXPECT_EQ(gh.size(), 100);
    EXPECT_EQ(server.requests().size(), asked + 1);

    // A failing later page fails the whole list: there is never a silent part of one.
    page(kGithubRepos, githubRepoPage(0, 100), {link(kGithubRepos + "&page=2")});
    answers[kGithubRepos + "&page=2"] = HttpAnswer{.status = 401, .body = R"({"message":"Bad credentials"})"};
    EXPECT_EQ(failureOf(GitApiService::listRepos(github())), "GitHub 401: Bad credentials");
}

TEST_F(GitApiServiceTest, ARateLimitRefusalNamesWhenItResets) {
    const qint64 at = 1893456000; // 2030-01-01 00:00:00 UTC
    const QString when = QDateTime::fromSecsSinceEpoch(at).toLocalTime().toString("yyyy-MM-dd HH:mm:ss");
    struct Case {
        GitProvider provider;
        QByteArray header;
        int status;
    } cases[] = {{GitProvider::github, "X-RateLimit-Reset", 403}, {GitProvider::gitlab, "RateLimit-Reset", 429}};
    for (const Case &c : cases) {
        answers[c.provider == GitProvider::gitlab ? kGitlabRepos : kGithubRepos] =
            HttpAnswer{.status = c.status, .body = R"({"message":"API rate limit exceeded"})", .headers = {{c.header, QByteArray::number(at)}}};
        const QString service = c.provider == GitProvider::gitlab ? "GitLab" : "GitHub";
        EXPECT_EQ(failureOf(GitApiService::listRepos(account(c.provider))),
                  service + " " + QString::number(c.status) + ": API rate limit exceeded (" + tr_("githost_rate_resets") + " " + when + ")");
    }
    // A 403 without a reset is only the service's message.
    answers[kGithubRepos] = HttpAnswer{.status = 403, .body = R"({"message":"Resource not accessible"})"};
    EXPECT_EQ(failureOf(GitApiService::listRepos(github())), "GitHub 403: Resource not accessible");
}

} // namespace git_api_service_test
