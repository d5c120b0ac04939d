#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/services/ssh/ssh_key_resolver.h"

namespace ssh_key_resolver_test {

namespace {

const QString kPassphraseMessage = QStringLiteral("Passphrase salah atau key terenkripsi tapi passphrase kosong.");

// Keys made by ssh-keygen so every format the resolver must read is the real thing.
class SshKeyResolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("ssh-keygen")).isEmpty()) GTEST_SKIP() << "ssh-keygen missing";
        ASSERT_TRUE(m_dir.isValid());
    }

    QString makeKey(const QString &name, const QStringList &extra, const QString &passphrase) {
        const QString path = m_dir.filePath(name);
        QProcess p;
        p.start(QStringLiteral("ssh-keygen"), QStringList{"-q", "-N", passphrase, "-C", "test", "-f", path} + extra);
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return path;
    }

    static QString read(const QString &path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    }

    static QString errorOf(const std::optional<QString> &key, const std::optional<QString> &pass) {
        try {
            SshKeyResolver::resolveForSsh(key, pass);
        } catch (const AppException &e) {
            return e.message();
        }
        return QStringLiteral("<no error>");
    }

    QTemporaryDir m_dir;
};

TEST_F(SshKeyResolverTest, BlankKeyTextGivesNoKeys) {
    for (const std::optional<QString> &key :
         {std::optional<QString>{}, std::optional<QString>{""}, std::optional<QString>{"  \n\t "}})
        EXPECT_TRUE(SshKeyResolver::resolveForSsh(key, QStringLiteral("pw")).isEmpty());
}

TEST_F(SshKeyResolverTest, PlainKeysLoadFromPathOrPastedText) {
    const QString ed = makeKey("id_ed25519", {"-t", "ed25519"}, "");
    const QString rsaPem = makeKey("legacy.pem", {"-t", "rsa", "-b", "2048", "-m", "PEM"}, "");

    auto fromPath = SshKeyResolver::resolveForSsh(ed, std::nullopt);
    ASSERT_EQ(fromPath.size(), 1);
    EXPECT_EQ(fromPath[0].type(), "ssh-ed25519");

    // Pasted into a text field on another system: CR LF, trailing blanks, blank lines; a
    // passphrase given for an unencrypted key does no harm.
    QString pasted = read(rsaPem);
    pasted.replace("\n", "   \r\n\r\n");
    auto fromText = SshKeyResolver::resolveForSsh("\n" + pasted, QStringLiteral("unused"));
    ASSERT_EQ(fromText.size(), 1);
    EXPECT_EQ(fromText[0].type(), "ssh-rsa");

    // Two keys pasted one after the other give two pairs.
    auto both = SshKeyResolver::resolveForSsh(read(ed) + read(rsaPem), std::nullopt);
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0].type(), "ssh-ed25519");
    EXPECT_EQ(both[1].type(), "ssh-rsa");
}

TEST_F(SshKeyResolverTest, EncryptedKeysNeedTheirPassphrase) {
    const QString openssh = makeKey("enc_ed25519", {"-t", "ed25519"}, "s3cret");
    const QString pem = makeKey("enc_rsa.pem", {"-t", "rsa", "-b", "2048", "-m", "PEM"}, "s3cret");
    struct Case {
        QString key;
        std::optional<QString> passphrase;
        bool loads;
    } cases[] = {
        {openssh, std::nullopt, false},     {openssh, QString(""), false}, {openssh, QString("wrong"), false},
        {openssh, QString("s3cret"), true}, {pem, std::nullopt, false},    {pem, QString("wrong"), false},
        {pem, QString("s3cret"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString() + " / " + c.passphrase.value_or("<none>").toStdString());
        EXPECT_TRUE(SshKeyResolver::isEncryptedKey(read(c.key)));
        if (c.loads)
            EXPECT_EQ(errorOf(c.key, c.passphrase), "<no error>");
        else
            EXPECT_EQ(errorOf(c.key, c.passphrase), kPassphraseMessage);
    }
    EXPECT_FALSE(SshKeyResolver::isEncryptedKey(read(makeKey("plain", {"-t", "ed25519"}, ""))));
}

TEST_F(SshKeyResolverTest, UnusableKeysFailWithTheirMessages) {
    QFile empty(m_dir.filePath("empty.pem"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write("  \r\n\n");
    empty.close();
    const QString garbage =
        QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----\nbm90IGEga2V5\n-----END OPENSSH PRIVATE KEY-----\n");

    struct Case {
        QString key;
        QString message; // exact, or a prefix when it ends with ": "
    } cases[] = {
        {"/no/such/folder/id_rsa", "File key tidak ditemukan: /no/such/folder/id_rsa"},
        {"~/wf-missing-key.pem", "File key tidak ditemukan: " + QDir::homePath() + "/wf-missing-key.pem"},
        {"keys/work id_ecdsa", "File key tidak ditemukan: keys/work id_ecdsa"},
        {empty.fileName(), "Gagal membaca atau menormalisasi key."},
        {garbage, "Format key tidak valid: "},
        {"this is not a key", "Format key tidak valid: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        const QString error = errorOf(c.key, std::nullopt);
        if (c.message.endsWith(": ")) {
            EXPECT_TRUE(error.startsWith(c.message)) << error.toStdString();
            EXPECT_GT(error.size(), c.message.size()) << "the parser's reason is missing";
        } else {
            EXPECT_EQ(error, c.message);
        }
    }
}

TEST(SshKeyResolverText, PathDetectionAndNormalisation) {
    struct Case {
        const char *text;
        bool path;
    } cases[] = {
        {"/home/me/.ssh/id_rsa", true},
        {"~/.ssh/key", true},
        {"server.pem", true},
        {"putty.ppk", true},
        {"work_id_ed25519", true},
        {"id_ecdsa", true},
        {"-----BEGIN OPENSSH PRIVATE KEY-----\n/abc", false},
        {"/BEGIN", false},
        {"relative/key.txt", false},
    };
    for (const Case &c : cases) EXPECT_EQ(SshKeyResolver::looksLikePath(c.text), c.path) << c.text;

    EXPECT_EQ(SshKeyResolver::normalizeKeyText("a  \r\n\r\nb\t\rc\n\n"), "a\nb\nc\n");
    EXPECT_EQ(SshKeyResolver::normalizeKeyText(" \r\n \n"), "");
}

} // namespace

} // namespace ssh_key_resolver_test
