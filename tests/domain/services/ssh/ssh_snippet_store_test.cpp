#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include "core/utils/json.h"
#include "domain/services/ssh/ssh_snippet_store.h"
#include "platform/preferences.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace ssh_snippet_store_test {

namespace {

using List = QList<SshSnippet>;

const QString kBackup = QStringLiteral("ssh_snippets_v1_unreadable_backup");

QString encode(const List &list) {
    Json a = Json::array();
    for (const SshSnippet &s : list) a.push_back(s.toJson());
    return json::dump(a);
}

List seedWith(const List &head) { return head + SshSnippetStore::seed(); }

class SshSnippetStoreTest : public testenv::PreferencesTest {
protected:
    Preferences &prefs() { return Preferences::instance(); }
    void store(std::optional<QString> text, std::optional<int> version) {
        if (text) prefs().setString(SshSnippetStore::key(), *text);
        if (version) prefs().setInt(SshSnippetStore::versionKey(), *version);
    }
    List load() { return testawait::await(SshSnippetStore::load(), 10000); }
};

TEST_F(SshSnippetStoreTest, TheSeedListIsTheBuiltInLibrary) {
    const List &seed = SshSnippetStore::seed();
    ASSERT_EQ(seed.size(), 139);
    QSet<QString> commands, categories;
    int withPlaceholders = 0;
    static const QRegularExpression placeholder(QStringLiteral("\\{\\{\\s*[a-zA-Z0-9_]+\\s*\\}\\}"));
    for (const SshSnippet &s : seed) {
        commands.insert(s.command);
        categories.insert(s.category);
        if (placeholder.match(s.command).hasMatch()) ++withPlaceholders;
    }
    EXPECT_EQ(commands.size(), 139); // the merge matches by command
    EXPECT_EQ(categories.size(), 19);
    EXPECT_EQ(withPlaceholders, 42);
    // Ends of the list and entries whose quotes or backslashes a careless copy would lose.
    EXPECT_EQ(seed.first(), (SshSnippet{"Disk usage", "df -h", "System"}));
    EXPECT_EQ(seed.last(), (SshSnippet{"Fail2ban status", "sudo fail2ban-client status", "Security"}));
    EXPECT_EQ(seed[13].command, "find / -type f -size +100M -exec ls -lh {} \\; 2>/dev/null | head");
    EXPECT_EQ(seed[91].command, "mysql -u root -p -e \"SHOW DATABASES;\"");
    EXPECT_EQ(seed[113].title, "Public IP");
    EXPECT_TRUE(seed[113].command.startsWith("curl -s "));
}

TEST_F(SshSnippetStoreTest, LoadSeedsOrMergesByTheStoredState) {
    const SshSnippet mine{"Mine", "echo mine", "Own"};
    const SshSnippet renamedSeed{"My disk", "df -h", "Custom"}; // a seed's command under another title
    const SshSnippet &diskSeed = SshSnippetStore::seed().first();
    List seedWithoutDisk = SshSnippetStore::seed();
    seedWithoutDisk.removeFirst();
    const struct Case {
        const char *name;
        std::optional<QString> text;
        std::optional<int> version;
        List expected;
    } cases[] = {
        {"first start", std::nullopt, std::nullopt, SshSnippetStore::seed()},
        {"no version: merged as 0", encode({mine}), std::nullopt, seedWith({mine})},
        {"version 3 and empty stays empty", "[]", 3, {}},
        {"version 3 keeps a list without seeds", encode({mine, mine}), 3, {mine, mine}},
        {"a seed's command takes the seed's title and keeps its place", encode({mine, renamedSeed}), 0,
         List{mine, diskSeed} + seedWithoutDisk},
        {"the second with the same seed command is dropped", encode({renamedSeed, mine, renamedSeed}), 2,
         List{diskSeed, mine} + seedWithoutDisk},
        {"two with the same non-seed command both stay", encode({mine, mine}), 0, seedWith({mine, mine})},
        {"a deleted seed stays deleted at version 3", encode(seedWithoutDisk), 3, seedWithoutDisk},
        {"a deleted seed returns at the end through a merge", encode(seedWithoutDisk), 2, seedWithoutDisk + List{diskSeed}},
        {"a null or missing key reads as empty", R"([{"title":"t","command":"c","category":null},{"command":"d"}])", 3,
         {{"t", "c", ""}, {"", "d", ""}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &k : prefs().keys()) prefs().remove(k);
        store(c.text, c.version);
        EXPECT_EQ(load(), c.expected);
        // Every load leaves the list saved at the current version.
        EXPECT_EQ(prefs().getInt(SshSnippetStore::versionKey()), 3);
        EXPECT_EQ(prefs().getString(SshSnippetStore::key()), encode(c.expected));
        EXPECT_FALSE(prefs().contains(kBackup));
    }
}

TEST_F(SshSnippetStoreTest, AnUnreadableLibraryBecomesTheSeedAndIsKeptInItsBackup) {
    const char *texts[] = {
        "not json at all",
        R"({"title":"a","command":"b"})",                              // not an array
        R"([{"title":"a","command":"b","category":"c"},"a string"])",  // an element that is not an object
        R"([{"title":"a","command":"b","category":"c"},{"title":7}])", // a numeric title
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        for (const QString &k : prefs().keys()) prefs().remove(k);
        store(QString::fromUtf8(text), 3);
        EXPECT_EQ(load(), SshSnippetStore::seed());
        EXPECT_EQ(prefs().getString(SshSnippetStore::key()), encode(SshSnippetStore::seed()));
        // The user's own text survives the seed's write.
        EXPECT_EQ(prefs().getString(kBackup), QString::fromUtf8(text));
    }
}

TEST_F(SshSnippetStoreTest, SaveWritesTheListCompactInOrder) {
    const List list{{"b", "echo \"b\"", ""}, {"a", "echo a", "X"}};
    testawait::await(SshSnippetStore::save(list), 10000);
    EXPECT_EQ(prefs().getString(SshSnippetStore::key()),
              R"([{"title":"b","command":"echo \"b\"","category":""},{"title":"a","command":"echo a","category":"X"}])");
    store(std::nullopt, 3);
    EXPECT_EQ(load(), list);
}

} // namespace

} // namespace ssh_snippet_store_test
