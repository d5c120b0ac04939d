#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <tuple>

#include "presentation/screens/rest_client/rest_client_state.h"
#include "presentation/screens/rest_client/rest_client_style.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "support/qt_printers.h"

namespace rest_client_state_test {

namespace {

// A state with tabs named by the letters, the given one active.
std::unique_ptr<RestClientState> tabsNamed(const QString &letters, int active) {
    auto s = std::make_unique<RestClientState>(QStringLiteral("https://first.test/"));
    s->tabs.clear();
    for (const QChar c : letters) s->tabs.push_back(std::make_unique<TabSnapshot>(QString(c)));
    s->activeIndex = active;
    return s;
}

QString names(const RestClientState &s) {
    QString out;
    for (const auto &t : s.tabs) out += t->name;
    return out;
}

} // namespace

TEST(RestClientState, StartsWithOneNewRequestTab) {
    RestClientState s(QStringLiteral("https://api.sample.test/api/users?page=2"));
    ASSERT_EQ(s.tabs.size(), 1u);
    const TabSnapshot &t = s.activeTab();
    EXPECT_EQ(t.name, "New Request");
    EXPECT_EQ(t.method, "GET");
    EXPECT_EQ(s.urlCtrl().text(), "https://api.sample.test/api/users?page=2");
    EXPECT_EQ(s.bodyCtrl().text(), "{\n  \n}");
    EXPECT_EQ(s.headersCtrl->text(), "{}");
    EXPECT_EQ(s.headerCount(), 2); // Content-Type and Accept
    EXPECT_EQ(s.paramCount(), 0);
    EXPECT_EQ(s.apiKeyNameCtrl().text(), "X-API-Key");
    EXPECT_EQ(s.splitRatio, 0.5);
    EXPECT_EQ(s.respView, "body");
}

TEST(RestClientState, CloseTabKeepsTheIndexRule) {
    struct Case {
        const char *name;
        QString letters;
        int active;
        int close;
        QString left;
        QString activeName;
    } cases[] = {
        {"close A with B active: C becomes active", "ABC", 1, 0, "BC", "C"},
        {"close the active last tab: the one before", "ABC", 2, 2, "AB", "B"},
        {"close the active middle tab: the next one", "ABC", 1, 1, "AC", "C"},
        {"close a tab after the active one", "ABC", 0, 2, "AB", "A"},
        {"close the only tab: a fresh New Request", "A", 0, 0, "New Request", "New Request"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto s = tabsNamed(c.letters, c.active);
        s->closeTab(c.close);
        EXPECT_EQ(names(*s), c.left);
        EXPECT_EQ(s->activeTab().name, c.activeName);
    }
}

TEST(RestClientState, ClosingATabReleasesEveryEditorOfIt) {
    auto s = tabsNamed("AB", 0);
    const QString id = s->activeTab().id;
    using Accessor = CodeTextController &(RestClientState::*)();
    for (Accessor accessor : {&RestClientState::urlCtrl, &RestClientState::authDigestPassCtrl, &RestClientState::authOAuthTokenCtrl,
                           &RestClientState::apiKeyValueCtrl})
        (s.get()->*accessor)().setText("x");
    QSignalSpy released(s.get(), &RestClientState::tabReleased);
    s->closeTab(0);
    for (RestClientState::CtrlMap *map : s->ctrlMaps()) EXPECT_EQ(map->count(id), 0u);
    ASSERT_EQ(released.size(), 1);
    EXPECT_EQ(released[0][0].toString(), id);
}

TEST(RestClientState, EditorTextsAreStoredWhenLeavingATab) {
    auto s = tabsNamed("AB", 0);
    s->urlCtrl().setText("https://a.test/");
    s->bodyCtrl().setText("{\"a\":1}");
    s->authTokenCtrl().setText("tok"); // never written back
    s->switchToTab(1);
    EXPECT_EQ(s->tabs[0]->url, "https://a.test/");
    EXPECT_EQ(s->tabs[0]->rawBody, "{\"a\":1}");
    EXPECT_EQ(s->tabs[0]->authToken, "");
    s->newRequest();
    EXPECT_EQ(s->tabs.size(), 3u);
    EXPECT_EQ(s->activeIndex, 2);
    EXPECT_EQ(s->activeTab().name, "New Request");
    s->switchToTab(0);
    EXPECT_EQ(s->authTokenCtrl().text(), "tok"); // the editor kept the live text
}

// The headers text that saves, history and cURL read: the rows, not a stale "{}".
TEST(RestClientState, HeadersTextFollowsTheRows) {
    RestClientState s;
    TabSnapshot &t = s.activeTab();
    t.headerRows.clear();
    for (auto [k, v, on] : std::initializer_list<std::tuple<const char *, const char *, bool>>{
             {"X-A", "1", true}, {"", "no key", true}, {"X-Off", "0", false}, {"X-A", "{{v}}", true}, {"x-a", "lower", true}}) {
        t.headerRows.push_back(std::make_unique<FormRow>(k, v));
        t.headerRows.back()->enabled = on;
    }
    const QString text = s.rebuildHeadersText();
    EXPECT_EQ(QJsonDocument::fromJson(text.toUtf8()).object(), (QJsonObject{{"X-A", "{{v}}"}, {"x-a", "lower"}}));
    EXPECT_EQ(s.headersCtrl->text(), text);
    EXPECT_EQ(s.headerCount(), 3);
    t.headerRows = FormRowLists::oneEmptyRow();
    EXPECT_EQ(s.rebuildHeadersText(), "{}");
}

TEST(RestClientState, ReplaysAHistoryEntryIntoTheActiveTab) {
    RestClientState s(QStringLiteral("https://old.test/"));
    s.activeTab().authType = "Bearer Token";
    RequestHistoryEntry e;
    e.method = "PATCH";
    e.url = "{{base}}/items/7";
    e.headers = R"({"X-One":"1","Accept":"text/csv"})";
    e.body = "{\"n\":7}";
    s.replayFromHistory(e);
    const TabSnapshot &t = s.activeTab();
    EXPECT_EQ(t.method, "PATCH");
    EXPECT_EQ(s.urlCtrl().text(), "{{base}}/items/7");
    EXPECT_EQ(s.bodyCtrl().text(), "{\"n\":7}");
    EXPECT_EQ(t.authType, "Bearer Token");
    EXPECT_EQ(QJsonDocument::fromJson(s.rebuildHeadersText().toUtf8()).object(),
              (QJsonObject{{"X-One", "1"}, {"Accept", "text/csv"}}));
    EXPECT_FALSE(t.isLoading);

    for (const char *text : {"{}", "not json", "[]"}) {
        e.headers = text;
        s.replayFromHistory(e);
        EXPECT_EQ(s.headerCount(), 2) << text; // the default rows
        EXPECT_EQ(s.activeTab().headerRows.size(), 3u) << text;
    }
}

TEST(RestClientState, SplitHeightsAndDragClamps) {
    struct Case {
        double ratio;
        int below;
        int available, request;
    } cases[] = {
        {0.5, 650, 600, 300},  // H - 50
        {0.05, 650, 600, 60},  // each pane at least 60
        {0.99, 650, 600, 540},
        {0.5, 100, 100, 50},   // available at least 100, too small for two minimums
        {0.5, 0, 100, 50},
    };
    for (const Case &c : cases) {
        const auto h = RestClientState::splitHeights(c.ratio, c.below);
        EXPECT_EQ(h.available, c.available) << c.below;
        EXPECT_EQ(h.request, c.request) << c.ratio << " " << c.below;
        EXPECT_EQ(h.request + h.response, h.available);
    }
    RestClientState s;
    s.dragSplit(60, 600); // (0.5 * 600 + 60) / 600
    EXPECT_DOUBLE_EQ(s.splitRatio, 0.6);
    s.dragSplit(-1000, 600);
    EXPECT_DOUBLE_EQ(s.splitRatio, 0.15);
    s.dragSplit(5000, 600);
    EXPECT_DOUBLE_EQ(s.splitRatio, 0.85);
}

TEST(RestClientState, StripCountsAndMethodBadges) {
    RestClientState s;
    EXPECT_TRUE(s.bodyMark());
    s.activeTab().bodyType = "none";
    EXPECT_FALSE(s.bodyMark());
    s.activeTab().paramRows.push_back(std::make_unique<FormRow>("a", "1"));
    s.activeTab().paramRows.push_back(std::make_unique<FormRow>("", "no key"));
    s.activeTab().paramRows.push_back(std::make_unique<FormRow>("b", ""));
    s.activeTab().paramRows.back()->enabled = false;
    EXPECT_EQ(s.paramCount(), 1);

    struct Case {
        const char *method, *badge;
    } cases[] = {{"GET", "GET"}, {"PUT", "PUT"}, {"POST", "POS"}, {"DELETE", "DEL"}, {"OPTIONS", "OPT"}, {"HEAD", "HEA"}};
    for (const Case &c : cases) EXPECT_EQ(RestStyle::methodBadgeText(c.method), c.badge);
}

} // namespace rest_client_state_test
