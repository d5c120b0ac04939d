#include "domain/services/local_terminal/font_prefs.h"

#include <gtest/gtest.h>

#include "support/qt_printers.h"

namespace font_prefs_test {

using lterm::FontPrefs;

TEST(FontPrefs, StoredTextsLoadClampedOrNotAtAll) {
    struct Case {
        const char *what;
        QString text;
        std::optional<std::pair<double, QString>> loaded; // none: the defaults stay
    } cases[] = {
        {"too large, a known face", R"({"size":40,"font":"ibm"})", std::pair{28.0, QString("ibm")}},
        {"a half size, no face", R"({"size":12.5})", std::pair{12.5, QString("system")}},
        {"too small", R"({"size":2.0,"font":"fira"})", std::pair{8.0, QString("fira")}},
        {"no size", R"({"font":"source"})", std::pair{13.0, QString("source")}},
        {"an unknown face", R"({"size":14,"font":"comic"})", std::pair{14.0, QString("system")}},
        {"a face that is not a text", R"({"size":14,"font":7})", std::pair{14.0, QString("system")}},
        {"members in the other order", R"({"font":"jetbrains","size":20.0})", std::pair{20.0, QString("jetbrains")}},
        {"a size written as a text", R"({"size":"14","font":"ibm"})", std::nullopt},
        {"a size of null", R"({"size":null,"font":"ibm"})", std::nullopt},
        {"not JSON", "size=14", std::nullopt},
        {"an array", "[14,\"ibm\"]", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto got = FontPrefs::parse(c.text);
        ASSERT_EQ(got.has_value(), c.loaded.has_value()) << c.what;
        if (!got) continue;
        EXPECT_EQ(got->size, c.loaded->first) << c.what;
        EXPECT_EQ(got->font, c.loaded->second) << c.what;
    }
}

TEST(FontPrefs, TheStoredTextHasNoBlanksAndARealSize) {
    FontPrefs p;
    p.size = 14;
    p.font = "jetbrains";
    EXPECT_EQ(p.toText(), R"({"size":14.0,"font":"jetbrains"})");
    p.size = 12.5;
    p.font = "system";
    EXPECT_EQ(p.toText(), R"({"size":12.5,"font":"system"})");
    EXPECT_EQ(FontPrefs::parse(p.toText())->size, 12.5);
}

TEST(FontPrefs, KeyStepsStayInRangeAndZeroIsTheDefault) {
    struct Case {
        double size;
        int step;
        double next;
    } cases[] = {{13, 1, 14}, {28, 1, 28}, {8, -1, 8}, {9, -1, 8}, {20, 0, 13}, {13, 0, 13}, {12.5, 1, 13.5}, {27.5, 1, 28}};
    for (const Case &c : cases) EXPECT_EQ(FontPrefs::stepped(c.size, c.step), c.next) << c.size << " " << c.step;
}

} // namespace font_prefs_test
