// The explorer screen offscreen in a small host window, over a tree in a temporary home:
// views and selection mode, the breadcrumb, shares, the "others" row, highlights, the two
// widths of the folder view, moving to the Trash (one, several, refused), revealing through
// a private session bus with a FileManager1 service of the test's own (and the fallback when
// none answers), and dialogs answered after the screen has gone.
#include <QAbstractButton>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/cleaner/cleaner_home.h"
#include "platform/file_reveal.h"
#include "presentation/screens/space_lens/space_lens_charts.h"
#include "presentation/screens/space_lens/space_lens_screen.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "services/notifications/private_session_bus.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/recording_file_manager.h"

namespace space_lens_screen_test {

using testawait::spinUntil;

class SpaceLensScreenTest : public cleanerhome::CleanerHome {
protected:
    void SetUp() override {
        CleanerHome::SetUp();
        AppStrings::setLanguage(QStringLiteral("en"));
        AppTheme::apply(false);
        file(QStringLiteral("docs/report.pdf"), QByteArray(40000, 'r'));
        file(QStringLiteral("docs/deep/er/notes.md"), QByteArray(2000, 'n'));
        file(QStringLiteral("photo.png"), QByteArray(1500000, 'p'));
        file(QStringLiteral("small.txt"), QByteArray(100, 's'));
        file(QStringLiteral("tiny.txt"), QByteArray(10, 't'));
    }
    void TearDown() override {
        m_screen.reset();
        m_host.reset();
        FileReveal::setBusForTesting({});
        FileReveal::setHandlerForTesting({});
        CleanerHome::TearDown();
    }
    SpaceLensScreen &open(int width = 1280, const QString &start = QString()) {
        m_host = std::make_unique<QWidget>();
        m_host->resize(width, 860);
        auto *box = new QVBoxLayout(m_host.get());
        box->setContentsMargins(0, 0, 0, 0);
        m_screen = std::make_unique<SpaceLensScreen>(nullptr, start);
        box->addWidget(m_screen.get());
        m_host->show();
        EXPECT_TRUE(spinUntil([&] { return !m_screen->state().loading; }, 30000));
        return *m_screen;
    }
    LensEntryPtr named(const QString &name) const {
        for (const LensEntryPtr &e : m_screen->state().entries)
            if (e->name == name) return e;
        return nullptr;
    }
    QList<QWidget *> rows() const {
        QList<QWidget *> out;
        for (QWidget *w : m_screen->findChildren<QWidget *>(QStringLiteral("spaceLensRow")))
            if (!w->property("path").isNull()) out << w;
        return out;
    }
    QWidget *rowNamed(const QString &name) const {
        for (QWidget *w : rows())
            if (w->property("name").toString() == name) return w;
        return nullptr;
    }
    void confirmTrash(QString *text = nullptr) {
        QWidget *card = testdialogs::cardNamed(QStringLiteral("spaceLensTrashDialog"), 5000);
        ASSERT_TRUE(card);
        if (text) *text = card->findChild<QLabel *>(QStringLiteral("dialogText"))->text();
        card->findChild<QAbstractButton *>(QStringLiteral("dialogConfirm"))->click();
    }
    QString message() const { return FloatingMessage::current(m_screen.get()); }
    static LensEntryPtr fake(const QString &path) {
        auto e = std::make_shared<_LensEntry>();
        e->path = path;
        e->name = path.section(QLatin1Char('/'), -1);
        return e;
    }

    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<SpaceLensScreen> m_screen;
};

TEST_F(SpaceLensScreenTest, StartsAtHomeAndSwitchingViewsEndsSelectionMode) {
    SpaceLensScreen &s = open();
    EXPECT_EQ(s.state()._current, home);
    EXPECT_EQ(s.state().duStarts(), 1);
    EXPECT_TRUE(rowNamed(QStringLiteral("docs")));
    auto *selectMode = s.findChild<QPushButton *>(QStringLiteral("spaceLensSelectMode"));
    EXPECT_EQ(selectMode->toolTip(), QStringLiteral("Select multiple"));
    selectMode->click();
    EXPECT_EQ(selectMode->toolTip(), QStringLiteral("Done selecting"));
    QTest::mouseClick(rowNamed(QStringLiteral("small.txt")), Qt::LeftButton);
    EXPECT_EQ(s.state().selected, QSet<QString>{at(QStringLiteral("small.txt"))});
    auto *bar = s.findChild<QWidget *>(QStringLiteral("spaceLensSelectionBar"));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(s.findChild<QLabel *>(QStringLiteral("spaceLensSelectionText"))->text(), QStringLiteral("1 selected · 100 B"));

    const char *segments[] = {"spaceLensSegment1", "spaceLensSegment2", "spaceLensSegment3", "spaceLensSegment0"};
    for (const char *name : segments) {
        s.state().setSelecting(true);
        s.state().toggleSelected(named(QStringLiteral("small.txt")));
        s.findChild<QPushButton *>(QString::fromLatin1(name))->click();
        EXPECT_FALSE(s.state().selecting) << name;
        EXPECT_TRUE(s.state().selected.isEmpty()) << name;
        EXPECT_FALSE(bar->isVisible()) << name;
    }
    s.findChild<QPushButton *>(QStringLiteral("spaceLensSegment2"))->click();
    EXPECT_FALSE(s.findChild<QWidget *>(QStringLiteral("spaceLensBreadcrumb"))->isVisible()) << "no breadcrumb for the largest files";
    auto *largestTitle = s.findChild<QLabel *>(QStringLiteral("spaceLensLargestTitle"));
    ASSERT_TRUE(largestTitle);
    EXPECT_EQ(largestTitle->text(), QStringLiteral("1 largest files in \"home\""));
    s.findChild<QPushButton *>(QStringLiteral("spaceLensSegment3"))->click();
    EXPECT_FALSE(s.findChildren<QWidget *>(QStringLiteral("spaceLensTypeRow")).isEmpty());
}

TEST_F(SpaceLensScreenTest, CrumbsSharesAndCategoryTables) {
    const auto crumbs = SpaceLensScreen::crumbsOf(QStringLiteral("/home/u/a b/c/"));
    const QList<QPair<QString, QString>> want{{QStringLiteral("Macintosh HD"), QStringLiteral("/")},
                                              {QStringLiteral("home"), QStringLiteral("/home")},
                                              {QStringLiteral("u"), QStringLiteral("/home/u")},
                                              {QStringLiteral("a b"), QStringLiteral("/home/u/a b")},
                                              {QStringLiteral("c"), QStringLiteral("/home/u/a b/c")}};
    EXPECT_EQ(crumbs, want);
    EXPECT_EQ(SpaceLensScreen::crumbsOf(QStringLiteral("/")).size(), 1);

    const struct {
        qint64 part, whole;
        const char *text;
    } shares[] = {{4, 1000, "0.4%"}, {12, 100, "12%"}, {1, 100, "1%"}, {99, 10000, "1.0%"}, {0, 0, "0.0%"}, {5, 0, "500%"}};
    for (const auto &c : shares) EXPECT_EQ(SpaceLensScreen::shareText(c.part, c.whole), QString::fromLatin1(c.text));

    const struct {
        const char *label, *icon;
        QRgb color;
    } categories[] = {{"Video", "movie", 0xEF4444},         {"Audio", "music_note", 0xF59E0B},
                      {"Gambar", "image", 0x10B981},        {"Arsip", "folder_zip", 0x8B5CF6},
                      {"Dokumen", "description", 0x3B82F6}, {"Code", "code", 0x06B6D4},
                      {"Aplikasi/Biner", "apps", 0xEC4899}, {"Lainnya", "insert_drive_file", 0x6B7280},
                      {"Whatever", "insert_drive_file", 0x6B7280}};
    for (const auto &c : categories) {
        EXPECT_EQ(SpaceLensScreen::_categoryIcon(QString::fromUtf8(c.label)), QString::fromLatin1(c.icon));
        EXPECT_EQ(SpaceLensScreen::_categoryColor(QString::fromUtf8(c.label)).rgb() & 0xFFFFFF, c.color) << c.label;
    }
}

TEST_F(SpaceLensScreenTest, TheBreadcrumbOfADeepFolderLeadsBackUp) {
    SpaceLensScreen &s = open(1280, at(QStringLiteral("docs/deep/er")));
    QList<QPushButton *> crumbs = s.findChildren<QPushButton *>(QStringLiteral("spaceLensCrumb"));
    ASSERT_EQ(crumbs.size(), SpaceLensScreen::crumbsOf(at(QStringLiteral("docs/deep/er"))).size());
    EXPECT_EQ(crumbs.first()->text(), QStringLiteral("Macintosh HD"));
    EXPECT_FALSE(crumbs.last()->isEnabled()) << "the shown folder's crumb does nothing";
    EXPECT_TRUE(crumbs.last()->font().bold());
    const int duBefore = s.state().duStarts();
    crumbs[crumbs.size() - 2]->click();
    ASSERT_TRUE(spinUntil([&] { return !s.state().loading && s.state()._current == at(QStringLiteral("docs/deep")); }, 30000));
    EXPECT_EQ(s.state().duStarts(), duBefore + 1) << "above the index root: indexed again";
}

TEST_F(SpaceLensScreenTest, TheOthersRowCannotBeTickedOpenedMovedOrGivenAMenu) {
    for (int i = 0; i < 41; ++i) file(QStringLiteral("many/f%1.txt").arg(i, 2, 10, QLatin1Char('0')), QByteArray(100 + i, 'm'));
    SpaceLensScreen &s = open(1280, at(QStringLiteral("many")));
    ASSERT_EQ(s.state().entries.size(), 41);
    const LensEntryPtr other = s.state().entries.last();
    ASSERT_TRUE(other->isOther);
    EXPECT_EQ(other->name, QStringLiteral("Others (1 item)"));
    s.state().setSelecting(true);
    QWidget *row = nullptr;
    for (QWidget *w : s.findChildren<QWidget *>(QStringLiteral("spaceLensRow")))
        if (w->property("name").toString() == other->name) row = w;
    ASSERT_TRUE(row);
    EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("spaceLensTick"))->property("icon").toString(),
              QStringLiteral("indeterminate_check_box"));
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_TRUE(s.state().selected.isEmpty());
    s.state().setSelecting(false);
    const QString before = s.state()._current;
    s._openEntry(other);
    EXPECT_EQ(s.state()._current, before);
    EXPECT_FALSE(s.state().highlighted);
    EXPECT_EQ(s._showEntryMenu(QPoint(10, 10), other), nullptr);
    s._moveToTrash(other);
    EXPECT_FALSE(testdialogs::cardNamed(QStringLiteral("spaceLensTrashDialog"), 200));
}

TEST_F(SpaceLensScreenTest, OpeningAFileTogglesItsHighlightAndAFolderOpensIt) {
    SpaceLensScreen &s = open();
    const LensEntryPtr photo = named(QStringLiteral("photo.png"));
    ASSERT_TRUE(photo);
    auto *donut = s.findChild<_DonutChart *>();
    s._openEntry(photo);
    EXPECT_EQ(s.state().highlighted, photo);
    EXPECT_EQ(donut->centreTitle(), QStringLiteral("photo.png"));
    EXPECT_EQ(donut->centreSize(), QStringLiteral("1.4 MB"));
    s._openEntry(named(QStringLiteral("small.txt")));
    EXPECT_EQ(s.state().highlighted, named(QStringLiteral("small.txt")));
    s._openEntry(named(QStringLiteral("small.txt")));
    EXPECT_FALSE(s.state().highlighted);
    EXPECT_EQ(donut->centreTitle(), QStringLiteral("home"));

    QTest::mouseClick(rowNamed(QStringLiteral("docs")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return s.state()._current == at(QStringLiteral("docs")); }));
    EXPECT_EQ(s.state().duStarts(), 1) << "inside the index: from memory";
    EXPECT_TRUE(rowNamed(QStringLiteral("report.pdf")));
}

TEST_F(SpaceLensScreenTest, TheChartStandsBesideTheListFrom720Wide) {
    for (const int width : {719, 720}) {
        m_screen.reset();
        SpaceLensScreen &s = open(width);
        auto *pane = s.findChild<QWidget *>(QStringLiteral("spaceLensFolderPane"));
        ASSERT_TRUE(spinUntil([&] { return pane->width() == width; }));
        auto *donut = s.findChild<_DonutChart *>();
        const QRect chart = donut->parentWidget()->geometry();
        if (width >= 720) {
            EXPECT_EQ(chart, QRect(0, 0, 380, pane->height())) << width;
        } else {
            EXPECT_EQ(chart, QRect(0, 0, width, 300)) << width;
        }
        int shownLines = 0;
        for (QWidget *line : pane->findChildren<QWidget *>(QStringLiteral("spaceLensChartDivider")))
            if (line->isVisible()) {
                ++shownLines;
                EXPECT_EQ(width >= 720 ? line->width() : line->height(), 1);
            }
        EXPECT_EQ(shownLines, 1);
    }
}

TEST_F(SpaceLensScreenTest, MovingToTheTrashTellsWhatWasFreedAndMeasuresAgain) {
    SpaceLensScreen &s = open(1280, at(QStringLiteral("docs")));
    ASSERT_TRUE(spinUntil([&] { return !s.state().loading; }));
    // Shown from above the folder's own index: up to home, then down again from memory.
    s.state()._scan(home, true);
    ASSERT_TRUE(spinUntil([&] { return !s.state().loading && s.state()._current == home; }, 30000));
    s._openEntry(named(QStringLiteral("docs")));
    ASSERT_TRUE(spinUntil([&] { return s.state()._current == at(QStringLiteral("docs")); }));
    EXPECT_EQ(*s.state().index.root, home);
    const int duBefore = s.state().duStarts();

    const LensEntryPtr report = named(QStringLiteral("report.pdf"));
    ASSERT_TRUE(report);
    s._moveToTrash(report);
    QString text;
    confirmTrash(&text);
    EXPECT_EQ(text, QStringLiteral("report.pdf\n39.1 KB will be moved to Trash."));
    ASSERT_TRUE(spinUntil([&] { return s.state().duStarts() == duBefore + 1 && !s.state().loading; }, 30000));
    EXPECT_EQ(message(), QStringLiteral("report.pdf moved to Trash — 39.1 KB freed"));
    EXPECT_FALSE(QFile::exists(at(QStringLiteral("docs/report.pdf"))));
    EXPECT_FALSE(named(QStringLiteral("report.pdf")));
    EXPECT_EQ(*s.state().index.root, at(QStringLiteral("docs"))) << "the shown folder became the index root";

    // Several at once, through the selection bar.
    s.state()._scan(home);
    ASSERT_TRUE(spinUntil([&] { return !s.state().loading && s.state()._current == home; }, 30000));
    s.state().setSelecting(true);
    s.state().toggleSelected(named(QStringLiteral("small.txt")));
    s.state().toggleSelected(named(QStringLiteral("tiny.txt")));
    const int duBeforeMany = s.state().duStarts();
    s.findChild<QPushButton *>(QStringLiteral("spaceLensSelectionTrash"))->click();
    confirmTrash(&text);
    EXPECT_EQ(text, QStringLiteral("2 item (110 B) will be moved to Trash."));
    ASSERT_TRUE(spinUntil([&] { return s.state().duStarts() == duBeforeMany + 1 && !s.state().loading; }, 30000));
    EXPECT_EQ(message(), QStringLiteral("2 item moved to Trash — 110 B freed"));
    EXPECT_FALSE(s.state().selecting);
    EXPECT_TRUE(s.state().selected.isEmpty());
    EXPECT_FALSE(QFile::exists(at(QStringLiteral("small.txt"))) || QFile::exists(at(QStringLiteral("tiny.txt"))));
    EXPECT_TRUE(QFile::exists(ScannerService::trashRoot() + QStringLiteral("/info/tiny.txt.trashinfo")));
}

TEST_F(SpaceLensScreenTest, AFailedMoveIsShownInRed) {
    SpaceLensScreen &s = open();
    const int duBefore = s.state().duStarts();
    s._moveToTrash(fake(home)); // the cleaner refuses home itself
    confirmTrash();
    ASSERT_TRUE(spinUntil([&] { return message().startsWith(QStringLiteral("Failed: ")); }));
    EXPECT_TRUE(message().contains(home)) << message().toStdString();
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(s.state().duStarts(), duBefore) << "a failed single move rescans nothing";

    s._trashSelected({named(QStringLiteral("tiny.txt")), fake(home)});
    confirmTrash();
    ASSERT_TRUE(spinUntil([&] { return message().startsWith(QStringLiteral("Some failed: ")); }));
    EXPECT_TRUE(message().contains(home));
    ASSERT_TRUE(spinUntil([&] { return s.state().duStarts() == duBefore + 1 && !s.state().loading; }, 30000));
    EXPECT_FALSE(QFile::exists(at(QStringLiteral("tiny.txt")))) << "the rest still went";
    EXPECT_TRUE(QDir(home).exists());
}

TEST_F(SpaceLensScreenTest, RevealAsksTheFileManagerOnThePrivateBusAndFallsBackToTheFolder) {
    testbus::PrivateSessionBus bus;
    ASSERT_TRUE(bus.ok()) << "dbus-daemon is not running";
    QDBusConnection client = bus.connect();
    ASSERT_TRUE(client.isConnected());
    FileReveal::setBusForTesting(client.name());
    // What QDesktopServices would hand to the desktop lands in this browser's source instead.
    QTextBrowser recorder;
    QList<QUrl> opened;
    QObject::connect(&recorder, &QTextBrowser::sourceChanged, [&](const QUrl &url) { opened << url; });
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "setSource");
    SpaceLensScreen &s = open();
    const QString photo = at(QStringLiteral("photo.png"));

    // No service yet: the folder goes to the desktop's handler.
    s._revealInFinder(photo);
    ASSERT_TRUE(spinUntil([&] { return !opened.isEmpty(); }, 10000));
    EXPECT_EQ(opened.first(), QUrl::fromLocalFile(home));

    testfilemanager::RecordingFileManager manager;
    QDBusConnection service = bus.connect();
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager));
    QMenu *menu = s._showEntryMenu(QPoint(20, 20), named(QStringLiteral("photo.png")));
    ASSERT_TRUE(menu);
    QStringList items;
    for (QAction *a : menu->actions()) items << a->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Show in file manager"), QStringLiteral("Move to Trash")}));
    menu->findChild<QAction *>(QStringLiteral("spaceLensMenuReveal"))->trigger();
    ASSERT_TRUE(spinUntil([&] { return !manager.shown.isEmpty(); }, 10000));
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(photo).toString()});
    EXPECT_EQ(opened.size(), 1) << "the file manager answered: no fallback";
    menu->close();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    service.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
}

TEST_F(SpaceLensScreenTest, ADialogAnsweredAfterTheScreenHasGoneDoesNothing) {
    SpaceLensScreen &s = open();
    s._moveToTrash(named(QStringLiteral("small.txt")));
    QWidget *card = testdialogs::cardNamed(QStringLiteral("spaceLensTrashDialog"), 5000);
    ASSERT_TRUE(card);
    QPointer<QAbstractButton> confirm = card->findChild<QAbstractButton *>(QStringLiteral("dialogConfirm"));
    m_screen.reset();
    if (confirm) confirm->click();
    spinUntil([] { return false; }, 100);
    EXPECT_TRUE(QFile::exists(at(QStringLiteral("small.txt"))));
}

TEST_F(SpaceLensScreenTest, ChoosingAFolderIndexesItAndStopEndsTheScan) {
    for (int d = 0; d < 20; ++d)
        for (int f = 0; f < 40; ++f) file(QStringLiteral("wide/d%1/f%2").arg(d).arg(f));
    QString asked;
    FilePicker::setAnswerForTesting([&](FilePicker::Kind kind, const QString &title) -> std::optional<QString> {
        EXPECT_EQ(kind, FilePicker::Kind::chooseFolder);
        asked = title;
        return at(QStringLiteral("wide"));
    });
    SpaceLensScreen &s = open();
    QObject::connect(&s.state(), &SpaceLensState::progressed, &s, [&s] {
        auto *stop = s.findChild<QPushButton *>(QStringLiteral("spaceLensStop"));
        EXPECT_TRUE(stop->isVisible());
        EXPECT_FALSE(s.findChild<QWidget *>(QStringLiteral("spaceLensRescan"))->isVisible());
        stop->click();
    });
    s.findChild<QPushButton *>(QStringLiteral("spaceLensPickFolder"))->click();
    ASSERT_TRUE(spinUntil([&] { return s.state()._current == at(QStringLiteral("wide")) && !s.state().loading; }, 30000));
    FilePicker::setAnswerForTesting({});
    EXPECT_EQ(asked, QStringLiteral("Choose a folder to analyze"));
    EXPECT_FALSE(s.findChild<QWidget *>(QStringLiteral("spaceLensOverlay"))->isVisible());
    EXPECT_TRUE(s.findChild<QWidget *>(QStringLiteral("spaceLensRescan"))->isVisible());
    EXPECT_FALSE(s.state().index.folderSize(at(QStringLiteral("wide")))) << "stopped before du reached the root";
}

} // namespace space_lens_screen_test
