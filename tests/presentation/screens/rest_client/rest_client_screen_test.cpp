// The REST client screen in a window: the wide and narrow layouts, the URL row's compact form,
// the tab bar, the strip, the drop and the response pane. With WF_SCREENSHOT_DIR set, a shown
// response is saved there in the light and the dark theme.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "platform/preferences.h"
#include "presentation/screens/rest_client/draggable_divider.h"
#include "presentation/screens/rest_client/rest_client_screen.h"
#include "presentation/screens/rest_client/rest_client_state.h"
#include "presentation/screens/rest_client/rest_request_strip.h"
#include "presentation/screens/rest_client/rest_request_tab_bar.h"
#include "presentation/screens/rest_client/rest_response_pane.h"
#include "presentation/screens/rest_client/rest_split_area.h"
#include "presentation/screens/rest_client/rest_url_row.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/qt_printers.h"

namespace rest_client_screen_test {

namespace {

class RestClientScreenTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        testenv::AppStoresTest::SetUp();
        // Tests never reach the public sample host, and the tutorial stays away.
        Preferences::instance().setString(RestClientScreen::kSampleHostPreference, "sample.invalid");
        Preferences::instance().setBool("tutorial_rest_done_v1", true);
    }
    void TearDown() override {
        screen.reset();
        AppTheme::apply(false);
        testenv::AppStoresTest::TearDown();
    }
    void open(int width, int height = 700) {
        screen = std::make_unique<RestClientScreen>();
        screen->resize(width, height);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        QApplication::processEvents();
    }
    void resizeTo(int width, int height = 700) {
        screen->resize(width, height);
        QApplication::processEvents();
    }
    bool shown(const char *name) const {
        QWidget *w = screen->titleAction(name);
        return w && w->isVisibleTo(screen.get());
    }
    // A JSON answer shown in the active tab, as a send would leave it.
    void showResponse() {
        RestClientState &s = screen->state();
        RestResponse r;
        r.statusCode = 201;
        r.headers = {{"content-type", "application/json; charset=utf-8"}, {"x-request-id", "7f3a"}, {"date", "Thu, 17 Dec 2026"}};
        r.bodyText = R"({"id":42,"name":"Andi Pratama","roles":["admin","dev"],"active":true,"team":{"id":7,"name":"Core"}})";
        r.bodyBytes = r.bodyText.toUtf8();
        s.activeTab().response = r;
        s.activeTab().responseTimeUs = 183456;
        s.activeTab().method = "POST";
        s.urlCtrl().setText("https://api.sample.invalid/v1/users");
        s.notify();
        QApplication::processEvents();
    }

    std::unique_ptr<RestClientScreen> screen;
};

} // namespace

TEST_F(RestClientScreenTest, StartsWithTheSampleRequest) {
    open(900);
    EXPECT_EQ(screen->urlRow()->urlField()->text(), "https://sample.invalid/api/users?page=2");
    EXPECT_EQ(screen->urlRow()->methodPicker()->currentText(), "GET");
    ASSERT_EQ(screen->tabBar()->chips().size(), 1);
    EXPECT_EQ(screen->tabBar()->chips()[0]->nameText(), "New Request");
    EXPECT_EQ(screen->splitArea()->responsePane()->view(), RestResponsePane::View::empty);
}

TEST_F(RestClientScreenTest, WideAndNarrowLayouts) {
    open(560);
    for (const char *name : {"restEnvButton", "restSaveAsButton", "restExportButton", "restImportButton", "restCurlButton",
                             "restHistoryButton"})
        EXPECT_TRUE(shown(name)) << name;
    EXPECT_TRUE(shown("restSaveButton"));
    EXPECT_TRUE(shown("restNewButton"));
    EXPECT_FALSE(shown("restMoreButton"));
    EXPECT_EQ(screen->sidebar()->width(), 260);
    EXPECT_FALSE(screen->scrim()->isVisible());

    resizeTo(559);
    EXPECT_FALSE(shown("restEnvButton"));
    EXPECT_FALSE(shown("restHistoryButton"));
    EXPECT_TRUE(shown("restSaveButton"));
    EXPECT_TRUE(shown("restMoreButton"));
    EXPECT_EQ(screen->width(), 559);
    EXPECT_EQ(screen->sidebar()->width(), 320); // 82 %, at most 320
    EXPECT_TRUE(screen->scrim()->isVisible());
    QStringList entries;
    for (QAction *a : screen->moreMenu()->actions()) entries << a->data().toString();
    EXPECT_EQ(entries, (QStringList{"save_as", "export", "import", "curl", "history"}));
    EXPECT_FALSE(screen->moreMenu()->actions()[1]->isEnabled()); // no collection to export

    resizeTo(380);
    EXPECT_EQ(screen->width(), 380);
    EXPECT_EQ(screen->sidebar()->width(), int(380 * 0.82));
    QTest::mouseClick(screen->scrim(), Qt::LeftButton, {}, screen->scrim()->rect().bottomRight() - QPoint(5, 5));
    EXPECT_FALSE(screen->sidebar()->isVisible());
    EXPECT_FALSE(screen->state().showSidebar);
}

TEST_F(RestClientScreenTest, UrlRowIsCompactBelow440) {
    RestClientState state(QStringLiteral("https://sample.invalid/"));
    int sent = 0;
    RestUrlRow row(state, [&sent] { ++sent; });
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    struct Case {
        int width;
        bool compact;
    } cases[] = {{600, false}, {439, true}, {440, false}, {300, true}};
    for (const Case &c : cases) {
        row.resize(c.width, RestUrlRow::kHeight);
        QApplication::processEvents();
        EXPECT_EQ(row.isCompact(), c.compact) << c.width;
        EXPECT_EQ(row.sendButton()->text().isEmpty(), c.compact) << c.width;
    }
    QTest::mouseClick(row.sendButton(), Qt::LeftButton);
    EXPECT_EQ(sent, 1);
    state.activeTab().isLoading = true;
    row.refresh();
    EXPECT_FALSE(row.sendButton()->isEnabled());
}

TEST_F(RestClientScreenTest, TabBarStripAndDivider) {
    open(900, 800);
    RestClientState &s = screen->state();
    s.activeTab().method = "DELETE";
    s.newRequest();
    s.activeTab().method = "OPTIONS";
    s.activeTab().name = "A request with a rather long name that cannot fit";
    s.activeTab().bodyType = "none";
    s.notify();
    QApplication::processEvents();
    const auto chips = screen->tabBar()->chips();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0]->badgeText(), "DEL");
    EXPECT_EQ(chips[1]->badgeText(), "OPT");
    EXPECT_TRUE(chips[1]->isActive());
    for (auto *chip : chips) EXPECT_LE(chip->width(), RestRequestTabBar::kMaxTabWidth);

    RestRequestStrip *strip = screen->splitArea()->strip();
    EXPECT_EQ(strip->height(), 44);
    EXPECT_FALSE(strip->entry("body")->showsDot());
    EXPECT_EQ(strip->entry("headers")->shownBadge().value_or(0), 2);
    EXPECT_FALSE(strip->entry("params")->shownBadge().has_value());
    EXPECT_TRUE(strip->entry("body")->isSelected());
    QTest::mouseClick(strip->entry("auth"), Qt::LeftButton);
    EXPECT_EQ(s.activeTab().reqTab, "auth");
    QTest::mouseClick(chips[0], Qt::LeftButton, {}, QPoint(20, 10));
    QApplication::processEvents();
    EXPECT_EQ(s.activeIndex, 0);
    EXPECT_TRUE(screen->splitArea()->strip()->entry("body")->showsDot());

    DraggableDivider *divider = screen->splitArea()->divider();
    EXPECT_EQ(divider->height(), DraggableDivider::kHeight);
    const int requestBefore = screen->splitArea()->requestPane()->height();
    QTest::mousePress(divider, Qt::LeftButton, {}, QPoint(50, 3));
    QTest::mouseMove(divider, QPoint(50, 63));
    QTest::mouseRelease(divider, Qt::LeftButton, {}, QPoint(50, 63));
    QApplication::processEvents();
    EXPECT_GT(s.splitRatio, 0.5);
    EXPECT_NEAR(screen->splitArea()->requestPane()->height() - requestBefore, 60, 2);

    QTest::mouseClick(screen->tabBar()->plusButton(), Qt::LeftButton);
    EXPECT_EQ(s.tabs.size(), 3u);
    EXPECT_EQ(s.activeIndex, 2);
}

TEST_F(RestClientScreenTest, DropsOnlyJsonFiles) {
    open(900);
    screen->dropFiles({"/tmp/notes.txt"});
    EXPECT_EQ(FloatingMessage::current(screen.get()),
              QString::fromUtf8("The dropped file is not .json — export the collection from Postman first."));
    FloatingMessage::show(screen.get(), "other");
    screen->dropFiles({"/tmp/notes.txt", "/tmp/Collection.JSON"});
    EXPECT_EQ(FloatingMessage::current(screen.get()), "other");
    EXPECT_FALSE(screen->dropOverlay()->isVisible());
}

TEST_F(RestClientScreenTest, ResponsePaneShowsTheResponseAndItsHeaders) {
    open(900, 760);
    showResponse();
    RestResponsePane *pane = screen->splitArea()->responsePane();
    ASSERT_EQ(pane->view(), RestResponsePane::View::response);
    EXPECT_TRUE(pane->findChild<QLabel *>("restResponseTime")->text().contains("183"));
    EXPECT_EQ(pane->findChild<QLabel *>("restResponseSize")->text(),
              RestResponseText::sizeKb(screen->state().activeTab().response->bodyBytes.size()) + " KB");
    ASSERT_TRUE(pane->viewer());

    screen->state().respView = "headers";
    screen->state().notify();
    QApplication::processEvents();
    ASSERT_TRUE(pane->headersView());
    EXPECT_EQ(pane->findChild<QLabel *>("restHeaderCount")->text(), RestResponsePane::headerCountText(3));
    EXPECT_EQ(RestResponsePane::headersClipboardText(screen->state().activeTab().response->headers),
              "content-type: application/json; charset=utf-8\ndate: Thu, 17 Dec 2026\nx-request-id: 7f3a");
    // The switch belongs to the screen: another tab shows headers too.
    screen->state().newRequest();
    EXPECT_EQ(screen->state().respView, "headers");

    screen->state().activeTab().errorMsg = "Request Failed:\nConnection refused";
    screen->state().notify();
    QApplication::processEvents();
    EXPECT_EQ(pane->view(), RestResponsePane::View::error);
}

TEST_F(RestClientScreenTest, DownloadSavesTheBytesAsReceivedUnderTheProposedName) {
    open(900);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RestResponse r;
    r.statusCode = 200;
    r.headers = {{"content-disposition", R"(attachment; filename="../../report 1.csv")"}, {"content-type", "text/csv"}};
    r.bodyBytes = QByteArray("a;b\n\xe9\xff", 6);
    r.bodyText = QString::fromLatin1(r.bodyBytes);
    FilePicker::Request asked;
    const QString target = dir.filePath("saved.csv");
    FilePicker::setRequestAnswerForTesting([&](const FilePicker::Request &req) -> std::optional<QStringList> {
        asked = req;
        return QStringList{target};
    });
    testawait::await(screen->splitArea()->responsePane()->downloadResponseFile(r, "http://h/x"));
    FilePicker::setRequestAnswerForTesting({});
    EXPECT_EQ(asked.kind, FilePicker::Kind::saveFile);
    EXPECT_EQ(asked.options.startIn, "report 1.csv");
    EXPECT_EQ(asked.options.filter, "csv (*.csv)");
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), r.bodyBytes);
    EXPECT_EQ(FloatingMessage::current(screen.get()), RestResponsePane::savedMessage(6, target));
    EXPECT_TRUE(RestResponsePane::savedMessage(1536, "/x/y.bin").contains("Saved 1.5 KB → y.bin"));
}

TEST_F(RestClientScreenTest, ABodyKeptInAFileShowsItsPartAndDownloadsWhole) {
    open(900);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto kept = std::make_shared<QTemporaryFile>(dir.filePath("body-XXXXXX"));
    ASSERT_TRUE(kept->open());
    QByteArray whole;
    for (int i = 0; whole.size() < RestResponse::kShownBytes + 4096; ++i) whole += QByteArray::number(i) + ',';
    kept->write(whole);
    kept->flush();
    auto r = std::make_shared<RestResponse>();
    r->statusCode = 200;
    r->headers = {{"content-type", "text/plain"}};
    r->bodyFile = kept;
    r->bodyFileSize = whole.size();
    r->bodyText = QString::fromLatin1(whole.left(RestResponse::kShownBytes));
    screen->state().activeTab().response = *r;
    screen->state().notify();
    QApplication::processEvents();
    auto *part = screen->findChild<QLabel *>("restBodyPartShown");
    ASSERT_NE(part, nullptr);
    const QLocale locale;
    EXPECT_EQ(part->text(), QString("Showing the first %1 of %2; Download saves it whole.")
                                .arg(locale.formattedDataSize(RestResponse::kShownBytes), locale.formattedDataSize(whole.size())));
    EXPECT_EQ(screen->findChild<QLabel *>("restResponseSize")->text(), RestResponseText::sizeKb(whole.size()) + " KB");

    const QString target = dir.filePath("saved.txt");
    FilePicker::setRequestAnswerForTesting([&](const FilePicker::Request &) -> std::optional<QStringList> { return QStringList{target}; });
    testawait::await(screen->splitArea()->responsePane()->downloadResponseFile(*r, "http://h/x.txt"));
    FilePicker::setRequestAnswerForTesting({});
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll() == whole);
    EXPECT_EQ(FloatingMessage::current(screen.get()), RestResponsePane::savedMessage(whole.size(), target));
}

// Not a check: the screen with a response, light and dark, for a person to look at.
TEST_F(RestClientScreenTest, Screenshots) {
    const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        for (const int width : {1100, 520}) {
            open(width, 760);
            showResponse();
            if (width < 560) screen->setShowSidebar(false);
            QApplication::processEvents();
            QTest::qWait(200);
            screen->grab().save(QStringLiteral("%1/rest-%2-%3.png").arg(dir, dark ? "dark" : "light").arg(width));
            screen.reset();
        }
    }
}

} // namespace rest_client_screen_test
