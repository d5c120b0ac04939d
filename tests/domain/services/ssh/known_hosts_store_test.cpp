#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "domain/services/ssh/known_hosts_store.h"
#include "platform/durable_file.h"

namespace known_hosts_store_test {

namespace {

using Verdict = KnownHostsStore::Verdict;
const QString kEd = QStringLiteral("ssh-ed25519");
const QString kFp1 = QStringLiteral("SHA256:AAAAaaaaBBBBbbbbCCCCccccDDDDddddEEEEeeeeFFF");
const QString kFp2 = QStringLiteral("SHA256:ZZZZzzzzYYYYyyyyXXXXxxxxWWWWwwwwVVVVvvvvUUU");

TEST(KnownHostsStore, KeysAreJudgedPerHostAndPort) {
    QTemporaryDir dir;
    KnownHostsStore store(dir.filePath("known.json"));
    EXPECT_EQ(store.check("db.example.com", 22, kEd, kFp1).verdict, Verdict::Unknown);
    ASSERT_TRUE(store.remember("DB.Example.com ", 22, kEd, kFp1));

    struct Case {
        const char *host;
        int port;
        QString type;
        QString fingerprint;
        Verdict verdict;
    } cases[] = {
        {"db.example.com", 22, kEd, kFp1, Verdict::Known},
        {"db.EXAMPLE.com", 22, kEd, kFp1, Verdict::Known},
        {"db.example.com", 22, kEd, kFp2, Verdict::Changed},
        // Only a key of another type is trusted: a new type is not taken on trust either.
        {"db.example.com", 22, "ecdsa-sha2-nistp256", kFp2, Verdict::Changed},
        {"db.example.com", 2222, kEd, kFp2, Verdict::Unknown},
        {"other.example.com", 22, kEd, kFp1, Verdict::Unknown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.host) + ":" + std::to_string(c.port) + " " + c.type.toStdString());
        const auto check = store.check(c.host, c.port, c.type, c.fingerprint);
        EXPECT_EQ(check.verdict, c.verdict);
        if (c.verdict == Verdict::Changed) {
            ASSERT_TRUE(check.stored.has_value());
            EXPECT_EQ(check.stored->fingerprint, kFp1);
        }
    }
}

TEST(KnownHostsStore, EntriesPersistAndReplaceByType) {
    QTemporaryDir dir;
    const QString path = dir.filePath("known.json");
    {
        KnownHostsStore store(path);
        ASSERT_TRUE(store.remember("[::1]", 2200, kEd, kFp1));
        ASSERT_TRUE(store.remember("::1", 2200, "ssh-rsa", kFp2));
        ASSERT_TRUE(store.remember("::1", 2200, kEd, kFp2)); // replaces the first
    }
    KnownHostsStore reopened(path);
    const auto entries = reopened.lookup("::1", 2200);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(reopened.check("[::1]", 2200, kEd, kFp2).verdict, Verdict::Known);
    EXPECT_EQ(reopened.check("::1", 2200, kEd, kFp1).verdict, Verdict::Changed);
    EXPECT_TRUE(entries[0].addedAt.isValid());
    EXPECT_EQ(KnownHostsStore::hostLabel("[::1]", 2200), "[::1]:2200");
    EXPECT_EQ(KnownHostsStore::hostLabel("Example.com", 22), "example.com:22");

    EXPECT_TRUE(reopened.forget("::1", 2200));
    EXPECT_FALSE(reopened.forget("::1", 2200));
    EXPECT_EQ(KnownHostsStore(path).check("::1", 2200, kEd, kFp2).verdict, Verdict::Unknown);
}

TEST(KnownHostsStore, ADamagedFileFallsBackToThePreviousCopy) {
    QTemporaryDir dir;
    const QString path = dir.filePath("known.json");
    KnownHostsStore store(path);
    ASSERT_TRUE(store.remember("a.example", 22, kEd, kFp1));
    ASSERT_TRUE(store.remember("b.example", 22, kEd, kFp2));
    ASSERT_TRUE(QFile::exists(DurableFile::backupPath(path)));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{ truncated");
    }
    // The backup holds the state before the last write: a.example is still trusted, and a
    // changed key for it is still caught instead of being asked about as a new host.
    EXPECT_EQ(store.check("a.example", 22, kEd, kFp2).verdict, Verdict::Changed);
}

} // namespace

} // namespace known_hosts_store_test
