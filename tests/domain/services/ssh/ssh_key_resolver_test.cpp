#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/services/ssh/ssh_key_resolver.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "support/await.h"

namespace ssh_key_resolver_test {

namespace {

const QString kPassphraseMessage = QStringLiteral("Passphrase salah atau key terenkripsi tapi passphrase kosong.");
const QString kUnreadableMessage = QStringLiteral("Gagal membaca atau menormalisasi key.");
const QString kFormatPrefix = QStringLiteral("Format key tidak valid: ");

// Sets HOME (or unsets it) for one scope.
class HomeOverride {
public:
    explicit HomeOverride(const std::optional<QString> &home) : m_old(qgetenv("HOME")), m_had(qEnvironmentVariableIsSet("HOME")) {
        if (home)
            qputenv("HOME", home->toLocal8Bit());
        else
            qunsetenv("HOME");
    }
    ~HomeOverride() {
        if (m_had)
            qputenv("HOME", m_old);
        else
            qunsetenv("HOME");
    }

private:
    QByteArray m_old;
    bool m_had;
};

// Keys made by ssh-keygen so every format the resolver must read is the real thing.
class SshKeyResolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("ssh-keygen")).isEmpty()) GTEST_SKIP() << "ssh-keygen missing";
        ASSERT_TRUE(m_dir.isValid());
    }

    QString makeKey(const QString &name, const QStringList &extra, const QString &passphrase = {}) {
        const QString path = m_dir.filePath(name);
        QProcess p;
        p.start(QStringLiteral("ssh-keygen"), QStringList{"-q", "-N", passphrase, "-C", "test", "-f", path} + extra);
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return path;
    }

    QString writeFile(const QString &name, const QByteArray &content) {
        QFile f(m_dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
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

TEST(SshKeyResolverText, WhatCountsAsAPath) {
    struct Case {
        const char *text;
        bool path;
    } cases[] = {
        {"/home/me/.ssh/id_rsa", true},
        {"~/.ssh/key", true},
        {"  ~/.ssh/key \n", true}, // judged trimmed
        {"server.pem", true},
        {"putty.ppk", true},
        {"work_id_ed25519", true},
        {"id_ecdsa", true},
        {"id_rsa", true},
        {"server.key", false},
        {"relative/key.txt", false},
        {"SERVER.PEM", false}, // the endings are case-sensitive
        {"-----BEGIN OPENSSH PRIVATE KEY-----\n/abc", false},
        {"/BEGIN", false},
        {"key text ending in .pem but BEGIN inside", false},
        {"", false},
        {"   ", false},
    };
    for (const Case &c : cases) EXPECT_EQ(SshKeyResolver::isFilePath(c.text), c.path) << c.text;
}

TEST(SshKeyResolverText, NormalisationTidiesPastedText) {
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"a  \r\n\r\nb\t\rc\n\n", "a\nb\nc\n"},
        {"  indented\r\n\tline \n", "  indented\n\tline\n"},
        {"no end", "no end\n"},
        {" \r\n \n", "\n"}, // blank lines: one LF
        {"", "\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(SshKeyResolver::normalizePem(c.in), c.out) << c.in;
}

TEST(SshKeyResolverText, HomeExpansionUsesTheHomeVariable) {
    {
        HomeOverride home(QStringLiteral("/Users/u"));
        EXPECT_EQ(SshKeyResolver::expandHome("~/.ssh/id_rsa"), "/Users/u/.ssh/id_rsa");
        EXPECT_EQ(SshKeyResolver::expandHome("~bob/key"), "/Users/ubob/key"); // no user lookup
        EXPECT_EQ(SshKeyResolver::expandHome("/abs/~/x"), "/abs/~/x");
    }
    HomeOverride unset(std::nullopt);
    EXPECT_EQ(SshKeyResolver::expandHome("~/.ssh/id_rsa"), "/.ssh/id_rsa");
}

// Every format ssh-keygen writes, plain and encrypted, with the right, a wrong, an empty and
// no passphrase.
TEST_F(SshKeyResolverTest, EveryKeyFormatLoadsWithItsPassphrase) {
    const QString pass = QStringLiteral("s3cret-pass");
    const struct Base {
        const char *type;
        QString keyType;
        QStringList formats;
    } bases[] = {
        {"ed25519", "ssh-ed25519", {"RFC4716"}},
        {"rsa", "ssh-rsa", {"RFC4716", "PEM", "PKCS8"}},
        {"ecdsa", "ecdsa-sha2-nistp256", {"RFC4716", "PEM", "PKCS8"}},
    };
    for (const Base &b : bases) {
        const QString source = makeKey(QStringLiteral("base_%1").arg(b.type), {"-t", b.type});
        for (const QString &format : b.formats) {
            for (const bool encrypted : {false, true}) {
                const QString name = QStringLiteral("%1_%2_%3").arg(b.type, format, encrypted ? "enc" : "plain");
                SCOPED_TRACE(name.toStdString());
                const QString path = sshtest::deriveKey(source, m_dir.filePath(name), format, encrypted ? pass : QString());
                EXPECT_EQ(SshKeyResolver::isEncryptedKey(read(path)), encrypted);
                const struct Try {
                    const char *what;
                    std::optional<QString> passphrase;
                } tries[] = {{"right", pass}, {"wrong", QString("wrong-pass")}, {"empty", QString()}, {"none", std::nullopt}};
                for (const Try &t : tries) {
                    SCOPED_TRACE(t.what);
                    const bool loads = !encrypted || QString(t.what) == "right";
                    if (!loads) {
                        EXPECT_EQ(errorOf(path, t.passphrase), kPassphraseMessage);
                        continue;
                    }
                    // The file by path and its text pasted give the same key.
                    for (const QString &given : {path, read(path)}) {
                        const auto pairs = SshKeyResolver::resolveForSsh(given, t.passphrase);
                        ASSERT_EQ(pairs.size(), 1);
                        EXPECT_EQ(pairs[0].type(), b.keyType);
                    }
                }
            }
        }
    }
}

TEST_F(SshKeyResolverTest, PastedTextMayCarrySeveralKeysAndStrayBlanks) {
    const QString ed = makeKey("id_ed25519", {"-t", "ed25519"});
    const QString rsaPem = makeKey("legacy.pem", {"-t", "rsa", "-b", "2048", "-m", "PEM"});
    // Pasted on another system: CR LF, trailing blanks and blank lines.
    QString pasted = read(rsaPem);
    pasted.replace("\n", "   \r\n\r\n");
    auto fromText = SshKeyResolver::resolveForSsh("\n" + pasted, std::nullopt);
    ASSERT_EQ(fromText.size(), 1);
    EXPECT_EQ(fromText[0].type(), "ssh-rsa");

    auto both = SshKeyResolver::resolveForSsh(read(ed) + read(rsaPem), std::nullopt);
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0].type(), "ssh-ed25519");
    EXPECT_EQ(both[1].type(), "ssh-rsa");
}

TEST_F(SshKeyResolverTest, UnusableKeysFailWithTheirMessages) {
    const QString blankLines = writeFile("blank.pem", "  \r\n\n\t\n");
    const QString empty = writeFile("empty.pem", "");
    const QString ppk = writeFile("putty.ppk", "PuTTY-User-Key-File-2: ssh-rsa\nEncryption: none\nComment: k\n"
                                               "Public-Lines: 1\nAAAAB3NzaC1yc2E=\nPrivate-Lines: 1\nAAAA\n");
    const QString garbage =
        QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----\nbm90IGEga2V5\n-----END OPENSSH PRIVATE KEY-----\n");
    HomeOverride home(m_dir.path());

    struct Case {
        QString key;
        QString message; // exact, or a prefix followed by the parser's text when it ends with ": "
    } cases[] = {
        {"/no/such/folder/id_rsa", "File key tidak ditemukan: /no/such/folder/id_rsa"},
        {"~/wf-missing-key.pem", "File key tidak ditemukan: " + m_dir.path() + "/wf-missing-key.pem"},
        {"keys/work id_ecdsa", "File key tidak ditemukan: keys/work id_ecdsa"},
        {m_dir.filePath("missing.ppk"), "File key tidak ditemukan: " + m_dir.filePath("missing.ppk")},
        {empty, kUnreadableMessage},
        {blankLines, kFormatPrefix}, // normalises to a single LF, which no parser reads
        {ppk, kFormatPrefix},
        {garbage, kFormatPrefix},
        {"server.key", kFormatPrefix}, // not a path: parsed as key text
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
    for (const std::optional<QString> &key :
         {std::optional<QString>{}, std::optional<QString>{""}, std::optional<QString>{"  \n\t "}})
        EXPECT_TRUE(SshKeyResolver::resolveForSsh(key, QStringLiteral("pw")).isEmpty());
}

TEST_F(SshKeyResolverTest, TildePathsFollowHome) {
    const QString key = makeKey("id_ed25519", {"-t", "ed25519"});
    {
        HomeOverride home(m_dir.path());
        const auto pairs = SshKeyResolver::resolveForSsh(QStringLiteral("~/id_ed25519"), std::nullopt);
        ASSERT_EQ(pairs.size(), 1);
        EXPECT_EQ(testawait::await(SshKeyResolver::resolve("~/id_ed25519")), read(key));
    }
    HomeOverride unset(std::nullopt);
    EXPECT_EQ(errorOf(QStringLiteral("~/id_ed25519"), std::nullopt), "File key tidak ditemukan: /id_ed25519");

    // A bare name with a key ending is looked up in the working folder.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    const auto bare = SshKeyResolver::resolveForSsh(QStringLiteral("id_ed25519"), std::nullopt);
    QDir::setCurrent(before);
    EXPECT_EQ(bare.size(), 1);
}

TEST_F(SshKeyResolverTest, ResolvingNeverFails) {
    const QString key = makeKey("id_ed25519", {"-t", "ed25519"});
    const QString blankLines = writeFile("blank.pem", " \r\n\n");
    const QString empty = writeFile("empty.pem", "");
    struct Case {
        QString text;
        std::optional<QString> resolved;
        std::optional<QString> normalized;
    } cases[] = {
        {"", std::nullopt, std::nullopt},
        {"   \n", std::nullopt, std::nullopt},
        {"  pasted text \r\n", QString("pasted text"), QString("pasted text\n")},
        {key, read(key), read(key)},
        {m_dir.filePath("missing.pem"), std::nullopt, std::nullopt},
        {empty, QString(""), std::nullopt},
        {blankLines, QString(" \r\n\n"), QString("\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(testawait::await(SshKeyResolver::resolve(c.text)), c.resolved);
        EXPECT_EQ(testawait::await(SshKeyResolver::resolveAndNormalize(c.text)), c.normalized);
    }
}

} // namespace

} // namespace ssh_key_resolver_test
