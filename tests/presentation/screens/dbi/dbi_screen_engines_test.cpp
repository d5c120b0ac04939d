// The worksheet screen against the harness's MariaDB, PostgreSQL and SQLite, on a small sales
// table (a date, a region with a quote in one value, an amount, a flag, a running number; 6,000
// distinct region-day pairs): fields load and classify, a burst of shelf changes gives one
// query 260 ms after the last, the table list and its search, choosing another table, the
// distinct values behind a filter, the 5,000-row cap, a worksheet opened on a table that lacks
// its fields, a screen closed while its query waits on a lock, and PostgreSQL's bare table
// names in a named schema.
#include <QCheckBox>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/session_factory.h"
#include "domain/services/dbi/dbi_stores.h"
#include "presentation/screens/dbi/dbi_screen.h"
#include "presentation/screens/dbi/dbi_screen_parts.h"
#include "presentation/widgets/dbi_chart/dbi_chart_spec.h"
#include "presentation/widgets/dbi_chart/dbi_chart_view.h"
#include "support/dialogs.h"
#include "support/counting_session.h"
#include "support/sql_engines.h"
#include "support/test_env.h"

namespace dbi_screen_engines_test {

namespace {

constexpr int kWaitMs = 30000;

// `name` with `rows` rows: region (6 values, one with a quote), sold_on (one day per 6 rows),
// amount, flag and n (0 …); plus a NULL and an empty region.
void makeSales(const testenv::SqlEngine &e, const QString &name, int rows) {
    e.exec("CREATE TABLE " + e.table(name) + " (region VARCHAR(40), sold_on DATE, amount DECIMAL(10,2), flag BOOLEAN, n INTEGER)");
    const char *regions[] = {"North", "South", "O'Brien", "East", "West", "Central"};
    const QDate start(2020, 1, 1);
    QStringList values;
    auto flush = [&] {
        if (values.isEmpty()) return;
        e.exec("INSERT INTO " + e.table(name) + " (region, sold_on, amount, flag, n) VALUES " + values.join(','));
        values.clear();
    };
    const QString t = e.dialect == SqlDialect::mySql ? "1" : "TRUE", f = e.dialect == SqlDialect::mySql ? "0" : "FALSE";
    for (int i = 0; i < rows; ++i) {
        QString region = QString::fromLatin1(regions[i % 6]).replace("'", "''");
        values << QStringLiteral("('%1', '%2', %3, %4, %5)")
                      .arg(region, start.addDays(i / 6).toString(Qt::ISODate))
                      .arg((i % 97) + 0.5)
                      .arg(i % 2 ? t : f)
                      .arg(i);
        if (values.size() == 1000) flush();
    }
    values << "(NULL, '2019-06-01', 1, " + t + ", -1)" << "('', '2019-06-02', 1, " + t + ", -2)";
    flush();
}

class DbiEngines : public testenv::PreferencesTest, public ::testing::WithParamInterface<const char *> {};

struct Opened {
    std::shared_ptr<CountingSession> session;
    std::unique_ptr<DbiScreen> screen;
};

Opened openScreen(const testenv::SqlEngine &e, const std::optional<QString> &table, const QString &database = {}) {
    Opened o;
    o.session = std::make_shared<CountingSession>(e.session);
    o.screen = std::make_unique<DbiScreen>(o.session, database.isEmpty() ? e.database : database, table, "Engine", "conn");
    o.screen->resize(1280, 860);
    o.screen->show();
    return o;
}

DbiField fieldNamed(const DbiScreen &s, const QString &name) {
    for (const DbiField &f : s.fields())
        if (f.name == name) return f;
    ADD_FAILURE() << "no field " << name.toStdString();
    return {};
}

_DragData tile(const DbiField &f) {
    _DragData d;
    d.field = f;
    return d;
}

void awaitFields(DbiScreen &s) { ASSERT_TRUE(QTest::qWaitFor([&] { return !s.fields().isEmpty() && !s.busy(); }, kWaitMs)); }
void awaitIdle(DbiScreen &s) { ASSERT_TRUE(QTest::qWaitFor([&] { return !s.busy() && !s.runScheduled(); }, kWaitMs)); }
QString textOf(const DbiScreen &s, const char *name) {
    auto *l = s.findChild<QLabel *>(name);
    return l ? l->text() : QString();
}

} // namespace

TEST_P(DbiEngines, ATableLoadsItsFieldsAndABurstRunsOnce) {
    WF_OPEN_ENGINE(e, GetParam());
    makeSales(*e, "sales", 60);
    Opened o = openScreen(*e, QString("sales"));
    DbiScreen &s = *o.screen;
    awaitFields(s);
    QStringList dims, measures;
    for (const DbiField &f : s._dimensions()) dims << f.name + ":" + dbi::valueName(f.dataType);
    for (const DbiField &f : s._measures()) measures << f.name;
    EXPECT_TRUE(dims.contains("region:text")) << dims.join(' ').toStdString();
    EXPECT_TRUE(dims.contains("sold_on:date")) << dims.join(' ').toStdString();
    EXPECT_TRUE(measures.contains("amount") && measures.contains("n")) << measures.join(' ').toStdString();
    EXPECT_EQ(textOf(s, "dbiTitle"), "DBI \u00B7 sales");
    EXPECT_TRUE(s.findChild<QWidget *>("dbiCanvasEmpty"));
    EXPECT_EQ(textOf(s, "dbiRowCount"), "0 baris");
    EXPECT_TRUE(o.session->statements.isEmpty());

    // Ten changes in a burst: region put on and taken off Columns, ending on, then the amount.
    // Events are handled between them, but no time is waited, so a loaded machine cannot stretch
    // a gap past the debounce.
    const DbiField region = fieldNamed(s, "region"), amount = fieldNamed(s, "amount");
    for (int i = 0; i < 9; ++i) {
        if (i % 2 == 0)
            s._handleDrop(DbiShelfSlot::columns, std::nullopt, tile(region));
        else
            s._removePill(_PillRef{DbiShelfSlot::columns, 0});
        QCoreApplication::processEvents();
    }
    s._handleDrop(DbiShelfSlot::rows, std::nullopt, tile(amount));
    const qint64 last = o.session->clock.elapsed();
    s._setChartKind(DbiChartType::bar); // redraws only
    s._setChartKind(DbiChartType::auto_);
    awaitIdle(s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.result().has_value(); }, kWaitMs));
    ASSERT_EQ(o.session->statements.size(), 1) << o.session->statements.join("\n").toStdString();
    EXPECT_GE(o.session->times[0] - last, DbiScreen::kDebounceMs - 5);
    ASSERT_FALSE(s.error()) << s.error()->toStdString();
    EXPECT_EQ(s.result()->rows().size(), 8); // six regions, NULL and the empty text
    ASSERT_TRUE(s.chartView());
    EXPECT_EQ(s.chartView()->resolvedType(), DbiChartAdvisor::suggest(s.shelf()));
    EXPECT_EQ(textOf(s, "dbiRowCount"), "8 baris");
    EXPECT_EQ(textOf(s, "dbiKindLabel"), "\u00B7 " + dbi::chartTypeLabel(DbiChartAdvisor::suggest(s.shelf())));
    EXPECT_EQ(*s.lastSql(), o.session->statements[0]);

    // The labels toggle and a chart kind redraw without a query.
    s._toggleLabels();
    s._setChartKind(DbiChartType::pie);
    QTest::qWait(DbiScreen::kDebounceMs + 80);
    EXPECT_EQ(o.session->statements.size(), 1);
    EXPECT_EQ(s.findChild<QPushButton *>("dbiLabels")->toolTip(), "Label nonaktif");
    EXPECT_EQ(textOf(s, "dbiKindLabel"), "\u00B7 Pie");
}

TEST_P(DbiEngines, ForADatabaseTheTablesListSortedAndSearch) {
    WF_OPEN_ENGINE(e, GetParam());
    for (const char *t : {"sales", "Zeta", "alpha", "b_sales_archive"}) e->exec("CREATE TABLE " + e->table(t) + " (id INTEGER)");
    Opened o = openScreen(*e, std::nullopt);
    DbiScreen &s = *o.screen;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.tableListLoading() && !s.tableList().isEmpty(); }, kWaitMs));
    EXPECT_EQ(s.tableList(), (QStringList{"Zeta", "alpha", "b_sales_archive", "sales"}));
    EXPECT_EQ(textOf(s, "dbiTitle"), "DBI \u00B7 " + e->database);
    EXPECT_TRUE(s.findChild<QWidget *>("dbiCanvasPickTable"));
    ASSERT_TRUE(s.tableChooser());
    EXPECT_EQ(s.tableChooser()->search()->placeholderText(), "Cari tabel\u2026");
    const struct {
        const char *search;
        QStringList shown;
    } cases[] = {{"  SALES ", {"b_sales_archive", "sales"}}, {"zet", {"Zeta"}}, {"   ", s.tableList()}, {"nothing", {}}};
    for (const auto &c : cases) {
        s.tableChooser()->search()->setText(c.search);
        EXPECT_EQ(s.tableChooser()->shown(), c.shown) << c.search;
    }
    EXPECT_TRUE(o.session->statements.isEmpty());
}

TEST_P(DbiEngines, AnotherTableEmptiesTheShelfAndKeepsKindAndLabels) {
    WF_OPEN_ENGINE(e, GetParam());
    makeSales(*e, "sales", 12);
    e->exec("CREATE TABLE " + e->table("other") + " (city VARCHAR(20), total INTEGER)");
    Opened o = openScreen(*e, QString("sales"));
    DbiScreen &s = *o.screen;
    awaitFields(s);
    s._handleDrop(DbiShelfSlot::columns, std::nullopt, tile(fieldNamed(s, "region")));
    s._handleDrop(DbiShelfSlot::color, std::nullopt, tile(fieldNamed(s, "sold_on")));
    s._setChartKind(DbiChartType::treemap);
    s._toggleLabels();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.result().has_value(); }, kWaitMs));
    s._changeSource();
    EXPECT_FALSE(s.chosenTable());
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.tableList().contains("other"); }, kWaitMs));
    s._selectTable("other");
    EXPECT_TRUE(s.shelf().columns.isEmpty() && !s.shelf().color && s.shelf().filters.isEmpty());
    EXPECT_FALSE(s.result() || s.error() || s.lastSql());
    EXPECT_EQ(s.chartKind(), DbiChartType::treemap);
    EXPECT_FALSE(s.labels());
    awaitFields(s);
    EXPECT_EQ(s.fields().size(), 2);
    EXPECT_EQ(textOf(s, "dbiTitle"), "DBI \u00B7 other");
}

TEST_P(DbiEngines, ATextFilterListsTheServersDistinctValuesAndNarrows) {
    WF_OPEN_ENGINE(e, GetParam());
    makeSales(*e, "sales", 60);
    Opened o = openScreen(*e, QString("sales"));
    DbiScreen &s = *o.screen;
    awaitFields(s);
    const DbiField region = fieldNamed(s, "region");
    s._handleDrop(DbiShelfSlot::columns, std::nullopt, tile(region));
    s._handleDrop(DbiShelfSlot::rows, std::nullopt, tile(fieldNamed(s, "amount")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.result().has_value(); }, kWaitMs));
    EXPECT_EQ(s.result()->rows().size(), 8);

    // Dropped on Filters: a new inList filter and its editor with the server's values.
    const QFuture<void> edited = s._addFilter(region);
    ASSERT_EQ(s.shelf().filters.size(), 1);
    EXPECT_EQ(s.shelf().filters[0].kind, DbiFilterKind::inList);
    QWidget *card = testdialogs::cardNamed("dbiFilterEditor", kWaitMs);
    ASSERT_TRUE(card);
    const QString distinct = o.session->statements.last();
    EXPECT_TRUE(distinct.startsWith("SELECT DISTINCT ")) << distinct.toStdString();
    EXPECT_TRUE(distinct.endsWith(" IS NOT NULL ORDER BY v LIMIT 500")) << distinct.toStdString();
    QStringList offered;
    for (QCheckBox *b : card->findChildren<QCheckBox *>("dbiFilterValue")) offered << b->property("value").toString();
    // The server's order of the non-empty, non-NULL values.
    QStringList expected;
    for (const Row &r : e->query(distinct))
        if (!r.isNull("v") && !r.text("v").isEmpty()) expected << r.text("v");
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(offered.size(), 6);
    EXPECT_TRUE(offered.contains("O'Brien"));
    const int before = int(o.session->statements.size());
    for (QCheckBox *b : card->findChildren<QCheckBox *>("dbiFilterValue"))
        if (b->property("value") == "O'Brien" || b->property("value") == "North") b->setChecked(true);
    card->findChild<QPushButton *>("dialogConfirm")->click();
    ASSERT_TRUE(async::waitFor(edited, kWaitMs));
    EXPECT_EQ(s.shelf().filters[0].summary(), "2 dipilih");
    EXPECT_TRUE(s.runScheduled());
    awaitIdle(s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return int(o.session->statements.size()) == before + 1 && !s.busy(); }, kWaitMs));
    ASSERT_FALSE(s.error()) << s.error()->toStdString();
    EXPECT_EQ(s.result()->rows().size(), 2);
    auto *chip = s.findChild<QLabel *>("dbiFilterChipText");
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->text(), "region: 2 dipilih");

    // The chip's close icon removes the filter and runs again 260 ms later.
    s.findChild<QPushButton *>("dbiFilterChipClose")->click();
    EXPECT_TRUE(s.shelf().filters.isEmpty());
    EXPECT_TRUE(s.runScheduled());
    awaitIdle(s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.result() && s.result()->rows().size() == 8; }, kWaitMs));
}

TEST_P(DbiEngines, TheCapShowsAtFiveThousandRows) {
    WF_OPEN_ENGINE(e, GetParam());
    makeSales(*e, "sales", 6000);
    Opened o = openScreen(*e, QString("sales"));
    DbiScreen &s = *o.screen;
    awaitFields(s);
    s._handleDrop(DbiShelfSlot::columns, std::nullopt, tile(fieldNamed(s, "region")));
    s._handleDrop(DbiShelfSlot::rows, std::nullopt, tile(fieldNamed(s, "sold_on")));
    s._onPillMenu(_PillRef{DbiShelfSlot::rows, 0}, s.shelf().rows[0], "date:day");
    s._handleDrop(DbiShelfSlot::label, std::nullopt, tile(fieldNamed(s, "amount")));
    awaitIdle(s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.result().has_value(); }, kWaitMs));
    ASSERT_FALSE(s.error()) << s.error()->toStdString();
    EXPECT_EQ(s.result()->rows().size(), 5000);
    EXPECT_TRUE(s.result()->truncated());
    EXPECT_EQ(textOf(s, "dbiTruncated"), "dibatasi 5000 baris");
    EXPECT_EQ(textOf(s, "dbiRowCount"), "5000 baris");

    // n from 0 to 4998: 4,999 groups, no warning.
    DbiFilterDef upTo;
    upTo.field = fieldNamed(s, "n");
    upTo.kind = DbiFilterKind::range;
    upTo.rangeMin = 0;
    upTo.rangeMax = 4998;
    DbiWorksheet ws;
    ws.shelf = s.shelf();
    ws.shelf.filters = {upTo};
    ws.chartType = DbiChartType::pivotTable;
    s._applyWorksheet(ws);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.busy(); }, kWaitMs));
    ASSERT_FALSE(s.error()) << s.error()->toStdString();
    EXPECT_EQ(s.result()->rows().size(), 4999);
    EXPECT_FALSE(s.result()->truncated());
    EXPECT_FALSE(s.findChild<QLabel *>("dbiTruncated"));
}

TEST_P(DbiEngines, AWorksheetOfAnotherTableFailsWithTheServersMessage) {
    WF_OPEN_ENGINE(e, GetParam());
    makeSales(*e, "sales", 12);
    e->exec("CREATE TABLE " + e->table("other") + " (city VARCHAR(20), total INTEGER)");
    {
        Opened first = openScreen(*e, QString("sales"));
        DbiScreen &s = *first.screen;
        awaitFields(s);
        s._handleDrop(DbiShelfSlot::columns, std::nullopt, tile(fieldNamed(s, "region")));
        s._handleDrop(DbiShelfSlot::rows, std::nullopt, tile(fieldNamed(s, "amount")));
        const QFuture<bool> saved = s._saveWorksheetDialog();
        QWidget *card = testdialogs::cardNamed("dbiNameDialog", 5000);
        ASSERT_TRUE(card);
        card->findChild<QLineEdit *>("dbiNameField")->setText("Per region");
        QTest::keyClick(card->findChild<QLineEdit *>("dbiNameField"), Qt::Key_Return);
        ASSERT_TRUE(async::waitFor(saved, 5000));
        EXPECT_TRUE(async::take(saved));
        EXPECT_FALSE(s.hasUnsavedChanges());
    }
    Opened second = openScreen(*e, QString("other"));
    DbiScreen &s = *second.screen;
    awaitFields(s);
    const QFuture<void> opened = s._openWorksheetDialog();
    QWidget *dialog = testdialogs::cardNamed("dbiOpenDialog", 5000);
    ASSERT_TRUE(dialog);
    QWidget *row = dialog->findChild<QWidget *>("dbiOpenRow");
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(async::waitFor(opened, 5000));
    ASSERT_EQ(second.session->statements.size(), 1); // at once, without the debounce
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.busy(); }, kWaitMs));
    ASSERT_TRUE(s.error());
    EXPECT_TRUE(s.error()->startsWith("Query gagal: ")) << s.error()->toStdString();
    EXPECT_GT(s.error()->size(), QString("Query gagal: ").size() + 3);
    EXPECT_TRUE(s.error()->contains("region")) << s.error()->toStdString();
    EXPECT_TRUE(s.findChild<QWidget *>("dbiCanvasError"));
    EXPECT_TRUE(s.findChild<QPushButton *>("dbiRetry"));
    s.findChild<QPushButton *>("dbiShowSql")->click();
    QWidget *sql = testdialogs::cardNamed("dbiSqlDialog", 5000);
    ASSERT_TRUE(sql);
    EXPECT_EQ(sql->findChild<QPlainTextEdit *>("dbiSqlText")->toPlainText(), second.session->statements[0]);
}

TEST_P(DbiEngines, AScreenClosedWhileItsQueryWaitsChangesNothing) {
    WF_OPEN_ENGINE(e, GetParam());
    if (e->dialect == SqlDialect::sqlite) GTEST_SKIP() << "the lock is a server's";
    makeSales(*e, "sales", 12);
    std::shared_ptr<BaseSession> holder = SessionFactory::create(e->dialect == SqlDialect::postgreSql ? "PostgreSQL" : "MariaDB");
    ASSERT_TRUE(e->profile);
    ASSERT_TRUE(async::waitFor(holder->connect(*e->profile), kWaitMs));
    auto run = [&](const QString &sql) {
        const QFuture<void> f = holder->executeRawSql(sql, std::nullopt);
        ASSERT_TRUE(async::waitFor(f, kWaitMs));
        QFuture<void>(f).waitForFinished();
    };
    if (e->dialect == SqlDialect::postgreSql) {
        run("BEGIN");
        run("LOCK TABLE " + e->table("sales") + " IN ACCESS EXCLUSIVE MODE");
    } else {
        run("LOCK TABLES " + e->table("sales") + " WRITE");
    }
    Opened o = openScreen(*e, QString("sales"));
    QPointer<DbiScreen> page(o.screen.get());
    // The fields come from the catalogue, which the lock does not hold.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy(); }, kWaitMs));
    if (page->fields().isEmpty()) {
        // MariaDB's column list may wait on the lock too; then the shelf is filled by hand.
        DbiWorksheet ws;
        ws.shelf.columns = {DbiPill::forField(DbiField::typed("region", "varchar(40)"))};
        page->_applyWorksheet(ws);
    } else {
        page->_handleDrop(DbiShelfSlot::columns, std::nullopt, tile(fieldNamed(*page, "region")));
        (void)page->_run();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !o.session->statements.isEmpty(); }, kWaitMs));
    EXPECT_TRUE(page->busy());
    o.screen.reset(); // closed while the query waits
    EXPECT_FALSE(page);
    if (e->dialect == SqlDialect::postgreSql)
        run("COMMIT");
    else
        run("UNLOCK TABLES");
    QTest::qWait(300); // the answer arrives, and finds no screen
    (void)holder->dispose();
}

TEST_P(DbiEngines, PostgresQueriesTheNamedSchemaForABareTable) {
    WF_OPEN_ENGINE(e, GetParam());
    if (e->dialect != SqlDialect::postgreSql) GTEST_SKIP() << "a PostgreSQL schema";
    const QString table = "orders_" + QString::number(QDateTime::currentMSecsSinceEpoch() % 1000000);
    e->exec("CREATE SCHEMA IF NOT EXISTS sales");
    e->exec("CREATE TABLE sales." + table + " (region VARCHAR(20), amount INTEGER)");
    e->exec("INSERT INTO sales." + table + " VALUES ('a', 1), ('b', 2), ('b', 3)");
    {
        Opened o = openScreen(*e, table, "sales");
        DbiScreen &s = *o.screen;
        awaitFields(s);
        s._handleDrop(DbiShelfSlot::columns, std::nullopt, tile(fieldNamed(s, "region")));
        s._handleDrop(DbiShelfSlot::rows, std::nullopt, tile(fieldNamed(s, "amount")));
        awaitIdle(s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.result().has_value() || s.error().has_value(); }, kWaitMs));
        EXPECT_FALSE(s.error()) << s.error()->toStdString();
        EXPECT_TRUE(o.session->statements.last().contains("FROM \"sales\".\"" + table + "\"")) << o.session->statements.last().toStdString();
        EXPECT_EQ(s.result()->rows().size(), 2);
    }
    e->exec("DROP TABLE sales." + table);
}

INSTANTIATE_TEST_SUITE_P(Engines, DbiEngines, ::testing::Values("mariadb", "postgres", "sqlite"));

} // namespace dbi_screen_engines_test
