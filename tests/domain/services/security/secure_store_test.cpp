#include <QMutex>
#include <QThread>
#include <QtConcurrent>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/utils/async.h"
#include "domain/services/security/secure_store.h"
#include "platform/keychain.h"
#include "platform/process_runner.h"

namespace secure_store_test {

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
        auto file = std::make_unique<FakeKeychain>();
        keyFile = file.get();
        Keychain::setKeyFile(std::move(file));
        g_log.clear();
        m_previousHandler = qInstallMessageHandler(captureLog);
    }
    void TearDown() override {
        qInstallMessageHandler(m_previousHandler);
        SecureStore::resetForTesting();
        Keychain::setInstance(nullptr);
        Keychain::setKeyFile(nullptr);
    }
    // A fresh run that finds this key in the keychain.
    void useKey(const QByteArray &key) {
        SecureStore::resetForTesting();
        keychain->set(kItem, key.toBase64());
    }
    static QString revealError(const QString &text) { return revealErrorOf(SecureStore::reveal(text)); }
    static QString revealErrorOf(QFuture<QString> f) {
        try {
            async::take(f);
        } catch (const SecureStoreException &e) {
            return e.toString();
        }
        return QStringLiteral("<no error>");
    }
    static QByteArray keyRange() {
        QByteArray k;
        for (int i = 0; i < 32; ++i) k.append(char(i));
        return k;
    }

    FakeKeychain *keychain = nullptr;
    FakeKeychain *keyFile = nullptr; // the user-only key file

private:
    QtMessageHandler m_previousHandler = nullptr;
};

QString bigSavedList() {
    QString list = QStringLiteral("[");
    for (int i = 0; list.size() < 1024 * 1024; ++i)
        list += QStringLiteral(R"({"id":"%1","name":"Server ✓ %1","host":"10.0.0.%2","password":"pw-%1"},)").arg(i).arg(i % 250);
    list.back() = QLatin1Char(']');
    return list;
}

TEST_F(SecureStoreTest, ProtectedTextHasTheStoredLayoutAndRevealsBack) {
    const QString texts[] = {QString(),
                             QStringLiteral("a"),
                             QStringLiteral("ab"),
                             QStringLiteral("abc"),
                             QStringLiteral("\uFEFFKata sandi ✓ ünïcødé 日本語 🔐"),
                             bigSavedList()};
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

// Long texts go through in pieces: a character of every width, a surrogate pair and a lone
// surrogate (which UTF-8 writes as "?") at each place around where a piece of the text or of
// its bytes ends.
TEST_F(SecureStoreTest, LongTextsComeBackWhateverCharacterEndsAPiece) {
    const QString tails[] = {QString::fromUtf8("🚀"), QString::fromUtf8("✓"), QString::fromUtf8("é"), QString(QChar(0xD800)), "x"};
    for (const qsizetype piece : {16384, 49152, 3 * 16384 + 1}) {
        for (int shift = -3; shift <= 3; ++shift) {
            for (const QString &tail : tails) {
                const QString text = QString(piece + shift - 1, 'a') + tail + QString(50, 'b');
                ASSERT_EQ(async::take(SecureStore::reveal(async::take(SecureStore::protect(text)))), QString::fromUtf8(text.toUtf8()))
                    << piece << " " << shift;
            }
        }
    }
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

// GCM encrypts with AES-CTR from the counter block nonce || 00000002, so the openssl tool
// opens the ciphertext part of our texts without knowing GCM.
TEST_F(SecureStoreTest, TheOpensslToolOpensTheCiphertextPart) {
    if (!ProcessRunner::runSync("openssl", {"version"}).ok()) GTEST_SKIP() << "openssl is not installed";
    useKey(keyRange());
    const QString plains[] = {QStringLiteral(R"([{"name":"Produksi","password":"rahasia ✓ ünï 🔐"}])"), QString(5000, 'x')};
    for (const QString &plain : plains) {
        const QString sealed = async::take(SecureStore::protect(plain));
        const QByteArray nonce = QByteArray::fromBase64(sealed.mid(6, 16).toLatin1());
        const QByteArray body = QByteArray::fromBase64(sealed.mid(23).toLatin1());
        ASSERT_EQ(nonce.size(), 12);
        ProcessOptions o;
        o.standardInput = body.chopped(16); // without the tag
        o.timeoutMs = 10000;
        const auto r =
            ProcessRunner::runSync("openssl",
                                   {"enc", "-d", "-aes-256-ctr", "-nopad", "-K", QString::fromLatin1(keyRange().toHex()), "-iv",
                                    QString::fromLatin1((nonce + QByteArray::fromHex("00000002")).toHex())},
                                   o);
        ASSERT_TRUE(r.ok()) << r.stdErr.toStdString();
        EXPECT_EQ(r.stdOut, plain);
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
        {"character outside the alphabet late", flipped(good.size() - 30, '!'), cantOpen + "invalid base64"},
        {"character outside the alphabet near the end", flipped(good.size() - 3, '-'), cantOpen + "invalid base64"},
        {"wide character that narrows to a letter", flipped(70, QChar(0x0141)), cantOpen + "invalid base64"},
        {"padding missing", good.chopped(1), cantOpen + "invalid base64"},
        {"shorter than the tag", "encv1:yv66vvrO263eyviI.QUJDREVGR0g=", cantOpen},
        {"plaintext not UTF-8", "encv1:yv66vvrO263eyviI.dV3h7RpUOLxCN8vZcX/dMYMVqg==", cantOpen + "invalid UTF-8"},
        {"empty after dot", "encv1:yv66vvrO263eyviI.", cantOpen},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString error = revealError(c.text);
        if (c.error.endsWith(": "))
            EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
        else
            EXPECT_EQ(error, c.error);
    }

    // Under another key the same text does not open.
    useKey(QByteArray(32, 'k'));
    EXPECT_TRUE(revealError(good).startsWith(cantOpen));
}

TEST_F(SecureStoreTest, OnlyTheExactPrefixCountsAndPlainTextsNeverTouchTheKeychain) {
    for (const QString &text :
         {QStringLiteral("encv1"), QStringLiteral("ENCV1:abc"), QStringLiteral("[]"), QStringLiteral(" encv1:x.y"), QString()}) {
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

// Where the keychain gives no key, the user-only key file keeps one of its own; lists are
// never written in clear. Only when that fails too is every save refused.
TEST_F(SecureStoreTest, WithoutTheKeychainTheKeyFileProtectsAndNothingIsStoredInClear) {
    const QString localItem = kItem + "_local";
    const struct {
        const char *what;
        bool refuseRead, refuseWrite;
        std::optional<QByteArray> stored;
        bool keyFileWorks;
    } cases[] = {
        {"read refused", true, false, std::nullopt, true},
        {"write refused", false, true, std::nullopt, true},
        {"value not base64", false, false, QByteArray("not*base64!"), true},
        {"value of 16 bytes", false, false, QByteArray(16, 'x').toBase64(), true},
        {"read refused, key file too", true, false, std::nullopt, false},
        {"value of 16 bytes, key file read-only", false, false, QByteArray(16, 'x').toBase64(), false},
    };
    // Made under some other key; it opens under none of these.
    const QString foreign = "encv1:AAAAAAAAAAAAAAAA.Uw+K+8dFNrmpY7TxxMtziw==";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SecureStore::resetForTesting();
        auto fake = std::make_unique<FakeKeychain>();
        keychain = fake.get();
        keychain->refuseRead = c.refuseRead;
        keychain->refuseWrite = c.refuseWrite;
        if (c.stored) keychain->set(kItem, *c.stored);
        Keychain::setInstance(std::move(fake));
        auto file = std::make_unique<FakeKeychain>();
        keyFile = file.get();
        keyFile->refuseWrite = !c.keyFileWorks;
        Keychain::setKeyFile(std::move(file));
        g_log.clear();

        if (c.keyFileWorks) {
            const QString sealed = async::take(SecureStore::protect("[secret]"));
            EXPECT_TRUE(SecureStore::isProtected(sealed));
            EXPECT_EQ(async::take(SecureStore::reveal(sealed)), "[secret]");
            const auto local = keyFile->value(localItem);
            ASSERT_TRUE(local.has_value());
            EXPECT_EQ(QByteArray::fromBase64(*local).size(), 32);
            EXPECT_TRUE(revealError(foreign).startsWith("SecureStoreException: Data tidak bisa dibuka dengan kunci ini: "));
        } else {
            EXPECT_EQ(revealErrorOf(SecureStore::protect("[secret]")), "SecureStoreException: Kunci tidak tersedia.")
                << "refused rather than stored in clear";
            EXPECT_EQ(revealError(foreign), "SecureStoreException: Kunci tidak tersedia.");
        }
        EXPECT_EQ(keychain->reads, 1) << "the keychain is not tried again in this run";
        EXPECT_EQ(keychain->value(kItem), c.stored) << "a stored value is never replaced";
        EXPECT_FALSE(keyFile->value(kItem)) << "the keychain's own item is never shadowed in the key file";

        QMutexLocker lock(&g_logMutex);
        const bool logged = std::any_of(g_log.begin(), g_log.end(),
                                        [&](const QString &l) { return l.contains("SecureStore: Keychain tidak tersedia ("); });
        EXPECT_TRUE(logged) << g_log.join('\n').toStdString();
    }
}

TEST_F(SecureStoreTest, TextsOfARunWithoutTheKeychainStillOpenWhenItIsBack) {
    keychain->refuseRead = true;
    const QString savedOffline = async::take(SecureStore::protect("saved without keychain"));
    ASSERT_TRUE(SecureStore::isProtected(savedOffline));

    SecureStore::resetForTesting(); // next run: the keychain answers again and gets its key
    keychain->refuseRead = false;
    const QString savedOnline = async::take(SecureStore::protect("saved with keychain"));
    EXPECT_EQ(keychain->writes, 1);
    EXPECT_EQ(async::take(SecureStore::reveal(savedOffline)), "saved without keychain");
    EXPECT_EQ(async::take(SecureStore::reveal(savedOnline)), "saved with keychain");

    SecureStore::resetForTesting(); // and once more without it: its own texts stay closed
    keychain->refuseRead = true;
    EXPECT_EQ(async::take(SecureStore::reveal(savedOffline)), "saved without keychain");
    EXPECT_TRUE(revealError(savedOnline).startsWith("SecureStoreException: Data tidak bisa dibuka dengan kunci ini: "));
}
} // namespace

} // namespace secure_store_test
