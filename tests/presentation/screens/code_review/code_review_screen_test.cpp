#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QUrl>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/git_hosting/git_hosting_http.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/providers/git_account_provider.h"
#include "presentation/screens/code_review/code_review_detail.h"
#include "presentation/screens/code_review/code_review_dialogs.h"
#include "presentation/screens/code_review/code_review_list.h"
#include "presentation/screens/code_review/code_review_screen.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/ai_loopback.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/loopback_http_server.h"
#include "support/qt_printers.h"

namespace code_review_screen_test {

namespace {
using testawait::await;

const QString kGhPulls = "/repos/octo/app/pulls?state=open&per_page=50&sort=updated&direction=desc";
const QString kGhRepos = "/user/repos?per_page=100&sort=updated&affiliation=owner,collaborator,organization_member";
const QString kGlRepos = "/api/v4/projects?membership=true&per_page=100&order_by=last_activity_at&simple=true";
const QString kGlMrs = "/api/v4/projects/42/merge_requests?state=opened&per_page=50&order_by=updated_at";

QString fullText(QWidget *w) {
    auto *label = dynamic_cast<ElidedLabel *>(w);
    return label ? label->fullText() : QStringLiteral("<not an eliding label>");
}

QByteArray dump(const Json &j) { return QByteArray::fromStdString(j.dump()); }

Json ghRepo(const char *name, const char *defaultBranch = "main") {
    return Json{{"id", 11}, {"full_name", name}, {"default_branch", defaultBranch}};
}

Json ghPull(int number, const std::string &title, Json extra = Json::object()) {
    Json j{{"number", number},
           {"title", title},
           {"user", {{"login", "ann"}}},
           {"head", {{"ref", "feat-" + std::to_string(number)}, {"sha", "sha" + std::to_string(number)}}},
           {"base", {{"ref", "main"}}},
           {"state", "open"},
           {"html_url", "https://github.test/octo/app/pull/" + std::to_string(number)},
           {"comments", 0}};
    j.update(extra);
    return j;
}

Json ghFile(const std::string &name, const QString &patch) {
    Json j{{"filename", name}, {"additions", 1}, {"deletions", 1}};
    if (!patch.isNull()) j["patch"] = patch.toStdString();
    return j;
}

QString patchOf(int lines) {
    QStringList out{"@@ -1,1 +1,1 @@"};
    for (int i = 1; i < lines; ++i) out << QStringLiteral("+l%1").arg(i);
    return out.join('\n');
}

class CodeReviewScreenTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        AppStrings::setLanguage("en");
        // No request can reach a public service.
        Preferences::instance().setString(GitAccount::kGithubDefaultKey, "https://gh.invalid");
        Preferences::instance().setString(GitAccount::kGitlabDefaultKey, "https://gl.invalid");
        store = &registry->get<GitAccountProvider>();
        await(store->load(), 5000);
        GitHostingHttp::setLimitForTesting(5000);
        UrlLauncher::setOpenerForTesting([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override {
        delete screen;
        screen = nullptr;
        UrlLauncher::setOpenerForTesting({});
        GitHostingHttp::setLimitForTesting(0);
        AppStoresTest::TearDown();
    }

    GitAccount account(const QString &id, GitProvider provider = GitProvider::github, const QString &label = "Work") const {
        return GitAccount(id, label, provider, "tok-" + id, host.baseUrl());
    }
    void addAccount(const GitAccount &a) { await(store->add(a), 5000); }
    // The usual GitHub account: login "ann", one repository octo/app, its pulls.
    void githubWith(const Json &pulls, const Json &repos = Json::array({ghRepo("octo/app")})) {
        answer("/user", dump({{"login", "ann"}}));
        answer(kGhRepos, dump(repos));
        answer(kGhPulls, dump(pulls));
    }
    void answer(const QString &target, const QByteArray &body, int status = 200, int delayMs = 0) {
        answers[target] = HttpAnswer{.status = status, .body = body, .delayMs = delayMs};
    }
    void openScreen() {
        screen = new CodeReviewScreen;
        screen->resize(1100, 760);
        screen->show();
        ASSERT_TRUE(async::waitFor(screen->startup(), 10000));
        settle();
    }
    // Lets answers in flight arrive.
    void settle(int ms = 50) { QTest::qWait(ms); }
    QStringList targets() const {
        QStringList out;
        for (const HttpExchange &e : host.requests()) out << e.rawTarget;
        return out;
    }
    int count(const QString &target) const { return int(targets().count(target)); }
    QStringList tileMetas() const {
        QStringList out;
        for (QWidget *t : screen->list()->tiles()) out << fullText(t->findChild<QLabel *>("crTileMeta"));
        return out;
    }
    QString toast() const { return FloatingMessage::current(screen); }
    GitPullRequest pr(int number) const {
        for (const GitPullRequest &p : screen->state().prs)
            if (p.number == number) return p;
        ADD_FAILURE() << "no pull request " << number;
        return {};
    }
    void openPr(int number, const Json &files) {
        answer(QStringLiteral("/repos/octo/app/pulls/%1/files?per_page=100").arg(number), dump(files));
        await(screen->_openPr(pr(number)), 10000);
    }

    QHash<QString, HttpAnswer> answers;
    LoopbackHttpServer host{[this](const HttpExchange &e) {
        const auto it = answers.constFind(e.rawTarget);
        return it != answers.constEnd() ? *it : HttpAnswer{.status = 404, .body = R"({"message":"Not Found"})"};
    }};
    GitAccountProvider *store = nullptr;
    CodeReviewScreen *screen = nullptr;
    QList<QUrl> opened;
};

} // namespace

TEST_F(CodeReviewScreenTest, WithoutAccountsOnlyTheEmptyViewShows) {
    openScreen();
    EXPECT_TRUE(screen->emptyAccounts()->isVisibleTo(screen));
    EXPECT_FALSE(screen->list()->isVisibleTo(screen));
    EXPECT_EQ(screen->accountPicker(), nullptr);
    EXPECT_EQ(screen->newPrButton(), nullptr);
    EXPECT_TRUE(host.requests().isEmpty());
    EXPECT_EQ(ToolScreens::hasScreen("code_review"), true);

    // An account added later rebuilds the screen but is not picked.
    addAccount(account("late"));
    EXPECT_TRUE(screen->list()->isVisibleTo(screen));
    ASSERT_NE(screen->accountPicker(), nullptr);
    EXPECT_EQ(screen->accountPicker()->currentIndex(), -1);
    settle();
    EXPECT_TRUE(host.requests().isEmpty());
}

TEST_F(CodeReviewScreenTest, TheFirstAccountIsPickedAfterTheFirstFrameAndItsFirstRepositoryListed) {
    addAccount(account("a1", GitProvider::github, "Work"));
    addAccount(account("a2", GitProvider::gitlab, "Lab"));
    githubWith(Json::array({ghPull(1, "One"), ghPull(2, "Two")}), Json::array({ghRepo("octo/app"), ghRepo("octo/lib")}));
    openScreen();
    const CodeReviewState &s = screen->state();
    ASSERT_TRUE(s.account);
    EXPECT_EQ(s.account->id(), "a1");
    EXPECT_EQ(s.login, "ann");
    ASSERT_TRUE(s.repo);
    EXPECT_EQ(s.repo->fullName, "octo/app");
    EXPECT_EQ(screen->accountPicker()->count(), 2);
    EXPECT_EQ(screen->accountPicker()->itemText(1), "Lab (GitLab)");
    EXPECT_EQ(screen->accountPicker()->currentText(), "Work (GitHub)");
    EXPECT_EQ(screen->repoPicker()->currentText(), "octo/app");
    EXPECT_EQ(screen->repoPicker()->width(), 260);
    EXPECT_NE(screen->newPrButton(), nullptr);
    EXPECT_EQ(screen->list()->tiles().size(), 2);
    EXPECT_FALSE(screen->list()->progress()->isVisibleTo(screen));
    EXPECT_TRUE(screen->pickPrHint()->isVisibleTo(screen));
    EXPECT_EQ(targets().mid(0, 3), (QStringList{"/user", kGhRepos, kGhPulls}));
}

TEST_F(CodeReviewScreenTest, AFailedStartStopsWhereItFailed) {
    struct Case {
        const char *name;
        int userStatus;
        QByteArray repos;
        QString error;
        bool repoPicker;
    };
    const Case cases[] = {
        {"refused token", 401, "[]", "GitHub 401: Bad credentials", false},
        {"no repositories", 200, "[]", "", false},
        {"damaged repository list", 200, R"([{"full_name":5}])", R"(GitHub 200: type error: "full_name" is not a text)", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        delete screen;
        screen = nullptr;
        if (store->accounts().isEmpty()) addAccount(account("a1"));
        answer("/user", c.userStatus == 200 ? QByteArray(R"({"login":"ann"})") : QByteArray(R"({"message":"Bad credentials"})"), c.userStatus);
        answer(kGhRepos, c.repos);
        const qsizetype before = host.requests().size();
        openScreen();
        const CodeReviewState &s = screen->state();
        EXPECT_FALSE(s.listLoading);
        EXPECT_EQ(s.listError, c.error);
        EXPECT_EQ(screen->list()->errorLine()->isVisibleTo(screen), !c.error.isEmpty());
        EXPECT_EQ(screen->list()->errorLine()->text(), c.error);
        EXPECT_EQ(screen->repoPicker() != nullptr, c.repoPicker);
        EXPECT_FALSE(s.repo);
        EXPECT_EQ(screen->newPrButton(), nullptr);
        ASSERT_NE(screen->list()->emptyText(), nullptr);
        EXPECT_EQ(screen->list()->emptyText()->text(), "No open PRs in this repo.");
        if (c.userStatus != 200) {
            EXPECT_EQ(targets().mid(before), QStringList{"/user"}) << "no repository list after a refused token";
        }
    }
}

TEST_F(CodeReviewScreenTest, ModesSwitchBetweenTheRepositoryAndTheInbox) {
    addAccount(account("a1"));
    addAccount(account("a2", GitProvider::github, "Other"));
    githubWith(Json::array({ghPull(1, "One")}));
    openScreen();
    const QString inbox = "/search/issues?q=" + QString::fromLatin1(QUrl::toPercentEncoding("is:pr is:open review-requested:ann archived:false")) +
                          "&per_page=50&sort=updated";
    answer(inbox, R"({"items":[{"number":9,"title":"Theirs","user":{"login":"cy"},"repository_url":"http://h/repos/far/away"}]})");

    screen->list()->modeButton(CodeReviewMode::inbox)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->state().listLoading; }, 5000));
    EXPECT_EQ(screen->state().mode, CodeReviewMode::inbox);
    EXPECT_EQ(tileMetas(), QStringList{"#9 · cy · far/away"});
    EXPECT_EQ(screen->newPrButton(), nullptr) << "no New PR in the inbox";
    EXPECT_TRUE(screen->list()->modeButton(CodeReviewMode::inbox)->isChecked());

    // Refresh follows the mode.
    screen->refreshButton()->click();
    settle(200);
    EXPECT_EQ(count(inbox), 2);

    // Back to the repository with one selected: its list again, New PR back.
    screen->list()->modeButton(CodeReviewMode::repo)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->state().listLoading; }, 5000));
    EXPECT_EQ(screen->state().mode, CodeReviewMode::repo);
    EXPECT_EQ(tileMetas(), QStringList{"#1 · ann"});
    EXPECT_NE(screen->newPrButton(), nullptr);
    EXPECT_EQ(count(kGhPulls), 2);

    // An account picked in the inbox loads the inbox for its own login and picks no repository.
    await(screen->_loadInbox(), 5000);
    answers["/user"] = HttpAnswer{.body = R"({"login":"bob"})"};
    const QString bobInbox = "/search/issues?q=" + QString::fromLatin1(QUrl::toPercentEncoding("is:pr is:open review-requested:bob archived:false")) +
                             "&per_page=50&sort=updated";
    answer(bobInbox, R"({"items":[]})");
    screen->accountPicker()->activated(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(bobInbox) == 1 && !screen->state().listLoading; }, 5000));
    EXPECT_EQ(screen->state().account->id(), "a2");
    EXPECT_EQ(screen->state().mode, CodeReviewMode::inbox);
    EXPECT_FALSE(screen->state().repo);
    EXPECT_EQ(screen->list()->emptyText()->text(), "No PRs waiting for your review.");

    // The repo segment without a repository does nothing.
    const qsizetype before = host.requests().size();
    screen->list()->modeButton(CodeReviewMode::repo)->click();
    settle();
    EXPECT_EQ(screen->state().mode, CodeReviewMode::inbox);
    EXPECT_TRUE(screen->list()->modeButton(CodeReviewMode::inbox)->isChecked());
    EXPECT_EQ(host.requests().size(), before);
}

TEST_F(CodeReviewScreenTest, TilesShowTheDraftTheCommentsTheRepositoryAndTheOpenedOne) {
    addAccount(account("a1"));
    githubWith(Json::array({ghPull(1, "Draft one", {{"draft", true}}), ghPull(2, "Talked about", {{"comments", 1}}), ghPull(3, "Quiet")}));
    openScreen();
    EXPECT_EQ(tileMetas(), (QStringList{"#1 · ann", "#2 · ann · 💬 1", "#3 · ann"}));
    const QList<QWidget *> tiles = screen->list()->tiles();
    EXPECT_NE(tiles[0]->findChild<QLabel *>("crTileDraft"), nullptr);
    EXPECT_EQ(tiles[0]->findChild<QLabel *>("crTileDraft")->text(), "draft");
    EXPECT_EQ(tiles[1]->findChild<QLabel *>("crTileDraft"), nullptr);

    openPr(2, Json::array());
    const auto highlighted = [&] {
        QList<bool> out;
        for (QWidget *t : screen->list()->tiles()) out << t->property("highlighted").toBool();
        return out;
    };
    EXPECT_EQ(highlighted(), (QList<bool>{false, true, false}));

    // Same number, another repository: not the opened one.
    GitPullRequest elsewhere = pr(2);
    elsewhere.repoFullName = "octo/other";
    answer("/repos/octo/other/pulls/2/files?per_page=100", "[]");
    await(screen->_openPr(elsewhere), 5000);
    EXPECT_EQ(highlighted(), (QList<bool>{false, false, false}));
}

TEST_F(CodeReviewScreenTest, CiDotsFillTheFirstTwentyInOrderOneAtATime) {
    addAccount(account("g1", GitProvider::gitlab));
    Json mrs = Json::array();
    for (int i = 1; i <= 25; ++i) {
        Json mr{{"iid", i}, {"title", "MR " + std::to_string(i)}, {"web_url", "http://gl/x/-/merge_requests/" + std::to_string(i)}};
        if (i == 3) mr["pipeline"] = {{"status", "success"}}; // known from the listing: not asked
        mrs.push_back(mr);
    }
    answer("/api/v4/user", R"({"username":"ann"})");
    answer(kGlRepos, dump(Json::array({{{"id", 42}, {"path_with_namespace", "grp/app"}}})));
    answer(kGlMrs, dump(mrs));
    for (int i = 1; i <= 25; ++i)
        answer(QStringLiteral("/api/v4/projects/42/merge_requests/%1").arg(i), dump({{"pipeline", {{"status", i == 1 ? "failed" : "running"}}}}),
               200, i == 2 ? 600 : 0);
    openScreen();
    ASSERT_EQ(screen->list()->tiles().size(), 25);
    auto dot = [&](int i) { return screen->list()->tiles()[i]->findChild<CiDot *>("crCiDot"); };
    EXPECT_EQ(dot(2)->state(), CiState::success);

    // The first answer shows at once, while the second is still on its way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dot(0)->state() == CiState::failed; }, 5000));
    EXPECT_EQ(dot(0)->toolTip(), "Gagal");
    EXPECT_EQ(dot(1)->state(), CiState::none);
    EXPECT_EQ(dot(1)->toolTip(), "—");

    ASSERT_TRUE(async::waitFor(screen->lastCiFill(), 10000));
    QStringList asked;
    for (const QString &t : targets())
        if (t.startsWith("/api/v4/projects/42/merge_requests/")) asked << t.section('/', -1);
    QStringList expected;
    for (int i = 1; i <= 20; ++i)
        if (i != 3) expected << QString::number(i);
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(dot(19)->state(), CiState::running);
    EXPECT_EQ(dot(20)->state(), CiState::none);
}

TEST_F(CodeReviewScreenTest, LateAnswersAreDroppedAndAGoneScreenIsLeftAlone) {
    // Account A's repositories answer after B was picked.
    addAccount(account("a1"));
    addAccount(account("b1", GitProvider::gitlab, "Lab"));
    answer("/user", R"({"login":"ann"})");
    answer(kGhRepos, dump(Json::array({ghRepo("octo/slow")})), 200, 700);
    answer("/api/v4/user", R"({"username":"bo"})");
    answer(kGlRepos, dump(Json::array({{{"id", 42}, {"path_with_namespace", "grp/app"}}})));
    answer(kGlMrs, "[]");
    screen = new CodeReviewScreen;
    screen->resize(1100, 760);
    screen->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(kGhRepos) == 1; }, 5000));
    await(screen->_selectAccount(store->accounts().at(1)), 5000);
    ASSERT_TRUE(async::waitFor(screen->startup(), 5000));
    settle(100);
    EXPECT_EQ(screen->state().account->id(), "b1");
    ASSERT_EQ(screen->state().repos.size(), 1);
    EXPECT_EQ(screen->state().repos[0].fullName, "grp/app");
    EXPECT_EQ(screen->repoPicker()->currentText(), "grp/app");
    EXPECT_EQ(count("/repos/octo/slow/pulls?state=open&per_page=50&sort=updated&direction=desc"), 0);

    // The files of a request opened before another one are dropped.
    answer(kGlMrs, R"([{"iid":1,"title":"Slow"},{"iid":2,"title":"Fast"}])");
    await(screen->_loadPrs(), 5000);
    answer("/api/v4/projects/42/merge_requests/1/changes", R"({"changes":[{"new_path":"slow.txt","diff":"+s"}]})", 200, 500);
    answer("/api/v4/projects/42/merge_requests/2/changes", R"({"changes":[{"new_path":"fast.txt","diff":"+f"}]})");
    QFuture<void> slow = screen->_openPr(pr(1));
    await(screen->_openPr(pr(2)), 5000);
    await(slow, 5000);
    ASSERT_EQ(screen->state().files.size(), 1);
    EXPECT_EQ(screen->state().files[0].path, "fast.txt");
    EXPECT_EQ(screen->state().pr->number, 2);
    EXPECT_FALSE(screen->state().detailLoading);

    // Leaving while a request runs: its answer finds nothing to change.
    answer(kGlMrs, "[]", 200, 300);
    QFuture<void> pending = screen->_loadPrs();
    delete screen;
    screen = nullptr;
    EXPECT_TRUE(async::waitFor(pending, 5000));
    settle(500);
    EXPECT_EQ(count(kGlMrs), 3);
}

TEST_F(CodeReviewScreenTest, OpeningShowsTheDiffWithLongPatchesFolded) {
    addAccount(account("a1"));
    githubWith(Json::array({ghPull(1, "One")}));
    openScreen();
    const QString colours = "--- a/x\n+++ b/x\n@@ -1,2 +1,2 @@\n context\n-old\n+new\n\n";
    openPr(1, Json::array({ghFile("long.txt", patchOf(121)), ghFile("exact.txt", patchOf(120)), ghFile("blob.png", QString()),
                           ghFile("colours.txt", colours)}));
    CodeReviewDetail *d = screen->detail();
    EXPECT_TRUE(d->isVisibleTo(screen));
    EXPECT_EQ(d->titleLabel()->text(), "#1 · One");
    EXPECT_EQ(fullText(d->metaLabel()), "ann  feat-1 → main");
    EXPECT_EQ(d->tabButton(0)->text(), "Diff (4)");
    EXPECT_EQ(screen->state().collapsed, QSet<QString>{"long.txt"});
    ASSERT_EQ(d->fileBlocks().size(), 4);
    EXPECT_EQ(d->patchOf(0), nullptr);
    ASSERT_NE(d->patchOf(1), nullptr);
    EXPECT_EQ(d->patchOf(1)->rowCount(), 120);
    EXPECT_EQ(d->fileBlocks()[2]->findChild<QLabel *>("crNoPatch")->text(), "Patch unavailable (binary or too large).");
    EXPECT_GE(d->patchOf(1)->width(), 600);

    // Rows follow the start of their line; an empty line keeps its row as a blank.
    PatchView *p = d->patchOf(3);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->rowCount(), 8);
    const auto &c = AppTheme::colors();
    const QColor none;
    const QList<QColor> backgrounds{none, none, AppTheme::withOpacity(c.primary, 0.08), none, AppTheme::withOpacity(c.error, 0.10),
                                    AppTheme::withOpacity(QColor(0x4CAF50), 0.12), none, none};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p->rowBackground(i), backgrounds[i]) << p->rowText(i).toStdString();
    EXPECT_EQ(p->rowForeground(2), c.primary);
    EXPECT_EQ(p->rowText(6), " ");

    // The header folds and unfolds.
    QTest::mouseClick(d->fileBlocks()[0]->findChild<QWidget *>("crFileHeader"), Qt::LeftButton);
    ASSERT_NE(d->patchOf(0), nullptr);
    EXPECT_EQ(d->patchOf(0)->rowCount(), 121);
    QTest::mouseClick(d->fileBlocks()[1]->findChild<QWidget *>("crFileHeader"), Qt::LeftButton);
    EXPECT_EQ(d->patchOf(1), nullptr);
    EXPECT_EQ(screen->state().collapsed, QSet<QString>{"exact.txt"});

    // A failed file list goes to the list's error line; no files: the empty text.
    answer("/repos/octo/app/pulls/1/files?per_page=100", R"({"message":"Server Error"})", 500);
    await(screen->_openPr(pr(1)), 5000);
    EXPECT_EQ(screen->list()->errorLine()->text(), "GitHub 500: Server Error");
    ASSERT_NE(d->noFiles(), nullptr);
    EXPECT_EQ(d->noFiles()->text(), "No changed files.");
}

TEST_F(CodeReviewScreenTest, OpenInBrowserOpensOnlyWebAddresses) {
    addAccount(account("a1"));
    githubWith(Json::array({ghPull(1, "Web"), ghPull(2, "Script", {{"html_url", "javascript:alert(1)"}})}));
    openScreen();
    openPr(1, Json::array());
    screen->detail()->browserButton()->click();
    openPr(2, Json::array());
    screen->detail()->browserButton()->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://github.test/octo/app/pull/1")});
}

// ---- the AI review ----

class CodeReviewAiTest : public CodeReviewScreenTest {
protected:
    void SetUp() override {
        CodeReviewScreenTest::SetUp();
        ai = &registry->get<AiAssistantProvider>();
        await(ai->init(), 10000);
        await(ai->setActiveType(AiProviderType::groq), 10000);
        await(ai->updateConfig(ai->activeConfig().copyWith(QStringLiteral("gsk-test"))), 10000);
        addAccount(account("a1"));
        githubWith(Json::array({ghPull(1, "Refactor"), ghPull(2, "Empty")}));
        openScreen();
    }
    static QString content(const HttpExchange &r, const char *role) {
        const Json body = aitest::bodyOf(r);
        for (const Json &m : body["messages"])
            if (m["role"] == role) return QString::fromStdString(m["content"].get<std::string>());
        return QString();
    }
    void review() {
        screen->detail()->aiButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->state().aiBusy; }, 10000));
    }

    QString reply = "  Looks risky.\n";
    int status = 200;
    LoopbackHttpServer aiServer{[this](const HttpExchange &) {
        if (status != 200) return HttpAnswer{.status = status, .body = R"({"error":{"message":"quota exceeded"}})"};
        return aitest::answer(AiProviderType::groq, reply);
    }};
    aitest::AiRoute route{aiServer, 5000, 2000};
    AiAssistantProvider *ai = nullptr;
};

TEST_F(CodeReviewAiTest, TheReviewSendsTheFixedPromptAndTheDiffUpToTheLimit) {
    openPr(2, Json::array());
    screen->detail()->aiButton()->click();
    settle();
    EXPECT_TRUE(aiServer.requests().isEmpty()) << "no files, no review";

    const QString big(10000, 'x');
    openPr(1, Json::array({ghFile("a", big), ghFile("b", big), ghFile("c", big), ghFile("d", big)}));
    review();
    ASSERT_EQ(aiServer.requests().size(), 1);
    const HttpExchange sent = aiServer.requests().first();
    EXPECT_EQ(content(sent, "system"),
              QString::fromUtf8("Kamu reviewer kode senior. Tinjau diff pull request berikut. Jawab dalam Bahasa Indonesia, ringkas dan konkret. "
                                "Fokus pada: bug nyata, celah keamanan, kasus tepi yang belum ditangani, dan kesalahan penamaan/struktur yang "
                                "menyulitkan pemeliharaan. Sebutkan nama berkas dan potongan kodenya. Jangan memuji, jangan mengulang isi diff. "
                                "Kalau tidak ada masalah berarti, katakan itu."));
    const QString user = content(sent, "user");
    const QString files = "--- a (+1/-1)\n" + big + "\n--- b (+1/-1)\n" + big + "\n--- c (+1/-1)\n" + big + "\n";
    EXPECT_EQ(user, "Judul PR: Refactor\n\nDiff:\n```diff\n" + files + QString::fromUtf8("… (sisa berkas dipotong)\n") + "\n```");

    // The answer trimmed, in the box above the files.
    EXPECT_EQ(screen->state().aiReview, "Looks risky.");
    ASSERT_NE(screen->detail()->aiBox(), nullptr);
    EXPECT_EQ(screen->detail()->aiBox()->findChild<QLabel *>("crAiText")->text(), "Looks risky.");
    EXPECT_TRUE(screen->detail()->aiButton()->isEnabled());

    // Used as a comment: the input holds it and Comments opens, nothing is posted.
    answer("/repos/octo/app/issues/1/comments?per_page=100", "[]");
    screen->detail()->aiBox()->findChild<QPushButton *>("crAiToComment")->click();
    settle(200);
    EXPECT_EQ(screen->commentInput()->toPlainText(), "Looks risky.");
    EXPECT_EQ(screen->state().tabIndex, 2);
    for (const HttpExchange &e : host.requests()) EXPECT_NE(e.method, "POST");

    // Closing the box empties the review.
    screen->detail()->aiBox()->findChild<QPushButton *>("crAiClose")->click();
    EXPECT_EQ(screen->state().aiReview, "");
    EXPECT_EQ(screen->detail()->aiBox(), nullptr);
}

TEST_F(CodeReviewAiTest, AFailedReviewSaysSo) {
    status = 429;
    openPr(1, Json::array({ghFile("a", "+x")}));
    review();
    EXPECT_TRUE(toast().startsWith("AI gagal: ")) << toast().toStdString();
    EXPECT_TRUE(toast().contains("quota exceeded")) << toast().toStdString();
    EXPECT_EQ(screen->state().aiReview, "");
    EXPECT_EQ(screen->detail()->aiBox(), nullptr);
    EXPECT_TRUE(screen->detail()->aiButton()->isEnabled());
}

// ---- comments ----

TEST_F(CodeReviewScreenTest, CommentsLoadOnceAndSendingReloadsThem) {
    addAccount(account("a1"));
    githubWith(Json::array({ghPull(1, "One")}));
    openScreen();
    openPr(1, Json::array());
    const QString list = "/repos/octo/app/issues/1/comments?per_page=100";
    const QString post = "/repos/octo/app/issues/1/comments";
    answer(list, R"([{"user":{"login":"cy"},"body":"First!","created_at":"2024-05-01T10:07:00Z"}])");
    screen->detail()->tabButton(2)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->detail()->commentCards().size() == 1; }, 5000));
    QWidget *card = screen->detail()->commentCards()[0];
    EXPECT_EQ(card->findChild<QLabel *>("crCommentAuthor")->text(), "cy");
    EXPECT_EQ(card->findChild<QLabel *>("crCommentTime")->text(),
              QDateTime(QDate(2024, 5, 1), QTime(10, 7), Qt::UTC).toLocalTime().toString("yyyy-MM-dd HH:mm"));
    EXPECT_EQ(card->findChild<QLabel *>("crCommentBody")->text(), "First!");
    screen->detail()->tabButton(0)->click();
    screen->detail()->tabButton(2)->click();
    settle();
    EXPECT_EQ(count(list), 1) << "held comments are not fetched again";

    // Blanks only: nothing is sent and the input keeps them.
    screen->commentInput()->setPlainText("  \n ");
    await(screen->_sendComment(), 5000);
    EXPECT_EQ(count(post), 0);
    EXPECT_EQ(screen->commentInput()->toPlainText(), "  \n ");

    // A refusal keeps the text, and the draft kept of it.
    answer(post, R"({"message":"Resource not accessible by integration"})", 403);
    screen->commentInput()->setPlainText("  LGTM  ");
    EXPECT_TRUE(await(screen->saveUnsavedChanges(), 5000));
    EXPECT_EQ(count(post), 0) << "keeping the draft posts nothing";
    screen->detail()->sendButton()->click();
    EXPECT_FALSE(screen->detail()->sendButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->state().sending; }, 5000));
    EXPECT_EQ(toast(), "GitHub 403: Resource not accessible by integration");
    EXPECT_EQ(screen->commentInput()->toPlainText(), "  LGTM  ");
    EXPECT_TRUE(screen->detail()->sendButton()->isEnabled());
    EXPECT_EQ(Preferences::instance().getString(CodeReviewScreen::kCommentDraftKey), "  LGTM  ");

    // Sent: trimmed, the input cleared, the list fetched again, then the message.
    answer(post, R"({"id":5})", 201);
    answer(list, R"([{"user":{"login":"cy"},"body":"First!"},{"user":{"login":"ann"},"body":"LGTM"}])");
    await(screen->_sendComment(), 5000);
    const HttpExchange sent = host.requests()[targets().lastIndexOf(post)];
    EXPECT_EQ(Json::parse(sent.body.toStdString()), Json({{"body", "LGTM"}}));
    EXPECT_EQ(screen->commentInput()->toPlainText(), "");
    EXPECT_EQ(count(list), 2);
    EXPECT_EQ(screen->detail()->commentCards().size(), 2);
    EXPECT_EQ(toast(), "Comment sent.");
    EXPECT_FALSE(Preferences::instance().contains(CodeReviewScreen::kCommentDraftKey)) << "the draft went with the comment";
    EXPECT_FALSE(screen->hasUnsavedChanges());
}

// A comment typed and not sent is work: kept as a draft it opens with the next screen; a
// discarded edit is no longer asked about and leaves the draft as it was.
TEST_F(CodeReviewScreenTest, AnUnsentCommentIsKeptAsTheDraftTheFieldOpensWith) {
    openScreen();
    EXPECT_FALSE(screen->hasUnsavedChanges());
    screen->commentInput()->setPlainText(" \n ");
    EXPECT_FALSE(screen->hasUnsavedChanges()) << "blanks are no work";
    screen->commentInput()->setPlainText("Needs a test for the empty cart\nand one more line");
    EXPECT_TRUE(screen->hasUnsavedChanges());
    EXPECT_EQ(screen->unsavedSummary(), "review comment: Needs a test for the empty cart");
    EXPECT_TRUE(await(screen->saveUnsavedChanges(), 5000));
    EXPECT_FALSE(screen->hasUnsavedChanges());

    delete screen;
    openScreen();
    EXPECT_EQ(screen->commentInput()->toPlainText(), "Needs a test for the empty cart\nand one more line");
    EXPECT_FALSE(screen->hasUnsavedChanges()) << "the restored draft is no new work";
    screen->commentInput()->appendPlainText("typed, then dropped");
    EXPECT_TRUE(screen->hasUnsavedChanges());
    screen->discardUnsavedChanges();
    EXPECT_FALSE(screen->hasUnsavedChanges());
    EXPECT_EQ(Preferences::instance().getString(CodeReviewScreen::kCommentDraftKey),
              "Needs a test for the empty cart\nand one more line");
}

// ---- CI ----

TEST_F(CodeReviewScreenTest, CiRunsJobsAndTheFirstFailedJobsLog) {
    addAccount(account("a1"));
    githubWith(Json::array({ghPull(1, "One")}));
    openScreen();
    openPr(1, Json::array());
    const QString runs = "/repos/octo/app/actions/runs?per_page=20&branch=feat-1";
    answer(runs, dump({{"workflow_runs",
                        Json::array({{{"id", 100}, {"name", "CI"}, {"head_branch", "feat-1"}, {"status", "completed"}, {"conclusion", "failure"},
                                      {"run_started_at", "2024-05-01T10:00:00Z"}, {"updated_at", "2024-05-01T10:01:05.900Z"}},
                                     {{"id", 101}, {"name", "Lint"}, {"head_branch", "feat-1"}, {"status", "completed"}, {"conclusion", "success"}}})}}));
    answer("/repos/octo/app/actions/runs/100/jobs",
           dump({{"jobs", Json::array({{{"id", 1}, {"name", "build"}, {"status", "completed"}, {"conclusion", "success"}},
                                       {{"id", 2}, {"name", "test"}, {"status", "completed"}, {"conclusion", "failure"}},
                                       {{"id", 3}, {"name", "e2e"}, {"status", "completed"}, {"conclusion", "failure"}}})}}));
    answer("/repos/octo/app/actions/runs/101/jobs", dump({{"jobs", Json::array({{{"id", 4}, {"name", "lint"}, {"conclusion", "success"}}})}}));
    const QString log2 = "/repos/octo/app/actions/jobs/2/logs";
    answer(log2, QByteArray(60000, 'a'));
    answer("/repos/octo/app/actions/jobs/3/logs", "B" + QByteArray(60000, 'c'));

    screen->detail()->tabButton(1)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state().jobLog.size() == 60000; }, 5000));
    CodeReviewDetail *d = screen->detail();
    ASSERT_EQ(d->runRows().size(), 2);
    EXPECT_TRUE(d->runRows()[0]->property("highlighted").toBool());
    EXPECT_EQ(fullText(d->runRows()[0]->findChild<QWidget *>("crRunMeta")), "feat-1 · 65s");
    EXPECT_EQ(fullText(d->runRows()[1]->findChild<QWidget *>("crRunMeta")), "feat-1");
    ASSERT_EQ(d->jobChips().size(), 3);
    ASSERT_NE(d->logView(), nullptr);
    EXPECT_EQ(d->logView()->toPlainText(), QString(60000, 'a'));
    EXPECT_EQ(count("/repos/octo/app/actions/jobs/3/logs"), 0) << "only the first failed job's log";

    // A log past 60,000 characters keeps its end.
    d->jobChips()[2]->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state().jobLog.startsWith(QString::fromUtf8("… (1 ")); }, 5000));
    EXPECT_EQ(screen->state().jobLog, QString::fromUtf8("… (1 karakter awal dipotong)\n\n") + QString(60000, 'c'));

    // A failing log shows its message in the log area.
    answer("/repos/octo/app/actions/jobs/1/logs", R"({"message":"Gone"})", 410);
    d->jobChips()[0]->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state().jobLog == "GitHub 410: Gone"; }, 5000));
    EXPECT_EQ(d->logView()->toPlainText(), "GitHub 410: Gone");

    // A run without a failed job opens no log.
    d->runRows()[1]->setFocus();
    QTest::mouseClick(d->runRows()[1], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state().jobs.size() == 1; }, 5000));
    ASSERT_NE(d->pickJob(), nullptr);
    EXPECT_EQ(d->pickJob()->text(), "Pick a job to see its log.");

    // Runs once loaded: another visit of the tab asks nothing.
    const qsizetype before = host.requests().size();
    d->tabButton(0)->click();
    d->tabButton(1)->click();
    settle();
    EXPECT_EQ(host.requests().size(), before);
    EXPECT_EQ(count(runs), 1);
}

TEST_F(CodeReviewScreenTest, CiWithoutRunsOffersRefreshAndAnInboxRequestUsesItsOwnRepository) {
    addAccount(account("a1"));
    githubWith(Json::array({ghPull(1, "One")}));
    openScreen();
    openPr(1, Json::array());
    answer("/repos/octo/app/actions/runs?per_page=20&branch=feat-1", R"({"workflow_runs":[]})");
    screen->detail()->tabButton(1)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->detail()->noCi() != nullptr && !screen->state().detailLoading; }, 5000));
    EXPECT_EQ(screen->detail()->noCi()->findChild<QLabel *>("crNoCiText")->text(), "No pipeline for this branch yet.");
    screen->detail()->noCi()->findChild<QPushButton *>("crCiRefresh")->click();
    settle(200);
    EXPECT_EQ(count("/repos/octo/app/actions/runs?per_page=20&branch=feat-1"), 2);

    // A search result of another repository: its runs, without a branch filter.
    GitPullRequest far;
    far.number = 9;
    far.repoFullName = "far/away";
    far.state = "open";
    answer("/repos/far/away/pulls/9/files?per_page=100", "[]");
    answer("/repos/far/away/actions/runs?per_page=20", R"({"workflow_runs":[]})");
    await(screen->_openPr(far), 5000);
    await(screen->_loadCi(), 5000);
    EXPECT_EQ(count("/repos/far/away/actions/runs?per_page=20"), 1);

    // A refused run list: a red message, the loading flag cleared.
    answer("/repos/far/away/actions/runs?per_page=20", R"({"message":"Forbidden"})", 403);
    await(screen->_loadCi(), 5000);
    EXPECT_EQ(toast(), "GitHub 403: Forbidden");
    EXPECT_FALSE(screen->state().detailLoading);
}

// ---- merge ----

TEST_F(CodeReviewScreenTest, MergingAsksTheMethodAndWarnsOnFailedCi) {
    addAccount(account("g1", GitProvider::gitlab));
    answer("/api/v4/user", R"({"username":"ann"})");
    answer(kGlRepos, dump(Json::array({{{"id", 42}, {"path_with_namespace", "grp/app"}}})));
    answer(kGlMrs, dump(Json::array({{{"iid", 1}, {"title", "Red"}, {"pipeline", {{"status", "failed"}}}},
                                     {{"iid", 2}, {"title", "Merged"}, {"state", "merged"}},
                                     {{"iid", 3}, {"title", "Closed"}, {"state", "closed"}}})));
    answer("/api/v4/projects/42/merge_requests/1/changes", R"({"changes":[]})");
    answer("/api/v4/projects/42/merge_requests/2/changes", R"({"changes":[]})");
    answer("/api/v4/projects/42/merge_requests/3/changes", R"({"changes":[]})");
    openScreen();

    for (int n : {2, 3}) {
        await(screen->_openPr(pr(n)), 5000);
        EXPECT_FALSE(screen->detail()->mergeButton()->isEnabled()) << n;
    }
    await(screen->_openPr(pr(1)), 5000);
    EXPECT_TRUE(screen->detail()->mergeButton()->isEnabled());

    // Dismissed: nothing is sent.
    const qsizetype before = host.requests().size();
    QFuture<void> merging = screen->_merge();
    ASSERT_NE(screen->mergeDialog(), nullptr);
    EXPECT_EQ(screen->mergeDialog()->findChild<QLabel *>("crDialogTitle")->text(), "Merge #1");
    ASSERT_NE(screen->mergeDialog()->warning(), nullptr);
    EXPECT_EQ(screen->mergeDialog()->warning()->text(), "CI for this PR FAILED. Merge anyway?");
    QStringList methods;
    for (QPushButton *b : screen->mergeDialog()->methodButtons()) methods << b->text();
    EXPECT_EQ(methods, (QStringList{"merge", "squash", "rebase"}));
    EXPECT_LT(screen->mergeDialog()->warning()->y(), screen->mergeDialog()->methodButtons()[0]->y());
    screen->mergeDialog()->close();
    await(merging, 5000);
    EXPECT_EQ(host.requests().size(), before);

    // Squash on GitLab: the query, no body; then the list again, the opened record kept.
    answer("/api/v4/projects/42/merge_requests/1/merge?squash=true", R"({"state":"merged"})");
    merging = screen->_merge();
    screen->mergeDialog()->methodButtons()[1]->click();
    await(merging, 5000);
    EXPECT_EQ(count("/api/v4/projects/42/merge_requests/1/merge?squash=true"), 1);
    EXPECT_TRUE(host.requests()[targets().indexOf("/api/v4/projects/42/merge_requests/1/merge?squash=true")].body.isEmpty());
    EXPECT_EQ(toast(), "PR merged.");
    EXPECT_EQ(count(kGlMrs), 2);
    EXPECT_EQ(screen->state().pr->number, 1);
    EXPECT_EQ(screen->state().pr->title, "Red");

    // A refusal: the message, nothing else.
    answer("/api/v4/projects/42/merge_requests/1/merge", R"({"message":"405 Method Not Allowed"})", 405);
    merging = screen->_merge();
    screen->mergeDialog()->methodButtons()[0]->click();
    await(merging, 5000);
    EXPECT_EQ(toast(), "GitLab 405: 405 Method Not Allowed");
    EXPECT_EQ(count(kGlMrs), 2);
}

// ---- new pull request ----

TEST_F(CodeReviewScreenTest, TheNewPullRequestDialogStartsFromTheDefaultsAndChecksItsFields) {
    addAccount(account("a1"));
    openScreen();
    const GitAccount a = store->accounts().first();
    const struct {
        QStringList branches;
        QString source, target;
    } starts[] = {
        {{"main", "feat"}, "feat", "main"},
        {{"main"}, "main", "main"},
        {{}, "", "main"},
        {{"feat", "fix"}, "feat", "main"}, // the default branch is not listed: the target shows none
    };
    for (const auto &s : starts) {
        auto *d = new NewPrDialog(screen, a, GitRepo{"11", "octo/app"}, s.branches);
        EXPECT_EQ(d->source(), s.source);
        EXPECT_EQ(d->target(), s.target);
        EXPECT_EQ(d->sourceBox()->currentText(), s.branches.contains(s.source) ? s.source : "");
        EXPECT_EQ(d->targetBox()->currentIndex(), int(s.branches.indexOf(s.target)));
        EXPECT_TRUE(d->titleField()->hasFocus());
        d->close();
    }

    const struct {
        const char *title;
        int source; // index into {"main", "feat"}; -1: leave
        bool sent;
    } checks[] = {{"", -1, false}, {"   ", -1, false}, {"Add X", 0, false}};
    for (const auto &k : checks) {
        auto *d = new NewPrDialog(screen, a, GitRepo{"11", "octo/app"}, {"main", "feat"});
        d->titleField()->setText(k.title);
        if (k.source >= 0) d->sourceBox()->activated(k.source);
        d->createButton()->click();
        EXPECT_EQ(d->errorLine()->text(), "Title is required and the source branch must differ from the target.") << k.title;
        EXPECT_TRUE(d->errorLine()->isVisibleTo(d));
        EXPECT_FALSE(d->isBusy());
        d->close();
    }
    auto *empty = new NewPrDialog(screen, a, GitRepo{"11", "octo/app"}, {});
    empty->titleField()->setText("Add X");
    empty->createButton()->click();
    EXPECT_EQ(empty->errorLine()->text(), "Title is required and the source branch must differ from the target.");
    empty->close();
    settle();
    EXPECT_EQ(count("/repos/octo/app/pulls"), 0);
}

TEST_F(CodeReviewScreenTest, CreatingKeepsTheFieldsOnARefusalAndOpensTheNewRequest) {
    addAccount(account("a1"));
    githubWith(Json::array({ghPull(1, "One")}));
    answer("/repos/octo/app/branches?per_page=100", R"([{"name":"main"},{"name":"feat"}])");
    openScreen();

    // A refused branch list: a red message and no dialog.
    answer("/repos/octo/app/branches?per_page=100", R"({"message":"Not Found"})", 404);
    await(screen->_newPr(), 5000);
    EXPECT_EQ(screen->newPrDialog(), nullptr);
    EXPECT_EQ(toast(), "GitHub 404: Not Found");

    answer("/repos/octo/app/branches?per_page=100", R"([{"name":"main"},{"name":"feat"}])");
    screen->newPrButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->newPrDialog() != nullptr; }, 5000));
    NewPrDialog *d = screen->newPrDialog();
    EXPECT_EQ(d->source(), "feat");
    QTest::keyClicks(d->titleField(), "  Add X  ");
    d->bodyField()->setPlainText("\n Why \n");
    d->draftSwitch()->click();

    answer("/repos/octo/app/pulls", R"({"message":"Validation Failed"})", 422);
    d->createButton()->click();
    EXPECT_TRUE(d->isBusy());
    EXPECT_FALSE(d->createButton()->isEnabled());
    EXPECT_TRUE(d->cancelButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d->isBusy(); }, 5000));
    EXPECT_EQ(screen->newPrDialog(), d) << "the dialog stays open";
    EXPECT_EQ(d->errorLine()->text(), "GitHub 422: Validation Failed");
    EXPECT_EQ(d->titleField()->text(), "  Add X  ");
    EXPECT_EQ(d->bodyField()->toPlainText(), "\n Why \n");
    EXPECT_TRUE(d->draftSwitch()->isChecked());
    EXPECT_EQ(Json::parse(host.requests().last().body.toStdString()),
              Json({{"title", "Add X"}, {"head", "feat"}, {"base", "main"}, {"body", "Why"}, {"draft", true}}));

    // Created: the list again, then the new request opens.
    answer("/repos/octo/app/pulls", dump(ghPull(7, "Add X", {{"draft", true}})), 201);
    answer(kGhPulls, dump(Json::array({ghPull(7, "Add X"), ghPull(1, "One")})));
    answer("/repos/octo/app/pulls/7/files?per_page=100", "[]");
    d->createButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state().pr && screen->state().pr->number == 7 && !screen->state().detailLoading; }, 5000));
    EXPECT_EQ(screen->newPrDialog(), nullptr);
    EXPECT_EQ(count(kGhPulls), 2);
    EXPECT_EQ(screen->list()->tiles().size(), 2);
    EXPECT_EQ(screen->detail()->titleLabel()->text(), "#7 · Add X");
    EXPECT_LT(targets().lastIndexOf(kGhPulls), targets().lastIndexOf("/repos/octo/app/pulls/7/files?per_page=100"));
}

// A typed title is work: Escape leaves the dialog open and Cancel asks; cancel keeps it, discard
// closes without a request, save is Create. An untouched dialog's Cancel closes at once.
TEST_F(CodeReviewScreenTest, CancellingATypedNewPullRequestAsksFirst) {
    addAccount(account("a1"));
    openScreen();
    const GitAccount a = store->accounts().first();
    answer("/repos/octo/app/pulls", dump(ghPull(9, "Add Y")), 201);
    const struct {
        const char *name;
        const char *title; // empty: untouched
        const char *button; // null: no question
        bool closes;
        int sent;
    } cases[] = {
        {"untouched", "", nullptr, true, 0},
        {"cancel", "Add Y", "unsavedCancel", false, 0},
        {"discard", "Add Y", "unsavedDiscard", true, 0},
        {"save", "Add Y", "unsavedSave", true, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = count("/repos/octo/app/pulls");
        const QPointer<NewPrDialog> d = new NewPrDialog(screen, a, GitRepo{"11", "octo/app"}, {"main", "feat"});
        auto result = d->result();
        QTest::keyClicks(d->titleField(), c.title);
        if (*c.title) {
            QTest::keyClick(d->titleField(), Qt::Key_Escape);
            QCoreApplication::processEvents();
            ASSERT_TRUE(d && d->isVisible()) << "Escape keeps typed work";
        }
        d->cancelButton()->click();
        if (c.button) {
            ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, c.button, 5000));
        }
        if (c.closes) {
            ASSERT_TRUE(async::waitFor(result, 5000));
            EXPECT_EQ(result.result().has_value(), c.sent > 0);
        } else {
            settle();
            EXPECT_TRUE(d && d->isVisible());
            EXPECT_TRUE(d->hasUnsavedChanges());
            delete d;
        }
        EXPECT_EQ(count("/repos/octo/app/pulls") - before, c.sent);
    }
}

TEST_F(CodeReviewScreenTest, ANewGitLabDraftCarriesItInTheTitle) {
    addAccount(account("g1", GitProvider::gitlab));
    answer("/api/v4/user", R"({"username":"ann"})");
    answer(kGlRepos, dump(Json::array({{{"id", 42}, {"path_with_namespace", "grp/app"}, {"default_branch", "develop"}}})));
    answer(kGlMrs, "[]");
    answer("/api/v4/projects/42/repository/branches?per_page=100", R"([{"name":"develop"},{"name":"topic"}])");
    answer("/api/v4/projects/42/merge_requests", R"({"iid":4,"title":"Draft: T","source_branch":"topic","target_branch":"develop"})", 201);
    answer("/api/v4/projects/42/merge_requests/4/changes", R"({"changes":[]})");
    openScreen();
    QFuture<void> creating = screen->_newPr();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->newPrDialog() != nullptr; }, 5000));
    screen->newPrDialog()->titleField()->setText("T");
    screen->newPrDialog()->draftSwitch()->click();
    screen->newPrDialog()->createButton()->click();
    await(creating, 5000);
    EXPECT_EQ(host.requests()[targets().indexOf("/api/v4/projects/42/merge_requests")].body.toStdString(),
              R"({"title":"Draft: T","source_branch":"topic","target_branch":"develop","description":""})");
    EXPECT_EQ(screen->state().pr->number, 4);
}

} // namespace code_review_screen_test
