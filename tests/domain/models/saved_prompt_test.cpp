#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/models/saved_prompt.h"
#include "support/qt_printers.h"

namespace saved_prompt_test {

namespace {

TEST(SavedPromptJson, ReadsLenientlyAndWritesSixTexts) {
    struct Case {
        const char *json;
        QString id, title, createdAt; // createdAt as written back; empty: "about now"
    };
    const std::vector<Case> cases = {
        {R"({"id":"1718000000123456","title":"T","goal":"g","prompt":"p","systemPrompt":"s","createdAt":"2024-06-10T09:30:00.123456"})",
         "1718000000123456", "T", "2024-06-10T09:30:00.123456"},
        {R"({"id":1718,"title":null,"prompt":"p","createdAt":"2024-06-10T09:30:00+02:00"})", "1718", "", "2024-06-10T07:30:00.000Z"},
        {R"({"id":"x","prompt":"p","createdAt":"2024-06-10T09:30:00.5Z"})", "x", "", "2024-06-10T09:30:00.500Z"},
        {R"({"id":"x","prompt":"p"})", "x", "", ""},
        {R"({"id":"x","prompt":"p","createdAt":"yesterday"})", "x", "", ""},
        {R"({"id":"x","prompt":"p","createdAt":17})", "x", "", ""},
        {R"({"title":true})", "", "true", ""},
    };
    for (const Case &c : cases) {
        const SavedPrompt p = SavedPrompt::fromJson(Json::parse(c.json));
        EXPECT_EQ(p.id, c.id) << c.json;
        EXPECT_EQ(p.title, c.title) << c.json;
        const Json back = p.toJson();
        std::vector<std::string> keys;
        for (auto it = back.begin(); it != back.end(); ++it) {
            keys.push_back(it.key());
            EXPECT_TRUE(it->is_string()) << it.key();
        }
        EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "goal", "prompt", "systemPrompt", "createdAt"}));
        const QString written = QString::fromStdString(back["createdAt"].get<std::string>());
        if (!c.createdAt.isEmpty())
            EXPECT_EQ(written, c.createdAt) << c.json;
        else
            EXPECT_LE(std::abs(p.createdAt.secsTo(QDateTime::currentDateTime())), 5) << c.json;
    }
    EXPECT_THROW(SavedPrompt::fromJson(Json::parse("5")), AppException);
}

} // namespace

} // namespace saved_prompt_test
