#include <gtest/gtest.h>

#include "domain/services/api_workspace/saved_response_storage.h"
#include "platform/preferences.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace saved_response_storage_test {

namespace {
using testawait::await;
const QString kKey = QStringLiteral("rest_saved_responses");

SavedResponse example(const QString &id, std::optional<QString> requestId = std::nullopt) {
    SavedResponse r;
    r.id = id;
    r.name = "example " + id;
    r.method = "GET";
    r.url = "https://api.test/" + id;
    r.statusCode = 200;
    r.responseBody = R"({"ok":true})";
    r.headers = {{"content-type", "application/json"}, {"x-count", "3"}};
    r.responseTimeMs = 42;
    r.savedAt = *ApiTime::parse("2024-05-06T07:08:09.010");
    r.requestId = std::move(requestId);
    return r;
}

QStringList ids(const QList<SavedResponse> &list) {
    QStringList out;
    for (const auto &r : list) out << r.id;
    return out;
}

class SavedResponseStorageTest : public testenv::PreferencesTest {};
} // namespace

TEST_F(SavedResponseStorageTest, EachEntryIsOneCompactTextNewestFirst) {
    EXPECT_TRUE(await(SavedResponseStorage::load()).isEmpty());
    await(SavedResponseStorage::add(example("1", "req")));
    await(SavedResponseStorage::add(example("2")));
    const QStringList texts = Preferences::instance().getStringList(kKey).value_or(QStringList());
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[1], R"({"id":"1","name":"example 1","method":"GET","url":"https://api.test/1","statusCode":200,)"
                        R"("responseBody":"{\"ok\":true}","headers":{"content-type":"application/json","x-count":"3"},)"
                        R"("responseTimeMs":42,"savedAt":"2024-05-06T07:08:09.010","requestId":"req"})");
    const auto loaded = await(SavedResponseStorage::load());
    EXPECT_EQ(ids(loaded), QStringList({"2", "1"}));
    EXPECT_EQ(loaded[1].requestId, "req");
    EXPECT_EQ(loaded[0].requestId, std::nullopt);
    EXPECT_EQ(loaded[0].collectionId, std::nullopt);
}

TEST_F(SavedResponseStorageTest, AddingTheFiftyFirstDropsTheOldest) {
    QList<SavedResponse> fifty;
    for (int i = 50; i >= 1; --i) fifty << example(QString::number(i), QString::number(i % 3));
    await(SavedResponseStorage::save(fifty));
    await(SavedResponseStorage::add(example("51")));
    const auto loaded = await(SavedResponseStorage::load());
    ASSERT_EQ(loaded.size(), 50);
    EXPECT_EQ(loaded.first().id, "51");
    EXPECT_EQ(loaded.last().id, "2");
}

TEST_F(SavedResponseStorageTest, ACorruptedTextIsSkippedAndGoneAfterTheNextChange) {
    const QString good = QString::fromStdString(example("1").toJson().dump());
    Json numeric = example("2").toJson();
    numeric["headers"] = {{"x-count", 3}, {"x-ratio", 1.5}, {"x-flag", true}};
    const QStringList stored{good, "{not json", R"({"id":"3","name":"missing the rest"})",
                             QString::fromStdString(numeric.dump())};
    Preferences::instance().setStringList(kKey, stored);

    const auto loaded = await(SavedResponseStorage::load());
    EXPECT_EQ(ids(loaded), QStringList({"1", "2"}));
    const QList<QPair<QString, QString>> headers{{"x-count", "3"}, {"x-ratio", "1.5"}, {"x-flag", "true"}};
    EXPECT_EQ(loaded[1].headers, headers);

    await(SavedResponseStorage::remove("nothing"));
    EXPECT_EQ(Preferences::instance().getStringList(kKey)->size(), 2);
    EXPECT_EQ(Preferences::instance().getStringList(kKey + "_unreadable_backup"), stored);
    await(SavedResponseStorage::remove("1"));
    EXPECT_EQ(ids(await(SavedResponseStorage::load())), QStringList{"2"});
}

TEST_F(SavedResponseStorageTest, ChangesStartedTogetherAllLand) {
    QList<QFuture<void>> adds;
    for (int i = 0; i < 5; ++i) adds << SavedResponseStorage::add(example(QString::number(i)));
    adds << SavedResponseStorage::remove("2");
    for (auto &f : adds) await(f);
    EXPECT_EQ(ids(await(SavedResponseStorage::load())), QStringList({"4", "3", "1", "0"}));
}

} // namespace saved_response_storage_test
