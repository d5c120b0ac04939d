// The SQL console's typing help, panels and connection bar offscreen, on real engines: the
// colouring of a tab's document after edits far from a line, the suggestion keys and the list
// at the caret, column reads per table, snippets, history, bookmarks and saved queries through
// the real stores, and switching connections against MariaDB, PostgreSQL and loopback peers
// that refuse or never answer.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/db/base_session.h"
#include "presentation/providers/bookmark_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/query_history_provider.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/screens/sql_editor/custom_query_screen.h"
#include "presentation/screens/sql_editor/sql_editor_dialogs.h"
#include "presentation/screens/sql_editor/sql_highlighting_controller.h"
#include "presentation/screens/sql_editor/sql_suggestion_list.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/modal_overlay.h"
#include "support/app_stores_test.h"
#include "support/dialogs.h"
#include "support/loopback_peers.h"
#include "support/qt_printers.h"
#include "support/sql_engines.h"

namespace custom_query_assist_test {

namespace {

class CustomQueryAssistTest : public testenv::AppStoresTest {
protected:
    std::unique_ptr<CustomQueryScreen> open(const testenv::SqlEngine &e, CustomQueryScreen::SaveQueryCallback save = nullptr,
                                            std::optional<QString> database = std::nullopt) {
        auto s = std::make_unique<CustomQueryScreen>(e.session, database ? database : std::optional<QString>(e.database), true,
                                                     QString(""), std::move(save), std::nullopt, e.profile);
        s->resize(1000, 720);
        s->show();
        return s;
    }
    static void type(CustomQueryScreen &s, const QString &text) {
        s.editor()->setFocus();
        QTest::keyClicks(s.editor(), text);
    }
    static void press(CustomQueryScreen &s, Qt::Key k) { QTest::keyClick(s.editor(), k); }
    static bool listShown(CustomQueryScreen &s) { return s.suggestionList() && s.suggestionList()->isVisible(); }
    static QString snack(QWidget &w) { return FloatingMessage::current(&w); }
    static bool waitTables(CustomQueryScreen &s, const QString &name) {
        return QTest::qWaitFor([&] { return s.tableNames().contains(name); }, 20000);
    }
    static void click(QWidget *w) {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    }
    template <typename W = QWidget> static W *visibleChild(QWidget &parent, const QString &name) {
        for (W *w : parent.findChildren<W *>(name))
            if (w->isVisible()) return w;
        return nullptr;
    }
    static QList<QWidget *> visibleNamed(const QString &name) {
        QList<QWidget *> out;
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == name && w->isVisible()) out << w;
        return out;
    }
    static QString connLabel(CustomQueryScreen &s) {
        QString out;
        (void)QTest::qWaitFor(
            [&] {
                for (auto *l : s.findChildren<ElidedLabel *>("cqConnLabel"))
                    if (l->isVisible()) out = l->fullText();
                return !out.isEmpty();
            },
            2000);
        return out;
    }
};

// The colour a block shows at an offset (invalid for the field's own).
QColor colourAt(const QTextDocument &doc, int block, int offset) {
    for (const QTextLayout::FormatRange &r : doc.findBlockByNumber(block).layout()->formats())
        if (offset >= r.start && offset < r.start + r.length) return r.format.foreground().color();
    return {};
}

const QColor kComment(0xFF6A9955), kKeyword(0xFF4FA6E0);

} // namespace

TEST(SqlHighlightingControllerTest, AnEditRecoloursTheBlocksItChangesFarAway) {
    QTextDocument doc;
    doc.setDocumentLayout(new QPlainTextDocumentLayout(&doc));
    doc.setPlainText("SELECT 1\nFROM t\nWHERE x");
    new SqlHighlightingController(&doc);
    QCoreApplication::processEvents();
    EXPECT_EQ(colourAt(doc, 1, 0), kKeyword);
    QTextCursor c(&doc);
    c.insertText("/* ");
    EXPECT_EQ(colourAt(doc, 1, 0), kKeyword) << "an opener without a closer starts no comment";
    EXPECT_EQ(colourAt(doc, 0, 3), kKeyword);
    c.movePosition(QTextCursor::End);
    c.insertText(" */");
    EXPECT_EQ(colourAt(doc, 1, 0), kComment) << "the closer two lines below turns the middle line into comment";
    EXPECT_EQ(colourAt(doc, 0, 0), kComment);
    c.movePosition(QTextCursor::End);
    c.deletePreviousChar();
    EXPECT_EQ(colourAt(doc, 1, 0), kKeyword) << "and breaking it turns it back";
    EXPECT_EQ(colourAt(doc, 2, 0), kKeyword);
}

TEST_F(CustomQueryAssistTest, SuggestionKeysAndTheListAtTheCaret) {
    WF_OPEN_ENGINE(e, "sqlite");
    e->exec("CREATE TABLE orders (id INTEGER, custid INTEGER)");
    auto s = open(*e);
    ASSERT_TRUE(waitTables(*s, "orders"));
    s->editor()->clear();
    type(*s, "SELECT * FROM ord");
    EXPECT_EQ(s->suggestions(), QStringList({"orders", "ORDER"}));
    ASSERT_TRUE(listShown(*s));
    press(*s, Qt::Key_Return);
    EXPECT_EQ(s->editor()->toPlainText(), "SELECT * FROM ord\n") << "Enter without a highlighted row is a line break";
    EXPECT_FALSE(listShown(*s));
    press(*s, Qt::Key_Backspace);
    ASSERT_TRUE(listShown(*s));
    press(*s, Qt::Key_Up);
    EXPECT_EQ(s->highlightedSuggestion(), 0) << "Up from none lands on the first";
    press(*s, Qt::Key_Down);
    press(*s, Qt::Key_Down);
    EXPECT_EQ(s->highlightedSuggestion(), 1) << "clamped at the last";
    press(*s, Qt::Key_Up);
    press(*s, Qt::Key_Tab);
    EXPECT_EQ(s->editor()->toPlainText(), "SELECT * FROM orders ");
    EXPECT_EQ(s->editor()->textCursor().position(), 21);
    EXPECT_EQ(s->highlightedSuggestion(), -1);
    EXPECT_FALSE(listShown(*s));
    s->editor()->document()->undo();
    EXPECT_EQ(s->editor()->toPlainText(), "SELECT * FROM ord") << "applying is one undo step";

    s->editor()->moveCursor(QTextCursor::End);
    type(*s, " WHERE se");
    ASSERT_TRUE(listShown(*s));
    press(*s, Qt::Key_Escape);
    EXPECT_FALSE(listShown(*s));
    EXPECT_TRUE(s->suggestions().isEmpty());
    EXPECT_EQ(s->editor()->toPlainText(), "SELECT * FROM ord WHERE se");

    // A click on a row applies it.
    type(*s, "l");
    ASSERT_TRUE(listShown(*s)) << s->editor()->toPlainText().toStdString() << " / " << s->suggestions().join(",").toStdString();
    QWidget *row = visibleChild(*s->suggestionList(), "cqSuggestion");
    ASSERT_TRUE(row);
    click(row);
    EXPECT_EQ(s->editor()->toPlainText(), "SELECT * FROM ord WHERE SELECT ");
}

TEST_F(CustomQueryAssistTest, TheListSitsAtTheCaretOfAScrolledEditor) {
    WF_OPEN_ENGINE(e, "sqlite");
    auto s = open(*e);
    QString text;
    for (int i = 0; i < 60; ++i) text += QString("-- line %1\n").arg(i);
    s->editor()->setPlainText(text);
    s->editor()->moveCursor(QTextCursor::End);
    type(*s, "se");
    ASSERT_TRUE(listShown(*s));
    ASSERT_GT(s->editor()->verticalScrollBar()->value(), 0) << "the field scrolled to the caret";
    const auto point = s->caretWindowPoint();
    ASSERT_TRUE(point);
    QWidget *viewport = s->editor()->viewport();
    const QRect field(viewport->mapTo(s->window(), QPoint(0, 0)), viewport->size());
    const QRect caret = s->editor()->cursorRect();
    EXPECT_EQ(point->y(), viewport->mapTo(s->window(), caret.bottomLeft()).y() + 1) << "the caret line's bottom";
    EXPECT_TRUE(field.adjusted(0, 0, 0, 4).contains(QPoint(field.left() + 1, point->y())));
    const QRect list = s->suggestionList()->geometry();
    EXPECT_EQ(list.width(), SqlSuggestionList::kWidth);
    EXPECT_LE(list.height(), SqlSuggestionList::kMaxHeight);
    EXPECT_EQ(list.top(), point->y()) << "opening downwards under the caret";

    // The placement rule at the window's edges.
    const struct {
        QPoint caret;
        int count;
        QRect placed;
    } cases[] = {
        {{100, 200}, 2, {100, 200, 320, 80}},
        {{900, 200}, 2, {672, 200, 320, 80}},
        {{2, 200}, 2, {8, 200, 320, 80}},
        {{100, 600}, 2, {100, 516, 320, 80}},
        {{100, 500}, 5, {100, 500 - 4 - 200, 320, 200}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SqlSuggestionList::placement(c.caret, QSize(1000, 720), c.count, c.count * 40), c.placed)
            << c.caret.x() << "," << c.caret.y();
}

TEST_F(CustomQueryAssistTest, ColumnsAreReadOncePerTableAndSchema) {
    for (const char *engine : {"mariadb", "postgres"}) {
        WF_OPEN_ENGINE(e, engine);
        e->exec("CREATE TABLE " + e->table("orders") + " (id INT, custid INT, total INT)");
        e->exec("CREATE TABLE " + e->table("gone") + " (a INT)");
        auto s = open(*e);
        ASSERT_TRUE(waitTables(*s, "gone")) << engine;
        s->editor()->setPlainText("SELECT * FROM orders o WHERE o.");
        s->editor()->moveCursor(QTextCursor::End);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s->suggestions().isEmpty(); }, 20000))
            << engine << " tables " << s->tableNames().join(",").toStdString() << " cached "
            << QStringList(s->columnCache().keys()).join(",").toStdString() << " loading "
            << QStringList(s->loadingColumns().values()).join(",").toStdString();
        EXPECT_EQ(s->suggestions(), QStringList({"id", "custid", "total"})) << engine;
        EXPECT_TRUE(s->loadingColumns().isEmpty()) << engine;
        (void)s->ensureColumns("orders");
        EXPECT_FALSE(s->loadingColumns().contains("orders")) << engine << ": cached, not read again";

        e->exec("DROP TABLE " + e->table("gone"));
        ASSERT_TRUE(async::waitFor(s->ensureColumns("gone"), 20000)) << engine;
        ASSERT_TRUE(s->columnCache().contains("gone")) << engine;
        EXPECT_TRUE(s->columnCache()["gone"].isEmpty()) << engine << ": a failed read is cached empty";
        (void)s->ensureColumns("gone");
        EXPECT_FALSE(s->loadingColumns().contains("gone")) << engine << ": and not repeated";
        EXPECT_EQ(s->editor()->toPlainText(), "SELECT * FROM orders o WHERE o.") << engine << ": the text untouched";

        s->editor()->clear();
        ASSERT_TRUE(async::waitFor(s->loadTableNames(), 20000)) << engine;
        EXPECT_TRUE(s->columnCache().isEmpty()) << engine << ": a new table list empties the cache";
        EXPECT_FALSE(s->tableNames().contains("gone")) << engine;
    }
}

TEST_F(CustomQueryAssistTest, SnippetsHistoryAndUndo) {
    WF_OPEN_ENGINE(e, "sqlite");
    auto &snippets = stores<SnippetProvider>();
    ASSERT_TRUE(async::waitFor(snippets.load(), 10000));
    ASSERT_TRUE(async::waitFor(snippets.add("ssh only", "uptime", "", SnippetCategory::other, SnippetType::ssh, {}), 10000));
    ASSERT_TRUE(async::waitFor(snippets.add("newest sql", "SELECT 42", "", SnippetCategory::select, SnippetType::sql, {}), 10000));
    auto &history = stores<QueryHistoryProvider>();
    ASSERT_TRUE(async::waitFor(history.load(), 10000));
    ASSERT_TRUE(async::waitFor(history.add("SELECT 'old'", "main", true, 2, std::nullopt, 3), 10000));
    ASSERT_TRUE(async::waitFor(history.add("SELECT broken", "main", false, 2), 10000));

    auto s = open(*e);
    s->editor()->clear();
    s->toggleSidePanel("snippet");
    QCoreApplication::processEvents();
    int sqlCount = 0;
    for (const Snippet &sn : snippets.snippets()) sqlCount += sn.snippetType == SnippetType::sql;
    const QList<QWidget *> cards = s->findChildren<QWidget *>("cqSnippetCard");
    EXPECT_EQ(cards.size(), sqlCount) << "ssh snippets are never listed";
    EXPECT_EQ(s->findChild<QLabel *>("cqSnippetCount")->text(), QString::number(sqlCount));
    ASSERT_FALSE(cards.isEmpty());
    click(cards.first()); // the newest first
    EXPECT_EQ(s->editor()->toPlainText(), "SELECT 42");
    EXPECT_EQ(s->editor()->textCursor().position(), 9);
    EXPECT_EQ(snack(*s), tr_("cq_snippet_inserted"));

    s->toggleSidePanel("history");
    QCoreApplication::processEvents();
    const QList<QWidget *> entries = s->findChildren<QWidget *>("cqHistoryCard");
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->findChild<QLabel *>("cqHistoryDuration")->text(), "2ms");
    EXPECT_FALSE(entries[0]->findChild<QLabel *>("cqHistoryRows")) << "a failed run without rows shows no count";
    EXPECT_EQ(entries[1]->findChild<QLabel *>("cqHistoryRows")->text(), "3 " + tr_("cq_rows"));
    click(entries[1]);
    EXPECT_EQ(s->editor()->toPlainText(), "SELECT 'old'");
    s->insertSnippet("SELECT 7");
    EXPECT_EQ(s->editor()->toPlainText(), "SELECT 'old'\nSELECT 7") << "the caret was reset by the load";
    s->editor()->document()->undo();
    s->editor()->document()->undo();
    EXPECT_EQ(s->editor()->toPlainText(), "SELECT 42") << "Ctrl+Z brings back what was there before the load";

    click(s->findChildren<QWidget *>("cqHistoryCopy").value(0));
    EXPECT_EQ(QApplication::clipboard()->text(), "SELECT broken");
    click(s->findChild<QWidget *>("cqHistoryClear"));
    ASSERT_TRUE(testdialogs::answerCard("confirmDialog", "confirmCancel"));
    EXPECT_EQ(history.history().size(), 2) << "cancel keeps every entry";
    click(s->findChild<QWidget *>("cqHistoryClear"));
    ASSERT_TRUE(testdialogs::answerCard("confirmDialog", "confirmOk"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.history().isEmpty(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->findChild<QWidget *>("cqHistoryEmpty") != nullptr; }, 5000));
}

TEST(CustomQueryFormatDateTime, AgesAndDates) {
    const QDateTime now(QDate(2026, 3, 9), QTime(12, 0));
    const struct {
        QDateTime time;
        QString text;
    } cases[] = {
        {now.addSecs(30), tr_("cq_just_now")},
        {now.addSecs(-59), tr_("cq_just_now")},
        {now.addSecs(-59 * 60), "59" + tr_("cq_minutes_ago")},
        {now.addSecs(-60 * 60), "1" + tr_("cq_hours_ago")},
        {now.addSecs(-(23 * 60 + 59) * 60), "23" + tr_("cq_hours_ago")},
        {now.addSecs(-24 * 3600), "8/3 12:00"},
        {QDateTime(QDate(2025, 3, 5), QTime(9, 5)), "5/3 9:05"},
    };
    for (const auto &c : cases) EXPECT_EQ(CustomQueryScreen::formatDateTime(c.time, now), c.text) << c.time.toString().toStdString();
}

TEST_F(CustomQueryAssistTest, BookmarksSaveAndSwipeAway) {
    WF_OPEN_ENGINE(e, "sqlite");
    auto &bookmarks = stores<BookmarkProvider>();
    ASSERT_TRUE(async::waitFor(bookmarks.load(), 10000));
    auto s = open(*e);
    s->editor()->setPlainText("   ");
    s->saveBookmark();
    EXPECT_EQ(snack(*s), tr_("cq_query_empty"));
    s->editor()->setPlainText("  SELECT 1  ");
    for (int i = 0; i < 2; ++i) {
        s->saveBookmark();
        ASSERT_TRUE(testdialogs::answerCard("cqBookmarkDialog", "dialogConfirm"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return bookmarks.bookmarks().size() == i + 1 && !visibleNamed("cqBookmarkDialog").size(); },
                                    5000));
    }
    ASSERT_EQ(bookmarks.bookmarks().size(), 2) << "same name and SQL are both kept";
    EXPECT_TRUE(bookmarks.bookmarks()[0].title.startsWith(tr_("cq_query_label") + " ")) << bookmarks.bookmarks()[0].title.toStdString();
    EXPECT_EQ(bookmarks.bookmarks()[0].sql, "SELECT 1");
    EXPECT_EQ(snack(*s), tr_("cq_bookmark_saved"));

    s->editor()->setPlainText("typed");
    s->showBookmarkSheet();
    QCoreApplication::processEvents();
    QList<QWidget *> cards = visibleNamed("cqBookmarkCard");
    ASSERT_EQ(cards.size(), 2);
    // A leftward drag past the threshold deletes; a short one does not.
    auto drag = [](QWidget *card, int dx) {
        const QPointF from(card->width() - 10, card->height() / 2.0);
        const QPointF to = from + QPointF(dx, 0);
        QMouseEvent press(QEvent::MouseButtonPress, from, card->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(card, &press);
        for (int step = 1; step <= 4; ++step) {
            const QPointF at = from + QPointF(dx * step / 4.0, 0);
            QMouseEvent move(QEvent::MouseMove, at, card->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(card, &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, to, card->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(card, &release);
    };
    drag(cards[0], -20);
    EXPECT_EQ(bookmarks.bookmarks().size(), 2);
    EXPECT_EQ(s->editor()->toPlainText(), "typed") << "a drag is no tap";
    drag(cards[0], -cards[0]->width() + 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bookmarks.bookmarks().size() == 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleNamed("cqBookmarkCard").size() == 1; }, 5000));
    EXPECT_EQ(visibleNamed("cqBookmarkCount").value(0) ? static_cast<QLabel *>(visibleNamed("cqBookmarkCount")[0])->text() : "",
              "1");
    click(visibleNamed("cqBookmarkCard").value(0));
    EXPECT_EQ(s->editor()->toPlainText(), "SELECT 1");
    s->editor()->document()->undo();
    EXPECT_EQ(s->editor()->toPlainText(), "typed");
}

TEST_F(CustomQueryAssistTest, SaveQueryConfirmsOnlyWhatTheHostStored) {
    WF_OPEN_ENGINE(e, "sqlite");
    QStringList got;
    bool answer = true;
    auto s = open(*e, [&](const QString &n, const QString &sql, const QString &db) {
        got = {n, sql, db};
        return answer;
    });
    const QString longSql = "SELECT '" + QString(107, 'x') + "' AS a"; // 121 characters
    ASSERT_EQ(longSql.size(), 121);
    s->editor()->setPlainText("  " + longSql + "\n");
    QFuture<void> done = s->saveCurrentQuery();
    QWidget *card = testdialogs::cardNamed("cqSaveQueryDialog");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->findChild<QLineEdit *>("cqNameField")->text(), "My Query");
    EXPECT_EQ(card->findChild<QLabel *>("cqSqlPreview")->text(), longSql.left(120) + "...");
    ASSERT_TRUE(testdialogs::answerCard("cqSaveQueryDialog", "dialogConfirm"));
    ASSERT_TRUE(async::waitFor(done, 5000));
    EXPECT_EQ(got, QStringList({"My Query", longSql, e->database}));
    EXPECT_EQ(snack(*s), "✓  " + tr_("cq_query_label") + " \"My Query\" " + tr_("cq_saved_suffix"));

    answer = false;
    s->addTab();
    s->editor()->setPlainText("SELECT 2");
    done = s->saveCurrentQuery();
    card = testdialogs::cardNamed("cqSaveQueryDialog");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->findChild<QLineEdit *>("cqNameField")->text(), "Tab 2");
    ASSERT_TRUE(testdialogs::answerCard("cqSaveQueryDialog", "dialogConfirm"));
    ASSERT_TRUE(async::waitFor(done, 5000));
    EXPECT_EQ(got.value(0), "Tab 2");
    EXPECT_TRUE(snack(*s).contains("tidak disimpan")) << snack(*s).toStdString();
}

TEST_F(CustomQueryAssistTest, PickingProfilesAndBackToTheExplorer) {
    WF_OPEN_ENGINE(lite, "sqlite");
    for (const char *engine : {"mariadb", "postgres"}) {
        WF_OPEN_ENGINE(e, engine);
        auto s = open(*lite);
        EXPECT_EQ(connLabel(*s), QString("⚡ ") + tr_("cq_active_connection_explorer"));
        ConnectionProfile p = *e->profile;
        e->exec("CREATE TABLE " + e->table("picked") + " (id INT)");
        ASSERT_TRUE(async::waitFor(s->onConnectionSelected(p), 30000)) << engine;
        EXPECT_FALSE(s->databasesLoading()) << engine;
        ASSERT_FALSE(s->databaseList().isEmpty()) << engine;
        EXPECT_EQ(s->core()->chosenDatabase(), s->databaseList().first()) << engine << ": the first name is chosen";
        EXPECT_TRUE(s->databaseList().contains(e->database)) << engine;
        EXPECT_EQ(connLabel(*s), p.alias) << engine;
        s->onDbSelected(e->database);
        EXPECT_EQ(s->core()->chosenDatabase(), e->database) << engine;
        ASSERT_TRUE(QTest::qWaitFor([&] { return s->tableNames() == QStringList({"picked"}); }, 20000)) << engine;
        QCoreApplication::processEvents();
        auto *badge = visibleChild<QLabel>(*s, "cqConnTables");
        ASSERT_TRUE(badge) << engine;
        EXPECT_EQ(badge->text(), "1 " + tr_("cq_tables_one"));
        EXPECT_EQ(visibleChild<QComboBox>(*s, "cqDbCombo")->currentText(), e->database) << engine;

        ASSERT_TRUE(async::waitFor(s->onExplorerSelected(), 20000)) << engine;
        EXPECT_FALSE(s->core()->pickedProfile()) << engine;
        EXPECT_TRUE(s->databaseList().isEmpty()) << engine;
        EXPECT_EQ(connLabel(*s), QString("⚡ ") + tr_("cq_active_connection_explorer")) << engine;
    }
}

TEST_F(CustomQueryAssistTest, ThePickerFiltersAndTheBarNamesTheHost) {
    WF_OPEN_ENGINE(e, "sqlite");
    const struct {
        ConnectionProfile p;
        bool pg;
    } profiles[] = {
        {ConnectionProfile("a", "PG orders", "MariaDB", "db.example", 3306, "u", ""), true},
        {ConnectionProfile("b", "", "MySQL", "pgbouncer.local", 3306, "pg", ""), true},
        {ConnectionProfile("c", "Cache", "Redis", "cache.local", 6379, "pg", ""), false}, // the user name does not count
        // "postgresql" holds no "pg": the filter is a plain substring test.
        {ConnectionProfile("d", "Reports", "PostgreSQL", "db2.example", 5432, "u", ""), false},
    };
    auto &store = stores<ConnectionProvider>();
    ASSERT_TRUE(async::waitFor(store.load(), 10000));
    for (const auto &c : profiles) {
        ASSERT_TRUE(async::waitFor(store.addProfile(c.p), 10000));
        EXPECT_EQ(CustomQueryScreen::pickerMatches(c.p, "PG"), c.pg) << c.p.id.toStdString();
        EXPECT_EQ(CustomQueryScreen::pickerMatches(c.p, "pG"), c.pg) << c.p.id.toStdString();
    }
    auto s = open(*e);
    s->showConnectionPicker();
    QWidget *sheet = testdialogs::cardNamed("cqPicker");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QLabel *>("cqPickerCount")->text(), "4 " + tr_("cq_connections"));
    EXPECT_TRUE(sheet->findChild<QWidget *>("cqPickerExplorer"));
    sheet->findChild<QLineEdit *>("cqPickerSearch")->setText("Pg");
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->findChild<QLabel *>("cqPickerCount")->text(), "2 " + tr_("cq_connections"));
    QStringList titles;
    for (QWidget *row : visibleNamed("cqPickerRow")) titles << row->findChild<QLabel *>("cqPickerTitle")->text();
    EXPECT_EQ(titles.size(), 2);
    EXPECT_TRUE(titles.contains("pgbouncer.local")) << "an empty alias shows the host";
    sheet->findChild<QLineEdit *>("cqPickerSearch")->setText("nothing like it");
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet->findChild<QWidget *>("cqPickerEmpty"));
    EXPECT_TRUE(sheet->findChild<QWidget *>("cqPickerExplorer")) << "the explorer row stays";
}

TEST_F(CustomQueryAssistTest, AFailedConnectShowsWhyAndKeepsTheText) {
    WF_OPEN_ENGINE(lite, "sqlite");
    auto s = open(*lite);
    s->editor()->setPlainText("SELECT 'mine'");
    ConnectionProfile p("closed", "", "MariaDB", "127.0.0.1", testpeers::closedPort(), "root", "");
    ASSERT_TRUE(async::waitFor(s->onConnectionSelected(p), 30000));
    EXPECT_FALSE(s->databasesLoading());
    EXPECT_TRUE(s->databaseList().isEmpty());
    EXPECT_TRUE(snack(*s).startsWith(tr_("cq_connect_failed") + ": ")) << snack(*s).toStdString();
    EXPECT_EQ(connLabel(*s), "127.0.0.1");
    QCoreApplication::processEvents();
    auto *db = visibleChild<QLabel>(*s, "cqDbText");
    ASSERT_TRUE(db);
    EXPECT_EQ(db->text(), "—");
    EXPECT_FALSE(visibleChild(*s, "cqDbSpinner"));
    EXPECT_EQ(s->editor()->toPlainText(), "SELECT 'mine'");
}

TEST_F(CustomQueryAssistTest, ASwitchWithAnOpenTransactionAsksFirst) {
    WF_OPEN_ENGINE(e, "mariadb");
    WF_OPEN_ENGINE(lite, "sqlite");
    const QString t = e->table("tx");
    e->exec("CREATE TABLE " + t + " (id INT) ENGINE=InnoDB");
    auto s = open(*e);
    s->core()->toggleTransaction();
    ASSERT_TRUE(s->core()->transactionMode());
    s->editor()->setPlainText("INSERT INTO " + t + " VALUES (1)");
    ASSERT_TRUE(async::waitFor(s->execute(), 30000));
    ASSERT_TRUE(s->core()->transactionOpen());
    QCoreApplication::processEvents();
    EXPECT_TRUE(visibleChild(*s, "cqConnTx"));
    EXPECT_FALSE(visibleChild(*s, "cqConnReadOnly"));

    QFuture<void> stay = s->onConnectionSelected(*lite->profile);
    ASSERT_TRUE(testdialogs::answerCard("sqlTxDialog", "dialogCancel"));
    ASSERT_TRUE(async::waitFor(stay, 10000));
    EXPECT_TRUE(s->core()->transactionOpen());
    EXPECT_FALSE(s->core()->pickedProfile());

    QFuture<void> go = s->onConnectionSelected(*lite->profile);
    ASSERT_TRUE(testdialogs::answerCard("sqlTxDialog", "dialogConfirm"));
    ASSERT_TRUE(async::waitFor(go, 30000));
    EXPECT_FALSE(s->core()->transactionOpen());
    ASSERT_TRUE(s->core()->pickedProfile());
    EXPECT_EQ(s->core()->pickedProfile()->id, lite->profile->id);
    EXPECT_EQ(e->value("SELECT COUNT(*) FROM " + t), "0") << "rolled back on the server";
    QCoreApplication::processEvents();
    EXPECT_FALSE(visibleChild(*s, "cqConnTx"));
    s->core()->toggleReadOnly();
    QCoreApplication::processEvents();
    EXPECT_TRUE(visibleChild(*s, "cqConnReadOnly"));
}

TEST_F(CustomQueryAssistTest, OnlyTheLastPickLands) {
    WF_OPEN_ENGINE(e, "mariadb");
    WF_OPEN_ENGINE(lite, "sqlite");
    testpeers::SilentServer silent;
    ASSERT_TRUE(silent.isListening());
    ConnectionProfile mute = *e->profile;
    mute.id = "silent";
    mute.port = silent.serverPort();
    auto s = open(*lite);
    QFuture<void> first = s->onConnectionSelected(mute);
    QFuture<void> second = s->onConnectionSelected(*e->profile);
    ASSERT_TRUE(async::waitFor(second, 30000));
    ASSERT_FALSE(s->databaseList().isEmpty());
    const QStringList dbs = s->databaseList();
    EXPECT_FALSE(s->databasesLoading());
    ASSERT_TRUE(async::waitFor(first, 40000)) << "the silent peer's connect gives up in time";
    EXPECT_EQ(s->core()->pickedProfile()->id, e->profile->id);
    EXPECT_EQ(s->databaseList(), dbs);
    EXPECT_FALSE(s->databasesLoading());
    EXPECT_FALSE(snack(*s).startsWith(tr_("cq_connect_failed"))) << "the stale failure is not reported";
}

TEST_F(CustomQueryAssistTest, Screenshots) {
    const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT_DIR not set";
    WF_OPEN_ENGINE(e, "sqlite");
    e->exec("CREATE TABLE orders (id INTEGER, custid INTEGER, total REAL)");
    e->exec("CREATE TABLE order_items (id INTEGER)");
    ASSERT_TRUE(async::waitFor(stores<ConnectionProvider>().load(), 10000));
    ASSERT_TRUE(async::waitFor(
        stores<ConnectionProvider>().addProfile(ConnectionProfile("a", "Orders DB", "PostgreSQL", "db.example", 5432, "u", "")), 10000));
    ASSERT_TRUE(async::waitFor(
        stores<ConnectionProvider>().addProfile(ConnectionProfile("b", "", "MySQL", "mysql.local", 3306, "u", "")), 10000));
    ASSERT_TRUE(async::waitFor(stores<QueryHistoryProvider>().add("SELECT * FROM orders WHERE total > 10", "main", true, 12,
                                                                  std::nullopt, 3),
                               10000));
    ASSERT_TRUE(async::waitFor(stores<QueryHistoryProvider>().add("SELEC oops", "main", false, 2), 10000));
    ASSERT_TRUE(async::waitFor(stores<BookmarkProvider>().add("Big orders", "SELECT * FROM orders\nWHERE total > 100"), 10000));
    auto shoot = [&](QWidget &w, const QString &name) {
        QCoreApplication::processEvents();
        w.grab().save(dir + "/" + name + (AppTheme::isDark() ? "-dark" : "-light") + ".png");
    };
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        auto s = open(*e);
        ASSERT_TRUE(waitTables(*s, "orders"));
        s->editor()->setPlainText("-- monthly report\nSELECT o.id, 'it''s' AS note, 42\nFROM orders o\nWHERE o.");
        s->editor()->moveCursor(QTextCursor::End);
        ASSERT_TRUE(QTest::qWaitFor([&] { return s->columnCache().contains("orders"); }, 10000));
        type(*s, "t");
        ASSERT_TRUE(listShown(*s));
        press(*s, Qt::Key_Down);
        shoot(*s, "cq-suggestions");
        press(*s, Qt::Key_Escape);
        s->toggleSidePanel("snippet");
        shoot(*s, "cq-snippets");
        s->toggleSidePanel("history");
        shoot(*s, "cq-history");
        s->showBookmarkSheet();
        shoot(*s, "cq-bookmarks");
        for (QWidget *w : visibleNamed("cqBookmarkSheet")) static_cast<ModalOverlay *>(w)->close();
        s->showConnectionPicker();
        shoot(*s, "cq-picker");
        for (QWidget *w : visibleNamed("cqPicker")) static_cast<ModalOverlay *>(w)->close();
    }
    AppTheme::apply(false);
}

} // namespace custom_query_assist_test
