#include <QMutex>
#include <QThread>
#include <QtConcurrent>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/utils/async.h"
#include "domain/services/secure_store.h"
#include "platform/keychain.h"

namespace {
const QString kItem = QString::fromLatin1(SecureStore::kKeychainItem);

// An in-memory keychain that counts its accesses and can refuse, or answer late from
// another thread.
class FakeKeychain : public KeychainBackend {
public:
    std::atomic<int> reads{0};
    std::atomic<int> writes{0};
    bool refuseRead = false;
    bool refuseWrite = false;
    std::atomic<int> delayMs{0};

    QString name() const override { return QStringLiteral("fake"); }

    QFuture<std::optional<QByteArray>> read(const QString &item) override {
        ++reads;
        if (refuseRead) return async::failed<std::optional<QByteArray>>(KeychainUnavailable("locked"));
        if (delayMs > 0)
            return QtConcurrent::run([this, item] {
                QThread::msleep(delayMs.load());
                return value(item);
            });
        return async::ready(value(item));
    }
    QFuture<void> write(const QString &item, const QByteArray &secret) override {
        ++writes;
        if (refuseWrite) return async::failed(KeychainUnavailable("read-only"));
        auto store = [this, item, secret] {
            QMutexLocker lock(&m_mutex);
            m_items[item] = secret;
        };
        if (delayMs > 0)
            return QtConcurrent::run([store, ms = delayMs.load()] {
                QThread::msleep(ms);
                store();
            });
        store();
        return async::ready();
    }
    QFuture<void> remove(const QString &item) override {
        QMutexLocker lock(&m_mutex);
        m_items.remove(item);
        return async::ready();
    }

    std::optional<QByteArray> value(const QString &item) {
        QMutexLocker lock(&m_mutex);
        if (!m_items.contains(item)) return std::nullopt;
        return m_items.value(item);
    }
    void set(const QString &item, const QByteArray &v) {
        QMutexLocker lock(&m_mutex);
        m_items[item] = v;
    }
    int size() {
        QMutexLocker lock(&m_mutex);
        return int(m_items.size());
    }

private:
    QMutex m_mutex;
    QMap<QString, QByteArray> m_items;
};

// Debug lines written while a test runs.
QMutex g_logMutex;
QStringList g_log;
void captureLog(QtMsgType, const QMessageLogContext &, const QString &msg) {
    QMutexLocker lock(&g_logMutex);
    g_log << msg;
}

class SecureStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        SecureStore::resetForTesting();
        auto fake = std::make_unique<FakeKeychain>();
        keychain = fake.get();
        Keychain::setInstance(std::move(fake));
        g_log.clear();
        m_previousHandler = qInstallMessageHandler(captureLog);
    }
    void TearDown() override {
        qInstallMessageHandler(m_previousHandler);
        SecureStore::resetForTesting();
        Keychain::setInstance(nullptr);
    }
    // A fresh run that finds this key in the keychain.
    void useKey(const QByteArray &key) {
        SecureStore::resetForTesting();
        keychain->set(kItem, key.toBase64());
    }
    static QString revealError(const QString &text) {
        try {
            async::take(SecureStore::reveal(text));
        } catch (const SecureStoreException &e) {
            return e.toString();
        }
        return QStringLiteral("<revealed>");
    }
    static QByteArray keyRange() {
        QByteArray k;
        for (int i = 0; i < 32; ++i) k.append(char(i));
        return k;
    }

    FakeKeychain *keychain = nullptr;

private:
    QtMessageHandler m_previousHandler = nullptr;
};

QString bigSavedList() {
    QString list = QStringLiteral("[");
    for (int i = 0; list.size() < 1024 * 1024; ++i)
        list += QStringLiteral(R"({"id":"%1","name":"Server ✓ %1","host":"10.0.0.%2","password":"pw-%1"},)")
                    .arg(i)
                    .arg(i % 250);
    list.back() = QLatin1Char(']');
    return list;
}

TEST_F(SecureStoreTest, ProtectedTextHasTheStoredLayoutAndRevealsBack) {
    const QString texts[] = {QString(), QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("abc"),
                             QStringLiteral("\uFEFFKata sandi ✓ ünïcødé 日本語 🔐"), bigSavedList()};
    for (const QString &text : texts) {
        SCOPED_TRACE(text.left(40).toStdString());
        const QString sealed = async::take(SecureStore::protect(text));
        const qsizetype n = text.toUtf8().size();
        EXPECT_TRUE(SecureStore::isProtected(sealed));
        EXPECT_EQ(sealed.size(), 23 + 4 * ((n + 16 + 2) / 3));
        EXPECT_EQ(sealed.indexOf('.'), 22);
        EXPECT_EQ(QByteArray::fromBase64(sealed.mid(6, 16).toLatin1()).size(), 12);
        EXPECT_EQ(async::take(SecureStore::reveal(sealed)), text);
    }
    EXPECT_EQ(async::take(SecureStore::protect(QString())).size(), 47);
    EXPECT_EQ(async::take(SecureStore::protect("abc")).size(), 51);

    const QString a = async::take(SecureStore::protect("same"));
    const QString b = async::take(SecureStore::protect("same"));
    EXPECT_NE(a, b) << "every protect draws a fresh nonce";
    EXPECT_EQ(async::take(SecureStore::reveal(b)), "same");
}

// Made outside this code base, e.g. the first row with
//   python3 -c 'from cryptography.hazmat.primitives.ciphers.aead import AESGCM; import base64;
//     n=bytes.fromhex("cafebabefacedbaddecaf888");
//     c=AESGCM(bytes(range(32))).encrypt(n, "<plain>".encode(), None);
//     print("encv1:"+base64.b64encode(n).decode()+"."+base64.b64encode(c).decode())'
// Its ciphertext part also equals `openssl enc -aes-256-ctr -K 0001..1f -iv cafebabefacedbaddecaf88800000002`.
// The zero-key rows are the NIST GCM test cases 13 and 14.
TEST_F(SecureStoreTest, RevealsTextsEncryptedByOtherImplementations) {
    const QByteArray zeroKey(32, '\0');
    const struct {
        QByteArray key;
        QString sealed;
        QString plain;
    } cases[] = {
        {keyRange(),
         "encv1:yv66vvrO263eyviI.0diCSMsXKjl8KQ2vFHn8VH5J4n39aQsHPahrA9qrX93fMaknsr0oQsTHu0jxP06m9nbUDKc2iaDFs8VQPC4SIzMRtvs=",
         QStringLiteral(R"([{"name":"Produksi","password":"rahasia ✓ ünï"}])")},
        // A 16-byte nonce: used at the length it decodes to.
        {keyRange(), "encv1:ZGVmZ2hpamtsbW5vcHFycw==.q9o7JYFxSfXQgNnsZ7mDCzkUeCIAfEFuTmj4XRw/MHenLSnS4lw=",
         QStringLiteral("sixteen-byte nonce ✓")},
        {zeroKey, "encv1:AAAAAAAAAAAAAAAA.Uw+K+8dFNrmpY7TxxMtziw==", QString()},
        {zeroKey, "encv1:AAAAAAAAAAAAAAAA.zqdAPU1ga24HTsXTuvOdGNDRyKeZmWvwJluYtdSKuRk=", QString(16, QChar(0))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sealed.toStdString());
        useKey(c.key);
        EXPECT_EQ(async::take(SecureStore::reveal(c.sealed)), c.plain);
    }
}

TEST_F(SecureStoreTest, DamagedOrForeignTextsFailWithTheirMessage) {
    useKey(keyRange());
    const QString good =
        "encv1:yv66vvrO263eyviI.0diCSMsXKjl8KQ2vFHn8VH5J4n39aQsHPahrA9qrX93fMaknsr0oQsTHu0jxP06m9nbUDKc2iaDFs8VQPC4SIzMRtvs=";
    auto flipped = [&](int pos, QChar to = QChar()) {
        QString t = good;
        t[pos] = !to.isNull() ? to : t[pos] == 'A' ? 'B' : 'A';
        return t;
    };
    const QString cantOpen = "SecureStoreException: Data tidak bisa dibuka dengan kunci ini: ";
    const struct {
        const char *what;
        QString text;
        QString error; // whole message, or its beginning when it ends with ": "
    } cases[] = {
        {"no dot", "encv1:QUJD", "SecureStoreException: Format data tidak dikenal."},
        {"dot first", "encv1:.QUJD", "SecureStoreException: Format data tidak dikenal."},
        {"nonce altered", flipped(8), cantOpen},
        {"ciphertext altered", flipped(30), cantOpen},
        {"tag altered", flipped(good.size() - 6), cantOpen},
        {"truncated", good.left(good.size() - 8), cantOpen},
        {"not base64", "encv1:%%%%.####", cantOpen},
        {"padding inside", flipped(30, '='), cantOpen + "invalid base64"},
        {"non-ASCII inside", flipped(30, QChar(0x2713)), cantOpen + "invalid base64"},
        {"padding missing", good.chopped(1), cantOpen + "invalid base64"},
        {"shorter than the tag", "encv1:yv66vvrO263eyviI.QUJDREVGR0g=", cantOpen},
        {"plaintext not UTF-8", "encv1:yv66vvrO263eyviI.dV3h7RpUOLxCN8vZcX/dMYMVqg==", cantOpen + "invalid UTF-8"},
        {"empty after dot", "encv1:yv66vvrO263eyviI.", cantOpen},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString error = revealError(c.text);
        if (c.error.endsWith(": ")) EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
        else EXPECT_EQ(error, c.error);
    }

    // Under another key the same text does not open.
    useKey(QByteArray(32, 'k'));
    EXPECT_TRUE(revealError(good).startsWith(cantOpen));
}

TEST_F(SecureStoreTest, OnlyTheExactPrefixCountsAndPlainTextsNeverTouchTheKeychain) {
    for (const QString &text : {QStringLiteral("encv1"), QStringLiteral("ENCV1:abc"), QStringLiteral("[]"),
                                QStringLiteral(" encv1:x.y"), QString()}) {
        EXPECT_FALSE(SecureStore::isProtected(text)) << text.toStdString();
        EXPECT_EQ(async::take(SecureStore::reveal(text)), text);
    }
    EXPECT_TRUE(SecureStore::isProtected("encv1:"));
    EXPECT_EQ(keychain->reads, 0);
}

TEST_F(SecureStoreTest, TheKeyIsCreatedOnceAndKeptForLaterRuns) {
    const QString sealed = async::take(SecureStore::protect("saved list"));
    const auto item = keychain->value(kItem);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->size(), 44);
    EXPECT_TRUE(item->endsWith('='));
    EXPECT_EQ(QByteArray::fromBase64(*item).size(), 32);

    async::take(SecureStore::protect("again"));
    EXPECT_EQ(keychain->reads, 1) << "the key comes from memory after the first lookup";

    SecureStore::resetForTesting(); // next run
    EXPECT_EQ(async::take(SecureStore::reveal(sealed)), "saved list");
    EXPECT_EQ(keychain->writes, 1);
    EXPECT_EQ(keychain->value(kItem), item);
}

TEST_F(SecureStoreTest, ConcurrentFirstCallsShareOneLookup) {
    keychain->delayMs = 50;
    constexpr int kThreads = 8, kPerThread = 25;
    std::vector<std::vector<QFuture<QString>>> futures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                futures[t].push_back(SecureStore::protect(QStringLiteral("list %1/%2").arg(t).arg(i)));
        });
    for (auto &th : threads) th.join();

    keychain->delayMs = 0;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPerThread; ++i) {
            const QString sealed = async::take(futures[t][i]);
            ASSERT_TRUE(SecureStore::isProtected(sealed));
            EXPECT_EQ(async::take(SecureStore::reveal(sealed)), QStringLiteral("list %1/%2").arg(t).arg(i));
        }
    EXPECT_EQ(keychain->reads, 1);
    EXPECT_EQ(keychain->writes, 1);
    EXPECT_EQ(keychain->size(), 1);
}

TEST_F(SecureStoreTest, WithoutAUsableKeyProtectionIsOffForTheRun) {
    const QString logLine = "SecureStore: Keychain tidak tersedia (";
    const struct {
        const char *what;
        bool refuseRead, refuseWrite;
        std::optional<QByteArray> stored;
        bool logged;
    } cases[] = {
        {"read refused", true, false, std::nullopt, true},
        {"write refused", false, true, std::nullopt, true},
        {"value not base64", false, false, QByteArray("not*base64!"), true},
        {"value of 16 bytes", false, false, QByteArray(16, 'x').toBase64(), false},
    };
    // Made under some key; without a key it cannot be opened whatever it holds.
    const QString sealed = "encv1:AAAAAAAAAAAAAAAA.Uw+K+8dFNrmpY7TxxMtziw==";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SecureStore::resetForTesting();
        auto fake = std::make_unique<FakeKeychain>();
        keychain = fake.get();
        keychain->refuseRead = c.refuseRead;
        keychain->refuseWrite = c.refuseWrite;
        if (c.stored) keychain->set(kItem, *c.stored);
        Keychain::setInstance(std::move(fake));
        g_log.clear();

        // The list is then stored as it is (the documented last resort).
        EXPECT_EQ(async::take(SecureStore::protect("[secret]")), "[secret]");
        EXPECT_EQ(revealError(sealed), "SecureStoreException: Kunci tidak tersedia.");
        EXPECT_EQ(async::take(SecureStore::protect("[again]")), "[again]");
        EXPECT_EQ(keychain->reads, 1) << "the keychain is not tried again in this run";
        EXPECT_EQ(keychain->value(kItem), c.stored) << "a stored value is never replaced";

        QMutexLocker lock(&g_logMutex);
        const bool logged = std::any_of(g_log.begin(), g_log.end(), [&](const QString &l) {
            return l.contains(logLine) && l.contains(QStringLiteral(") — data disimpan apa adanya."));
        });
        EXPECT_EQ(logged, c.logged) << g_log.join('\n').toStdString();
    }
}
} // namespace
