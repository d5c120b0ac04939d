// The viewer on a real SQLite file, offscreen: content states and badges, the header's two
// layouts, sub-tabs (the close rule, one per table and kind, unsaved edits asked about), the
// designer's dialect, the start with a session, disposal, and both exports with the documents
// folder in test mode (the PDF read back with pdftotext and pdfinfo).
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QWheelEvent>
#include <QWidgetAction>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/session_factory.h"
#include "domain/services/db/session_pool.h"
#include "platform/app_paths.h"
#include "platform/url_launcher.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/erd_viewer/erd_canvas.h"
#include "presentation/screens/erd_viewer/erd_viewer_screen.h"
#include "presentation/screens/shell/desktop_home.h"
#include "presentation/screens/shell/home_screen.h"
#include "presentation/screens/shell/navigation_table.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/screens/table_data/table_data_screen.h"
#include "presentation/screens/table_designer/table_designer_screen.h"
#include "presentation/screens/table_designer/table_designer_tabs.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/searchable_connection_picker.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/screenshot_folder.h"
#include "support/sql_engines.h"
#include "support/stub_session.h"

namespace erd_viewer_screen_test {

using testawait::await;

namespace {

QString runTool(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000)) return QStringLiteral("<timed out>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class ErdViewerTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        language = AppStrings::language();
        AppStrings::setLanguage("en");
        QStandardPaths::setTestModeEnabled(true);
        QDir(AppPaths::documents()).removeRecursively();
        UrlLauncher::setOpenerForTesting([this](const QUrl &url) {
            opened << url.toLocalFile();
            return true;
        });
    }
    void TearDown() override {
        UrlLauncher::setOpenerForTesting({});
        screen.reset();
        if (engine) testenv::closeEngine(*engine);
        QDir(AppPaths::documents()).removeRecursively();
        QStandardPaths::setTestModeEnabled(false);
        AppStrings::setLanguage(language);
        AppStoresTest::TearDown();
    }
    // Tables a, b (→ a), c (→ a, → b) unless told otherwise; the screen loads them.
    bool open(const QStringList &ddl = {}, int width = 1280) {
        QString why;
        auto opened = testenv::openEngine(QStringLiteral("sqlite"), &why);
        if (!opened) return false;
        engine = *opened;
        const QStringList statements = ddl.isEmpty() ? QStringList{
            "CREATE TABLE a (id INTEGER PRIMARY KEY, name TEXT)",
            "CREATE TABLE b (id INTEGER PRIMARY KEY, a_id INTEGER REFERENCES a(id))",
            "CREATE TABLE c (id INTEGER PRIMARY KEY, a_id INTEGER REFERENCES a(id), b_id INTEGER REFERENCES b(id))"} : ddl;
        for (const auto &s : statements) engine->exec(s);
        ErdViewerParams params;
        params.session = engine->session;
        params.profile = *engine->profile;
        params.database = engine->database;
        params.pool = &pool;
        screen = std::make_unique<ErdViewerScreen>(params);
        screen->resize(width, 860);
        screen->show();
        return QTest::qWaitFor([&] { return screen->contentState() == "canvas" && !screen->loader().tables().isEmpty(); }, 10000);
    }
    ErdCanvasView *view() const { return screen->canvasArea()->view(); }

    QString language;
    SessionPool pool;
    std::shared_ptr<testenv::SqlEngine> engine;
    std::unique_ptr<ErdViewerScreen> screen;
    QStringList opened;
};

TEST_F(ErdViewerTest, ContentStatesAndBadges) {
    {
        ErdViewerScreen bare(ErdViewerParams{.pool = &pool});
        EXPECT_EQ(bare.contentState(), "empty");
        EXPECT_FALSE(bare.databasePicker());
        EXPECT_FALSE(bare.exportButton(false));
    }
    ASSERT_TRUE(open());
    EXPECT_EQ(screen->contentState(), "canvas");
    EXPECT_EQ(screen->badgeText(), "3T · 3R");
    ASSERT_TRUE(screen->databasePicker());
    EXPECT_EQ(screen->databasePicker()->currentText(), engine->database);

    const struct {
        const char *name;
        QStringList ddl;
        const char *badge;
    } cases[] = {
        {"no relations", {"CREATE TABLE x (id INTEGER)", "CREATE TABLE y (id INTEGER)", "CREATE TABLE z (id INTEGER)"}, "3T"},
        {"two relations",
         {"CREATE TABLE x (id INTEGER PRIMARY KEY)", "CREATE TABLE y (x_id INTEGER REFERENCES x(id))",
          "CREATE TABLE z (x_id INTEGER REFERENCES x(id))"},
         "3T · 2R"},
    };
    for (const auto &c : cases) {
        screen.reset();
        testenv::closeEngine(*engine);
        ASSERT_TRUE(open(c.ddl)) << c.name;
        EXPECT_EQ(screen->badgeText(), c.badge) << c.name;
        EXPECT_TRUE(screen->findChild<QLabel *>("erdCountBadge")->text() == c.badge) << c.name;
    }

    // A load that finds no tables shows the empty state; a failing one the error.
    engine->exec("DROP TABLE x");
    engine->exec("DROP TABLE y");
    engine->exec("DROP TABLE z");
    await(screen->_loadErd(engine->database));
    EXPECT_EQ(screen->contentState(), "empty");
    struct Failing : StubSession {
        QFuture<Rows> getTables(const QString &) override { return async::failed<Rows>(QStringLiteral("disk I/O error")); }
    };
    screen->loader().useSession(std::make_shared<Failing>(), *engine->profile);
    await(screen->_loadErd("x"));
    EXPECT_EQ(screen->contentState(), "error");
    EXPECT_EQ(screen->errorLabel()->text(), "Error: disk I/O error");
}

TEST_F(ErdViewerTest, HeaderIsWideAbove700) {
    ASSERT_TRUE(open());
    const struct {
        int width;
        bool wide;
    } cases[] = {{700, false}, {701, true}, {1280, true}};
    for (const auto &c : cases) {
        screen->resize(c.width, 860);
        QTest::qWait(20);
        EXPECT_EQ(screen->isWide(), c.wide) << c.width;
        auto *picker = screen->connectionPicker();
        if (c.wide) {
            EXPECT_EQ(picker->width(), 180) << c.width;
            EXPECT_EQ(screen->databasePicker()->width(), 150) << c.width;
            // In the title row, beside the export buttons.
            EXPECT_LT(std::abs(picker->geometry().center().y() - screen->exportButton(false)->geometry().center().y()), 12) << c.width;
        } else {
            // Second row, sharing it equally.
            EXPECT_GT(picker->geometry().top(), screen->exportButton(false)->geometry().bottom()) << c.width;
            EXPECT_NEAR(picker->width(), screen->databasePicker()->width(), 2) << c.width;
        }
    }
}

TEST_F(ErdViewerTest, SubTabsOpenOncePerTableAndKindAndCloseByTheRule) {
    ASSERT_TRUE(open());
    screen->_openSubTab("a", "data", "MySQL");
    screen->_openSubTab("a", "data", "MySQL"); // "View Data" twice: the same sub-tab
    ASSERT_EQ(screen->subTabs().size(), 1);
    EXPECT_EQ(screen->activeSubTab(), 0);
    EXPECT_EQ(screen->contentState(), "subtab");
    auto *grid = qobject_cast<TableDataScreen *>(screen->subTabScreen(screen->subTabs()[0].key));
    ASSERT_TRUE(grid);
    EXPECT_TRUE(grid->isEmbedded());
    screen->_openSubTab("a", "design", "MySQL");
    EXPECT_EQ(screen->subTabs().size(), 2);
    // The strip: the diagram chip, then one chip per sub-tab.
    QStringList chips;
    for (auto *chip : screen->findChildren<QFrame *>("erdChip")) chips << chip->property("chipLabel").toString();
    EXPECT_EQ(chips, (QStringList{"ERD Diagram", "a (Data)", "a (Design)"}));

    const struct {
        const char *name;
        int active, close;
        QStringList left;
        int expected;
    } cases[] = {
        {"A B C, B active, close B", 1, 1, {"a", "c"}, -1},
        {"A B C, C active, close A", 2, 0, {"b", "c"}, 1},
    };
    for (const auto &c : cases) {
        while (!screen->subTabs().isEmpty()) screen->_closeSubTab(0);
        for (const char *t : {"a", "b", "c"}) screen->_openSubTab(t, "data", "MySQL");
        screen->setActiveSubTab(c.active);
        screen->_closeSubTab(c.close);
        QStringList left;
        for (const auto &t : screen->subTabs()) left << t.tableName;
        EXPECT_EQ(left, c.left) << c.name;
        EXPECT_EQ(screen->activeSubTab(), c.expected) << c.name;
    }
    while (!screen->subTabs().isEmpty()) screen->_closeSubTab(0);
    screen->_openSubTab("a", "data", "MySQL");
    screen->_openSubTab("b", "data", "MySQL");
    screen->_closeSubTab(1);
    EXPECT_EQ(screen->activeSubTab(), 0); // A and B, B active: closing B shows A
    screen->_closeSubTab(0);
    EXPECT_EQ(screen->activeSubTab(), -1);
    EXPECT_EQ(screen->contentState(), "canvas");
    EXPECT_FALSE(screen->findChild<QWidget *>("erdSubTabStrip")->isVisible());
}

TEST_F(ErdViewerTest, TableActionsMenuOpensTheDesignerOnTheSessionsDialect) {
    AppTheme::apply(false); // the application's style sheet, whose buttons are lower
    ASSERT_TRUE(open());
    auto *card = view()->card("b");
    ASSERT_TRUE(card);
    card->onDoubleTap(QPoint(100, 100));
    QMenu *menu = screen->tableMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 3000));
    auto *design = menu->findChild<QPushButton *>("erdMenuRow_design");
    ASSERT_TRUE(design);
    EXPECT_EQ(design->height(), 48);
    EXPECT_EQ(menu->findChild<QPushButton *>("erdMenuRow_data")->height(), 48);
    design->click();
    ASSERT_EQ(screen->subTabs().size(), 1);
    EXPECT_EQ(screen->subTabs()[0].kind, "design");
    EXPECT_EQ(screen->subTabs()[0].engine, "MySQL"); // the engine text the house retired, kept in the record
    auto *designer = qobject_cast<TableDesignerScreen *>(screen->subTabScreen(screen->subTabs()[0].key));
    ASSERT_TRUE(designer);
    EXPECT_EQ(designer->dialect(), SqlDialect::sqlite);
    EXPECT_EQ(designer->table(), "b");
}

TEST_F(ErdViewerTest, ClosingADesignSubTabWithAPendingEditAsks) {
    ASSERT_TRUE(open());
    screen->_openSubTab("a", "design", "MySQL");
    auto *designer = qobject_cast<TableDesignerScreen *>(screen->subTabScreen(screen->subTabs()[0].key));
    ASSERT_TRUE(designer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !designer->isLoading(); }, 10000));
    designer->fieldsTab()->addField();
    designer->notifyChanged();
    ASSERT_TRUE(designer->hasUnsavedChanges());
    // The viewer's own close finds the edit below it.
    EXPECT_EQ(Unsaved::holders(screen.get()).size(), 1);

    const struct {
        const char *button;
        bool closed;
    } cases[] = {{"unsavedCancel", false}, {"unsavedDiscard", true}};
    for (const auto &c : cases) {
        auto closing = screen->closeSubTabAsking(0);
        ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, c.button, 5000)) << c.button;
        EXPECT_EQ(await(closing), c.closed) << c.button;
        EXPECT_EQ(screen->subTabs().size(), c.closed ? 0 : 1) << c.button;
    }
}

TEST_F(ErdViewerTest, StartWithADatabaseTheSessionDoesNotList) {
    QString why;
    auto opened = testenv::openEngine(QStringLiteral("sqlite"), &why);
    if (!opened) GTEST_SKIP() << why.toStdString();
    engine = *opened;
    engine->exec("CREATE TABLE a (id INTEGER)");
    ErdViewerParams params{engine->session, *engine->profile, QStringLiteral("elsewhere.db")};
    params.pool = &pool;
    screen = std::make_unique<ErdViewerScreen>(params);
    screen->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->loader().databases().isEmpty(); }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(screen->loader().databases(), QStringList{engine->database});
    EXPECT_FALSE(screen->loader().selectedDb());
    EXPECT_TRUE(screen->loader().tables().isEmpty());
    EXPECT_EQ(screen->contentState(), "empty");
    EXPECT_EQ(screen->loader().session(), engine->session);
}

TEST_F(ErdViewerTest, NoSavedConnectionsThePickerCannotOpen) {
    ErdViewerScreen bare(ErdViewerParams{.pool = &pool});
    bare.show();
    EXPECT_FALSE(bare.connectionPicker()->openPicker());
    EXPECT_EQ(bare.contentState(), "empty");
}

TEST_F(ErdViewerTest, DisposalGivesBackOnlyItsOwnLease) {
    QTemporaryDir dir;
    const QString one = dir.filePath("one.db"), two = dir.filePath("two.db");
    QFile(one).open(QIODevice::WriteOnly);
    QFile(two).open(QIODevice::WriteOnly);
    const ConnectionProfile pooled("p-one", "one", "SQLite", one, 0, "", "");
    const ConnectionProfile registered("p-two", "two", "SQLite", two, 0, "", "");
    await(stores<ConnectionProvider>().addProfile(pooled));
    await(stores<ConnectionProvider>().addProfile(registered));
    ActiveSessionProvider registry(&pool);
    std::shared_ptr<BaseSession> live = SessionFactory::create("SQLite");
    await(live->connect(registered));
    registry.addSession(registered, live);
    {
        ErdViewerParams params;
        params.pool = &pool;
        params.registry = &registry;
        ErdViewerScreen viewer(params);
        ASSERT_EQ(viewer.connectionPicker()->profiles().size(), 2);
        await(viewer._connectAndLoad(pooled));
        EXPECT_EQ(pool.holderCount("p-one"), 1);
        await(viewer._connectAndLoad(registered)); // gives p-one back, takes nothing for p-two
        EXPECT_EQ(pool.holderCount("p-one").value_or(0), 0);
        await(viewer._connectAndLoad(pooled));
        EXPECT_EQ(pool.holderCount("p-one"), 1);
    }
    EXPECT_EQ(pool.holderCount("p-one").value_or(0), 0);
    EXPECT_FALSE(pool.holderCount("p-two"));
    EXPECT_EQ(live->state(), SessionState::connected);
    await(live->dispose());
}

TEST_F(ErdViewerTest, DragZoomAndReset) {
    ASSERT_TRUE(open());
    const QPointF before = screen->loader().tables()[1].position;
    view()->zoomIn();
    view()->zoomIn();
    view()->zoomIn();
    EXPECT_NEAR(erd::scaleOf(view()->transform()), 1.728, 1e-9);
    view()->resetZoom();
    EXPECT_TRUE(view()->transform().isIdentity());
    view()->setTransform(QTransform::fromScale(2, 2));
    view()->dragCard(1, {100, 0});
    EXPECT_EQ(screen->loader().tables()[1].position, before + QPointF(50, 0));
    EXPECT_EQ(view()->card("b")->pos(), before + QPointF(50, 0));
    // A card dragged far right widens the canvas.
    screen->loader().moveTable(0, {2000, 60});
    EXPECT_EQ(view()->canvasSize().width(), 2380);
    // A new load goes back to the grid and the identity.
    await(screen->_loadErd(engine->database));
    EXPECT_TRUE(view()->transform().isIdentity());
    EXPECT_EQ(screen->loader().tables()[0].position, QPointF(60, 60));
}

TEST_F(ErdViewerTest, WheelZoomIsBoundedPanningReachesBeyondTheCanvasAndDoubleClickOpensActions) {
    ASSERT_TRUE(open());
    const auto wheel = [&](int steps) {
        const QPointF at(300, 300);
        for (int i = 0; i < std::abs(steps); ++i) {
            QWheelEvent e(at, view()->viewport()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, steps > 0 ? 120 : -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view()->viewport(), &e);
        }
    };
    wheel(40);
    EXPECT_NEAR(erd::scaleOf(view()->transform()), 4.0, 1e-9);
    wheel(-80);
    EXPECT_NEAR(erd::scaleOf(view()->transform()), 0.1, 1e-9);
    // The buttons are not held to those bounds.
    view()->zoomOut();
    EXPECT_NEAR(erd::scaleOf(view()->transform()), 0.08, 1e-9);
    view()->resetZoom();
    EXPECT_EQ(view()->sceneRect(), QRectF(-3000, -3000, 1200 + 6000, 800 + 6000));

    QString table;
    QPoint global;
    view()->onTableActions = [&](const QString &t, QPoint p) {
        table = t;
        global = p;
    };
    const QPointF onCard = screen->loader().tables()[1].position + QPointF(100, 50);
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, view()->mapFromScene(onCard));
    EXPECT_EQ(table, "b");
    // 60 from the card's left edge and 10 above it, in screen coordinates.
    const QPointF point = screen->loader().tables()[1].position + QPointF(60, -10);
    EXPECT_EQ(global, view()->viewport()->mapToGlobal(view()->mapFromScene(point)));
}

TEST_F(ErdViewerTest, RenderedCardsAtTheFixedGeometry) {
    ASSERT_TRUE(open({"CREATE TABLE a (id INTEGER PRIMARY KEY, name TEXT)",
                      "CREATE TABLE b (id INTEGER PRIMARY KEY, a_id INTEGER REFERENCES a(id), x_id INTEGER REFERENCES gone(id))"}));
    const QImage image = view()->renderCanvas(1.0);
    ASSERT_EQ(image.size(), QSize(1200, 800));
    const QColor background(0xFA, 0xFB, 0xFC);
    // Card a at (60, 60): its header tint 30 below the top, the white body in its second row.
    EXPECT_EQ(image.pixelColor(60 + 140, 60 + 30).rgb(), erd::headerColor("a", false).rgb());
    EXPECT_EQ(image.pixelColor(60 + 140, 60 + 36 + 22 + 3).rgb(), QColor(Qt::white).rgb());
    // Below the card's estimated height, the background again.
    EXPECT_EQ(image.pixelColor(60 + 140, 60 + int(erd::_estimateCardHeight(screen->loader().tables()[0])) + 2).rgb(), background.rgb());
    // The relation b.a_id → a.id: b is right of a, so the line leaves b's left edge at a_id's
    // row (y = 60 + 36 + 33) and ends at a's right edge; its midpoint lies in the gap.
    const auto curve = erd::relationCurve(screen->loader().tables(), {"b", "a_id", "a", "id"});
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->from, QPointF(400, 129));
    const QColor mid = image.pixelColor(370, int((129 + 107) / 2));
    EXPECT_NE(mid.rgb(), background.rgb());
    EXPECT_GT(mid.blue(), mid.red());
    // No line for the relation to a missing table, while its column keeps the link mark.
    EXPECT_EQ(screen->loader().relations().size(), 2);
    EXPECT_TRUE(screen->loader().tables()[1].columns[2].isFk);
    EXPECT_EQ(image.pixelColor(400 - 20, 60 + 36 + 2 * 22 + 11).rgb(), background.rgb());
}

TEST_F(ErdViewerTest, PngIsTwiceTheCanvasAtAnyZoom) {
    ASSERT_TRUE(open());
    view()->setTransform(QTransform::fromScale(0.3, 0.3));
    screen->loader().moveTable(2, {800, 500}); // still within 1200 × 800 + margins
    const QSizeF canvas = view()->canvasSize();
    EXPECT_EQ(canvas, QSizeF(1200, 800));
    await(screen->_exportToPng());
    const QStringList files = QDir(AppPaths::documents()).entryList({"ERD_*.png"});
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith("ERD_scratch.db_")) << files[0].toStdString();
    const QImage png(QDir(AppPaths::documents()).filePath(files[0]));
    EXPECT_EQ(png.size(), QSize(2400, 1600));
    // The dragged card c at (800, 500): its header tint at twice the coordinates.
    EXPECT_EQ(png.pixelColor(2 * (800 + 200), 2 * (500 + 30)).rgb(), erd::headerColor("c", false).rgb());
    EXPECT_TRUE(FloatingMessage::current(screen.get()).startsWith("✅ PNG saved: " + AppPaths::documents() + "/ERD_scratch.db_"));
    auto *action = screen->window()->findChild<QPushButton *>("floatingMessageAction");
    ASSERT_TRUE(action);
    action->click();
    EXPECT_EQ(opened, QStringList{AppPaths::documents()});
    EXPECT_FALSE(screen->exporting());
}

TEST_F(ErdViewerTest, PngFailsWhileASubTabIsShownAndPdfThenWorks) {
    ASSERT_TRUE(open());
    screen->_openSubTab("a", "data", "MySQL");
    await(screen->_exportToPng());
    EXPECT_EQ(FloatingMessage::current(screen.get()), "Export failed: Exception: Canvas not found");
    EXPECT_TRUE(QDir(AppPaths::documents()).entryList({"*.png"}).isEmpty());
    await(screen->_exportToPdf());
    const QStringList pdfs = QDir(AppPaths::documents()).entryList({"ERD_*.pdf"});
    ASSERT_EQ(pdfs.size(), 1);
    const QString path = QDir(AppPaths::documents()).filePath(pdfs[0]);
    EXPECT_EQ(FloatingMessage::current(screen.get()), "✅ PDF saved: " + path);
    screen->window()->findChild<QPushButton *>("floatingMessageAction")->click();
    EXPECT_EQ(opened, QStringList{path});
}

TEST_F(ErdViewerTest, PdfSectionsPagesAndBoxes) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "poppler-utils is not installed";
    QStringList ddl{"CREATE TABLE t1 (id INTEGER PRIMARY KEY)"};
    for (int i = 2; i <= 8; ++i) ddl << QStringLiteral("CREATE TABLE t%1 (id INTEGER PRIMARY KEY, t1_id INTEGER REFERENCES t1(id))").arg(i);
    QStringList wide;
    for (int i = 0; i < 24; ++i) wide << QStringLiteral("col%1 %2").arg(i).arg(i == 0 ? "INTEGER PRIMARY KEY" : "VARCHAR(40)");
    ddl << QStringLiteral("CREATE TABLE t9 (%1, t1_id INTEGER REFERENCES t1(id))").arg(wide.join(", ")); // 25 columns
    ASSERT_TRUE(open(ddl));
    ASSERT_EQ(screen->loader().tables().size(), 9);
    await(screen->_exportToPdf());
    const QStringList pdfs = QDir(AppPaths::documents()).entryList({"ERD_*.pdf"});
    ASSERT_EQ(pdfs.size(), 1);
    const QString path = QDir(AppPaths::documents()).filePath(pdfs[0]);
    const QString info = runTool("pdfinfo", {path});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+3\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+(841.89 x 595.28|842 x 595)"))) << info.toStdString();
    const auto page = [&](int n) { return runTool("pdftotext", {"-f", QString::number(n), "-l", QString::number(n), path, "-"}); };
    const struct {
        int page;
        QStringList tables;
        bool relations;
    } cases[] = {{1, {"t1", "t2", "t3", "t4"}, true}, {2, {"t5", "t6", "t7", "t8"}, false}, {3, {"t9"}, false}};
    for (const auto &c : cases) {
        const QString text = page(c.page);
        for (const auto &t : c.tables) EXPECT_TRUE(text.contains(t + "\n") || text.contains(t + " ")) << c.page << t.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1/3").arg(c.page))) << c.page;
        EXPECT_TRUE(text.contains("ERD — scratch.db")) << c.page;
        EXPECT_EQ(text.contains("Foreign Key Relations (8)"), c.relations) << c.page;
    }
    const QString first = runTool("pdftotext", {"-layout", "-f", "1", "-l", "1", path, "-"});
    EXPECT_TRUE(first.contains(QRegularExpression("t2\\.t1_id\\s+→ t1\\.id"))) << first.toStdString();
    // The markers and the arrow are Symbola's vector glyphs, embedded. (Qt's writer leaves
    // code points beyond U+FFFF out of the text map, so pdftotext cannot read 🔑 and 🔗 back.)
    const QString fonts = runTool("pdffonts", {path});
    EXPECT_TRUE(fonts.contains(QRegularExpression("Symbola\\s+CID TrueType\\s+Identity-H\\s+yes"))) << fonts.toStdString();
    const QString last = page(3);
    EXPECT_TRUE(last.contains("25 cols")) << last.toStdString();
    EXPECT_TRUE(last.contains("+ 5 more columns")) << last.toStdString();
    EXPECT_TRUE(last.contains("col19")) << last.toStdString();
    EXPECT_FALSE(last.contains("col20")) << last.toStdString();
    if (!qEnvironmentVariableIsEmpty("WF_SCREENSHOT")) QFile::copy(path, qEnvironmentVariable("WF_SCREENSHOT").replace(".png", ".pdf"));
}

TEST_F(ErdViewerTest, PdfWithoutRelationsStartsWithTheBoxes) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "poppler-utils is not installed";
    ASSERT_TRUE(open({"CREATE TABLE lonely (id INTEGER PRIMARY KEY)"}));
    auto running = screen->_exportToPdf();
    // Busy: both buttons inert, and a second export does not start.
    EXPECT_TRUE(screen->exporting());
    EXPECT_FALSE(screen->exportButton(true)->isEnabled());
    EXPECT_FALSE(screen->exportButton(false)->isEnabled());
    await(screen->_exportToPdf());
    await(running);
    EXPECT_FALSE(screen->exporting());
    EXPECT_TRUE(screen->exportButton(true)->isEnabled());
    const QStringList pdfs = QDir(AppPaths::documents()).entryList({"ERD_*.pdf"});
    ASSERT_EQ(pdfs.size(), 1);
    const QString text = runTool("pdftotext", {"-layout", QDir(AppPaths::documents()).filePath(pdfs[0]), "-"});
    EXPECT_FALSE(text.contains("Foreign Key Relations"));
    QStringList lines = text.split('\n');
    lines.removeIf([](const QString &l) { return l.trimmed().isEmpty(); });
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QRegularExpression("^ERD — scratch.db\\s+Page 1/1"))) << text.toStdString();
    // Right below the page header: the first box's header.
    EXPECT_TRUE(lines[1].contains(QRegularExpression("^\\s*lonely\\s+1 cols"))) << text.toStdString();
}

TEST_F(ErdViewerTest, HostileDatabaseNameStaysInTheFolder) {
    ASSERT_TRUE(open());
    struct Named : StubSession {
        explicit Named(std::shared_ptr<BaseSession> inner) : StubSession(SqlDialect::postgreSql), m_inner(std::move(inner)) {}
        QFuture<Rows> getTables(const QString &) override { return m_inner->getTables("scratch.db"); }
        QFuture<Rows> getTableSchema(const QString &, const QString &t) override { return m_inner->getTableSchema("scratch.db", t); }
        std::shared_ptr<BaseSession> m_inner;
    };
    screen->loader().useSession(std::make_shared<Named>(engine->session), *engine->profile);
    await(screen->_loadErd("../../escape"));
    ASSERT_FALSE(screen->loader().tables().isEmpty());
    await(screen->_exportToPdf());
    await(screen->_exportToPng());
    const QStringList files = QDir(AppPaths::documents()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 2) << files.join(",").toStdString();
    for (const auto &f : files) EXPECT_TRUE(f.startsWith("ERD_.._.._escape_")) << f.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(AppPaths::documents()).filePath("../../escape")));
}

TEST_F(ErdViewerTest, RegisteredUnderErd) {
    EXPECT_TRUE(ToolScreens::hasScreen("erd"));
    std::unique_ptr<QWidget> w(ToolScreens::create("erd", ToolScreenContext{}));
    EXPECT_TRUE(qobject_cast<ErdViewerScreen *>(w.get()));
}

TEST_F(ErdViewerTest, TheShellBuildsTheViewerAtItsNavigationIndexAndBackShowsTheDbClient) {
    HomeScreen home(std::nullopt, false, std::nullopt);
    home.resize(1280, 860);
    home.show();
    QCoreApplication::processEvents();
    DesktopHome *d = home.desktop();
    ASSERT_TRUE(d);
    d->navigate(36);
    auto *viewer = qobject_cast<ErdViewerScreen *>(d->toolScreen(36));
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->contentState(), "empty");
    viewer->findChild<QPushButton *>("erdBack")->click();
    EXPECT_EQ(d->model().selectedIndex(), Nav::kDbClient);
}

// With WF_SCREENSHOT set, the viewer at 1,280 × 860 in both themes: the diagram, and a
// sub-tab shown.
TEST_F(ErdViewerTest, Screenshots) {
    if (qEnvironmentVariableIsEmpty("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    shotfolder::eachLook({1280}, [&](int width, const QString &suffix) {
        {
            ErdViewerScreen bare(ErdViewerParams{.pool = &pool});
            bare.resize(width, 860);
            bare.show();
            QTest::qWait(30);
            shotfolder::save(bare, suffix + "-empty");
        }
        screen.reset();
        if (engine) testenv::closeEngine(*engine);
        ASSERT_TRUE(open({"CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(120), email VARCHAR(255), created_at TIMESTAMP)",
                          "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES customers(id), total DECIMAL(10,2), status TEXT)",
                          "CREATE TABLE order_items (order_id INTEGER REFERENCES orders(id), product_id INTEGER REFERENCES products(id), qty INTEGER, PRIMARY KEY (order_id, product_id))",
                          "CREATE TABLE products (id INTEGER PRIMARY KEY, sku VARCHAR(40), title VARCHAR(200), price DECIMAL(10,2))",
                          "CREATE TABLE employees (id INTEGER PRIMARY KEY, manager_id INTEGER REFERENCES employees(id), name TEXT)"},
                         width));
        QTest::qWait(50);
        shotfolder::save(*screen, suffix);
        // The exported picture beside the shots, to look at.
        screen->loader().moveTable(4, {900, 420});
        await(screen->_exportToPng());
        const QStringList pngs = QDir(AppPaths::documents()).entryList({"ERD_*.png"}, QDir::Files, QDir::Time);
        if (!pngs.isEmpty())
            QFile::copy(QDir(AppPaths::documents()).filePath(pngs[0]),
                        qEnvironmentVariable("WF_SCREENSHOT").replace(".png", "-" + suffix + "-export.png"));
        screen->_openSubTab("orders", "design", "MySQL");
        QTest::qWait(300);
        shotfolder::save(*screen, suffix + "-subtab");
    });
}

} // namespace erd_viewer_screen_test
