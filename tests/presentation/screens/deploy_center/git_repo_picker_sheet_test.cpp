// The git repository picker against a loopback GitHub stand-in, over the real account store
// and SecureStore: accounts as the store notifies, the repository search, the branch order and
// the default fallback, the clone URL chosen, and the add-account dialog's connect (required
// token, label rules, a rejected token, a dialog closed mid-check, a refused plain address).
#include <QSignalSpy>

#include "domain/services/git_hosting/git_hosting_http.h"
#include "presentation/screens/deploy_center/deploy_center_fixture.h"
#include "presentation/screens/deploy_center/git_repo_picker_sheet.h"
#include "presentation/widgets/floating_message.h"
#include "support/loopback_http_server.h"
#include "support/screenshot_folder.h"

namespace git_repo_picker_sheet_test {

namespace {
using testawait::await;
using testawait::spinUntil;
using Step = _GitRepoPickerSheet::_GitStep;

const QString kRepos = "/user/repos?per_page=100&sort=updated&affiliation=owner,collaborator,organization_member";

class GitRepoPickerTest : public deploycentertest::DeployCenterFixture {
protected:
    GitRepoPickerTest()
        : server([this](const HttpExchange &e) {
              const auto it = answers.constFind(e.rawTarget);
              return it != answers.constEnd() ? *it : HttpAnswer{.status = 404, .body = R"({"message":"Not Found"})"};
          }) {}
    void SetUp() override {
        DeployCenterFixture::SetUp();
        answers[kRepos] = HttpAnswer{.body = R"([
            {"id":1,"full_name":"acme/shop-api","default_branch":"trunk","clone_url":"https://h/acme/shop-api.git","ssh_url":"git@h:acme/shop-api.git","private":true},
            {"id":2,"full_name":"acme/blog","default_branch":"main","clone_url":"https://h/acme/blog.git","private":false},
            {"id":3,"full_name":"me/Shop-Front","default_branch":"main","clone_url":"https://h/me/front.git","ssh_url":"git@h:me/front.git"}])"};
        answers["/repos/acme/shop-api/branches?per_page=100"] =
            HttpAnswer{.body = R"([{"name":"b-fix"},{"name":"Alpha"},{"name":"trunk"},{"name":"a-dev"}])"};
        answers["/repos/acme/blog/branches?per_page=100"] = HttpAnswer{.body = "[]"};
        answers["/repos/me/Shop-Front/branches?per_page=100"] = HttpAnswer{.status = 502, .body = R"({"message":"upstream down"})"};
        answers["/user"] = HttpAnswer{.body = R"({"login":"octo"})"};
    }
    void TearDown() override {
        GitHostingHttp::setLimitForTesting(0);
        DeployCenterFixture::TearDown();
    }
    GitAccount account() const { return GitAccount("acc-1", "Work", GitProvider::github, "tok-s3cret", server.baseUrl()); }
    _GitRepoPickerSheet *open() {
        auto *s = new _GitRepoPickerSheet(window.get(), git.get());
        s->open();
        return s;
    }
    int requestsTo(const QString &target) const {
        int n = 0;
        for (const HttpExchange &ex : server.requests()) n += ex.rawTarget == target;
        return n;
    }
    QStringList rowTitles(_GitRepoPickerSheet *s) const { return texts(allShown<QLabel>(s, "gitPickRowTitle")); }
    _GitAddAccountDialog *dialogWith(_GitRepoPickerSheet *s, const QString &token, const QString &base) {
        _GitAddAccountDialog *d = s->_showAddAccount();
        d->findChild<QLineEdit *>("gitAccountToken")->setText(token);
        d->findChild<QLineEdit *>("gitAccountBaseUrl")->setText(base);
        return d;
    }

    QHash<QString, HttpAnswer> answers;
    LoopbackHttpServer server;
};

} // namespace

TEST_F(GitRepoPickerTest, AccountsFollowTheStoreAndDeleteWithoutAQuestion) {
    _GitRepoPickerSheet *s = open();
    ASSERT_NE(shown<QPushButton>("gitPickAddFirst"), nullptr);
    EXPECT_TRUE(allShown<QLabel>(s, "gitPickEmpty").first()->text().startsWith("No Git accounts yet.\n"));
    await(git->add(account()));
    EXPECT_EQ(rowTitles(s), QStringList{"Work"});
    EXPECT_EQ(texts(allShown<QLabel>(s, "gitPickRowSubtitle")), QStringList{"GitHub"});
    QTest::mouseClick(shown<QPushButton>("gitPickDeleteAccount"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return git->accounts().isEmpty(); }, 5000));
    EXPECT_NE(shown<QPushButton>("gitPickAddFirst"), nullptr);
    EXPECT_EQ(activeConfirm(), nullptr);
}

TEST_F(GitRepoPickerTest, SearchBranchesAndTheCloneUrl) {
    await(git->add(account()));
    _GitRepoPickerSheet *s = open();
    s->_pickAccount(git->accounts().first());
    ASSERT_TRUE(settled(s));
    EXPECT_EQ(s->title(), "Pick Repo · Work");
    EXPECT_EQ(rowTitles(s), (QStringList{"acme/shop-api", "acme/blog", "me/Shop-Front"}));
    const struct {
        QString search;
        QStringList shown;
    } searches[] = {{"  SHOP ", {"acme/shop-api", "me/Shop-Front"}}, {"BLOG", {"acme/blog"}}, {"zzz", {}}};
    for (const auto &c : searches) {
        type(shown<QLineEdit>("gitPickSearch"), c.search);
        EXPECT_EQ(rowTitles(s), c.shown) << c.search.toStdString();
    }
    EXPECT_EQ(texts(allShown<QLabel>(s, "gitPickEmpty")), QStringList{"No matching repos."});
    s->setSearch("");

    // The default first and marked, the rest by character code.
    s->_pickRepo(s->repos().at(0));
    ASSERT_TRUE(settled(s));
    EXPECT_EQ(s->title(), "Pick Branch · acme/shop-api");
    EXPECT_EQ(rowTitles(s), (QStringList{"trunk", "Alpha", "a-dev", "b-fix"}));
    EXPECT_EQ(texts(allShown<QLabel>(s, "gitPickRowSubtitle")), QStringList{"default branch"});
    QSignalSpy picked(s, &_GitRepoPickerSheet::picked);
    s->_returnResult("a-dev");
    ASSERT_EQ(picked.count(), 1);
    const auto pick = picked.first().first().value<GitRepoPick>();
    EXPECT_EQ(pick.branch, "a-dev");
    EXPECT_EQ(pick.fullName, "acme/shop-api");
    EXPECT_EQ(pick.url, "git@h:acme/shop-api.git");
}

TEST_F(GitRepoPickerTest, EmptyOrFailedBranchListingOffersTheDefaultAlone) {
    await(git->add(account()));
    const struct {
        int repo;
        QString error;
        QString url;
    } cases[] = {{1, "", "https://h/acme/blog.git"}, // no SSH URL: the HTTPS one
                 {2, "Branches could not be read (GitHub 502: upstream down). Using default: main.", "git@h:me/front.git"}};
    for (const auto &c : cases) {
        _GitRepoPickerSheet *s = open();
        s->_pickAccount(git->accounts().first());
        ASSERT_TRUE(settled(s));
        s->_pickRepo(s->repos().at(c.repo));
        ASSERT_TRUE(settled(s));
        EXPECT_EQ(s->errorText(), c.error);
        EXPECT_EQ(rowTitles(s), QStringList{"main"});
        EXPECT_EQ(texts(allShown<QLabel>(s, "gitPickRowSubtitle")), QStringList{"default branch"});
        QSignalSpy picked(s, &_GitRepoPickerSheet::picked);
        QTest::mouseClick(shown<QWidget>("gitPickBranch"), Qt::LeftButton);
        ASSERT_EQ(picked.count(), 1);
        EXPECT_EQ(picked.first().first().value<GitRepoPick>().branch, "main");
        EXPECT_EQ(picked.first().first().value<GitRepoPick>().url, c.url);
    }
}

TEST_F(GitRepoPickerTest, FailedRepositoryListingAndBackWithoutRefetch) {
    answers[kRepos] = HttpAnswer{.status = 401, .body = R"({"message":"Bad credentials"})"};
    await(git->add(account()));
    _GitRepoPickerSheet *s = open();
    s->_pickAccount(git->accounts().first());
    ASSERT_TRUE(settled(s));
    EXPECT_EQ(s->errorText(), "Failed to fetch repos: GitHub 401: Bad credentials");
    EXPECT_EQ(texts(allShown<QLabel>(s, "gitPickEmpty")), QStringList{"No matching repos."});
    s->_back();
    EXPECT_EQ(s->step(), Step::accounts);
    EXPECT_EQ(s->errorText(), "");
    EXPECT_EQ(requestsTo(kRepos), 1);
}

TEST_F(GitRepoPickerTest, ConnectStoresOnlyAnAcceptedToken) {
    _GitRepoPickerSheet *s = open();
    // A blank token is refused before any request.
    for (const QString &token : {QString(""), QString("   ")}) {
        _GitAddAccountDialog *d = dialogWith(s, token, server.baseUrl());
        d->connectAccount();
        EXPECT_EQ(d->errorText(), "Token is required.");
        EXPECT_FALSE(d->isBusy());
        d->close();
    }
    // A plain address off this machine is refused before any request.
    {
        _GitAddAccountDialog *d = dialogWith(s, "tok", "http://git.example.com");
        d->connectAccount();
        EXPECT_EQ(d->errorText(), tr_("dc_base_url_insecure"));
        d->close();
    }
    EXPECT_TRUE(server.requests().isEmpty());

    // A rejected token: the service's message, both buttons back, nothing stored.
    answers["/user"] = HttpAnswer{.status = 401, .body = R"({"message":"Bad credentials"})"};
    _GitAddAccountDialog *d = dialogWith(s, " tok-1 ", server.baseUrl());
    d->connectAccount();
    EXPECT_TRUE(d->isBusy());
    EXPECT_FALSE(d->findChild<QPushButton *>("gitAccountCancel")->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return !d->isBusy(); }, 8000));
    EXPECT_EQ(d->errorText(), "Token rejected / failed: GitHub 401: Bad credentials");
    EXPECT_TRUE(d->findChild<QPushButton *>("gitAccountCancel")->isEnabled());
    EXPECT_TRUE(d->findChild<QPushButton *>("gitAccountConnect")->isEnabled());
    EXPECT_TRUE(git->accounts().isEmpty());

    // Accepted: an empty label takes the provider's name, the row shows without reopening.
    answers["/user"] = HttpAnswer{.body = R"({"login":"octo"})"};
    d->findChild<QLineEdit *>("gitAccountLabel")->setText("  ");
    d->connectAccount();
    ASSERT_TRUE(spinUntil([&] { return git->accounts().size() == 1; }, 8000));
    const GitAccount stored = git->accounts().first();
    EXPECT_EQ(stored.label(), "GitHub");
    EXPECT_EQ(stored.token(), "tok-1");
    EXPECT_EQ(stored.baseUrl(), server.baseUrl());
    EXPECT_TRUE(stored.id().startsWith("git_"));
    EXPECT_EQ(server.requests().last().header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(rowTitles(s), QStringList{"GitHub"});
    ASSERT_TRUE(spinUntil([&] { return FloatingMessage::current(s) == "Account GitHub (@octo) connected ✓"; }, 3000))
        << FloatingMessage::current(s).toStdString();
    EXPECT_EQ(s->step(), Step::accounts);
}

TEST_F(GitRepoPickerTest, LabelFollowsTheProviderUntilTyped) {
    _GitRepoPickerSheet *s = open();
    _GitAddAccountDialog *d = s->_showAddAccount();
    QLineEdit *label = d->findChild<QLineEdit *>("gitAccountLabel");
    QLineEdit *base = d->findChild<QLineEdit *>("gitAccountBaseUrl");
    EXPECT_EQ(label->text(), "GitHub");
    EXPECT_EQ(base->placeholderText(), GitAccount::defaultBaseUrl(GitProvider::github));
    QTest::mouseClick(d->findChild<QPushButton *>("gitSegment_gitlab"), Qt::LeftButton);
    EXPECT_EQ(d->provider(), GitProvider::gitlab);
    EXPECT_EQ(label->text(), "GitLab");
    EXPECT_EQ(base->placeholderText(), GitAccount::defaultBaseUrl(GitProvider::gitlab));
    label->setText("Company");
    d->chooseProvider(GitProvider::github);
    EXPECT_EQ(label->text(), "Company");
}

TEST_F(GitRepoPickerTest, ClosingTheDialogDuringTheCheckStoresNothing) {
    answers["/user"] = HttpAnswer{.body = R"({"login":"octo"})", .delayMs = 300};
    _GitRepoPickerSheet *s = open();
    _GitAddAccountDialog *d = dialogWith(s, "tok", server.baseUrl());
    d->connectAccount();
    ASSERT_TRUE(spinUntil([&] { return requestsTo("/user") == 1; }, 5000));
    d->close();
    EXPECT_FALSE(spinUntil([&] { return !git->accounts().isEmpty(); }, 900));
}

TEST_F(GitRepoPickerTest, Screenshots) {
    if (qEnvironmentVariableIsEmpty("WF_SCREENSHOT")) GTEST_SKIP() << "set WF_SCREENSHOT to save the pictures";
    await(git->add(account()));
    await(git->add(GitAccount("acc-2", "Self-hosted lab", GitProvider::gitlab, "t", server.baseUrl())));
    shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
        _GitRepoPickerSheet *s = open();
        QTest::qWait(300);
        shotfolder::save(*window, "gitpick-accounts-" + suffix);
        s->_pickAccount(git->accounts().first());
        ASSERT_TRUE(settled(s));
        QTest::qWait(300);
        shotfolder::save(*window, "gitpick-repos-" + suffix);
        s->_pickRepo(s->repos().first());
        ASSERT_TRUE(settled(s));
        QTest::qWait(300);
        shotfolder::save(*window, "gitpick-branches-" + suffix);
        s->_back();
        s->_back();
        _GitAddAccountDialog *d = dialogWith(s, "", "http://git.example.com");
        d->findChild<QLineEdit *>("gitAccountToken")->setText("ghp_secret");
        d->connectAccount();
        QTest::qWait(300);
        shotfolder::save(*window, "gitpick-add-account-" + suffix);
        d->close();
        s->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
}

} // namespace git_repo_picker_sheet_test
