// The import sheet on its own, offscreen: what rows of several kinds, some not importable and
// some not selected, make of the count, the type chips, the headings and the import button
// under each filter; the selection controls; the import loop with steps that end at once,
// later, or fail; and the stages of picking a file and importing.
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "presentation/widgets/import_sheet.h"
#include "presentation/widgets/kit/busy_spinner.h"

namespace import_sheet_test {

namespace {

ImportRow row(const QString &label, const QString &kind, std::optional<QString> group, bool importable, bool selected,
              const QString &reason = QString()) {
    return {.kind = kind,
            .label = label,
            .detail = label + ".example",
            .group = std::move(group),
            .importable = importable,
            .reason = reason,
            .selected = selected};
}

// Web: a (web, chosen), d (api, chosen); no group: b (web, not chosen), c (api, chosen in the
// file but not importable, with a reason), e (ftp, not importable).
QList<ImportRow> mixedRows() {
    return {row("a", "web", "Web", true, true), row("b", "web", std::nullopt, true, false),
            row("c", "api", std::nullopt, false, true, "too old"), row("d", "api", "Web", true, true),
            row("e", "ftp", std::nullopt, false, false)};
}

class ImportSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(900, 800);
        host.show();
    }
    void TearDown() override {
        if (sheet) sheet->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A sheet whose file holds `rows` (none: nothing picked); imports run `step` on `context`.
    ImportSheet::Spec spec() {
        ImportSheet::Spec s;
        s.names = "t";
        s.texts = {"Title", "Sub",           "Select all", "Deselect all", "All",        "Cancel", "Pick",
                   "Retry", "Nothing found", "Done",       "Saved",        "(no group)", "skip"};
        s.texts.count = [](int selected, int total) { return QString("%1/%2").arg(selected).arg(total); };
        s.texts.importButton = [](int selected) { return QString("Import %1").arg(selected); };
        s.texts.result = [](int saved) { return QString("%1 saved").arg(saved); };
        s.look = {.size = QSize(600, 680), .accent = Qt::darkGreen};
        s.kind = [](const QString &key) { return ImportSheet::Kind{key.toUpper(), key, "description", Qt::blue}; };
        s.intro = [this](QVBoxLayout *) { ++intros; };
        s.pick = [this]() -> QFuture<std::optional<QList<ImportRow>>> {
            ++picks;
            if (pickError) return async::failed<std::optional<QList<ImportRow>>>(*pickError);
            return async::ready(file);
        };
        s.import = [this](const QList<ImportRow> &rows) -> std::optional<QFuture<ImportOutcome>> {
            if (!canImport) return std::nullopt;
            return ImportSheet::importRows(&context, rows, step, [](int saved, std::exception_ptr e) {
                return QString("stopped after %1: %2").arg(saved).arg(displayMessage(e));
            });
        };
        return s;
    }
    ImportSheet *openWith(const QList<ImportRow> &rows) {
        file = rows;
        sheet = new ImportSheet(&host, spec());
        sheet->pickFile();
        settle();
        return sheet;
    }
    void settle() {
        QCoreApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet || !sheet->isBusy(); }, 5000));
        QCoreApplication::processEvents();
    }
    // What is shown: the texts of the live labels or buttons of a name, in order.
    template <typename W> QStringList shown(const char *name) {
        QCoreApplication::processEvents();
        QStringList out;
        for (auto *w : sheet->findChildren<W *>(QLatin1String(name)))
            if (w->isVisibleTo(sheet)) out << w->text();
        return out;
    }
    int shownCount(const char *name) {
        QCoreApplication::processEvents();
        int n = 0;
        for (auto *w : sheet->findChildren<QWidget *>(QLatin1String(name))) n += w->isVisibleTo(sheet);
        return n;
    }

    QWidget host;
    QObject context;
    QPointer<ImportSheet> sheet;
    std::optional<QList<ImportRow>> file;
    std::optional<QString> pickError;
    bool canImport = true;
    ImportSheet::ImportStep step = [](const ImportRow &) { return async::ready(); };
    int picks = 0;
    int intros = 0;
};

TEST_F(ImportSheetTest, RowStatesMakeTheCountChipsHeadingsAndButton) {
    const QList<ImportRow> oneKindNoneChosen{row("p", "web", "P", true, false), row("q", "web", "P", true, false)};
    const QList<ImportRow> nothingImportable{row("x", "ftp", std::nullopt, false, true),
                                             row("y", "api", std::nullopt, false, true)};
    const struct {
        const char *label;
        QList<ImportRow> rows;
        QString filter;
        QList<int> filtered;
        QStringList headings, titles, skips, chips;
        QString count, button;
        bool enabled;
    } cases[] = {
        {"every kind",
         mixedRows(),
         ImportSheet::kAllKinds,
         {0, 1, 2, 3, 4},
         {"Web", "(no group)"},
         {"a", "d", "b", "c", "e"},
         {"too old", "skip"},
         {"All (5)", "WEB (2)", "API (2)", "FTP (1)"},
         "2/5",
         "Import 2",
         true},
        {"one kind shown: the others stay selected and counted",
         mixedRows(),
         "api",
         {2, 3},
         {"Web", "(no group)"},
         {"d", "c"},
         {"too old"},
         {"All (5)", "WEB (2)", "API (2)", "FTP (1)"},
         "2/5",
         "Import 2",
         true},
        {"a kind without rows shown",
         mixedRows(),
         "none",
         {},
         {},
         {},
         {},
         {"All (5)", "WEB (2)", "API (2)", "FTP (1)"},
         "2/5",
         "Import 2",
         true},
        {"one kind: no chips; none chosen: no import",
         oneKindNoneChosen,
         ImportSheet::kAllKinds,
         {0, 1},
         {"P"},
         {"p", "q"},
         {},
         {},
         "0/2",
         "Import 0",
         false},
        {"chosen in the file but not importable",
         nothingImportable,
         ImportSheet::kAllKinds,
         {0, 1},
         {"(no group)"},
         {"x", "y"},
         {"skip", "skip"},
         {"All (2)", "FTP (1)", "API (1)"},
         "0/2",
         "Import 0",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        openWith(c.rows);
        sheet->setTypeFilter(c.filter);
        EXPECT_EQ(sheet->filtered(), c.filtered);
        QStringList headings;
        for (const auto &[heading, indexes] : sheet->groups()) headings << heading;
        EXPECT_EQ(headings, c.headings);
        EXPECT_EQ(shown<QLabel>("tGroupName"), c.headings);
        EXPECT_EQ(shown<QLabel>("tTitle"), c.titles);
        EXPECT_EQ(shown<QLabel>("tSkip"), c.skips);
        EXPECT_EQ(shownCount("tCheck"), c.titles.size() - c.skips.size()) << "a check box on every importable row";
        EXPECT_EQ(shown<QPushButton>("tChip"), c.chips);
        EXPECT_EQ(shown<QLabel>("tCount"), QStringList{c.count});
        EXPECT_EQ(sheet->mainButton()->text(), c.button);
        EXPECT_EQ(sheet->mainButton()->isEnabled(), c.enabled);
        sheet->close();
        settle();
    }
}

TEST_F(ImportSheetTest, TheNoGroupHeadingCanSortAmongTheGroupNames) {
    file = mixedRows();
    file->append(row("z", "web", "(a)", true, true));
    ImportSheet::Spec s = spec();
    s.look.ungroupedLast = false;
    sheet = new ImportSheet(&host, std::move(s));
    sheet->pickFile();
    settle();
    QStringList headings;
    for (const auto &[heading, indexes] : sheet->groups()) headings << heading;
    EXPECT_EQ(headings, (QStringList{"(a)", "(no group)", "Web"})) << "by character codes";
}

TEST_F(ImportSheetTest, SelectionControlsLeaveRowsThatCannotBeImported) {
    openWith(mixedRows());
    sheet->setTypeFilter("api");
    sheet->deselectAll();
    EXPECT_EQ(sheet->selectedCount(), 0);
    EXPECT_FALSE(sheet->mainButton()->isEnabled());
    sheet->selectAll();
    EXPECT_EQ(sheet->selectedCount(), 3) << "also the rows the filter hides";
    for (const ImportRow &r : *sheet->rows()) EXPECT_EQ(r.selected, r.importable) << r.label.toStdString();

    sheet->deselectAll();
    sheet->toggleRow(2); // c cannot be imported
    sheet->toggleRow(9); // no such row
    EXPECT_EQ(sheet->selectedCount(), 0);
    sheet->toggleRow(3);
    sheet->setTypeFilter("web");
    EXPECT_EQ(sheet->selectedCount(), 1) << "a choice survives a change of filter";

    // The row and its check box choose as toggleRow does.
    QCoreApplication::processEvents();
    for (auto *tile : sheet->findChildren<QPushButton *>("tTile"))
        if (tile->isVisibleTo(sheet) && tile->property("row").toInt() == 0) tile->click();
    EXPECT_TRUE(sheet->rows()->at(0).selected);
    QCoreApplication::processEvents(); // the rebuilt rows show
    for (auto *check : sheet->findChildren<QCheckBox *>("tCheck"))
        if (check->isVisibleTo(sheet) && check->isChecked()) check->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->selectedCount(), 1) << "d, hidden by the filter, stays";
    EXPECT_EQ(sheet->mainButton()->text(), "Import 1");
}

// A step's future that ends after the event loop turns, with a failure unless `ok`.
QFuture<void> later(bool ok) {
    auto promise = async::startedPromise<void>();
    QTimer::singleShot(1, [promise, ok] {
        if (!ok) promise->setException(std::make_exception_ptr(AppException("disk full")));
        promise->finish();
    });
    return promise->future();
}

TEST_F(ImportSheetTest, TheImportLoopSavesChosenRowsInOrderAndStopsAtTheFirstFailure) {
    QList<ImportRow> rows = mixedRows();
    rows << row("f", "web", std::nullopt, true, true) << row("g", "api", "Web", true, true);
    // Rows saved: a, d, f, g (b not chosen; c and e not importable).
    const struct {
        const char *label;
        std::function<QFuture<void>(const QString &label)> step;
        bool endsAtOnce;
        QStringList tried;
        int saved;
        QString failure;
    } cases[] = {
        {"every step ends at once", [](const QString &) { return async::ready(); }, true, {"a", "d", "f", "g"}, 4, ""},
        {"steps that end later", [](const QString &) { return later(true); }, false, {"a", "d", "f", "g"}, 4, ""},
        {"a failure at once",
         [](const QString &l) { return l == "f" ? async::failed("disk full") : async::ready(); },
         true,
         {"a", "d", "f"},
         2,
         "stopped after 2: disk full"},
        {"a later failure", [](const QString &l) { return later(l != "d"); }, false, {"a", "d"}, 1, "stopped after 1: disk full"},
        {"a step that throws",
         [](const QString &l) -> QFuture<void> {
             if (l == "a") throw AppException("no store");
             return async::ready();
         },
         true,
         {"a"},
         0,
         "stopped after 0: no store"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QStringList tried;
        QFuture<ImportOutcome> run = ImportSheet::importRows(
            &context, rows,
            [&](const ImportRow &r) {
                tried << r.label;
                return c.step(r.label);
            },
            [](int saved, std::exception_ptr e) { return QString("stopped after %1: %2").arg(saved).arg(displayMessage(e)); });
        EXPECT_EQ(run.isFinished(), c.endsAtOnce);
        ASSERT_TRUE(async::waitFor(run, 5000));
        EXPECT_EQ(tried, c.tried);
        EXPECT_EQ(run.result().saved, c.saved);
        EXPECT_EQ(run.result().failure, c.failure);
    }

    // Without a failure text the error's own message is the failure.
    auto plain = ImportSheet::importRows(&context, rows, [](const ImportRow &) { return async::failed("read-only"); });
    ASSERT_TRUE(async::waitFor(plain, 5000));
    EXPECT_EQ(plain.result().failure, "read-only");
}

TEST_F(ImportSheetTest, ImportStagesFromBusyToDone) {
    // An import that cannot start now leaves the list as it is.
    canImport = false;
    openWith(mixedRows());
    sheet->doImport();
    EXPECT_FALSE(sheet->isDone());
    EXPECT_FALSE(sheet->isBusy());
    sheet->close();
    settle();

    // Steps that end later: busy (a spinner in the button), then the result and the failure.
    canImport = true;
    step = [](const ImportRow &r) { return later(r.label != "d"); };
    openWith(mixedRows());
    sheet->mainButton()->click();
    EXPECT_TRUE(sheet->isBusy());
    EXPECT_TRUE(sheet->mainButton()->findChild<BusySpinner *>());
    EXPECT_FALSE(sheet->mainButton()->isEnabled());
    settle();
    EXPECT_TRUE(sheet->isDone());
    EXPECT_EQ(sheet->importedCount(), 1);
    EXPECT_EQ(shown<QLabel>("tResult"), QStringList{"1 saved"});
    EXPECT_EQ(shown<QLabel>("tImportFailure"), QStringList{"stopped after 1: disk full"});
    for (const char *gone : {"tChip", "tCount", "tCancel", "tSelectAll"}) EXPECT_EQ(shownCount(gone), 0) << gone;
    EXPECT_EQ(sheet->mainButton()->text(), "Done");
    sheet->close();
    settle();

    // Steps that end at once: done before the click returns, with no failure line.
    step = [](const ImportRow &) { return async::ready(); };
    openWith(mixedRows());
    sheet->doImport();
    EXPECT_TRUE(sheet->isDone());
    EXPECT_EQ(sheet->importedCount(), 2);
    EXPECT_EQ(shownCount("tImportFailure"), 0);
    sheet->mainButton()->click();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull()) << "Done closes the sheet";
}

TEST_F(ImportSheetTest, PickingAFileEndsInTheGuideTheErrorOrTheList) {
    sheet = new ImportSheet(&host, spec());
    EXPECT_GE(intros, 1) << "the guide shows before a file is read";
    EXPECT_EQ(sheet->mainButton()->text(), "Pick");
    EXPECT_EQ(shownCount("tSelectAll"), 0);

    file.reset(); // nothing picked: the guide stays
    sheet->pickFile();
    settle();
    EXPECT_FALSE(sheet->rows());
    EXPECT_EQ(sheet->error(), "");

    file = QList<ImportRow>{};
    sheet->pickFile();
    settle();
    EXPECT_EQ(sheet->error(), "Nothing found");
    EXPECT_FALSE(sheet->rows());

    pickError = "not an export";
    sheet->pickFile();
    settle();
    EXPECT_EQ(sheet->error(), "not an export");
    EXPECT_EQ(shown<QLabel>("tError"), QStringList{"not an export"});

    // "Retry" picks again; a good file then lists its rows.
    pickError.reset();
    file = mixedRows();
    const int before = picks;
    sheet->findChild<QPushButton *>("tRetry")->click();
    settle();
    EXPECT_EQ(picks, before + 1);
    EXPECT_EQ(sheet->error(), "");
    ASSERT_TRUE(sheet->rows());
    EXPECT_EQ(sheet->rows()->size(), 5);
    EXPECT_EQ(shownCount("tSelectAll"), 1);
}

} // namespace

} // namespace import_sheet_test
