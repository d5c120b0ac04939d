// The worksheet screen with the preference store in test mode and a SQLite file: saving
// (one worksheet per name and table, the newer first; a blank name saves nothing), opening
// with nothing stored, a real drag's events through the MIME payload, the pill menu, closing
// with work pending, and screenshots light and dark.
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/services/dbi/dbi_stores.h"
#include "platform/preferences.h"
#include "presentation/screens/dbi/dbi_screen.h"
#include "presentation/screens/dbi/dbi_screen_parts.h"
#include "presentation/widgets/dbi_chart/dbi_chart_view.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/route_stack.h"
#include "support/dialogs.h"
#include "support/sql_engines.h"
#include "support/stub_session.h"
#include "support/test_env.h"

namespace dbi_screen_test {

namespace {

constexpr int kWaitMs = 20000;

template <typename T> T awaited(QFuture<T> f) {
    EXPECT_TRUE(async::waitFor(f, kWaitMs)) << "timed out";
    return async::take(f);
}

std::unique_ptr<DbiScreen> stubScreen(const QString &table) {
    auto s = std::make_unique<DbiScreen>(std::make_shared<StubSession>(), "shop", table, "MariaDB", "c1");
    s->resize(1280, 860);
    s->show();
    return s;
}

DbiPill pillOf(const QString &name, bool measure = false) {
    return DbiPill::forField(DbiField::typed(name, measure ? "int" : "varchar(10)"));
}

// Saves through the name dialog; Enter answers like "Simpan".
bool saveAs(DbiScreen &s, const QString &name) {
    const QFuture<bool> saved = s._saveWorksheetDialog();
    QWidget *card = testdialogs::cardNamed("dbiNameDialog", 5000);
    if (!card) return false;
    auto *field = card->findChild<QLineEdit *>("dbiNameField");
    field->setText(name);
    QTest::keyClick(field, Qt::Key_Return);
    return awaited(saved);
}

// A sales table in a SQLite file: region, a date, an amount.
void sqliteSales(const testenv::SqlEngine &e) {
    e.exec("CREATE TABLE sales (region TEXT, sold_on DATE, amount DECIMAL(10,2))");
    QStringList v;
    const char *regions[] = {"North", "South", "O'Brien", "East", "West"};
    for (int i = 0; i < 60; ++i)
        v << QStringLiteral("('%1', '%2', %3)")
                 .arg(QString(regions[i % 5]).replace("'", "''"), QDate(2024, 1 + (i % 12), 1 + i % 27).toString(Qt::ISODate))
                 .arg(100 + (i * 37) % 400);
    e.exec("INSERT INTO sales VALUES " + v.join(','));
}

void sendDrag(QWidget *target, QMimeData *mime, bool drop) {
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (!drop) return;
    QDropEvent dropped(QPointF(at), Qt::MoveAction | Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
}

class DbiScreenTest : public testenv::PreferencesTest {};

} // namespace

TEST_F(DbiScreenTest, SavingKeepsOnePerNameAndTableNewestFirst) {
    auto s = stubScreen("sales");
    EXPECT_FALSE(s->hasUnsavedChanges()); // an empty shelf closes at once
    DbiWorksheet ws;
    ws.shelf.columns = {pillOf("region")};
    ws.chartType = DbiChartType::bar;
    s->_applyWorksheet(ws);
    EXPECT_FALSE(s->hasUnsavedChanges()); // opened: nothing pending
    s->_handleDrop(DbiShelfSlot::rows, std::nullopt, _DragData{DbiField::typed("amount", "int"), {}, {}});
    EXPECT_TRUE(s->hasUnsavedChanges());

    ASSERT_TRUE(saveAs(*s, "  Revenue  "));
    EXPECT_EQ(FloatingMessage::current(s.get()), "Worksheet \"Revenue\" disimpan");
    EXPECT_FALSE(s->hasUnsavedChanges());
    s->_setChartKind(DbiChartType::pie);
    ASSERT_TRUE(saveAs(*s, "Revenue")); // the same name and table: replaced
    auto other = stubScreen("returns");
    other->_handleDrop(DbiShelfSlot::columns, std::nullopt, _DragData{DbiField::typed("reason", "text"), {}, {}});
    ASSERT_TRUE(saveAs(*other, "Revenue")); // the same name on another table: kept apart

    // A blank name saves nothing and shows nothing new.
    FloatingMessage::show(s.get(), "before", 10000);
    EXPECT_FALSE(saveAs(*s, "   "));
    EXPECT_EQ(FloatingMessage::current(s.get()), "before");

    const QList<DbiWorksheet> stored = awaited(DbiWorksheetStore::loadAll());
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].table, "sales");
    EXPECT_EQ(stored[0].chartType, DbiChartType::pie);
    EXPECT_EQ(stored[0].shelf.rows.size(), 1);
    EXPECT_EQ(stored[0].engine, "MariaDB");
    EXPECT_EQ(stored[0].database, "shop");
    EXPECT_EQ(stored[0].connectionId, QString("c1"));
    EXPECT_EQ(stored[1].table, "returns");

    // The open dialog lists the newest first, with table and kind.
    const QFuture<void> opened = s->_openWorksheetDialog();
    QWidget *dialog = testdialogs::cardNamed("dbiOpenDialog", 5000);
    ASSERT_TRUE(dialog);
    QStringList rows;
    for (QLabel *l : dialog->findChildren<QLabel *>("dbiOpenRowInfo")) rows << l->text();
    EXPECT_EQ(rows, (QStringList{"returns \u00B7 Auto", "sales \u00B7 Pie"}));
    dialog->findChild<QPushButton *>("dialogCancel")->click();
    ASSERT_TRUE(async::waitFor(opened, 5000));
    EXPECT_EQ(s->chartKind(), DbiChartType::pie); // "Tutup" changes nothing
}

TEST_F(DbiScreenTest, OpeningWithNothingStoredShowsTheMessageForFourSeconds) {
    for (const char *stored : {"", "not json"}) {
        SCOPED_TRACE(stored);
        if (*stored) Preferences::instance().setString("dbi_worksheets_v1", stored);
        auto s = stubScreen("sales");
        ASSERT_TRUE(async::waitFor(s->_openWorksheetDialog(), 5000));
        EXPECT_FALSE(testdialogs::cardNamed("dbiOpenDialog", 200));
        EXPECT_EQ(FloatingMessage::current(s.get()), "Belum ada worksheet tersimpan");
        if (*stored) continue;
        // Measured from here, so a loaded machine can only make the message look longer; one
        // of the two-second kind would still be caught.
        QElapsedTimer shown;
        shown.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return FloatingMessage::current(s.get()).isEmpty(); }, 8000));
        EXPECT_GE(shown.elapsed(), 3000);
    }
}

TEST_F(DbiScreenTest, ARealDragGoesThroughTheMimePayload) {
    WF_OPEN_ENGINE(e, "sqlite");
    sqliteSales(*e);
    DbiScreen s(e->session, e->database, QString("sales"), "SQLite", "c1");
    s.resize(1280, 860);
    s.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.fields().isEmpty(); }, kWaitMs));

    auto *region = s.findChild<_DbiTile *>("dbiField:region");
    auto *amount = s.findChild<_DbiTile *>("dbiField:amount");
    ASSERT_TRUE(region && amount);
    auto *columns = s.findChild<_DbiTile *>("dbiShelf:columns");
    std::unique_ptr<QMimeData> mime(region->dragMime());
    sendDrag(columns, mime.get(), false);
    EXPECT_TRUE(columns->hovering());
    QDragLeaveEvent leave;
    QApplication::sendEvent(columns, &leave);
    EXPECT_FALSE(columns->hovering());
    EXPECT_TRUE(s.shelf().columns.isEmpty()); // hovering alone places nothing

    sendDrag(columns, mime.get(), true);
    ASSERT_EQ(s.shelf().columns.size(), 1);
    mime.reset(amount->dragMime());
    auto *firstPill = s.findChild<_DbiTile *>("dbiPill:columns:0");
    ASSERT_TRUE(firstPill);
    sendDrag(firstPill, mime.get(), true); // before that pill
    ASSERT_EQ(s.shelf().columns.size(), 2);
    EXPECT_EQ(s.shelf().columns[0].field.name, "amount");
    EXPECT_EQ(s.shelf().columns[0].agg, DbiAgg::sum);
    EXPECT_EQ(s.shelf().columns[1].field.name, "region");

    // A pill dragged onto Filters adds a filter for its field and stays where it was.
    QTest::qWait(10);
    auto *pill = s.findChild<_DbiTile *>("dbiPill:columns:1");
    ASSERT_TRUE(pill);
    mime.reset(pill->dragMime());
    sendDrag(s.findChild<_DbiTile *>("dbiFilters"), mime.get(), true);
    EXPECT_EQ(s.shelf().columns.size(), 2);
    ASSERT_EQ(s.shelf().filters.size(), 1);
    EXPECT_EQ(s.shelf().filters[0].field.name, "region");
    QWidget *editor = testdialogs::cardNamed("dbiFilterEditor", kWaitMs);
    ASSERT_TRUE(editor);
    editor->findChild<QPushButton *>("dialogCancel")->click(); // the filter stays, empty

    // Another program's payload under our type is no drag: nothing is accepted.
    QMimeData foreign;
    foreign.setData(kDbiDragMime, "{\"x\": 1}");
    auto *rows = s.findChild<_DbiTile *>("dbiShelf:rows");
    QDragEnterEvent enter(rows->rect().center(), Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_TRUE(s.shelf().rows.isEmpty());

    // The pill menu: a measure offers the six aggregates; a choice changes the pill.
    QTest::qWait(10);
    auto *measurePill = s.findChild<_DbiTile *>("dbiPill:columns:0");
    QTest::mouseClick(measurePill, Qt::LeftButton, Qt::NoModifier, measurePill->rect().center());
    QMenu *menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = s.findChild<QMenu *>("dbiPillMenu")) && menu->isVisible(); }, 5000));
    QStringList entries;
    for (QAction *a : menu->actions())
        if (!a->isSeparator()) entries << a->text();
    EXPECT_EQ(entries, (QStringList{"SUM", "AVG", "COUNT", "COUNTD", "MIN", "MAX", "Sort naik", "Sort turun", "Hapus"}));
    for (QAction *a : menu->actions())
        if (a->data() == "agg:avg") a->trigger();
    EXPECT_EQ(s.shelf().columns[0].agg, DbiAgg::avg);
    menu->close();
}

TEST_F(DbiScreenTest, ClosingWithPendingWorkAsks) {
    const struct {
        const char *button;
        bool closed;
        int stored;
    } cases[] = {{"unsavedCancel", false, 0}, {"unsavedDiscard", true, 0}, {"unsavedSave", true, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        for (const auto &key : Preferences::instance().keys()) Preferences::instance().remove(key);
        auto *s = stubScreen("sales").release();
        RouteStack stack(new QWidget);
        stack.resize(1280, 860);
        stack.show();
        stack.push(s);
        s->_handleDrop(DbiShelfSlot::columns, std::nullopt, _DragData{DbiField::typed("region", "text"), {}, {}});
        ASSERT_TRUE(s->hasUnsavedChanges());
        EXPECT_TRUE(s->unsavedSummary().endsWith(" sales"));
        s->findChild<QPushButton *>("dbiBack")->click();
        ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, c.button, 5000));
        if (QString(c.button) == "unsavedSave") {
            QWidget *card = testdialogs::cardNamed("dbiNameDialog", 5000);
            ASSERT_TRUE(card);
            card->findChild<QLineEdit *>("dbiNameField")->setText("Kept");
            card->findChild<QPushButton *>("dialogConfirm")->click();
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return (stack.depth() == 1) == c.closed; }, 5000));
        EXPECT_EQ(awaited(DbiWorksheetStore::loadAll()).size(), c.stored);
    }
}

// With WF_SCREENSHOT set to a file name: a bar, a heat map and a pivot result, a drag hovering
// over Columns, the pill menu and the filter editor, at 1,280 × 860 light and dark
// ("-light-bar.png", "-dark-menu.png", ...).
TEST_F(DbiScreenTest, Screenshots) {
    const QString target = qEnvironmentVariable("WF_SCREENSHOT");
    if (target.isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT not set";
    WF_OPEN_ENGINE(e, "sqlite");
    sqliteSales(*e);
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        DbiScreen s(e->session, e->database, QString("sales"), "SQLite", "c1");
        s.resize(1280, 860);
        s.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s.fields().isEmpty(); }, kWaitMs));
        auto shot = [&](const QString &what, QWidget *w) {
            QTest::qWait(120);
            const QString path = QString(target).replace(".png", (dark ? "-dark-" : "-light-") + what + ".png");
            QDir().mkpath(QFileInfo(path).absolutePath());
            ASSERT_TRUE(w->grab().save(path));
        };
        auto field = [&](const QString &n) {
            for (const DbiField &f : s.fields())
                if (f.name == n) return f;
            return DbiField();
        };
        auto apply = [&](DbiShelf shelf, DbiChartType kind) {
            DbiWorksheet ws;
            ws.shelf = shelf;
            ws.chartType = kind;
            s._applyWorksheet(ws);
            ASSERT_TRUE(QTest::qWaitFor([&] { return s.result() && !s.busy(); }, kWaitMs));
        };
        DbiShelf bar;
        bar.columns = {DbiPill::forField(field("region"))};
        bar.rows = {DbiPill::forField(field("amount"))};
        bar.rows[0].sort = DbiSort::desc;
        DbiFilterDef range;
        range.field = field("amount");
        range.kind = DbiFilterKind::range;
        range.rangeMin = 100;
        bar.filters = {range};
        apply(bar, DbiChartType::auto_);
        shot("bar", &s);
        DbiShelf heat;
        heat.columns = {DbiPill::forField(field("region"))};
        heat.rows = {DbiPill::forField(field("sold_on")).copyWith({.datePart = DbiDatePart::month})};
        heat.color = DbiPill::forField(field("amount"));
        heat.filters = {range};
        apply(heat, DbiChartType::heatmap);
        shot("heatmap", &s);
        apply(heat, DbiChartType::pivotTable);
        shot("pivot", &s);

        std::unique_ptr<QMimeData> mime(s.findChild<_DbiTile *>("dbiField:amount")->dragMime());
        sendDrag(s.findChild<_DbiTile *>("dbiShelf:columns"), mime.get(), false);
        shot("hover", &s);
        QDragLeaveEvent leave;
        QApplication::sendEvent(s.findChild<_DbiTile *>("dbiShelf:columns"), &leave);

        auto *pill = s.findChild<_DbiTile *>("dbiPill:columns:0");
        QTest::mouseClick(pill, Qt::LeftButton, Qt::NoModifier, pill->rect().center());
        QMenu *menu = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = s.findChild<QMenu *>("dbiPillMenu")) && menu->isVisible(); }, 5000));
        shot("menu", menu);
        menu->close();

        const QFuture<void> edited = s._editFilter(0, s.shelf().filters[0]);
        QWidget *editor = testdialogs::cardNamed("dbiFilterEditor", 5000);
        ASSERT_TRUE(editor);
        shot("filter", &s);
        editor->findChild<QPushButton *>("dialogCancel")->click();
        ASSERT_TRUE(async::waitFor(edited, 5000));
    }
    AppTheme::apply(false);
}

} // namespace dbi_screen_test
