#include <QDateTime>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/services/security/secure_store.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "presentation/providers/git_account_provider.h"
#include "support/await.h"
#include "support/empty_keychain.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace git_account_provider_test {

namespace {
using testawait::await;
using testawait::failureOf;

const QString kKey = "git_accounts_v1";
const QString kBackup = "git_accounts_v1_unreadable_backup";

QString summary(const GitAccount &a) {
    return QStringList{a.id(), a.label(), GitProviders::name(a.provider()), a.token(), a.baseUrl()}.join('|');
}

QStringList summaries(const QList<GitAccount> &list) {
    QStringList out;
    for (const auto &a : list) out << summary(a);
    return out;
}

class GitAccountProviderTest : public testenv::KeyFilesTest {
protected:
    void SetUp() override {
        KeyFilesTest::SetUp();
        // Our own defaults, so no test depends on (or reaches) the public services.
        prefs().setString(GitAccount::kGithubDefaultKey, "https://gh.test/api");
        prefs().setString(GitAccount::kGitlabDefaultKey, "https://gl.test");
    }
    static Preferences &prefs() { return Preferences::instance(); }
    static QStringList stored() { return prefs().getStringList(kKey).value_or(QStringList{"<absent>"}); }
    static std::unique_ptr<GitAccountProvider> loaded() {
        auto p = std::make_unique<GitAccountProvider>();
        await(p->load(), 5000);
        await(p->whenSaved(), 5000);
        return p;
    }
    // The stored texts with every token revealed, so they compare across nonces.
    static QStringList storedRevealed() {
        QStringList out;
        for (const QString &text : stored()) {
            Json j = *json::parse(text);
            const QString token = QString::fromStdString(j["token"].get<std::string>());
            EXPECT_TRUE(SecureStore::isProtected(token)) << text.toStdString();
            j["token"] = await(SecureStore::reveal(token), 5000);
            out << json::dump(j);
        }
        return out;
    }
};
} // namespace

TEST_F(GitAccountProviderTest, StoredStatesLoadAllOrNothing) {
    struct Case {
        const char *name;
        QStringList texts;
        QStringList accounts; // id|label|provider|token|baseUrl; empty: none loaded
        bool unreadable = false;
    };
    const Case cases[] = {
        {"defaults", {R"({"id":"a","provider":"gitlab"})"}, {"a|Git|gitlab||https://gl.test"}},
        {"provider by exact name",
         {R"({"id":"b","provider":"GitLab"})", R"({"id":"c","provider":7})", R"({"id":"d","provider":"github"})"},
         {"b|Git|github||https://gh.test/api", "c|Git|github||https://gh.test/api", "d|Git|github||https://gh.test/api"}},
        {"address trimmed or defaulted",
         {R"({"id":"e","baseUrl":"  https://ghe.example/api/v3 "})", R"({"id":"f","provider":"gitlab","baseUrl":"   "})"},
         {"e|Git|github||https://ghe.example/api/v3", "f|Git|gitlab||https://gl.test"}},
        {"null counts as absent", {R"({"id":"g","label":null,"token":null,"baseUrl":null})"}, {"g|Git|github||https://gh.test/api"}},
        {"second not JSON", {R"({"id":"h"})", "{not json", R"({"id":"i"})"}, {}, true},
        {"not an object", {R"(["id","j"])"}, {}, true},
        {"id missing", {R"({"label":"L"})"}, {}, true},
        {"id a number", {R"({"id":5})"}, {}, true},
        {"token a number", {R"({"id":"k","token":5})"}, {}, true},
        {"protected token that does not open", {R"({"id":"l","token":"encv1:AAAA.BBBB"})"}, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prefs().remove(kKey);
        prefs().remove(kBackup);
        prefs().setStringList(kKey, c.texts);
        GitAccountProvider store;
        QSignalSpy notified(&store, &Store::changed);
        await(store.load(), 5000);
        EXPECT_EQ(notified.count(), 1);
        EXPECT_EQ(summaries(store.accounts()), c.accounts);
        EXPECT_EQ(prefs().getStringList(kBackup).has_value(), c.unreadable);
        if (c.unreadable) {
            EXPECT_EQ(*prefs().getStringList(kBackup), c.texts);
        }
    }
}

TEST_F(GitAccountProviderTest, AnAbsentListLoadsEmptyAndWritesNothing) {
    auto store = loaded();
    EXPECT_TRUE(store->accounts().isEmpty());
    EXPECT_FALSE(prefs().contains(kKey));
}

TEST_F(GitAccountProviderTest, SavingWritesAllFiveKeysInOrderWithTheTokenProtected) {
    prefs().setStringList(kKey, {R"({"id":"a","provider":"gitlab"})"});
    auto store = loaded();
    EXPECT_EQ(failureOf(store->add(GitAccount("b", "Work", GitProvider::github, "ghp_secret", " https://ghe.example/api ")), 5000), "");
    const QStringList texts = stored();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_FALSE(texts.join('\n').contains("ghp_secret"));
    EXPECT_EQ(storedRevealed(), (QStringList{R"({"id":"a","label":"Git","provider":"gitlab","token":"","baseUrl":"https://gl.test"})",
                                             R"({"id":"b","label":"Work","provider":"github","token":"ghp_secret","baseUrl":"https://ghe.example/api"})"}));

    auto again = loaded();
    EXPECT_EQ(summaries(again->accounts()),
              (QStringList{"a|Git|gitlab||https://gl.test", "b|Work|github|ghp_secret|https://ghe.example/api"}));
}

TEST_F(GitAccountProviderTest, AnUnreadableListIsKeptWhenTheNextChangeWrites) {
    const QStringList texts{R"({"id":"a","token":"t1"})", "{oops", R"({"id":"c"})"};
    prefs().setStringList(kKey, texts);
    auto store = loaded();
    EXPECT_TRUE(store->accounts().isEmpty());
    EXPECT_EQ(stored(), texts) << "loading alone writes nothing";

    EXPECT_EQ(failureOf(store->add(GitAccount("n", "New", GitProvider::gitlab, "glpat")), 5000), "");
    EXPECT_EQ(stored().size(), 1);
    EXPECT_EQ(*prefs().getStringList(kBackup), texts);
}

TEST_F(GitAccountProviderTest, APlainTokenIsSavedAgainProtectedButAProtectedListIsLeftAlone) {
    prefs().setStringList(kKey, {R"({"id":"a","token":""})", R"({"id":"b","token":"ghp_plain"})"});
    auto store = loaded();
    EXPECT_EQ(store->accounts().at(1).token(), "ghp_plain");
    EXPECT_FALSE(stored().join('\n').contains("ghp_plain"));
    EXPECT_EQ(storedRevealed().at(1), R"({"id":"b","label":"Git","provider":"github","token":"ghp_plain","baseUrl":"https://gh.test/api"})");

    const QStringList protectedTexts = stored();
    auto again = loaded();
    EXPECT_EQ(again->accounts().at(1).token(), "ghp_plain");
    EXPECT_EQ(stored(), protectedTexts) << "a fresh nonce would show a second save";

    // Only empty tokens in clear: nothing to protect, nothing saved.
    prefs().setStringList(kKey, {R"({"id":"c","token":""})"});
    auto empty = loaded();
    EXPECT_EQ(stored(), QStringList{R"({"id":"c","token":""})"});
}

TEST_F(GitAccountProviderTest, WithoutAKeyNothingIsWrittenAndTheChangeReportsWhy) {
    const QStringList before{R"({"id":"a","token":"ghp_plain"})"};
    prefs().setStringList(kKey, before);
    SecureStore::resetForTesting();
    Keychain::setInstance(std::make_unique<EmptyKeychain>());
    Keychain::setKeyFile(std::make_unique<EmptyKeychain>());

    auto store = loaded();
    EXPECT_EQ(stored(), before) << "the re-save is refused, the list stays as it was";
    QSignalSpy notified(store.get(), &Store::changed);
    EXPECT_EQ(failureOf(store->add(GitAccount("b", "B", GitProvider::github, "ghp_new")), 5000), "Kunci tidak tersedia.");
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(notified.count(), 1) << "the change lives in memory for the run";
    EXPECT_EQ(store->accounts().size(), 2);
    EXPECT_EQ(failureOf(store->remove("a"), 5000), "Kunci tidak tersedia.");
    EXPECT_EQ(stored(), before);
}

TEST_F(GitAccountProviderTest, ChangesNotifyAfterTheirWriteAndCopiesStayAsTheyWere) {
    auto store = loaded();
    const QList<GitAccount> before = store->accounts();
    QSignalSpy notified(store.get(), &Store::changed);
    await(store->add(GitAccount("x", "X", GitProvider::github, "t")), 5000);
    await(store->add(GitAccount("x", "X2", GitProvider::gitlab, "u")), 5000);
    await(store->add(GitAccount("y", "Y", GitProvider::github, "v")), 5000);
    EXPECT_TRUE(before.isEmpty());
    const QList<GitAccount> three = store->accounts();
    await(store->remove("x"), 5000);
    EXPECT_EQ(three.size(), 3);
    EXPECT_EQ(summaries(store->accounts()), QStringList{"y|Y|github|v|https://gh.test/api"});
    await(store->remove("nobody"), 5000);
    EXPECT_EQ(notified.count(), 5);
    EXPECT_EQ(stored().size(), 1);
}

TEST_F(GitAccountProviderTest, ChangesAskedBeforeTheLoadEndsWaitForIt) {
    prefs().setStringList(kKey, {R"({"id":"old","token":"ghp_plain"})"});
    GitAccountProvider store;
    QFuture<void> early = store.add(GitAccount("new", "N", GitProvider::github, "t"));
    EXPECT_FALSE(store.isLoaded());
    await(early, 5000);
    await(store.whenSaved(), 5000);
    EXPECT_EQ(summaries(store.accounts()), (QStringList{"old|Git|github|ghp_plain|https://gh.test/api", "new|N|github|t|https://gh.test/api"}));
    auto again = loaded();
    EXPECT_EQ(again->accounts().size(), 2);
}

TEST_F(GitAccountProviderTest, NewAccountsAndTheWritersStoreWhatTheyPromise) {
    // create: "git_" + microseconds + "_" + 0..99998, the provider's label, no token, its default.
    const QRegularExpression idForm("^git_(\\d+)_(\\d{1,5})$");
    QSet<QString> ids;
    for (GitProvider provider : {GitProvider::github, GitProvider::gitlab, GitProvider::github}) {
        const GitAccount a = GitAccount::create(provider);
        const auto match = idForm.match(a.id());
        ASSERT_TRUE(match.hasMatch()) << a.id().toStdString();
        EXPECT_LT(match.captured(2).toInt(), 99999);
        EXPECT_NEAR(match.captured(1).toLongLong() / 1000000.0, QDateTime::currentSecsSinceEpoch(), 5);
        EXPECT_EQ(summary(a).section('|', 1), provider == GitProvider::gitlab ? "GitLab|gitlab||https://gl.test" : "GitHub|github||https://gh.test/api");
        ids.insert(a.id());
    }
    EXPECT_EQ(ids.size(), 3);

    auto store = loaded();
    QSignalSpy notified(store.get(), &Store::changed);
    // Two adds asked for at once both reach the stored list, in the order asked.
    QFuture<void> first = store->add(GitAccount("one", "One", GitProvider::github, "t1"));
    QFuture<void> second = store->add(GitAccount("two", "Two", GitProvider::gitlab, "t2"));
    await(first, 5000);
    await(second, 5000);
    EXPECT_EQ(notified.count(), 2);
    auto again = loaded();
    EXPECT_EQ(summaries(again->accounts()), (QStringList{"one|One|github|t1|https://gh.test/api", "two|Two|gitlab|t2|https://gl.test"}));

    // Removing an id nobody has still writes the list (over an outside change) and notifies.
    prefs().setStringList(kKey, {});
    await(store->remove("nobody"), 5000);
    EXPECT_EQ(notified.count(), 3);
    EXPECT_EQ(stored().size(), 2);
}

} // namespace git_account_provider_test
