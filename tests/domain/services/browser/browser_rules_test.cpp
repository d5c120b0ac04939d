#include "domain/services/browser/browser_rules.h"

#include <gtest/gtest.h>

namespace browser_rules_test {

const BrowserRules::Addresses kAddresses{"http://127.0.0.1:9/home", "http://127.0.0.1:9/search"};

TEST(BrowserRulesTest, AnInputBecomesTheAddressItNames) {
    const struct {
        const char *input, *expected;
    } cases[] = {
        {"", "http://127.0.0.1:9/home"},
        {"   ", "http://127.0.0.1:9/home"},
        {"example.com", "https://example.com"},
        {"  docs.rs/serde ", "https://docs.rs/serde"},
        {"http://x.test/a b", "http://x.test/a b"}, // as typed
        {"https://x.test", "https://x.test"},
        {"localhost:8080", "http://127.0.0.1:9/search?q=localhost%3A8080"},
        {"two words", "http://127.0.0.1:9/search?q=two%20words"},
        {"a.b c", "http://127.0.0.1:9/search?q=a.b%20c"},
        {"c++ & rust?", "http://127.0.0.1:9/search?q=c%2B%2B%20%26%20rust%3F"},
        {"Ünïcode", "http://127.0.0.1:9/search?q=%C3%9Cn%C3%AFcode"},
        {"HTTP://upper.case", "https://HTTP://upper.case"}, // the prefix check counts letter case
    };
    for (const auto &c : cases) EXPECT_EQ(BrowserRules::normalizeUrl(c.input, kAddresses), c.expected) << c.input;
}

TEST(BrowserRulesTest, HistoryKeepsKnownAddressesInPlaceAndDropsTheOldest) {
    QStringList history;
    BrowserRules::recordHistory(history, "a");
    BrowserRules::recordHistory(history, "b");
    BrowserRules::recordHistory(history, "a");
    EXPECT_EQ(history, QStringList({"b", "a"}));

    history.clear();
    for (int i = 0; i < BrowserRules::kHistoryLimit; ++i) BrowserRules::recordHistory(history, QString::number(i));
    ASSERT_EQ(history.size(), 200);
    EXPECT_EQ(history.last(), "0");
    BrowserRules::recordHistory(history, "new");
    EXPECT_EQ(history.size(), 200);
    EXPECT_EQ(history.first(), "new");
    EXPECT_EQ(history.last(), "1");
}

TEST(BrowserRulesTest, TheStarRemovesEveryBookmarkOfTheAddressOrAddsOneInFront) {
    QList<BrowserBookmark> marks{{"A", "u1"}, {"B", "u2"}, {"A again", "u1"}};
    EXPECT_TRUE(BrowserRules::isBookmarked(marks, "u1"));
    BrowserRules::toggleBookmark(marks, "ignored", "u1");
    EXPECT_EQ(marks, (QList<BrowserBookmark>{{"B", "u2"}}));
    BrowserRules::toggleBookmark(marks, "Page", "u3");
    EXPECT_EQ(marks.first(), (BrowserBookmark{"Page", "u3"}));
    EXPECT_FALSE(BrowserRules::isBookmarked(marks, ""));
}

TEST(BrowserRulesTest, ClosingATabMakesTheOneBeforeItActive) {
    const struct {
        int closed, count, active;
    } cases[] = {
        {0, 3, 0}, // A of A, B, C: B, now first
        {2, 3, 1},
        {1, 3, 0},
        {0, 2, 0},
        {1, 2, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(BrowserRules::activeAfterClose(c.closed, c.count), c.active) << c.closed << " of " << c.count;
}

TEST(BrowserRulesTest, DefaultBookmarksAreTheEightSitesInOrder) {
    QStringList titles;
    for (const BrowserBookmark &b : BrowserRules::defaultBookmarks()) {
        titles << b.title;
        EXPECT_TRUE(b.url.startsWith("https://")) << b.url.toStdString();
    }
    EXPECT_EQ(titles, QStringList({"Google", "GitHub", "Stack Overflow", "MDN Docs", "DevDocs", "npm", "pub.dev", "Docker Hub"}));
}

} // namespace browser_rules_test
