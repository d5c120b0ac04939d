#include "support/sync_conformance.h"

#include <QDateTime>
#include <QRandomGenerator>

#include "domain/services/cloud_sync/cloud_sync_service.h"
#include "domain/services/cloud_sync/sync_crypto.h"
#include "support/await.h"

namespace sync_conformance {

namespace {

constexpr int kWaitMs = 30000;

QString freshName(const char *stem) {
    return QString::fromLatin1(stem) + QLatin1Char('_') + QString::number(QRandomGenerator::global()->generate64(), 36);
}

// The code of the SyncException a future failed with; "" when it did not fail.
template <typename T> QString codeOf(QFuture<T> f) {
    if (!async::waitFor(f, kWaitMs)) return QStringLiteral("<did not finish>");
    try {
        f.waitForFinished();
        if constexpr (!std::is_void_v<T>) (void)f.result();
    } catch (const SyncException &e) {
        return e.error();
    } catch (const std::exception &e) {
        return QStringLiteral("<not a SyncException: ") + QString::fromUtf8(e.what()) + QLatin1Char('>');
    }
    return QString();
}

std::unique_ptr<CloudSyncService> clientFor(const RunningSyncServer &server) {
    auto client = std::make_unique<CloudSyncService>(server.baseUrl());
    client->trustCertificatesForTesting(server.trusted());
    return client;
}

struct Account {
    QString username;
    QString password;
    QString salt;
    QString token;
};

Account registered(CloudSyncService &client, const char *stem) {
    Account a{freshName(stem), QStringLiteral("sandi-rahasia-1"), {}, {}};
    a.salt = testawait::await(client.registerAccount(a.username, a.password), kWaitMs);
    a.token = testawait::await(client.login(a.username, a.password), kWaitMs).token;
    return a;
}

SyncRecord sealed(const SyncCrypto &crypto, const QString &type, const QString &id, const QString &text, qint64 updatedAt,
                  bool deleted = false) {
    const auto box = crypto.encrypt(text);
    return {id, type, box["data"], box["nonce"], updatedAt, deleted};
}

const SyncRecord *findRecord(const PullResult &pulled, const QString &type, const QString &id) {
    for (const SyncRecord &r : pulled.records)
        if (r.type == type && r.id == id) return &r;
    return nullptr;
}

} // namespace

void SyncConformance::SetUp() {
    QString reason;
    server = GetParam().start(&reason);
    if (!server) GTEST_SKIP() << GetParam().name << " is not running: " << reason.toStdString();
}

TEST_P(SyncConformance, AccountsHealthAndLogin) {
    auto client = clientFor(*server);
    const auto health = testawait::await(client->health(), kWaitMs);
    ASSERT_TRUE(health.has_value());
    EXPECT_EQ(health->value("ok", false), true);

    const QString username = freshName("ana");
    const QString password = QStringLiteral("kuda-benar-9");
    const QString salt = testawait::await(client->registerAccount(username, password), kWaitMs);
    const auto saltBytes = SyncCrypto::strictBase64(salt);
    ASSERT_TRUE(saltBytes) << salt.toStdString();
    EXPECT_GE(saltBytes->size(), 16);

    EXPECT_EQ(codeOf(client->registerAccount(username, QStringLiteral("another-password"))), QStringLiteral("username_taken"));
    EXPECT_EQ(codeOf(client->registerAccount(QStringLiteral("ab"), QStringLiteral("long-enough-1"))), QStringLiteral("weak_credentials"));
    EXPECT_EQ(codeOf(client->registerAccount(freshName("budi"), QStringLiteral("short"))), QStringLiteral("weak_credentials"));

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const SyncAuth first = testawait::await(client->login(username, password), kWaitMs);
    EXPECT_FALSE(first.token.isEmpty());
    EXPECT_GT(first.expiresAt, before);
    EXPECT_EQ(first.kdfSalt, salt);
    const SyncAuth second = testawait::await(client->login(username, password), kWaitMs);
    EXPECT_EQ(second.kdfSalt, salt) << "every device of the account must derive the same key";
    EXPECT_EQ(codeOf(client->login(username, QStringLiteral("kuda-salah-9"))), QStringLiteral("invalid_credentials"));
    EXPECT_EQ(codeOf(client->login(freshName("nobody"), password)), QStringLiteral("invalid_credentials"));
}

TEST_P(SyncConformance, RecordsRevisionsAndIsolation) {
    auto client = clientFor(*server);
    const Account ana = registered(*client, "ana");
    const Account budi = registered(*client, "budi");
    const SyncCrypto crypto = SyncCrypto::fromPassphrase(QStringLiteral("frasa sandi"), ana.salt);

    const PullResult empty = testawait::await(client->pull(ana.token, 0), kWaitMs);
    EXPECT_TRUE(empty.records.isEmpty());

    const SyncRecord note = sealed(crypto, QStringLiteral("notes"), QStringLiteral("n1"), QStringLiteral("{\"title\":\"Rapat\"}"), 1700000000000);
    const SyncRecord gone = sealed(crypto, QStringLiteral("snippets"), QStringLiteral("s1"), QStringLiteral("{}"), 1700000000500, true);
    const qint64 rev1 = testawait::await(client->push(ana.token, {note, gone}), kWaitMs);
    EXPECT_GE(rev1, 2);

    EXPECT_TRUE(testawait::await(client->pull(budi.token, 0), kWaitMs).records.isEmpty()) << "accounts share nothing";

    const PullResult all = testawait::await(client->pull(ana.token, 0), kWaitMs);
    EXPECT_EQ(all.records.size(), 2);
    EXPECT_GE(all.serverRev, rev1);
    const SyncRecord *back = findRecord(all, note.type, note.id);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, note) << "the record comes back as sent";
    EXPECT_EQ(crypto.decrypt(back->data, back->nonce), QStringLiteral("{\"title\":\"Rapat\"}"));
    const SyncRecord *deletion = findRecord(all, gone.type, gone.id);
    ASSERT_TRUE(deletion);
    EXPECT_TRUE(deletion->deleted);

    // A later change takes a later revision, and a pull since the earlier one brings it alone.
    const SyncRecord edited = sealed(crypto, note.type, note.id, QStringLiteral("{\"title\":\"Rapat 2\"}"), note.updatedAt + 1000);
    const qint64 rev2 = testawait::await(client->push(ana.token, {edited}), kWaitMs);
    EXPECT_GT(rev2, rev1);
    const PullResult since = testawait::await(client->pull(ana.token, rev1), kWaitMs);
    ASSERT_EQ(since.records.size(), 1);
    EXPECT_EQ(since.records[0], edited);

    // An older copy of the same record is ignored: the held one stays and no revision is spent.
    const SyncRecord stale = sealed(crypto, note.type, note.id, QStringLiteral("{\"title\":\"lama\"}"), note.updatedAt - 1000);
    const qint64 rev3 = testawait::await(client->push(ana.token, {stale}), kWaitMs);
    EXPECT_EQ(rev3, rev2);
    EXPECT_TRUE(testawait::await(client->pull(ana.token, rev2), kWaitMs).records.isEmpty());
    const PullResult after = testawait::await(client->pull(ana.token, 0), kWaitMs);
    const SyncRecord *kept = findRecord(after, note.type, note.id);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, edited);
}

TEST_P(SyncConformance, TokensAreRequired) {
    auto client = clientFor(*server);
    const Account ana = registered(*client, "ana");
    EXPECT_EQ(codeOf(client->pull(QStringLiteral("0123456789abcdef"), 0)), QStringLiteral("invalid_token"));
    EXPECT_EQ(codeOf(client->push(QStringLiteral("0123456789abcdef"), {})), QStringLiteral("invalid_token"));
    EXPECT_EQ(codeOf(client->pull(QString(), 0)), QStringLiteral("no_token"));
    EXPECT_EQ(codeOf(client->push(QString(), {})), QStringLiteral("no_token"));
    EXPECT_EQ(codeOf(client->pull(ana.token, 0)), QString());
}

} // namespace sync_conformance
