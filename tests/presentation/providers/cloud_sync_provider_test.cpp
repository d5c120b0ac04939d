#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/utils/restore_scope.h"
#include "domain/services/security/encryption_service.h"
#include "domain/services/security/secure_store.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "presentation/providers/cloud_sync_provider.h"
#include "support/await.h"
#include "support/closed_port.h"
#include "support/empty_keychain.h"
#include "support/sync_server.h"
#include "support/test_env.h"

namespace cloud_sync_provider_test {

namespace {
using testawait::await;
using testawait::failureOf;

constexpr int kWaitMs = 30000;
const QString kUser = QStringLiteral("ana");
const QString kPassword = QStringLiteral("sandi-rahasia-1");
const QString kPassphrase = QStringLiteral("frasa sandi panjang");

// A store of records in memory behind one source: maps carry "id" and "updatedAt".
struct MemoryStore {
    QString type;
    QList<Json> records;
    int replaced = 0;
    bool refuse = false;

    SyncSource source() {
        return {type,
                [this] {
                    QList<SyncLocalRecord> out;
                    for (const Json &j : records) out.append({QString::fromStdString(j["id"].get<std::string>()), j, j["updatedAt"].get<qint64>()});
                    return out;
                },
                [this](const QList<Json> &list) {
                    if (refuse) return async::failed(QStringLiteral("store refused"));
                    records = list;
                    ++replaced;
                    return async::ready();
                }};
    }
    QStringList ids() const {
        QStringList out;
        for (const Json &j : records) out << QString::fromStdString(j["id"].get<std::string>());
        return out;
    }
    QString textOf(const QString &id) const {
        for (const Json &j : records)
            if (j["id"] == id.toStdString()) return QString::fromStdString(j.value("text", std::string()));
        return QStringLiteral("<absent>");
    }
};

Json rec(const QString &id, qint64 at, const QString &text = QStringLiteral("x")) {
    return {{"id", id.toStdString()}, {"updatedAt", at}, {"text", text.toStdString()}};
}

class CloudSyncProviderTest : public testenv::KeyFilesTest {
protected:
    void SetUp() override {
        KeyFilesTest::SetUp();
        AppStrings::setLanguage(QStringLiteral("id"));
        server = std::make_unique<SyncServer>(QString(), std::nullopt, [this] { return clock; });
    }
    static Preferences &prefs() { return Preferences::instance(); }
    // Each row of a table starts from an empty preference store.
    static void wipePrefs() {
        for (const QString &key : prefs().keys()) prefs().remove(key);
    }

    std::unique_ptr<CloudSyncProvider> fresh() {
        auto p = std::make_unique<CloudSyncProvider>([this] { return clock; }, 5000);
        await(p->whenLoaded(), kWaitMs);
        return p;
    }
    // A provider logged in to the account (registered on first use).
    std::unique_ptr<CloudSyncProvider> loggedIn(const QString &passphrase = kPassphrase) {
        auto p = fresh();
        await(p->setServerUrl(server->baseUrl()), kWaitMs);
        if (!registered) {
            await(p->registerAccount(kUser, kPassword), kWaitMs);
            registered = true;
        }
        await(p->login(kUser, kPassword, passphrase), kWaitMs);
        return p;
    }
    // Another device's push, under the passphrase given.
    void pushFromElsewhere(const QList<std::tuple<QString, QString, Json, qint64, bool>> &records, const QString &passphrase = kPassphrase) {
        CloudSyncService svc(server->baseUrl(), 5000);
        const SyncAuth auth = await(svc.login(kUser, kPassword), kWaitMs);
        const SyncCrypto crypto = SyncCrypto::fromPassphrase(passphrase, auth.kdfSalt);
        QList<SyncRecord> out;
        for (const auto &[type, id, json, at, deleted] : records) {
            const auto sealed = crypto.encrypt(QString::fromStdString(json.dump()));
            out.append({id, type, sealed["data"], sealed["nonce"], at, deleted});
        }
        await(svc.push(auth.token, out), kWaitMs);
    }
    // The server's current copies of a type: id -> (text, deleted, time).
    QMap<QString, std::tuple<QString, bool, qint64>> onServer(const QString &type) {
        CloudSyncService svc(server->baseUrl(), 5000);
        const SyncAuth auth = await(svc.login(kUser, kPassword), kWaitMs);
        const SyncCrypto crypto = SyncCrypto::fromPassphrase(kPassphrase, auth.kdfSalt);
        QMap<QString, std::tuple<QString, bool, qint64>> out;
        for (const SyncRecord &r : await(svc.pull(auth.token, 0), kWaitMs).records) {
            if (r.type != type) continue;
            const Json j = Json::parse(crypto.decrypt(r.data, r.nonce).toStdString());
            out[r.id] = {QString::fromStdString(j.value("text", std::string())), r.deleted, r.updatedAt};
        }
        return out;
    }
    int pushes() const {
        int n = 0;
        for (const HttpExchange &ex : server->requests()) n += ex.path.endsWith(QLatin1String("/sync/push"));
        return n;
    }

    qint64 clock = 1700000000000;
    bool registered = false;
    std::unique_ptr<SyncServer> server;
};
} // namespace

TEST(CloudSyncHumanErrorTest, CodesBecomeTheirTexts) {
    const std::pair<const char *, const char *> cases[] = {
        {"network_error", "Tidak bisa terhubung ke server. Cek URL & koneksi."},
        {"https_required", "Server menolak HTTP. Gunakan HTTPS."},
        {"invalid_credentials", "Username atau password salah."},
        {"username_taken", "Username sudah dipakai."},
        {"weak_credentials", "Username min 3 & password min 8 karakter."},
        {"invalid_token", "Sesi kedaluwarsa. Silakan login ulang."},
        {"no_token", "Sesi kedaluwarsa. Silakan login ulang."},
        {"bad_passphrase", "pesan sendiri"},
        {"teapot", "teapot: pesan sendiri"},
    };
    for (const auto &[code, text] : cases)
        EXPECT_EQ(CloudSyncProvider::_humanError(SyncException(code, QStringLiteral("pesan sendiri"))), QString::fromUtf8(text)) << code;
}

TEST_F(CloudSyncProviderTest, LoadReadsTheSecretsAtRest) {
    const QString salt = QStringLiteral("ZGVmZ2hpamtsbW5vcHFycw==");
    const QString enc = EncryptionService::encrypt(kPassphrase);
    const QString protectedEnc = await(SecureStore::protect(enc), kWaitMs);
    struct Case {
        const char *name;
        QString passphraseValue;
        QString tokenValue;
        bool keyDerived;
        QString token;
        bool rewrittenProtected;
    };
    const QString protectedToken = await(SecureStore::protect(QStringLiteral("tok-1")), kWaitMs);
    const Case cases[] = {
        {"protected passphrase", protectedEnc, protectedToken, true, "tok-1", true},
        {"older bare enc passphrase", enc, QStringLiteral("tok-plain"), true, "tok-plain", true},
        {"unrevealable token and passphrase", "encv1:AAAA.BBBB", "encv1:AAAA.BBBB", false, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        wipePrefs();
        prefs().setString("cs_kdf_salt", salt);
        prefs().setString("cs_passphrase_enc", c.passphraseValue);
        prefs().setString("cs_token", c.tokenValue);
        auto p = fresh();
        EXPECT_EQ(p->token(), c.token);
        EXPECT_EQ(p->crypto().has_value(), c.keyDerived);
        if (c.keyDerived) {
            EXPECT_EQ(p->crypto()->key(), SyncCrypto::fromPassphrase(kPassphrase, salt).key());
        }
        ASSERT_TRUE(testawait::spinUntil([&] { return SecureStore::isProtected(prefs().getString("cs_passphrase_enc", "")) == c.rewrittenProtected || !c.rewrittenProtected; }));
        if (c.rewrittenProtected) {
            const QString stored = prefs().getString("cs_passphrase_enc", "");
            EXPECT_TRUE(SecureStore::isProtected(stored));
            EXPECT_EQ(EncryptionService::decrypt(await(SecureStore::reveal(stored), kWaitMs)), kPassphrase);
        }
    }
}

TEST_F(CloudSyncProviderTest, PersistWritesItsKeysInOrderAndTheTokenProtected) {
    auto p = loggedIn();
    QStringList writes;
    prefs().setAccessSpy([&](const QString &key, bool write) {
        if (write) writes << key;
    });
    await(p->_persist(), kWaitMs);
    prefs().setAccessSpy({});
    EXPECT_EQ(writes, QStringList({"cs_server_url", "cs_username", "cs_token", "cs_token_exp", "cs_kdf_salt", "cs_last_rev", "cs_last_sync_at"}));
    const QString stored = prefs().getString("cs_token", "");
    EXPECT_TRUE(SecureStore::isProtected(stored));
    EXPECT_EQ(await(SecureStore::reveal(stored), kWaitMs), p->token());
    EXPECT_TRUE(SecureStore::isProtected(prefs().getString("cs_passphrase_enc", "")));
    EXPECT_EQ(p->status(), "Login berhasil.");
    // The same token keeps the text stored for it, here and after a restart: each protection
    // is a new text, and a new text would rewrite the whole preference file.
    await(p->_persist(), kWaitMs);
    EXPECT_EQ(prefs().getString("cs_token", ""), stored);
    // A later start derives the same key from what was kept.
    auto again = fresh();
    EXPECT_TRUE(again->isLoggedIn());
    EXPECT_EQ(again->crypto()->key(), p->crypto()->key());
    await(again->_persist(), kWaitMs);
    EXPECT_EQ(prefs().getString("cs_token", ""), stored);
}

TEST_F(CloudSyncProviderTest, WithoutProtectionNoSecretIsKeptAndTheStatusSaysSo) {
    Keychain::setInstance(std::make_unique<EmptyKeychain>());
    Keychain::setKeyFile(std::make_unique<EmptyKeychain>());
    SecureStore::resetForTesting();
    auto p = loggedIn();
    EXPECT_TRUE(p->isLoggedIn()); // this session goes on
    EXPECT_FALSE(prefs().contains("cs_token"));
    EXPECT_FALSE(prefs().contains("cs_passphrase_enc"));
    EXPECT_EQ(p->status(), AppStrings::of("cloudsync_login_not_kept"));
    EXPECT_FALSE(fresh()->isLoggedIn());
}

TEST_F(CloudSyncProviderTest, LoginExpiresByTheClock) {
    auto p = loggedIn();
    EXPECT_TRUE(p->isLoggedIn());
    clock = p->tokenExpiresAt() - 1;
    EXPECT_TRUE(p->isLoggedIn());
    clock = p->tokenExpiresAt();
    EXPECT_FALSE(p->isLoggedIn());
}

TEST_F(CloudSyncProviderTest, RefusedLoginOrRegistrationChangesNothing) {
    auto p = loggedIn();
    const QString token = p->token();
    const QString salt = p->kdfSalt();
    const QByteArray key = p->crypto()->key();
    const QString storedToken = prefs().getString("cs_token", "");
    const QString storedPassphrase = prefs().getString("cs_passphrase_enc", "");
    const QString other = QStringLiteral("budi");

    EXPECT_EQ(failureOf(p->login(other, kPassword, QStringLiteral("lain")), kWaitMs), "Wrong username or password");
    EXPECT_EQ(p->lastError(), QString("Username atau password salah."));
    EXPECT_EQ(failureOf(p->registerAccount(kUser, kPassword), kWaitMs), "That username is taken");
    EXPECT_EQ(p->lastError(), QString("Username sudah dipakai."));
    EXPECT_FALSE(p->busy());
    EXPECT_EQ(p->username(), kUser);
    EXPECT_EQ(p->token(), token);
    EXPECT_EQ(p->kdfSalt(), salt);
    EXPECT_EQ(p->crypto()->key(), key);
    EXPECT_EQ(prefs().getString("cs_token", ""), storedToken);
    EXPECT_EQ(prefs().getString("cs_passphrase_enc", ""), storedPassphrase);
    EXPECT_EQ(prefs().getString("cs_username", ""), kUser);
}

TEST_F(CloudSyncProviderTest, StatusTextsOfRegisterLoginAndLogout) {
    auto p = fresh();
    await(p->setServerUrl("  " + server->baseUrl() + "  "), kWaitMs);
    EXPECT_EQ(p->serverUrl(), server->baseUrl());
    QStringList seen;
    QObject::connect(p.get(), &Store::changed, [&] { seen << p->status(); });
    await(p->registerAccount(" " + kUser + " ", kPassword), kWaitMs);
    EXPECT_EQ(p->username(), kUser);
    EXPECT_TRUE(p->token().isEmpty()); // registration does not log in
    await(p->login(kUser, kPassword, kPassphrase), kWaitMs);
    p->_fail("x");
    await(p->logout(), kWaitMs);
    seen.removeDuplicates();
    EXPECT_EQ(seen, QStringList({"Mendaftar…", "Terdaftar. Silakan login + set passphrase.", "Login…", "Login berhasil.", "Logout."}));
    EXPECT_FALSE(p->isLoggedIn());
    EXPECT_FALSE(prefs().contains("cs_passphrase_enc"));
    EXPECT_EQ(p->username(), kUser);
    EXPECT_FALSE(p->kdfSalt().isEmpty());
}

TEST_F(CloudSyncProviderTest, EnablingATypeResetsTheRevision) {
    auto p = loggedIn();
    MemoryStore s{"snippet", {rec("a", 5)}};
    await(p->syncNow({s.source()}), kWaitMs);
    ASSERT_GT(p->lastRev(), 0);
    await(p->setTypeEnabled("snippet", false), kWaitMs);
    EXPECT_FALSE(p->isTypeEnabled("snippet"));
    EXPECT_EQ(prefs().getStringList("cs_sync_types_off").value_or(QStringList()), QStringList({"snippet"}));
    EXPECT_GT(p->lastRev(), 0);
    await(p->setTypeEnabled("snippet", true), kWaitMs);
    EXPECT_EQ(p->lastRev(), 0);
    EXPECT_EQ(prefs().getInt64("cs_last_rev"), 0);
    EXPECT_TRUE(p->isTypeEnabled("snippet"));
}

TEST_F(CloudSyncProviderTest, AutoTimerAndItsTicks) {
    auto p = loggedIn();
    EXPECT_EQ(p->autoTimer(), nullptr);
    await(p->setAutoSyncInterval(2), kWaitMs);
    EXPECT_EQ(p->autoTimer(), nullptr); // only while switched on
    await(p->setAutoSyncEnabled(true), kWaitMs);
    ASSERT_NE(p->autoTimer(), nullptr);
    EXPECT_EQ(p->autoTimer()->interval(), 2 * 60000);
    EXPECT_TRUE(p->autoTimer()->isActive());
    EXPECT_EQ(prefs().getInt64("cs_auto_sync_interval"), 2);

    int built = 0;
    MemoryStore s{"snippet", {rec("a", 5)}};
    p->setSourcesBuilder([&] {
        ++built;
        return QList<SyncSource>{s.source()};
    });
    p->_autoTick(); // never synced yet
    ASSERT_TRUE(testawait::spinUntil([&] { return !p->busy(); }));
    EXPECT_EQ(built, 1);
    clock += CloudSyncProvider::kAutoSyncGapMs - 1;
    p->_autoTick(); // within 60 s of the last run
    EXPECT_EQ(built, 1);
    clock += 1;
    p->_setBusy(true);
    p->_autoTick(); // busy
    EXPECT_EQ(built, 1);
    p->_setBusy(false);
    auto builder = p->sourcesBuilder();
    p->setSourcesBuilder({});
    p->_autoTick(); // no builder
    EXPECT_EQ(built, 1);
    p->setSourcesBuilder(builder);
    p->_autoTick();
    ASSERT_TRUE(testawait::spinUntil([&] { return !p->busy(); }));
    EXPECT_EQ(built, 2);
    clock = p->tokenExpiresAt() + CloudSyncProvider::kAutoSyncGapMs;
    p->_autoTick(); // expired token
    EXPECT_EQ(built, 2);
    await(p->syncNow({s.source()}), kWaitMs);
    EXPECT_EQ(p->lastError(), QString("Belum login atau passphrase belum di-set."));
    await(p->setAutoSyncEnabled(false), kWaitMs);
    EXPECT_EQ(p->autoTimer(), nullptr);
}

TEST_F(CloudSyncProviderTest, ConnectionTestTable) {
    struct Case {
        const char *name;
        std::function<void(SyncServer::Switches &)> set;
        bool closedPort;
        bool reachable;
        std::optional<QString> error;
        QString status;
    };
    const Case cases[] = {
        {"healthy", [](auto &) {}, false, true, std::nullopt, "Server sehat • database ok"},
        {"database failing", [](auto &s) { s.dbFailing = true; }, false, false, "Server hidup, tapi DATABASE-nya bermasalah: ", ""},
        {"no health, probe answers", [](auto &s) { s.health404 = true; }, false, true, std::nullopt, ""},
        {"no health, database failing", [](auto &s) { s.health404 = true; s.dbFailing = true; }, false, false, "Server hidup, tapi DATABASE-nya bermasalah: ", ""},
        {"https refused", [](auto &s) { s.httpsRequired = true; }, false, true, std::nullopt, ""},
        {"nobody listening", [](auto &) {}, true, false, std::nullopt, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        wipePrefs();
        server->switches() = {};
        c.set(server->switches());
        auto p = fresh();
        EXPECT_FALSE(await(p->testConnection(), kWaitMs)); // not configured
        await(p->setServerUrl(c.closedPort ? testenv::closedPortUrl() : server->baseUrl()), kWaitMs);
        EXPECT_EQ(await(p->testConnection(), kWaitMs), c.reachable);
        EXPECT_FALSE(p->busy());
        if (c.error) {
            ASSERT_TRUE(p->lastError().has_value());
            EXPECT_TRUE(p->lastError()->startsWith(*c.error)) << p->lastError()->toStdString();
            EXPECT_GT(p->lastError()->size(), c.error->size()); // with a detail
        } else {
            EXPECT_FALSE(p->lastError().has_value());
        }
        EXPECT_EQ(p->status(), c.status);
    }
    int probes = 0;
    for (const HttpExchange &ex : server->requests())
        if (ex.path == QLatin1String("/sync/pull") && ex.header("authorization") == "Bearer sizktrf-ykitv-skswu") ++probes;
    EXPECT_EQ(probes, 2);
}

// One device against the server; "elsewhere" is another device's push under the same account.
TEST_F(CloudSyncProviderTest, MergeRulesOfARun) {
    const QString t = QStringLiteral("snippet");
    using Remote = QList<std::tuple<QString, QString, Json, qint64, bool>>;
    struct Case {
        const char *name;
        QList<Json> local;
        Remote remote;
        QStringList ids;      // the store's list after the run
        QString textOfA;      // "a"'s text after the run
        bool replaced;        // the store was handed a list
        QString serverTextOfA; // what the server holds for "a" afterwards
    };
    const Case cases[] = {
        {"equal times: the local copy stays", {rec("a", 100, "local")}, {{t, "a", rec("a", 100, "remote"), 100, false}}, {"a"}, "local", false, "remote"},
        {"newer remote copy wins and the older local one is not pushed over it",
         {rec("a", 100, "local")}, {{t, "a", rec("a", 200, "remote"), 200, false}}, {"a"}, "remote", true, "remote"},
        {"older remote copy loses and the local one goes up", {rec("a", 300, "local")}, {{t, "a", rec("a", 200, "remote"), 200, false}}, {"a"}, "local", false, "local"},
        {"remote deletion of equal time removes", {rec("a", 100, "local"), rec("b", 1)}, {{t, "a", Json::object(), 100, true}}, {"b"}, "<absent>", true, ""},
        {"older remote deletion does not", {rec("a", 100, "local")}, {{t, "a", Json::object(), 99, true}}, {"a"}, "local", false, "local"},
        {"a new remote id goes to the end, however old", {rec("a", 100, "local"), rec("b", 50)}, {{t, "c", rec("c", 1), 1, false}}, {"a", "b", "c"}, "local", true, "local"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        wipePrefs();
        server = std::make_unique<SyncServer>(QString(), std::nullopt, [this] { return clock; });
        registered = false;
        auto p = loggedIn();
        // A first run over an empty server makes this device's copies known there.
        MemoryStore s{t, c.local};
        await(p->syncNow({s.source()}), kWaitMs);
        s.replaced = 0;
        pushFromElsewhere(c.remote);
        await(p->syncNow({s.source()}), kWaitMs);
        EXPECT_EQ(s.ids(), c.ids);
        EXPECT_EQ(s.textOf("a"), c.textOfA);
        EXPECT_EQ(s.replaced > 0, c.replaced);
        const auto held = onServer(t);
        if (c.serverTextOfA.isEmpty()) {
            EXPECT_TRUE(std::get<1>(held.value("a")));
        } else {
            EXPECT_EQ(std::get<0>(held.value("a")), c.serverTextOfA);
        }
    }
}

TEST_F(CloudSyncProviderTest, FirstSyncPushesAllButWhatItJustReceived) {
    auto p = loggedIn();
    pushFromElsewhere({{"query_bookmark", "old", rec("old", 0, "remote"), 0, false}});
    MemoryStore b{"query_bookmark", {rec("old", 0, "local"), rec("zero", 0), rec("new", 10)}};
    await(p->syncNow({b.source()}), kWaitMs);
    EXPECT_EQ(p->status(), "Tersinkron • 2 dikirim • 1 diterima");
    const auto held = onServer("query_bookmark");
    EXPECT_EQ(held.keys(), QStringList({"new", "old", "zero"}));
    EXPECT_EQ(std::get<0>(held["old"]), "remote");
    EXPECT_EQ(b.textOf("old"), "local"); // equal times: the local copy stays

    // The next run pushes only what changed since; nothing at all when nothing did.
    const int before = pushes();
    await(p->syncNow({b.source()}), kWaitMs);
    EXPECT_EQ(pushes(), before);
    EXPECT_EQ(p->status(), "Tersinkron • 0 dikirim • 0 diterima");
    clock += 1000;
    b.records[0] = rec("old", clock, "edited");
    await(p->syncNow({b.source()}), kWaitMs);
    EXPECT_EQ(p->status(), "Tersinkron • 1 dikirim • 0 diterima");

    // Logout then login makes the next run a first sync again.
    await(p->logout(), kWaitMs);
    EXPECT_EQ(p->lastSyncAt(), 0);
    EXPECT_EQ(p->lastRev(), 0);
    await(p->login(kUser, kPassword, kPassphrase), kWaitMs);
    await(p->syncNow({b.source()}), kWaitMs);
    EXPECT_EQ(p->status(), "Tersinkron • 0 dikirim • 3 diterima");
}

TEST_F(CloudSyncProviderTest, WrongPassphrase) {
    // Against an empty server it goes unnoticed: everything is pushed under that key.
    auto wrong = loggedIn(QStringLiteral("salah"));
    MemoryStore s{"snippet", {rec("a", 5)}};
    await(wrong->syncNow({s.source()}), kWaitMs);
    EXPECT_EQ(wrong->status(), "Tersinkron • 1 dikirim • 0 diterima");
    await(wrong->logout(), kWaitMs);

    // With records there, every run fails and keeps its revision, also for a switched-off type.
    auto p = loggedIn();
    MemoryStore n{"note", {rec("n", 5)}};
    for (bool snippetsOn : {true, false}) {
        SCOPED_TRACE(snippetsOn);
        await(p->setTypeEnabled("snippet", snippetsOn), kWaitMs);
        const qint64 rev = p->lastRev();
        const QString stored = prefs().getString("cs_last_rev", "");
        EXPECT_EQ(failureOf(p->syncNow({s.source(), n.source()}), kWaitMs), QString("Gagal mendekripsi data server — passphrase salah?"));
        EXPECT_EQ(p->lastError(), QString("Gagal mendekripsi data server — passphrase salah?"));
        EXPECT_EQ(p->lastRev(), rev);
        EXPECT_EQ(prefs().getString("cs_last_rev", ""), stored);
        EXPECT_EQ(n.replaced, 0);
        EXPECT_FALSE(p->busy());
    }
}

TEST_F(CloudSyncProviderTest, AStoreThatRefusesEndsTheRunWithoutAMessage) {
    auto p = loggedIn();
    pushFromElsewhere({{"snippet", "s", rec("s", 5), 5, false}, {"note", "n", rec("n", 5), 5, false}});
    MemoryStore s{"snippet"}, n{"note"};
    n.refuse = true;
    EXPECT_EQ(failureOf(p->syncNow({s.source(), n.source()}), kWaitMs), "store refused");
    EXPECT_FALSE(p->lastError().has_value());
    EXPECT_EQ(s.ids(), QStringList({"s"})); // replaced before the refusal, and kept
    EXPECT_EQ(p->lastRev(), 0);
    EXPECT_EQ(p->lastSyncAt(), 0);
    EXPECT_FALSE(prefs().getInt64("cs_last_sync_at").value_or(0));
    // A type switched off and on pulls everything again.
    n.refuse = false;
    await(p->syncNow({s.source(), n.source()}), kWaitMs);
    await(p->setTypeEnabled("note", false), kWaitMs);
    n.records.clear();
    await(p->syncNow({s.source(), n.source()}), kWaitMs);
    EXPECT_TRUE(n.ids().isEmpty());
    await(p->setTypeEnabled("note", true), kWaitMs);
    await(p->syncNow({s.source(), n.source()}), kWaitMs);
    EXPECT_EQ(n.ids(), QStringList({"n"}));
}

TEST_F(CloudSyncProviderTest, RemovalsReachTheServerAsTombstones) {
    const QString t = QStringLiteral("snippet");
    auto p = loggedIn();
    MemoryStore s{t, {rec("a", 100), rec("b", 100), rec("c", 100), rec("d", 100)}};
    await(p->syncNow({s.source()}), kWaitMs);

    // A removal: gone locally, tombstone at the removal time, marked sent.
    clock += 1000;
    const qint64 removedAt = clock;
    s.records.removeAt(0);
    p->recordRemovals(t, {"a"});
    // A removal of an id re-added before it was sent tells the server nothing.
    p->recordRemovals(t, {"b"});
    // Removals during a backup restore are not the user's.
    {
        RestoreScope::Guard restoring;
        p->recordRemovals(t, {"c"});
    }
    // Another device edits "d" after it was removed here: the edit wins.
    s.records.removeAt(2);
    p->recordRemovals(t, {"d"});
    pushFromElsewhere({{t, "d", rec("d", removedAt + 5, "later"), removedAt + 5, false}});
    ASSERT_EQ(p->journal().size(), 3);
    clock += 1000;
    await(p->syncNow({s.source()}), kWaitMs);
    auto held = onServer(t);
    EXPECT_TRUE(std::get<1>(held["a"]));
    EXPECT_EQ(std::get<2>(held["a"]), removedAt);
    EXPECT_FALSE(std::get<1>(held["b"]));
    EXPECT_FALSE(std::get<1>(held["c"]));
    EXPECT_EQ(s.ids(), QStringList({"b", "c", "d"}));
    EXPECT_EQ(s.textOf("d"), "later");
    EXPECT_EQ(p->journal(), QList<CloudSyncProvider::Deletion>({{t, "a", removedAt, true}}));

    // Brought back after its tombstone went out (the notes trash, a backup): it returns to the
    // server one millisecond after the tombstone, and the entry leaves the journal.
    s.records.append(rec("a", 100, "back"));
    clock += 1000;
    await(p->syncNow({s.source()}), kWaitMs);
    held = onServer(t);
    EXPECT_FALSE(std::get<1>(held["a"]));
    EXPECT_EQ(std::get<2>(held["a"]), removedAt + 1);
    EXPECT_TRUE(p->journal().isEmpty());
}

TEST_F(CloudSyncProviderTest, RemovalWhileLoggedOutIsPushedAfterLogin) {
    const QString t = QStringLiteral("quick_command");
    auto p = loggedIn();
    MemoryStore q{t, {rec("a", 100), rec("b", 100)}};
    await(p->syncNow({q.source()}), kWaitMs);
    await(p->logout(), kWaitMs);
    clock += 1000;
    q.records.removeAt(0);
    p->recordRemovals(t, {"a"});
    await(p->setTypeEnabled(t, false), kWaitMs);
    await(p->login(kUser, kPassword, kPassphrase), kWaitMs);
    await(p->syncNow({q.source()}), kWaitMs);
    EXPECT_FALSE(std::get<1>(onServer(t)["a"])); // a switched-off type keeps its removal
    ASSERT_EQ(p->journal().size(), 1);
    await(p->setTypeEnabled(t, true), kWaitMs);
    await(p->syncNow({q.source()}), kWaitMs);
    EXPECT_TRUE(std::get<1>(onServer(t)["a"]));
    EXPECT_EQ(q.ids(), QStringList({"b"}));
}

TEST_F(CloudSyncProviderTest, JournalForgetsSentRemovalsAfterNinetyDays) {
    const QString t = QStringLiteral("snippet");
    auto p = loggedIn();
    MemoryStore s{t};
    p->recordRemovals(t, {"gone"});
    await(p->syncNow({s.source()}), kWaitMs);
    ASSERT_EQ(p->journal().size(), 1);
    EXPECT_TRUE(p->journal()[0].sent);
    await(p->login(kUser, kPassword, kPassphrase), kWaitMs);
    clock += CloudSyncProvider::kJournalKeepMs;
    await(p->login(kUser, kPassword, kPassphrase), kWaitMs);
    await(p->syncNow({s.source()}), kWaitMs);
    EXPECT_EQ(p->journal().size(), 1);
    clock += 1;
    await(p->login(kUser, kPassword, kPassphrase), kWaitMs);
    await(p->syncNow({s.source()}), kWaitMs);
    EXPECT_TRUE(p->journal().isEmpty());
}

} // namespace cloud_sync_provider_test
