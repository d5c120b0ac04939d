#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QUuid>
#include <gtest/gtest.h>

#include "platform/preferences.h"
#include "presentation/providers/snippet_provider.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace snippet_provider_test {

namespace {

const QStringList kBuiltInTitles = {"Select All",
                                    "Count Rows",
                                    "Inner Join",
                                    "Insert Row",
                                    "Update Row",
                                    "Delete Row",
                                    "Create Table",
                                    "Group By + Having",
                                    "Check Disk Usage",
                                    "Check RAM & CPU",
                                    "Nginx Restart & Status",
                                    "MySQL Service",
                                    "View Live Log",
                                    "List Active Ports",
                                    "UFW Firewall",
                                    "Update & Upgrade"};

// A stored snippet changed `minute` minutes after 2020-01-01, in the store's own text form.
Snippet stored(const QString &id, const QString &title, int minute, SnippetCategory category = SnippetCategory::other) {
    const QDateTime t = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::LocalTime).addSecs(minute * 60);
    return Snippet(id, title, "code " + id, "desc " + id, category, t, t);
}

void storeList(const QList<Snippet> &list) {
    QStringList texts;
    for (const Snippet &s : list) texts << s.toJsonString();
    Preferences::instance().setStringList("saved_snippets", texts);
}

QStringList storedTexts() { return Preferences::instance().getStringList("saved_snippets").value_or(QStringList{"<none>"}); }

QStringList ids(const QList<Snippet> &list) {
    QStringList out;
    for (const Snippet &s : list) out << s.id;
    return out;
}

QStringList titles(const QList<Snippet> &list) {
    QStringList out;
    for (const Snippet &s : list) out << s.title;
    return out;
}

class SnippetProviderTest : public testenv::PreferencesTest {
protected:
    std::unique_ptr<SnippetProvider> loaded() {
        auto store = std::make_unique<SnippetProvider>();
        testawait::await(store->load(), 5000);
        return store;
    }
};

TEST_F(SnippetProviderTest, AnEmptyLibraryIsSeededWithTheSixteenBuiltInsAtEveryLoad) {
    auto store = std::make_unique<SnippetProvider>();
    QSignalSpy changed(store.get(), &Store::changed);
    testawait::await(store->load(), 5000);
    EXPECT_EQ(changed.count(), 1);
    const QList<Snippet> seeded = store->snippets();
    EXPECT_EQ(titles(seeded), kBuiltInTitles);
    EXPECT_EQ(storedTexts().size(), 16);

    // One shared time, new UUIDs, the table's keys, types, categories and tags.
    QSet<QString> seen;
    for (const Snippet &s : seeded) {
        EXPECT_EQ(s.createdAt, seeded.first().createdAt);
        EXPECT_EQ(s.updatedAt, s.createdAt);
        EXPECT_EQ(QUuid(s.id).version(), QUuid::Random) << s.id.toStdString();
        seen.insert(s.id);
    }
    EXPECT_EQ(seen.size(), 16);
    EXPECT_EQ(seeded[0].builtInKey, QString("snip_select_all"));
    EXPECT_EQ(seeded[0].code, "SELECT * FROM table_name\nLIMIT 100;");
    EXPECT_TRUE(seeded[0].tags.isEmpty());
    EXPECT_EQ(seeded[7].category, SnippetCategory::aggregation);
    EXPECT_EQ(seeded[9].builtInKey, QString("snip_ram_cpu"));
    EXPECT_EQ(seeded[9].snippetType, SnippetType::ssh);
    EXPECT_EQ(seeded[9].tags, (QStringList{"ram", "cpu", "monitor"}));
    EXPECT_EQ(seeded[9].code, "free -h\n# CPU usage\ntop -bn1 | grep \"Cpu(s)\"\n# atau live:\nhtop");
    EXPECT_EQ(seeded[13].description, "Lihat port yang sedang aktif/mendengarkan");
    EXPECT_EQ(Snippet::fromJsonString(storedTexts()[0]).toJson(), seeded[0].toJson());

    // Deleting everything leaves an empty stored list; the next load seeds again, with new ids.
    for (const Snippet &s : seeded) testawait::await(store->remove(s.id), 5000);
    EXPECT_EQ(storedTexts(), QStringList());
    store.reset();
    auto again = loaded();
    EXPECT_EQ(titles(again->snippets()), kBuiltInTitles);
    for (const Snippet &s : again->snippets()) EXPECT_FALSE(seen.contains(s.id));

    // restoreAll with nothing empties the library at once; the next start seeds.
    testawait::await(again->restoreAll({}), 5000);
    EXPECT_TRUE(again->snippets().isEmpty());
    EXPECT_EQ(storedTexts(), QStringList());
    again.reset();
    EXPECT_EQ(loaded()->snippets().size(), 16);
}

TEST_F(SnippetProviderTest, AnExactBuiltInTitleGetsItsKeyAndTheListIsWritten) {
    // Stored texts with their keys in another order: a write shows as a changed text.
    const QString exact =
        R"({"title":"Inner Join","id":"a","createdAt":"2020-01-01T00:02:00","updatedAt":"2020-01-01T00:02:00"})";
    const QString lower =
        R"({"title":"inner join","id":"b","createdAt":"2020-01-01T00:01:00","updatedAt":"2020-01-01T00:01:00"})";

    Preferences::instance().setStringList("saved_snippets", {lower});
    auto untouched = std::make_unique<SnippetProvider>();
    QSignalSpy quiet(untouched.get(), &Store::changed);
    testawait::await(untouched->load(), 5000);
    EXPECT_EQ(quiet.count(), 1);
    EXPECT_FALSE(untouched->snippets()[0].builtInKey.has_value());
    EXPECT_EQ(storedTexts(), QStringList{lower});
    untouched.reset();

    Preferences::instance().setStringList("saved_snippets", {lower, exact});
    auto store = std::make_unique<SnippetProvider>();
    QSignalSpy changed(store.get(), &Store::changed);
    testawait::await(store->load(), 5000);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(ids(store->snippets()), (QStringList{"a", "b"}));
    EXPECT_EQ(store->snippets()[0].builtInKey, QString("snip_inner_join"));
    EXPECT_FALSE(store->snippets()[1].builtInKey.has_value());
    const QStringList texts = storedTexts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(Snippet::fromJsonString(texts[0]).builtInKey, QString("snip_inner_join"));
}

TEST_F(SnippetProviderTest, ChangesKeepTheOrderWriteAndThenNotify) {
    storeList({stored("old", "Old", 1), stored("mid", "Mid", 2), stored("new", "New", 3)});
    auto store = loaded();
    EXPECT_EQ(ids(store->snippets()), (QStringList{"new", "mid", "old"}));
    QSignalSpy changed(store.get(), &Store::changed);
    // Each notification sees the list already written.
    QStringList writtenAtNotify;
    QObject::connect(store.get(), &Store::changed, [&] { writtenAtNotify = storedTexts(); });

    Snippet edited = store->snippets()[2];
    edited.title = "Old, edited";
    testawait::await(store->update(edited), 5000);
    EXPECT_EQ(ids(store->snippets()), (QStringList{"old", "new", "mid"}));
    EXPECT_EQ(store->snippets()[0].title, "Old, edited");
    EXPECT_EQ(store->snippets()[0].createdAt, edited.createdAt);
    EXPECT_GT(store->snippets()[0].updatedAt, edited.updatedAt);
    EXPECT_EQ(writtenAtNotify.size(), 3);
    EXPECT_EQ(Snippet::fromJsonString(writtenAtNotify[0]).title, "Old, edited");

    testawait::await(store->add("Added", "SELECT 2;", "", SnippetCategory::select, SnippetType::sql, {"t"}), 5000);
    const Snippet added = store->snippets()[0];
    EXPECT_EQ(added.title, "Added");
    EXPECT_EQ(added.createdAt, added.updatedAt);
    EXPECT_FALSE(added.builtInKey.has_value());
    EXPECT_EQ(QUuid(added.id).version(), QUuid::Random);
    EXPECT_EQ(store->snippets()[1].id, "old");
    EXPECT_EQ(changed.count(), 2);

    // restoreAll takes the list as it comes, duplicates included, sorted newest first.
    testawait::await(store->restoreAll({stored("r1", "R1", 5), stored("r2", "R2", 9), stored("r1", "R1 again", 7)}), 5000);
    EXPECT_EQ(titles(store->snippets()), (QStringList{"R2", "R1 again", "R1"}));
    EXPECT_EQ(storedTexts().size(), 3);
    EXPECT_EQ(changed.count(), 3);

    // An unknown id: update does nothing at all, delete still writes and notifies.
    Preferences::instance().setStringList("saved_snippets", {"marker"});
    testawait::await(store->update(stored("ghost", "Ghost", 1)), 5000);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(storedTexts(), QStringList{"marker"});
    testawait::await(store->remove("ghost"), 5000);
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(storedTexts().size(), 3);

    // Delete takes every record with the id.
    testawait::await(store->remove("r1"), 5000);
    EXPECT_EQ(titles(store->snippets()), QStringList{"R2"});
}

TEST_F(SnippetProviderTest, SearchLooksAtStoredTextsInStoreOrder) {
    Snippet tagged = stored("t", "Backup", 4);
    tagged.tags = {"Nightly", "cron"};
    Snippet spaced = stored("sp", "Select all", 3);
    spaced.code = "SELECT *\nFROM users;";
    storeList({tagged, spaced, stored("x", "Users report", 2), stored("y", "Other", 1)});
    auto store = loaded();
    struct Case {
        const char *query;
        QStringList ids;
    };
    const Case cases[] = {
        {"   ", {"t", "sp", "x", "y"}}, // blanks only: everything
        {"USERS", {"sp", "x"}},         // case does not matter (title or code)
        {"users", {"sp", "x"}},
        {" all", {"sp"}},   // a leading blank only matches texts that hold it
        {"nightly", {"t"}}, // tags
        {"desc y", {"y"}},  // description
        {"no such thing", {}},
    };
    for (const Case &c : cases) EXPECT_EQ(ids(store->search(c.query)), c.ids) << c.query;
}

TEST_F(SnippetProviderTest, ChangesAskedForBeforeTheLoadWaitForIt) {
    storeList({stored("a", "A", 2), stored("b", "B", 1)});
    SnippetProvider store;
    EXPECT_FALSE(store.isLoaded());
    auto removed = store.remove("a");
    auto added = store.add("Early", "x", "", SnippetCategory::other, SnippetType::ssh, {});
    testawait::await(removed, 5000);
    testawait::await(added, 5000);
    EXPECT_EQ(titles(store.snippets()), (QStringList{"Early", "B"}));
    EXPECT_EQ(storedTexts().size(), 2);
    EXPECT_EQ(Snippet::fromJsonString(storedTexts()[1]).id, "b");
}

TEST_F(SnippetProviderTest, ABrokenElementIsSkippedKeptInTheBackupAndTheOthersSurviveTheNextWrite) {
    const QStringList texts{stored("a", "A", 2).toJsonString(), "{not json", R"({"id":"c","createdAt":"bad","updatedAt":"x"})",
                            stored("b", "B", 1).toJsonString()};
    Preferences::instance().setStringList("saved_snippets", texts);
    auto store = loaded();
    EXPECT_EQ(ids(store->snippets()), (QStringList{"a", "b"}));
    EXPECT_EQ(Preferences::instance().getStringList("saved_snippets_unreadable_backup"), texts);
    testawait::await(store->add("New", "x", "", SnippetCategory::other, SnippetType::sql, {}), 5000);
    QStringList after;
    for (const QString &t : storedTexts()) after << Snippet::fromJsonString(t).id;
    EXPECT_EQ(after.mid(1), (QStringList{"a", "b"}));
    EXPECT_EQ(Preferences::instance().getStringList("saved_snippets_unreadable_backup"), texts);
}

// One wrong byte in the preference file: whatever the settings reader makes of the entry, the
// entry's text as the file held it and a copy of the file are kept before the next write, and
// that text with the byte put back gives every snippet again.
TEST_F(SnippetProviderTest, OneWrongByteInThePreferenceFileLosesNoSnippet) {
    QList<Snippet> library;
    for (int i = 0; i < 200; ++i) library << stored(QStringLiteral("s%1").arg(i), QStringLiteral("T%1").arg(i), i);
    const QByteArray prefix = "saved_snippets=";
    const struct {
        const char *name;
        QByteArray from, to;
    } cases[] = {
        {"a colon turned into a quote", ":", "\""},
        {"a quote dropped", "\"", ""},
        {"a comma turned into a semicolon", ",", ";"},
        {"a backslash added", "\"", "\\\""},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString ini = m_prefsDir.filePath(QStringLiteral("case%1/prefs.ini").arg(++n));
        Preferences::setInstanceFile(ini);
        storeList(library);
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        const qsizetype lineStart = bytes.indexOf("\n" + prefix) + 1;
        const qsizetype lineEnd = bytes.indexOf('\n', lineStart);
        ASSERT_GT(lineStart, 0);
        const qsizetype at = bytes.indexOf(c.from, (lineStart + lineEnd) / 2);
        ASSERT_TRUE(at > 0 && at < lineEnd);
        bytes.replace(at, c.from.size(), c.to);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.flush();
        // A change of one byte keeps the size: a later time tells the settings reader's cache
        // that the file changed, as another program's write would.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        file.close();

        auto store = loaded();
        EXPECT_LT(store->snippets().size(), 200) << "the wrong byte costs the reader some snippets";
        testawait::await(store->add("New", "x", "", SnippetCategory::other, SnippetType::sql, {}), 5000);
        const qsizetype rawStart = lineStart + prefix.size();
        const QByteArray corruptedEntry = bytes.mid(rawStart, bytes.indexOf('\n', rawStart) - rawStart);
        const auto raw = Preferences::instance().getString("saved_snippets_unreadable_backup_raw");
        ASSERT_TRUE(raw.has_value());
        EXPECT_EQ(raw->toUtf8(), corruptedEntry);
        QFile copy(ini + ".unreadable");
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), bytes);

        QByteArray repaired = raw->toUtf8();
        repaired.replace(at - rawStart, c.to.size(), c.from);
        const QString fresh = m_prefsDir.filePath(QStringLiteral("case%1/repaired.ini").arg(n));
        QFile out(fresh);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[General]\n" + prefix + repaired + "\n");
        out.close();
        Preferences::setInstanceFile(fresh);
        EXPECT_EQ(loaded()->snippets().size(), 200);
    }
}

TEST_F(SnippetProviderTest, AFailedWriteFailsTheChangeKeepsItInMemoryAndDoesNotNotify) {
    storeList({stored("a", "A", 1)});
    auto store = loaded();
    QSignalSpy changed(store.get(), &Store::changed);
    QFile blocker(m_prefsDir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences::setInstanceFile(m_prefsDir.filePath("blocked/prefs.ini"));
    const QString why = testawait::failureOf(store->add("New", "x", "", SnippetCategory::other, SnippetType::sql, {}), 5000);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(titles(store->snippets()), (QStringList{"New", "A"}));
    EXPECT_EQ(changed.count(), 0);
}

} // namespace

} // namespace snippet_provider_test
