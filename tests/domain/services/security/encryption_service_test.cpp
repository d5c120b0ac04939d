#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/services/security/encryption_service.h"
#include "platform/app_paths.h"
#include "platform/process_runner.h"

namespace encryption_service_test {

namespace {
// The key every installation has held so far; the shipped config must carry it, or stored
// profiles and backup files written elsewhere become unreadable.
const QByteArray kInstalledKey = "Mv7!Lanterns#Quiet%Orbit-River88";
const QByteArray kOtherKey = "0123456789abcdef0123456789abcdef";
const QByteArray kFixedIv = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");

// `openssl enc -aes-256-cbc` with a raw key and IV; std::nullopt when it fails.
std::optional<QByteArray> opensslCbc(bool decrypting, const QByteArray &key, const QByteArray &iv, const QByteArray &input,
                                     bool noPad = false) {
    QStringList args{"enc", decrypting ? "-d" : "-e",        "-aes-256-cbc", "-K", QString::fromLatin1(key.toHex()),
                     "-iv", QString::fromLatin1(iv.toHex()), "-base64",      "-A"};
    if (noPad) args << "-nopad";
    ProcessOptions o;
    o.standardInput = input;
    o.timeoutMs = 10000;
    const auto r = ProcessRunner::runSync("openssl", args, o);
    if (!r.ok()) return std::nullopt;
    return r.stdOut.toUtf8();
}

// The enc text of plain bytes as the openssl tool makes it.
QString encByOpenssl(const QByteArray &key, const QByteArray &plain, bool noPad = false) {
    const auto cipher = opensslCbc(false, key, kFixedIv, plain, noPad);
    return cipher ? "enc:" + QString::fromLatin1(kFixedIv.toBase64()) + ":" + QString::fromLatin1(*cipher) : QString();
}

// Our enc text opened by the openssl tool.
std::optional<QByteArray> openByOpenssl(const QByteArray &key, const QString &enc) {
    const QStringList parts = enc.mid(4).split(':');
    if (parts.size() != 2) return std::nullopt;
    return opensslCbc(true, key, QByteArray::fromBase64(parts[0].toLatin1()), parts[1].toLatin1());
}

bool haveOpenssl() { return ProcessRunner::runSync("openssl", {"version"}).ok(); }

class EncryptionServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_hadEnv = qEnvironmentVariableIsSet("WF_FIELD_KEY");
        m_env = qgetenv("WF_FIELD_KEY");
        qunsetenv("WF_FIELD_KEY");
        m_userConfig = QDir(AppPaths::config()).filePath("field_key.conf");
        QFile::remove(m_userConfig);
        EncryptionService::resetKeyForTesting();
    }
    void TearDown() override {
        if (m_hadEnv)
            qputenv("WF_FIELD_KEY", m_env);
        else
            qunsetenv("WF_FIELD_KEY");
        QFile::remove(m_userConfig);
        EncryptionService::resetKeyForTesting();
    }
    void writeUserConfig(const QByteArray &content) {
        QFile f(m_userConfig);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    QString m_userConfig;

private:
    bool m_hadEnv = false;
    QByteArray m_env;
};

TEST_F(EncryptionServiceTest, ReadsAndWritesTheFormOfTheOpensslTool) {
    if (!haveOpenssl()) GTEST_SKIP() << "openssl is not installed";
    const QString values[] = {"abc", "0123456789abcdef", QStringLiteral("sandi ✓ ünïcødé 日本語 🔐"), QString(1000, 'x'),
                              " spaced\nlines\t "};
    for (const QString &value : values) {
        SCOPED_TRACE(value.left(30).toStdString());
        const QByteArray utf8 = value.toUtf8();
        EXPECT_EQ(EncryptionService::decrypt(encByOpenssl(kInstalledKey, utf8)), value);

        const QString enc = EncryptionService::encrypt(value);
        const qsizetype m = (utf8.size() / 16 + 1) * 16;
        EXPECT_EQ(enc.size(), 29 + 4 * ((m + 2) / 3));
        EXPECT_EQ(enc.mid(4, 24).right(2), "==");
        EXPECT_EQ(enc.indexOf(':', 4), 28);
        EXPECT_EQ(openByOpenssl(kInstalledKey, enc), utf8);
    }
    EXPECT_EQ(EncryptionService::encrypt("abc").size(), 53);
    EXPECT_EQ(EncryptionService::encrypt("0123456789abcdef").size(), 73);

    // Padding is read from the last byte only; a last byte outside 1..16 keeps every byte.
    EXPECT_EQ(EncryptionService::decrypt(encByOpenssl(kInstalledKey, "abcxxxxxxxxxxxx\x0d", true)), "abc");
    EXPECT_EQ(EncryptionService::decrypt(encByOpenssl(kInstalledKey, "0123456789abcdeA", true)), "0123456789abcdeA");
}

TEST_F(EncryptionServiceTest, DecryptHandsBackWhatItCannotOpen) {
    const QString iv = QString::fromLatin1(kFixedIv.toBase64());
    const QString block = QString::fromLatin1(QByteArray(16, 'c').toBase64());
    const QString cases[] = {
        "",
        "plain password",
        "enc:",
        "enc:" + iv,                                                               // no ":" after the IV
        "enc::" + block,                                                           // empty IV
        "enc:" + QString::fromLatin1(QByteArray(8, 'i').toBase64()) + ":" + block, // short IV
        "enc:" + iv + ":" + QString::fromLatin1(QByteArray(15, 'c').toBase64()),   // 15-byte ciphertext
        "enc:" + iv + ":" + block.left(block.size() - 4),                          // truncated
        "enc:@@@@:####",
        "enc:" + iv + ":" + block + "!",
    };
    for (const QString &text : cases) EXPECT_EQ(EncryptionService::decrypt(text), text) << text.toStdString();

    if (!haveOpenssl()) GTEST_SKIP() << "openssl is not installed";
    const QString notUtf8 = encByOpenssl(kInstalledKey, "\xff\xfe\x41");
    EXPECT_EQ(EncryptionService::decrypt(notUtf8), notUtf8);
    // No integrity tag: another key usually gives the input back, but never the value.
    EXPECT_NE(EncryptionService::decrypt(encByOpenssl(kOtherKey, "rahasia")), "rahasia");
}

TEST_F(EncryptionServiceTest, RoundTripsWithAFreshIvEachTime) {
    QString big;
    while (big.size() < 1024 * 1024) big += QStringLiteral("baris ✓ ünï 🔐 ");
    for (const QString &value : {QStringLiteral("a"), QStringLiteral("\uFEFFΩ≈ç√ 日本語 🔐"), big}) {
        const QString enc = EncryptionService::encrypt(value);
        EXPECT_TRUE(EncryptionService::isEncrypted(enc));
        EXPECT_EQ(EncryptionService::decrypt(enc), value);
    }
    EXPECT_EQ(EncryptionService::encrypt(QString()), QString());
    EXPECT_NE(EncryptionService::encrypt("same"), EncryptionService::encrypt("same"));
}

TEST_F(EncryptionServiceTest, IsEncryptedLooksAtThePrefixOnly) {
    const struct {
        const char *text;
        bool encrypted;
    } cases[] = {{"enc:", true},    {"enc:not decryptable", true}, {"enc", false}, {"ENC:x", false},
                 {" enc:x", false}, {"encv1:abc", false},          {"", false}};
    for (const auto &c : cases) EXPECT_EQ(EncryptionService::isEncrypted(c.text), c.encrypted) << c.text;
}

TEST_F(EncryptionServiceTest, ProfilesEncryptTheCredentialFieldsOnlyAndKeepOrder) {
    const Json plain = Json::parse(R"({
        "id": "p1", "restAuthToken": "tok", "password": "pw ✓", "name": "Produksi",
        "sshPassword": "", "sshPrivateKey": "-----BEGIN KEY-----\nabc", "port": 3306,
        "sshKeyPassphrase": null, "privateKey": "pk", "notes": "enc-free"})");
    const Json before = plain;
    const Json enc = EncryptionService::encryptProfile(plain);
    EXPECT_EQ(plain, before) << "the argument is not changed";

    std::vector<std::string> keys, keysBefore;
    for (auto it = enc.begin(); it != enc.end(); ++it) keys.push_back(it.key());
    for (auto it = plain.begin(); it != plain.end(); ++it) keysBefore.push_back(it.key());
    EXPECT_EQ(keys, keysBefore);

    for (const char *field : {"password", "sshPrivateKey", "privateKey", "restAuthToken"})
        EXPECT_TRUE(EncryptionService::isEncrypted(QString::fromStdString(enc[field].get<std::string>()))) << field;
    EXPECT_EQ(enc["sshPassword"], "");
    EXPECT_TRUE(enc["sshKeyPassphrase"].is_null());
    EXPECT_EQ(enc["port"], 3306);
    EXPECT_EQ(enc["name"], "Produksi");
    EXPECT_EQ(enc["notes"], "enc-free");

    const Json back = EncryptionService::decryptProfile(enc);
    EXPECT_EQ(back.dump(), plain.dump());
    EXPECT_EQ(EncryptionService::decryptProfile(plain).dump(), plain.dump()) << "plain values pass through";
    EXPECT_FALSE(EncryptionService::encryptProfile(Json::parse(R"({"name":"x"})")).contains("sshPassword"));
}

TEST_F(EncryptionServiceTest, AValueThatFailedToDecryptIsNotWrappedAgainOnSave) {
    // Written under a key this installation does not hold, so it loads as the enc text itself:
    //   printf rahasia | openssl enc -aes-256-cbc -K <hex of kOtherKey> -iv 000102030405060708090a0b0c0d0e0f -base64 -A
    const QString foreign = "enc:AAECAwQFBgcICQoLDA0ODw==:9raGr6PJvbV4eROj75qa+A==";
    ASSERT_EQ(EncryptionService::decrypt(foreign), foreign);
    Json profile = Json{{"name", "x"}, {"password", foreign.toStdString()}};
    for (int save = 0; save < 3; ++save) {
        const Json saved = EncryptionService::encryptProfile(profile);
        EXPECT_EQ(saved["password"], foreign.toStdString()) << "save " << save;
        profile = EncryptionService::decryptProfile(saved);
    }
    // A password that merely starts like one is still encrypted, and comes back.
    const Json odd{{"password", "enc:my-real-password"}};
    const Json stored = EncryptionService::encryptProfile(odd);
    EXPECT_NE(stored["password"], odd["password"]);
    EXPECT_EQ(EncryptionService::decryptProfile(stored), odd);
}

TEST_F(EncryptionServiceTest, TheKeyComesFromTheEnvironmentThenTheConfigFiles) {
    if (!haveOpenssl()) GTEST_SKIP() << "openssl is not installed";
    const QByteArray envKey = "environment-key-0123456789abcdef";
    const QByteArray hashKey = "#starts=with-hash-0123456789abcd";
    ASSERT_EQ(envKey.size(), 32);
    ASSERT_EQ(hashKey.size(), 32);
    const struct {
        const char *what;
        QByteArray env;
        std::optional<QByteArray> userConfig;
        std::optional<QByteArray> key; // std::nullopt: no usable key
    } cases[] = {
        {"shipped default", {}, std::nullopt, kInstalledKey},
        {"user config overrides", {}, "field_key=" + kOtherKey + "\n", kOtherKey},
        {"comments, blank lines, CRLF", {}, "# key\r\n\r\n  field_key=" + kOtherKey + "\r\n", kOtherKey},
        {"key text taken as it is", {}, "field_key=" + hashKey, hashKey},
        {"environment wins", envKey, "field_key=" + kOtherKey, envKey},
        {"short key in config", {}, "field_key=" + kOtherKey.left(31), std::nullopt},
        {"config without the entry", {}, "# nothing here\n", std::nullopt},
        {"long key in environment", envKey + "x", std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.env.isEmpty())
            qunsetenv("WF_FIELD_KEY");
        else
            qputenv("WF_FIELD_KEY", c.env);
        QFile::remove(m_userConfig);
        if (c.userConfig) writeUserConfig(*c.userConfig);
        EncryptionService::resetKeyForTesting();

        const QString underInstalled = encByOpenssl(kInstalledKey, "probe");
        if (c.key) {
            EXPECT_EQ(openByOpenssl(*c.key, EncryptionService::encrypt("probe")), QByteArray("probe"));
            EXPECT_EQ(EncryptionService::decrypt(encByOpenssl(*c.key, "probe")), "probe");
        } else {
            // Refused rather than stored in clear; reading leaves the text as it is.
            EXPECT_THROW(EncryptionService::encrypt("probe"), AppException);
            EXPECT_THROW(EncryptionService::encryptProfile(Json{{"password", "probe"}}), AppException);
            EXPECT_EQ(EncryptionService::decrypt(underInstalled), underInstalled);
        }
    }
}
} // namespace

} // namespace encryption_service_test
