// The cleaner screen offscreen in a host window over a temporary home: the top bar's buttons
// while idle, scanning and cleaning, Stop, the confirmation and result dialogs in both modes,
// the cache banner's ages and menu, the overview's cards and select-all button, the detail's
// search and box, the scan picker, the item actions (a recording script as $TERMINAL, the file
// manager on a private session bus, the clipboard) and the disk-usage explorer as a page.
#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/services/cleaner/cleaner_home.h"
#include "domain/services/cleaner/cleaner_scan_cache.h"
#include "domain/services/cleaner/scanner_service.h"
#include "platform/file_reveal.h"
#include "presentation/screens/mac_cleaner/mac_cleaner_screen.h"
#include "presentation/screens/mac_cleaner/scan_picker_dialog.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/screens/space_lens/space_lens_screen.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/route_stack.h"
#include "services/notifications/private_session_bus.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/recording_file_manager.h"

namespace mac_cleaner_screen_test {

using testawait::spinUntil;

class MacCleanerScreenTest : public cleanerhome::CleanerHome {
protected:
    void SetUp() override {
        CleanerHome::SetUp();
        AppStrings::setLanguage(QStringLiteral("en"));
        AppTheme::apply(false);
        CleanerScanCache::_clearScanCache();
    }
    void TearDown() override {
        m_host.reset();
        FileReveal::setBusForTesting({});
        FileReveal::setHandlerForTesting({});
        qunsetenv("TERMINAL");
        CleanerHome::TearDown();
    }
    MacCleanerScreen &open(int width = 1280) {
        m_host = std::make_unique<QWidget>();
        m_host->resize(width, 860);
        auto *box = new QVBoxLayout(m_host.get());
        box->setContentsMargins(0, 0, 0, 0);
        m_screen = new MacCleanerScreen;
        m_stack = new RouteStack(m_screen);
        box->addWidget(m_stack);
        m_host->show();
        QCoreApplication::processEvents(); // the cache read
        return *m_screen;
    }
    // The shown widget of the type with the name (rebuilt frames linger hidden until deleted).
    template <typename T = QWidget> T *shown(const QString &name) const {
        for (T *w : m_screen->findChildren<T *>(name))
            if (w->isVisible()) return w;
        return nullptr;
    }
    QWidget *card(const QString &id) const {
        for (QWidget *w : m_screen->findChildren<QWidget *>(QStringLiteral("macCleanerCard")))
            if (w->isVisible() && w->property("categoryId").toString() == id) return w;
        return nullptr;
    }
    QString cardText(const QString &id, const QString &name) const {
        QWidget *c = card(id);
        auto *l = c ? c->findChild<QLabel *>(name) : nullptr;
        return l ? l->text() : QStringLiteral("<none>");
    }
    QString labelText(const QString &name) const {
        auto *l = shown<QLabel>(name);
        return l ? l->text() : QStringLiteral("<none>");
    }
    QAction *menuAction(const QString &button, const QString &action) const {
        auto *b = shown<QPushButton>(button);
        return b && b->menu() ? b->menu()->findChild<QAction *>(action) : nullptr;
    }
    QString message() const { return FloatingMessage::current(m_screen); }
    Category &cat(const char *id) { return *m_screen->state().category(QString::fromLatin1(id)); }
    void giveItems(const char *id, const QList<CleanItem> &items) {
        Category &c = cat(id);
        c.items = items;
        c.totalSize = 0;
        for (const CleanItem &i : items) c.totalSize += i.size;
        c.scanned = true;
        Q_EMIT m_screen->state().changed();
    }
    void openDetail(const QString &id) {
        QWidget *c = card(id);
        ASSERT_TRUE(c) << id.toStdString();
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(c->width() / 2, c->height() - 8));
    }

    std::unique_ptr<QWidget> m_host;
    MacCleanerScreen *m_screen = nullptr;
    RouteStack *m_stack = nullptr;
};

TEST_F(MacCleanerScreenTest, TheToolIdOpensThisScreen) {
    ASSERT_TRUE(ToolScreens::hasScreen(QStringLiteral("mac_cleaner")));
    std::unique_ptr<QWidget> w(ToolScreens::create(QStringLiteral("mac_cleaner"), {}));
    EXPECT_TRUE(qobject_cast<MacCleanerScreen *>(w.get()));
}

TEST_F(MacCleanerScreenTest, WithoutACacheNothingIsScannedYet) {
    MacCleanerScreen &s = open();
    EXPECT_EQ(labelText(QStringLiteral("macCleanerTotal")), QStringLiteral("Not scanned yet"));
    EXPECT_EQ(labelText(QStringLiteral("macCleanerTotalSub")), QStringLiteral("Click the Scan button to scan the system."));
    EXPECT_FALSE(shown(QStringLiteral("macCleanerCacheBanner")));
    EXPECT_FALSE(shown(QStringLiteral("macCleanerSelectAll")));
    for (const Category &c : s.state().categories) EXPECT_EQ(cardText(c.id, QStringLiteral("macCleanerCardSize")), QStringLiteral("—"));
    EXPECT_EQ(s.gridColumns(), 4);
    EXPECT_EQ(labelText(QStringLiteral("macCleanerTitle")), QStringLiteral("Mac Cleaner"));
    auto *clean = shown<QPushButton>(QStringLiteral("macCleanerClean"));
    EXPECT_FALSE(clean->isEnabled()) << "nothing selected";
    s._cleanSelected();
    EXPECT_EQ(message(), QStringLiteral("Pick at least one item first."));
}

TEST_F(MacCleanerScreenTest, TheCacheBannerTellsTheAgeAndClearingEmptiesEverything) {
    const struct {
        qint64 secondsAgo;
        const char *age;
    } cases[] = {{45 * 86400, "1 months ago"}, {29 * 86400, "29 days ago"}, {-3600, "just now"}};
    for (const auto &c : cases) {
        QList<Category> saved = buildCatalog();
        saved[0].items = {{at(QStringLiteral(".cache/x")), 2048, false}};
        saved[0].totalSize = 2048;
        ASSERT_TRUE(CleanerScanCache::_saveScanCache(saved, QDateTime::currentDateTime().addSecs(-c.secondsAgo)));
        MacCleanerScreen &s = open();
        ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("macCleanerCacheBanner")) != nullptr; }));
        const QString text = static_cast<ElidedLabel *>(shown<QLabel>(QStringLiteral("macCleanerCacheText")))->fullText();
        EXPECT_EQ(text, QStringLiteral("Scan result %1 · data from local cache").arg(QString::fromUtf8(c.age)));
        EXPECT_EQ(labelText(QStringLiteral("macCleanerTotal")), QStringLiteral("2.0 KB can be cleaned"));
        EXPECT_EQ(cardText(QStringLiteral("user_caches"), QStringLiteral("macCleanerCardSize")), QStringLiteral("2.0 KB"));
        EXPECT_TRUE(shown(QStringLiteral("macCleanerSelectAll")));
        EXPECT_FALSE(s.state()._scanning);
    }
    // The menu is offered while cleaning; Rescan beside it is not.
    m_screen->state()._cleaning = true;
    Q_EMIT m_screen->state().changed();
    EXPECT_TRUE(shown<QPushButton>(QStringLiteral("macCleanerCacheMenu"))->isEnabled());
    EXPECT_FALSE(shown<QPushButton>(QStringLiteral("macCleanerRescan"))->isEnabled());
    m_screen->state()._cleaning = false;
    menuAction(QStringLiteral("macCleanerCacheMenu"), QStringLiteral("macCleanerClearCache"))->trigger();
    EXPECT_FALSE(shown(QStringLiteral("macCleanerCacheBanner")));
    for (const Category &c : m_screen->state().categories) {
        EXPECT_FALSE(c.scanned);
        EXPECT_TRUE(c.items.isEmpty());
    }
    EXPECT_EQ(labelText(QStringLiteral("macCleanerTotal")), QStringLiteral("Not scanned yet"));
    QList<Category> again = buildCatalog();
    QDateTime when;
    EXPECT_EQ(CleanerScanCache::_loadCachedScan(again, &when), CleanerScanCache::Load::unchanged) << "the file is gone";
}

TEST_F(MacCleanerScreenTest, ScanButtonsWaitWhileScanningAndStopTurnsBackIntoScan) {
    MacCleanerScreen &s = open();
    cat("logs").scanner = [] {
        return ScannerService::_run(QStringLiteral("sleep"), {QStringLiteral("30")}, 60000).then([](const ScanProcessResult &) {
            return QStringList();
        });
    };
    giveItems("npm_cache", {{at(QStringLiteral("n")), 10, true}});
    QTest::mouseClick(card(QStringLiteral("logs"))->findChild<QPushButton *>(QStringLiteral("macCleanerCardScan")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([] { return ScannerService::activeProcessCount() == 1; }));
    auto *stop = shown<QPushButton>(QStringLiteral("macCleanerScan"));
    EXPECT_EQ(stop->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_TRUE(shown(QStringLiteral("macCleanerScanBanner")));
    EXPECT_TRUE(card(QStringLiteral("logs"))->findChild<QWidget *>(QStringLiteral("macCleanerCardBar")));
    for (const Category &c : s.state().categories)
        EXPECT_FALSE(card(c.id)->findChild<QPushButton *>(QStringLiteral("macCleanerCardScan"))->isEnabled()) << c.id.toStdString();
    EXPECT_FALSE(shown<QPushButton>(QStringLiteral("macCleanerClean"))->isEnabled()) << "no clean while scanning";
    openDetail(QStringLiteral("logs"));
    EXPECT_FALSE(shown<QPushButton>(QStringLiteral("macCleanerDetailScan"))->isEnabled());
    EXPECT_TRUE(shown(QStringLiteral("macCleanerListSpinner")));
    stop->click();
    ASSERT_TRUE(spinUntil([&] { return !s.state()._scanning; }));
    auto *scan = shown<QPushButton>(QStringLiteral("macCleanerScan"));
    EXPECT_EQ(scan->text(), QStringLiteral("Scan"));
    EXPECT_EQ(message(), QStringLiteral("Scan cancelled."));
    EXPECT_EQ(labelText(QStringLiteral("macCleanerEmpty")), QStringLiteral("Not scanned yet. Click Scan."));

    // Cleaning: the scan button and the category buttons wait too.
    s.state()._cleaning = true;
    Q_EMIT s.state().changed();
    EXPECT_FALSE(shown<QPushButton>(QStringLiteral("macCleanerScan"))->isEnabled());
    EXPECT_FALSE(shown<QPushButton>(QStringLiteral("macCleanerDetailScan"))->isEnabled());
    EXPECT_TRUE(shown(QStringLiteral("macCleanerCleanBanner")));
    s.state()._cleaning = false;
}

TEST_F(MacCleanerScreenTest, CleaningAsksInTheModesWordsAndReportsWhatIsGone) {
    open();
    const QString a = file(QStringLiteral("logs/a.log"), QByteArray(1024, 'a'));
    const QString b = file(QStringLiteral("logs/b.log"), QByteArray(2048, 'b'));
    giveItems("logs", {{home, 4096, true}, {b, 2048, true}, {a, 1024, true}});
    const struct {
        const char *mode;
        const char *title, *text, *confirm;
        bool red;
    } modes[] = {
        {"macCleanerModeTrash", "Move to Trash?", "3 item · 7.0 KB space\n\nFiles can be restored from Trash.", "Move", false},
        {"macCleanerModePermanent", "Delete Permanently?", "3 item · 7.0 KB space\n\nFiles CANNOT be recovered after deletion.",
         "Delete Permanently", true},
    };
    for (const auto &m : modes) {
        menuAction(QStringLiteral("macCleanerMode"), QString::fromLatin1(m.mode))->trigger();
        auto *clean = shown<QPushButton>(QStringLiteral("macCleanerClean"));
        EXPECT_EQ(clean->text(), QStringLiteral("Clean 7.0 KB"));
        EXPECT_EQ(clean->property("background").toString() == QColor(0xEF, 0x44, 0x44).name(), m.red) << m.mode;
        EXPECT_EQ(shown<QPushButton>(QStringLiteral("macCleanerMode"))->text().contains(QStringLiteral("Permanent")), m.red);
        clean->click();
        QWidget *dialog = testdialogs::cardNamed(QStringLiteral("macCleanerConfirmDialog"), 5000);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), QString::fromUtf8(m.title));
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("dialogText"))->text(), QString::fromUtf8(m.text));
        EXPECT_EQ(dialog->findChild<QPushButton *>(QStringLiteral("dialogConfirm"))->text(), QString::fromUtf8(m.confirm));
        dialog->findChild<QPushButton *>(QStringLiteral("dialogCancel"))->click();
        ASSERT_TRUE(spinUntil([] { return !testdialogs::cardNamed(QStringLiteral("macCleanerConfirmDialog"), 0); }));
    }
    EXPECT_TRUE(QFile::exists(a)) << "cancel removes nothing";

    menuAction(QStringLiteral("macCleanerMode"), QStringLiteral("macCleanerModeTrash"))->trigger();
    shown<QPushButton>(QStringLiteral("macCleanerClean"))->click();
    ASSERT_TRUE(testdialogs::answerCard(QStringLiteral("macCleanerConfirmDialog"), QStringLiteral("dialogConfirm"), 5000));
    QWidget *done = testdialogs::cardNamed(QStringLiteral("macCleanerResultDialog"), 30000);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Done!"));
    const QString text = done->findChild<QLabel *>(QStringLiteral("dialogText"))->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("2 items cleaned.\n3.0 KB space freed.\n\n1 items failed:\n") + home + QStringLiteral(": ")))
        << text.toStdString();
    EXPECT_EQ(done->findChild<QPushButton *>(QStringLiteral("dialogOk"))->text(), QStringLiteral("OK"));
    done->findChild<QPushButton *>(QStringLiteral("dialogOk"))->click();
    EXPECT_EQ(cardText(QStringLiteral("logs"), QStringLiteral("macCleanerCardSelected")), QStringLiteral("1 selected · 4.0 KB"))
        << "the refused item stays, selected";
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(shown(QStringLiteral("macCleanerCleanBanner")));
}

TEST_F(MacCleanerScreenTest, TheCleanBannerShowsProgressOnceTheTotalIsKnown) {
    MacCleanerScreen &s = open();
    MacCleanerState &st = s.state();
    st._cleaning = true;
    st._mode = DeleteMode::permanent;
    Q_EMIT st.changed();
    EXPECT_EQ(labelText(QStringLiteral("macCleanerCleanText")), QStringLiteral("Deleting permanently · 0 / 0"));
    EXPECT_FALSE(shown(QStringLiteral("macCleanerCleanPercent")));
    EXPECT_FALSE(shown(QStringLiteral("macCleanerCleanLabel")));
    st._cleanDone = 1;
    st._cleanTotal = 3;
    st._cleanLabel = QStringLiteral("cache.db");
    Q_EMIT st.changed();
    EXPECT_EQ(labelText(QStringLiteral("macCleanerCleanPercent")), QStringLiteral("33%"));
    EXPECT_EQ(static_cast<ElidedLabel *>(shown<QLabel>(QStringLiteral("macCleanerCleanLabel")))->fullText(),
              QStringLiteral("“cache.db”"));
    st._cleaning = false;
}

TEST_F(MacCleanerScreenTest, TheDetailListsFiltersAndKeepsItsSearch) {
    MacCleanerScreen &s = open();
    giveItems("logs", {});
    EXPECT_EQ(cardText(QStringLiteral("logs"), QStringLiteral("macCleanerCardSize")), QStringLiteral("Clean"));
    EXPECT_FALSE(card(QStringLiteral("logs"))->findChild<QCheckBox *>(QStringLiteral("macCleanerCardBox")));
    openDetail(QStringLiteral("logs"));
    EXPECT_EQ(labelText(QStringLiteral("macCleanerEmpty")), QStringLiteral("Nothing to clean here."));
    EXPECT_FALSE(shown(QStringLiteral("macCleanerDetailBox")));
    shown<QPushButton>(QStringLiteral("macCleanerBack"))->click();

    giveItems("node_modules", {{at(QStringLiteral("Projects/Web/node_modules")), 3000, false},
                               {at(QStringLiteral("Projects/api/node_modules")), 2000, false},
                               {at(QStringLiteral("Code/WEBSITE/node_modules")), 1000, false}});
    EXPECT_EQ(cardText(QStringLiteral("node_modules"), QStringLiteral("macCleanerCardCount")), QStringLiteral("· 3 item"));
    openDetail(QStringLiteral("node_modules"));
    EXPECT_EQ(labelText(QStringLiteral("macCleanerTitle")), QStringLiteral("node_modules"));
    auto *search = shown<QLineEdit>(QStringLiteral("macCleanerSearch"));
    ASSERT_TRUE(search);
    EXPECT_EQ(search->placeholderText(), QStringLiteral("Search path…"));
    EXPECT_FALSE(search->findChild<QAction *>(QStringLiteral("macCleanerSearchClear"))->isVisible());
    QTest::keyClicks(search, QStringLiteral("WEB"));
    EXPECT_TRUE(search->findChild<QAction *>(QStringLiteral("macCleanerSearchClear"))->isVisible());
    auto listed = [&] {
        QStringList out;
        auto *list = shown<QListView>(QStringLiteral("macCleanerItems"));
        for (int r = 0; list && r < list->model()->rowCount(); ++r) out << list->model()->index(r, 0).data(Qt::UserRole).toString();
        return out;
    };
    const QStringList webOnly{at(QStringLiteral("Projects/Web/node_modules")), at(QStringLiteral("Code/WEBSITE/node_modules"))};
    EXPECT_EQ(listed(), webOnly);
    // The box counts every item, not only the listed ones.
    auto *box = shown<QCheckBox>(QStringLiteral("macCleanerDetailBox"));
    EXPECT_EQ(box->text(), QStringLiteral("Select all"));
    box->click();
    EXPECT_EQ(MacCleanerState::_categorySelectedCount(cat("node_modules")), 3);
    EXPECT_EQ(shown<QCheckBox>(QStringLiteral("macCleanerDetailBox"))->text(), QStringLiteral("All selected"));
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("macCleanerSearch"))->text(), QStringLiteral("WEB")) << "kept through the rebuild";

    // Another category, then this one again: the text is there and still filters.
    shown<QPushButton>(QStringLiteral("macCleanerBack"))->click();
    openDetail(QStringLiteral("logs"));
    shown<QPushButton>(QStringLiteral("macCleanerBack"))->click();
    openDetail(QStringLiteral("node_modules"));
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("macCleanerSearch"))->text(), QStringLiteral("WEB"));
    EXPECT_EQ(listed(), webOnly);

    shown<QLineEdit>(QStringLiteral("macCleanerSearch"))->setText(QStringLiteral("  Nowhere "));
    EXPECT_EQ(labelText(QStringLiteral("macCleanerNoMatch")), QStringLiteral("No items match \"nowhere\"."));

    // A row's box toggles its item; the menu names the next step.
    shown<QLineEdit>(QStringLiteral("macCleanerSearch"))->clear();
    auto *list = shown<QListView>(QStringLiteral("macCleanerItems"));
    spinUntil([] { return false; }, 50); // the view lays its rows out on a later turn
    const QRect row = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, MacCleanerScreen::itemZones(row).box.center());
    EXPECT_FALSE(cat("node_modules").items[1].selected);
    EXPECT_EQ(shown<QCheckBox>(QStringLiteral("macCleanerDetailBox"))->text(), QStringLiteral("Some selected"));
    QMenu *menu = s._showItemContextMenu(QPoint(10, 10), QStringLiteral("node_modules"), cat("node_modules").items[1].path);
    QStringList entries;
    for (QAction *a : menu->actions()) entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Show in Finder"), QStringLiteral("Open in Terminal"), QStringLiteral("Copy Path"),
                                    QStringLiteral("-"), QStringLiteral("Select item")}));
    menu->findChild<QAction *>(QStringLiteral("toggle"))->trigger();
    EXPECT_TRUE(cat("node_modules").items[1].selected);
    menu->close();
}

TEST_F(MacCleanerScreenTest, ChipsFilterTheCardsAndSelectAllTakesTheShownGroup) {
    MacCleanerScreen &s = open();
    giveItems("npm_cache", {{at(QStringLiteral("n1")), 10, false}});
    giveItems("logs", {{at(QStringLiteral("l1")), 20, false}});
    QStringList chips;
    QAbstractButton *packages = nullptr;
    for (auto *chip : m_screen->findChildren<QAbstractButton *>(QStringLiteral("macCleanerChip")))
        if (chip->isVisible()) {
            chips << chip->text();
            if (chip->property("group") == QStringLiteral("Package Managers")) packages = chip;
        }
    EXPECT_EQ(chips, (QStringList{QStringLiteral("All  21"), QStringLiteral("System  5"), QStringLiteral("Developer  9"),
                                  QStringLiteral("Package Managers  5"), QStringLiteral("Files & Media  2")}));
    ASSERT_TRUE(packages);
    packages->click();
    EXPECT_FALSE(card(QStringLiteral("logs")));
    EXPECT_TRUE(card(QStringLiteral("npm_cache")));
    auto *all = shown<QPushButton>(QStringLiteral("macCleanerSelectAll"));
    EXPECT_EQ(all->text(), QStringLiteral("Select all in \"Package Managers\""));
    all->click();
    EXPECT_EQ(s.state().totalSelectedCount(), 1);
    EXPECT_FALSE(cat("logs").items[0].selected);
    EXPECT_FALSE(shown(QStringLiteral("macCleanerSelectAll"))) << "gone once something is selected";
    EXPECT_EQ(labelText(QStringLiteral("macCleanerTotalSub")), QStringLiteral("Selected: 10 B (1 item)"));
    auto *box = card(QStringLiteral("npm_cache"))->findChild<QCheckBox *>(QStringLiteral("macCleanerCardBox"));
    EXPECT_EQ(box->checkState(), Qt::Checked);
    box->click();
    EXPECT_EQ(s.state().totalSelectedCount(), 0) << "on offers mixed, which clears";
}

TEST_F(MacCleanerScreenTest, NarrowAndWideFrames) {
    const struct {
        int width;
        int columns;
        bool subtitle, lensLabel;
    } cases[] = {{400, 1, false, false}, {650, 2, false, false}, {900, 3, true, true}, {1280, 4, true, true}};
    for (const auto &c : cases) {
        MacCleanerScreen &s = open(c.width);
        ASSERT_EQ(s.width(), c.width);
        EXPECT_EQ(s.narrow(), c.width < 700) << c.width;
        EXPECT_EQ(s.gridColumns(), c.columns) << c.width;
        EXPECT_EQ(shown<QPushButton>(QStringLiteral("macCleanerSpaceLens"))->text().isEmpty(), !c.lensLabel) << c.width;
    }
}

TEST_F(MacCleanerScreenTest, ThePickerStartsWithoutTheSlowOnesAndAnswersItsChoice) {
    MacCleanerScreen &s = open();
    QStringList scanned;
    for (Category &c : s.state().categories)
        c.scanner = [&scanned, id = c.id] {
            scanned << id;
            return async::ready(QStringList());
        };
    for (int opening = 0; opening < 2; ++opening) {
        menuAction(QStringLiteral("macCleanerScan"), QStringLiteral("macCleanerScanPick"))->trigger();
        auto *picker = static_cast<_ScanPickerDialog *>(testdialogs::cardNamed(QStringLiteral("macCleanerScanPicker"), 5000));
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->picked().size(), 18) << "whatever was chosen the last time";
        for (const QString &slow : _ScanPickerDialog::slowIds()) EXPECT_FALSE(picker->picked().contains(slow));
        EXPECT_TRUE(picker->picked().contains(QStringLiteral("apk_ipa_builds")));
        EXPECT_EQ(picker->findChild<QLabel *>(QStringLiteral("pickerCount"))->text(), QStringLiteral("18/21 categories selected"));
        EXPECT_EQ(picker->findChildren<QLabel *>(QStringLiteral("pickerSlow")).size(), 3);
        QStringList headings;
        for (QLabel *h : picker->findChildren<QLabel *>(QStringLiteral("pickerGroup"))) headings << h->text();
        EXPECT_EQ(headings, (QStringList{QStringLiteral("SYSTEM"), QStringLiteral("DEVELOPER"), QStringLiteral("PACKAGE MANAGERS"),
                                         QStringLiteral("FILES & MEDIA")}));
        auto *footer = picker->findChild<QLabel *>(QStringLiteral("pickerFooter"));
        auto *scan = picker->findChild<QPushButton *>(QStringLiteral("dialogConfirm"));
        EXPECT_EQ(footer->text(), QStringLiteral("Will scan 18 categories"));
        picker->findChild<QPushButton *>(QStringLiteral("pickerDeselectAll"))->click();
        EXPECT_EQ(footer->text(), QStringLiteral("Pick at least 1 category"));
        EXPECT_EQ(scan->text(), QStringLiteral("Scan 0"));
        EXPECT_FALSE(scan->isEnabled());
        picker->findChild<QPushButton *>(QStringLiteral("pickerSelectAll"))->click();
        EXPECT_EQ(scan->text(), QStringLiteral("Scan 21"));
        if (opening == 0) {
            picker->findChild<QPushButton *>(QStringLiteral("pickerDeselectAll"))->click();
            for (QWidget *row : picker->findChildren<QWidget *>(QStringLiteral("pickerRow"))) {
                const QString id = row->property("categoryId").toString();
                if (id == QLatin1String("trash") || id == QLatin1String("old_downloads")) QTest::mouseClick(row, Qt::LeftButton);
            }
            EXPECT_EQ(scan->text(), QStringLiteral("Scan 2"));
            scan->click();
            const bool ended = spinUntil([&] { return !s.state()._scanning && scanned.size() == 2; });
            ASSERT_TRUE(ended) << s.state()._scanning << " " << scanned.join(',').toStdString();
            EXPECT_EQ(scanned, (QStringList{QStringLiteral("trash"), QStringLiteral("old_downloads")}));
        } else {
            picker->findChild<QPushButton *>(QStringLiteral("pickerClose"))->click();
        }
    }
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(scanned.size(), 2) << "closing answers nothing";
}

TEST_F(MacCleanerScreenTest, ItemActionsOpenATerminalRevealAndCopy) {
    MacCleanerScreen &s = open();
    // Terminal: a recording script stands in for the emulator and writes its working folder.
    const QString record = at(QStringLiteral("terminal-cwd.txt"));
    const QString script = file(QStringLiteral("bin/fake-terminal"), QStringLiteral("#!/bin/sh\npwd > '%1'\n").arg(record).toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("TERMINAL", QFile::encodeName(script));
    const QString logFile = file(QStringLiteral("work/logs/app.log"));
    const QString buildFolder = folder(QStringLiteral("work/build"));
    const QString linkToFolder = at(QStringLiteral("work/link"));
    QFile::link(buildFolder, linkToFolder);
    const struct {
        QString path, folder;
    } cases[] = {{logFile, at(QStringLiteral("work/logs"))}, {buildFolder, buildFolder}, {linkToFolder, buildFolder}};
    for (const auto &c : cases) {
        QFile::remove(record);
        s._openInTerminal(c.path);
        ASSERT_TRUE(spinUntil([&] { return QFile(record).size() > 0; })) << c.path.toStdString();
        QFile f(record);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QDir(QString::fromLocal8Bit(f.readAll()).trimmed()).canonicalPath(), QDir(c.folder).canonicalPath())
            << c.path.toStdString();
    }
    qputenv("TERMINAL", "/nonexistent/terminal");
    s._openInTerminal(logFile);
    EXPECT_TRUE(message().startsWith(QStringLiteral("Failed to open Terminal: "))) << message().toStdString();

    // Reveal: the file manager on a private bus, then a failure.
    testbus::PrivateSessionBus bus;
    if (bus.ok()) {
        QDBusConnection client = bus.connect();
        FileReveal::setBusForTesting(client.name());
        testfilemanager::RecordingFileManager manager;
        QDBusConnection service = bus.connect();
        ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager));
        s._showInFinder(logFile);
        ASSERT_TRUE(spinUntil([&] { return !manager.shown.isEmpty(); }, 10000));
        EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(logFile).toString()});
        service.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        FileReveal::setBusForTesting({});
    } else {
        ADD_FAILURE() << "dbus-daemon is not running";
    }
    FileReveal::setHandlerForTesting([](const QString &) { return FileReveal::Outcome{false, QStringLiteral("no file manager")}; });
    s._showInFinder(logFile);
    ASSERT_TRUE(spinUntil([&] { return message().contains(QStringLiteral("no file manager")); }));
    EXPECT_EQ(message(), AppStrings::of(QStringLiteral("maccln_open_finder_failed")) + QStringLiteral(" no file manager"));

    s._copyPath(logFile);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), logFile);
    EXPECT_EQ(message(), QStringLiteral("Path copied: ") + logFile);
}

TEST_F(MacCleanerScreenTest, TheExplorerOpensAsAPageAndComesBack) {
    open();
    shown<QPushButton>(QStringLiteral("macCleanerSpaceLens"))->click();
    ASSERT_EQ(m_stack->depth(), 2);
    auto *lens = qobject_cast<SpaceLensScreen *>(m_stack->top());
    ASSERT_TRUE(lens);
    ASSERT_TRUE(spinUntil([&] { return !lens->state().loading; }, 30000));
    EXPECT_EQ(lens->state()._current, home) << "both start at home";
    Q_EMIT lens->backRequested();
    ASSERT_TRUE(spinUntil([&] { return m_stack->depth() == 1; }));
    EXPECT_EQ(m_stack->top(), m_screen);
}

} // namespace mac_cleaner_screen_test
