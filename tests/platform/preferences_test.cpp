#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/preferences.h"

namespace preferences_test {

namespace {
TEST(Preferences, TwoInstancesOnOneFileSeeEachOthersWrites) {
    QTemporaryDir dir;
    const QString file = dir.filePath("prefs.ini");
    Preferences a(file), b(file);

    a.setString("app_language", "id");
    a.setStringList("menu_hidden_ids", {"git", "docker"});
    a.setBool("theme_is_dark", true);
    a.setInt("db_sort_mode", 3);
    EXPECT_EQ(b.getString("app_language"), "id");
    EXPECT_EQ(b.getStringList("menu_hidden_ids"), (QStringList{"git", "docker"}));
    EXPECT_EQ(b.getBool("theme_is_dark"), true);
    EXPECT_EQ(b.getInt("db_sort_mode"), 3);

    b.setString("app_language", "en");
    EXPECT_EQ(a.getString("app_language"), "en");
    b.remove("theme_is_dark");
    EXPECT_FALSE(a.getBool("theme_is_dark").has_value());
}

// A file that cannot be written is reported; once it can be written again the next write
// reports for itself and takes what was held back along.
TEST(Preferences, AFailedWriteIsReportedAndTheNextOneStandsOnItsOwn) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("config");
    QFile blocker(folder); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences p(folder + "/prefs.ini");
    EXPECT_FALSE(p.setStringList("saved_snippets", {"a"}));
    EXPECT_FALSE(p.setBool("theme_is_dark", true));

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_TRUE(p.setStringList("saved_snippets", {"b"}));
    EXPECT_TRUE(p.setString("app_language", "id"));
    Preferences reader(folder + "/prefs.ini");
    EXPECT_EQ(reader.getStringList("saved_snippets"), QStringList{"b"});
    EXPECT_EQ(reader.getBool("theme_is_dark"), true);
}

// Each write keeps the file it replaces beside it, so a file spoiled later still has the
// state before the last change.
TEST(Preferences, EveryWriteKeepsThePreviousFileAsBackup) {
    QTemporaryDir dir;
    const QString file = dir.filePath("prefs.ini");
    Preferences p(file);
    ASSERT_TRUE(p.setString("app_language", "id"));
    EXPECT_FALSE(QFile::exists(file + ".bak")); // nothing to keep before the first write
    ASSERT_TRUE(p.setString("app_language", "en"));
    ASSERT_TRUE(p.setBool("theme_is_dark", true));

    Preferences backup(file + ".bak");
    EXPECT_EQ(backup.getString("app_language"), "en");
    EXPECT_FALSE(backup.getBool("theme_is_dark").has_value());
    EXPECT_EQ(Preferences(file).getBool("theme_is_dark"), true);
}

// The file is rewritten whole on every write: a value it already holds is not written again,
// but one another instance changed meanwhile is, and so is one whose last write failed.
TEST(Preferences, AValueTheFileHoldsIsNotWrittenAgain) {
    QTemporaryDir dir;
    const QString file = dir.filePath("prefs.ini");
    Preferences p(file), other(file);
    ASSERT_TRUE(p.setString("app_language", "id"));
    ASSERT_TRUE(p.setStringList("menu_hidden_ids", {"git", "docker"}));
    ASSERT_TRUE(QFile::remove(file + ".bak"));
    EXPECT_TRUE(p.setString("app_language", "id"));
    EXPECT_TRUE(p.setStringList("menu_hidden_ids", {"git", "docker"}));
    p.remove("never_written");
    EXPECT_FALSE(QFile::exists(file + ".bak")) << "an unchanged value rewrote the file";

    // Another length: QSettings sees a change by size and time, and the time may not have moved.
    ASSERT_TRUE(other.setString("app_language", "en_US"));
    EXPECT_TRUE(p.setString("app_language", "id"));
    EXPECT_EQ(Preferences(file).getString("app_language"), "id");

    const QString folder = dir.filePath("config");
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences blocked(folder + "/prefs.ini");
    EXPECT_FALSE(blocked.setString("app_language", "id"));
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_TRUE(blocked.setString("app_language", "id"));
    EXPECT_EQ(Preferences(folder + "/prefs.ini").getString("app_language"), "id");
}

TEST(Preferences, KeepsValueKindsAndTreatsMismatchesAsMissing) {
    QTemporaryDir dir;
    Preferences p(dir.filePath("prefs.ini"));
    p.setString("looks_like_bool", "true");
    p.setString("looks_like_int", "42");
    p.setStringList("one_item", {"only"});
    p.setStringList("empty_list", {});
    p.setString("json", R"([{"a":"x,y;z"}])");
    p.setString("with/slash", "v");

    EXPECT_EQ(p.getString("looks_like_bool"), "true");
    EXPECT_FALSE(p.getBool("looks_like_bool").has_value());
    EXPECT_FALSE(p.getInt("looks_like_int").has_value());
    EXPECT_EQ(p.getStringList("one_item"), QStringList{"only"});
    EXPECT_EQ(p.getStringList("empty_list"), QStringList{});
    EXPECT_FALSE(p.getString("one_item").has_value());
    EXPECT_EQ(p.getString("json"), R"([{"a":"x,y;z"}])");
    EXPECT_EQ(p.getString("with/slash"), "v");
    EXPECT_FALSE(p.getString("missing").has_value());
    EXPECT_EQ(p.getInt("missing", 7), 7);
}
} // namespace

} // namespace preferences_test
