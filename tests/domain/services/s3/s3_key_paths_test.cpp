#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "domain/services/s3/s3_key_paths.h"
#include "support/qt_printers.h"

namespace s3_key_paths_test {

// Keys are outside input: every one that would land outside the chosen folder is refused,
// including through a link inside it that points out.
TEST(S3KeyPathsTest, DownloadTargetsStayInsideTheLocalFolder) {
    QTemporaryDir outside, tmp;
    ASSERT_TRUE(tmp.isValid() && outside.isValid());
    const QString root = tmp.path() + "/root";
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(QFile::link(outside.path(), root + "/out"));
    struct Case {
        const char *key, *prefix;
        const char *landsAt; // under root; nullptr: refused
    };
    const Case cases[] = {
        {"a/b/c.txt", "a/", "b/c.txt"},
        {"data.csv", "", "data.csv"},
        {"x/y.txt", "other/", "y.txt"}, // not under the prefix: its last segment
        {"a/./b.txt", "", "a/b.txt"},
        {"a//b.txt", "", "a/b.txt"},
        {"..foo", "", "..foo"},
        {"../x", "", nullptr},
        {"a/../../x", "", nullptr},
        {"a/../x", "", nullptr}, // a ".." segment is refused even when it stays inside
        {"/abs", "", nullptr},
        {"docs/../../.bashrc", "docs/", nullptr},
        {"docs//abs", "docs/", nullptr},
        {"folder/", "", nullptr},
        {".", "", nullptr},
        {"..", "", nullptr},
        {"out/escaped.txt", "", nullptr}, // through the link
    };
    for (const Case &c : cases) {
        const auto target = S3KeyPaths::downloadTarget(c.key, c.prefix, root);
        if (!c.landsAt) {
            EXPECT_FALSE(target.has_value()) << c.key << " → " << target.value_or("").toStdString();
            continue;
        }
        ASSERT_TRUE(target.has_value()) << c.key;
        EXPECT_EQ(*target, root + "/" + c.landsAt) << c.key;
    }
    EXPECT_FALSE(S3KeyPaths::downloadTarget("a.txt", "", "").has_value()) << "no local folder";
}

} // namespace s3_key_paths_test
