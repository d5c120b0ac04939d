#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include "domain/services/quick_utils/digests.h"
#include "support/qt_printers.h"

namespace digests_test {

using namespace Digests;

TEST(HashDigests, PublishedVectors) {
    const All abc = ofText(QStringLiteral("abc"));
    EXPECT_EQ(abc.md5, "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(abc.sha1, "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(abc.sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(abc.sha512, "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                          "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    // A single blank is hashed, not trimmed.
    EXPECT_EQ(ofText(QStringLiteral(" ")).md5, "7215ee9c7d9dc229d2921a40e899ec5f");
    const All empty = ofText(QString());
    EXPECT_TRUE(empty.md5.isEmpty() && empty.sha1.isEmpty() && empty.sha256.isEmpty() && empty.sha512.isEmpty());
}

TEST(HashDigests, AgreeWithCoreutils) {
    QRandomGenerator rng(42);
    for (int round = 0; round < 12; ++round) {
        QString text;
        const int n = 1 + int(rng.bounded(300));
        for (int i = 0; i < n; ++i) {
            static const char32_t extra[] = {U'é', U'中', U'😀', U'\n', U'\t'};
            if (rng.bounded(5) == 0) text += QString::fromUcs4(&extra[rng.bounded(5)], 1);
            else text += QChar(char16_t(0x20 + rng.bounded(0x5F)));
        }
        const All mine = ofText(text);
        const QPair<const char *, QString> programs[] = {
            {"md5sum", mine.md5}, {"sha1sum", mine.sha1}, {"sha256sum", mine.sha256}, {"sha512sum", mine.sha512}};
        for (const auto &[program, digest] : programs) {
            const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(program));
            if (exe.isEmpty()) GTEST_SKIP() << program << " is not installed";
            QProcess p;
            p.start(exe, {});
            ASSERT_TRUE(p.waitForStarted(15000));
            p.write(text.toUtf8());
            p.closeWriteChannel();
            ASSERT_TRUE(p.waitForFinished(30000));
            EXPECT_EQ(QString::fromLatin1(p.readAllStandardOutput().split(' ').first()), digest) << program;
        }
    }
}

} // namespace digests_test
