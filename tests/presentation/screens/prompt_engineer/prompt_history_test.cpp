#include <QSignalSpy>
#include <gtest/gtest.h>

#include "platform/preferences.h"
#include "presentation/screens/prompt_engineer/prompt_history.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace prompt_history_test {

namespace {

const QString kKey = QString::fromLatin1(PromptHistory::kKey);

SavedPrompt savedPrompt(const QString &id, const QString &prompt) {
    SavedPrompt p;
    p.id = id;
    p.title = "title " + id;
    p.prompt = prompt;
    p.createdAt = QDateTime(QDate(2024, 6, 10), QTime(9, 30, 0, 250));
    return p;
}

QStringList ids(const QList<SavedPrompt> &list) {
    QStringList out;
    for (const SavedPrompt &p : list) out << p.id;
    return out;
}

// The ids of the array stored under the key now.
QStringList storedIds() {
    const auto j = json::parse(Preferences::instance().getString(kKey).value_or(QString()));
    QStringList out;
    if (j && j->is_array())
        for (const Json &e : *j) out << QString::fromStdString(e["id"].get<std::string>());
    return out;
}

class PromptHistoryTest : public testenv::PreferencesTest {
protected:
    std::unique_ptr<PromptHistory> loaded() {
        auto h = std::make_unique<PromptHistory>();
        testawait::await(h->whenLoaded(), 5000);
        return h;
    }
};

TEST_F(PromptHistoryTest, LoadsWhatCanBeRead) {
    struct Case {
        const char *name;
        QString stored;
        QStringList ids;
        bool backedUp;
    };
    const std::vector<Case> cases = {
        {"absent", QString(), {}, false},
        {"not JSON", "{not json", {}, true},
        {"an object, not an array", R"({"id":"1"})", {}, true},
        {"numbers among objects", R"([1,{"id":"a","prompt":"p"},"x",{"id":7,"prompt":"q"}])", {"a", "7"}, true},
        {"well formed", R"([{"id":"n","prompt":"p","createdAt":"2024-01-01T10:00:00.000"}])", {"n"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Preferences::instance().remove(kKey);
        Preferences::instance().remove(kKey + "_unreadable_backup");
        if (!c.stored.isNull()) Preferences::instance().setString(kKey, c.stored);
        auto h = loaded();
        EXPECT_EQ(ids(h->prompts()), c.ids);
        EXPECT_EQ(Preferences::instance().getString(kKey + "_unreadable_backup").has_value(), c.backedUp);
        if (c.backedUp) {
            EXPECT_EQ(Preferences::instance().getString(kKey + "_unreadable_backup").value_or(""), c.stored);
        }
    }
}

TEST_F(PromptHistoryTest, SavesNewestFirstAndDeletes) {
    auto h = loaded();
    QSignalSpy changed(h.get(), &PromptHistory::changed);
    testawait::await(h->add(savedPrompt("1", "first")), 5000);
    testawait::await(h->add(savedPrompt("2", "second")), 5000);
    EXPECT_EQ(ids(h->prompts()), (QStringList{"2", "1"}));
    EXPECT_EQ(storedIds(), (QStringList{"2", "1"}));
    EXPECT_EQ(changed.size(), 2);

    // A second screen reads what the first wrote, times included.
    auto other = loaded();
    ASSERT_EQ(other->prompts().size(), 2);
    EXPECT_EQ(other->prompts()[1].createdAt, savedPrompt("1", "").createdAt);
    EXPECT_EQ(other->prompts()[1].prompt, "first");

    testawait::await(h->remove("2"), 5000);
    testawait::await(h->remove("1"), 5000);
    EXPECT_TRUE(h->prompts().isEmpty());
    EXPECT_EQ(Preferences::instance().getString(kKey).value_or(""), "[]");
}

TEST_F(PromptHistoryTest, ChangesBeforeTheLoadKeepTheStoredEntries) {
    Preferences::instance().setString(kKey, R"([{"id":"old1","prompt":"a"},{"id":"old2","prompt":"b"}])");
    PromptHistory h;
    ASSERT_FALSE(h.isLoaded());
    auto saved = h.add(savedPrompt("new", "c"));
    auto removed = h.remove("old2");
    testawait::await(saved, 5000);
    testawait::await(removed, 5000);
    EXPECT_EQ(ids(h.prompts()), (QStringList{"new", "old1"}));
    EXPECT_EQ(storedIds(), (QStringList{"new", "old1"}));
}

TEST_F(PromptHistoryTest, AFailedWriteFailsTheSaveAndKeepsTheEntry) {
    auto h = loaded();
    // A preference file below a plain file can never be written.
    Preferences::setInstanceFile(m_prefsDir.filePath("plain-file/prefs.ini"));
    QFile blocker(m_prefsDir.filePath("plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(testawait::failureOf(h->add(savedPrompt("1", "p")), 5000),
              "Data gagal disimpan: file preferensi tidak bisa ditulis");
    EXPECT_EQ(ids(h->prompts()), QStringList{"1"});
}

} // namespace

} // namespace prompt_history_test
