#include <gtest/gtest.h>

#include "domain/services/api_workspace/request_history_storage.h"
#include "platform/preferences.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace request_history_storage_test {

namespace {
using testawait::await;
const QString kKey = QStringLiteral("wrenfold_request_history");

RequestHistoryEntry sent(const QString &id) {
    RequestHistoryEntry e;
    e.id = id;
    e.method = "POST";
    e.url = "https://api.test/" + id;
    e.headers = R"({"Accept":"*/*"})";
    e.body = "b";
    e.statusCode = 201;
    e.responseBody = "created";
    e.responseTimeMs = 12;
    e.timestamp = *ApiTime::parse("2024-05-06T07:08:09.010123");
    return e;
}

QStringList ids(const QList<RequestHistoryEntry> &list) {
    QStringList out;
    for (const auto &e : list) out << e.id;
    return out;
}

class RequestHistoryStorageTest : public testenv::PreferencesTest {};
} // namespace

TEST_F(RequestHistoryStorageTest, KeepsTheFiftyNewestInOneArrayText) {
    for (int i = 1; i <= 51; ++i) await(RequestHistoryStorage::add(sent(QString::number(i))));
    const auto loaded = await(RequestHistoryStorage::load());
    ASSERT_EQ(loaded.size(), 50);
    EXPECT_EQ(loaded.first().id, "51");
    EXPECT_EQ(loaded.last().id, "2");
    const Json stored = Json::parse(Preferences::instance().getString(kKey)->toStdString());
    ASSERT_TRUE(stored.is_array());
    EXPECT_EQ(stored[0].dump(), R"({"id":"51","method":"POST","url":"https://api.test/51","headers":"{\"Accept\":\"*/*\"}",)"
                                R"("body":"b","statusCode":201,"responseBody":"created","responseTimeMs":12,)"
                                R"("timestamp":"2024-05-06T07:08:09.010123"})");
    await(RequestHistoryStorage::clear());
    EXPECT_FALSE(Preferences::instance().contains(kKey));
    EXPECT_TRUE(await(RequestHistoryStorage::load()).isEmpty());
}

TEST_F(RequestHistoryStorageTest, AnUnreadableHistoryLoadsEmptyAndTheNextSendStartsAfresh) {
    const QString cases[] = {
        "not json",
        R"({"id":"1"})",
        R"([{"id":"1","method":"GET","url":"u","statusCode":200,"timestamp":"2024-01-01T00:00:00.000"},{"id":"2","method":"GET","url":"u","statusCode":200}])",
        R"([{"id":"1","method":"GET","url":"u","statusCode":200,"timestamp":"later"}])",
        R"([{"id":"1","method":"GET","url":"u","statusCode":"200","timestamp":"2024-01-01T00:00:00.000"}])",
    };
    for (const QString &text : cases) {
        Preferences::instance().remove(kKey + "_unreadable_backup");
        Preferences::instance().setString(kKey, text);
        EXPECT_TRUE(await(RequestHistoryStorage::load()).isEmpty()) << text.toStdString();
        await(RequestHistoryStorage::add(sent("new")));
        EXPECT_EQ(ids(await(RequestHistoryStorage::load())), QStringList{"new"});
        EXPECT_EQ(Preferences::instance().getString(kKey + "_unreadable_backup"), text);
    }
}

TEST_F(RequestHistoryStorageTest, OptionalFieldsReadAsEmptyAndZero) {
    Preferences::instance().setString(
        kKey, R"([{"id":"1","method":"GET","url":"u","statusCode":0,"timestamp":"2024-01-01T00:00:00.000Z"}])");
    const auto loaded = await(RequestHistoryStorage::load());
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0].headers, "");
    EXPECT_EQ(loaded[0].body, "");
    EXPECT_EQ(loaded[0].responseBody, "");
    EXPECT_EQ(loaded[0].responseTimeMs, 0);
    EXPECT_EQ(loaded[0].timestamp.time.timeSpec(), Qt::UTC);
}

TEST_F(RequestHistoryStorageTest, ResponsesArrivingTogetherAreAllRecorded) {
    QList<QFuture<void>> adds;
    for (int i = 0; i < 4; ++i) adds << RequestHistoryStorage::add(sent(QString::number(i)));
    for (auto &f : adds) await(f);
    EXPECT_EQ(ids(await(RequestHistoryStorage::load())), QStringList({"3", "2", "1", "0"}));
}

TEST_F(RequestHistoryStorageTest, ABodyPastTheBoundIsCutAtACharacterWithItsFullSize) {
    constexpr qint64 kBound = RequestHistoryEntry::kMaxResponseBytes;
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // four bytes, two UTF-16 units
    const struct {
        const char *what;
        QString body;
        bool cut;
        qint64 keptBytes;
    } cases[] = {
        {"ASCII at the bound", QString(kBound, 'a'), false, kBound},
        {"ASCII one past", QString(kBound + 1, 'a'), true, kBound},
        {"two-byte characters", QString(kBound, QChar(0xE9)), true, kBound},
        {"a four-byte character across the bound", QString(kBound - 2, 'a') + emoji + "zz", true, kBound - 2},
        {"20 MiB on one line", QString(20 << 20, 'x'), true, kBound},
    };
    for (const auto &c : cases) {
        RequestHistoryEntry e = sent("big");
        e.responseBody = c.body;
        const qint64 full = c.body.toUtf8().size();
        await(RequestHistoryStorage::add(e));
        const auto loaded = await(RequestHistoryStorage::load());
        ASSERT_FALSE(loaded.isEmpty()) << c.what;
        const RequestHistoryEntry &back = loaded.first();
        EXPECT_EQ(back.responseTruncated, c.cut) << c.what;
        EXPECT_EQ(back.responseBody.toUtf8().size(), c.keptBytes) << c.what;
        EXPECT_TRUE(c.body.startsWith(back.responseBody)) << c.what;
        EXPECT_EQ(back.responseSize, c.cut ? full : 0) << c.what;
        EXPECT_LT(Preferences::instance().getString(kKey)->size(), 50 * (kBound + 1024)) << c.what;
        await(RequestHistoryStorage::clear());
    }
}

TEST_F(RequestHistoryStorageTest, AnOversizedHistoryIsTrimmedOnLoadAndStaysReadable) {
    Json old = Json::array();
    for (int i = 0; i < 3; ++i) {
        RequestHistoryEntry e = sent(QString::number(i));
        e.responseBody = QString(i == 1 ? 3 << 20 : 10, 'r');
        old.push_back(e.toJson());
    }
    Preferences::instance().setString(kKey, QString::fromStdString(old.dump()));
    const auto loaded = await(RequestHistoryStorage::load());
    ASSERT_EQ(ids(loaded), QStringList({"0", "1", "2"}));
    EXPECT_TRUE(loaded[1].responseTruncated);
    EXPECT_EQ(loaded[1].responseSize, 3 << 20);
    EXPECT_FALSE(loaded[0].responseTruncated || loaded[2].responseTruncated);

    // Written back trimmed, in the form the plain entry reader still takes.
    const QString stored = *Preferences::instance().getString(kKey);
    EXPECT_LT(stored.size(), RequestHistoryEntry::kMaxResponseBytes + 4096);
    const Json written = Json::parse(stored.toStdString());
    EXPECT_EQ(written[1]["responseTruncated"], true);
    EXPECT_EQ(written[1]["responseSize"], 3 << 20);
    EXPECT_FALSE(written[0].contains("responseTruncated"));
    for (const Json &j : written) EXPECT_NO_THROW(RequestHistoryEntry::fromJson(j));
}

} // namespace request_history_storage_test
