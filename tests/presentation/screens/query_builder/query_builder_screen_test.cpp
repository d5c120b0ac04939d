// The builder screen offscreen over a fixed catalogue: placing, dropping, dragging and removing
// nodes, Clear, the palette's filter, failing column loads, the column menu and the alias
// dialog, and the three actions of the app bar.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "presentation/screens/query_builder/query_builder_screen_fixture.h"
#include "presentation/widgets/floating_message.h"
#include "support/dialogs.h"

namespace query_builder_screen_test {

namespace {

using qbscreen::addByButton;
using qbscreen::aliasShown;
using qbscreen::child;
using qbscreen::nodeView;

QList<QPointF> positions(QueryBuilderScreen &s) {
    QList<QPointF> out;
    for (const _TableNode &n : s.state()._nodes) out << n.pos;
    return out;
}

bool enabled(QueryBuilderScreen &s, const char *name) { return s.findChild<QPushButton *>(name)->isEnabled(); }

} // namespace

TEST(QueryBuilderScreen, AddButtonsCascadeAndTheSameTableTwiceGetsTwoNodes) {
    qbscreen::Catalogue cat;
    auto s = qbscreen::show(cat);
    for (const char *name : {"qbClear", "qbCopy", "qbInsert"}) EXPECT_FALSE(enabled(*s, name)) << name;
    EXPECT_TRUE(child(*s, "qbCanvasEmpty")->isVisible());
    EXPECT_EQ(s->findChild<QLabel *>("qbPreviewSql")->text(), _QueryBuilderScreenState::kEmptyCanvas);

    QStringList ids;
    for (const char *t : {"users", "users", "orders", "items", "orders"}) ids << addByButton(*s, t);
    EXPECT_EQ(positions(*s), (QList<QPointF>{{40, 40}, {80, 64}, {120, 88}, {160, 112}, {40, 176}}));
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(aliasShown(*s, ids[0]), "a");
    EXPECT_EQ(aliasShown(*s, ids[1]), "b");
    // Each view stands at its node's corner, the empty-canvas text gone, the actions on.
    for (const _TableNode &n : s->state()._nodes) EXPECT_EQ(nodeView(*s, n.id)->pos(), n.pos.toPoint()) << n.id.toStdString();
    EXPECT_FALSE(child(*s, "qbCanvasEmpty")->isVisible());
    for (const char *name : {"qbClear", "qbCopy", "qbInsert"}) EXPECT_TRUE(enabled(*s, name)) << name;
}

TEST(QueryBuilderScreen, ADropPutsTheCornerAtThePointerEvenAtTheEdge) {
    qbscreen::Catalogue cat;
    auto s = qbscreen::show(cat);
    QWidget *canvas = qbscreen::canvas(*s);
    const QPoint nearEdge(canvas->width() - 3, canvas->height() - 2);
    qbscreen::drop(*s, "orders", nearEdge);
    ASSERT_EQ(s->state()._nodes.size(), 1);
    EXPECT_EQ(s->state()._nodes[0].pos, QPointF(nearEdge));
    EXPECT_FALSE(static_cast<QueryBuilderCanvas *>(canvas)->hovered());
    qbscreen::drop(*s, "users", QPoint(0, 0));
    EXPECT_EQ(s->state()._nodes[1].pos, QPointF(0, 0));
    // A drag that is not a table is refused and leaves the border as it was.
    QMimeData text;
    text.setText("users");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(static_cast<QueryBuilderCanvas *>(canvas)->hovered());
}

TEST(QueryBuilderScreen, NodeDragsStopAtZeroAndFourThousand) {
    qbscreen::Catalogue cat;
    auto s = qbscreen::show(cat);
    const QString a = addByButton(*s, "users");
    const QString b = addByButton(*s, "orders");
    s->state()._joins << _JoinDef{a, "id", b, "user_id", "INNER"};
    s->rebuild();
    const struct {
        const char *part; // where the drag starts
        QPoint delta;
        QPointF expected;
    } cases[] = {
        {"qbNodeHeader", {-500, -300}, {0, 0}},
        {"qbNodeHeader", {30, 45}, {30, 45}},
        {"qbColumn:name", {9000, 9000}, {4000, 4000}},
        {"qbColumn:id", {-3980, -10}, {20, 3990}},
    };
    for (const auto &c : cases) {
        qbscreen::dragBy(child(*nodeView(*s, a), c.part), c.delta);
        EXPECT_EQ(s->state()._node(a)->pos, c.expected) << c.part;
        EXPECT_EQ(nodeView(*s, a)->pos(), c.expected.toPoint()) << c.part;
    }
    // A drag on a row moves the node and leaves the column as it was; the alias stays.
    EXPECT_FALSE(s->state()._findCol(a, "name")->selected);
    EXPECT_EQ(s->state()._nodes[0].id, a);
    EXPECT_EQ(aliasShown(*s, a), "a");
}

TEST(QueryBuilderScreen, RemovingTheFirstOfThreeRenamesThemAndPrunesOnlyItsItems) {
    qbscreen::Catalogue cat;
    auto s = qbscreen::show(cat);
    const QString u = addByButton(*s, "users"), o = addByButton(*s, "orders"), i = addByButton(*s, "items");
    auto &st = s->state();
    st._joins << _JoinDef{u, "id", o, "user_id", "INNER"} << _JoinDef{o, "id", i, "order_id", "LEFT"};
    st._where << qbfixture::cond(u, "name", "=", "Ann") << qbfixture::cond(i, "qty", ">", "1");
    st._having << qbfixture::cond(u, "id", ">", "0", "AND", _Agg::count) << qbfixture::cond(o, "total", ">", "5", "AND", _Agg::sum);
    st._orders << _OrderDef{u, "name", true} << _OrderDef{i, "label", false};
    st._groupBy << _ColRef{u, "name"} << _ColRef{o, "note"};
    s->rebuild();
    static_cast<QPushButton *>(child(*nodeView(*s, u), "qbRemoveNode"))->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(st._nodes.size(), 2);
    EXPECT_EQ(aliasShown(*s, o), "a");
    EXPECT_EQ(aliasShown(*s, i), "b");
    ASSERT_EQ(st._joins.size(), 1);
    EXPECT_EQ(st._joins[0].leftId, o);
    ASSERT_EQ(st._where.size(), 1);
    EXPECT_EQ(st._where[0].nodeId, i);
    ASSERT_EQ(st._having.size(), 1);
    EXPECT_EQ(st._having[0].nodeId, o);
    ASSERT_EQ(st._orders.size(), 1);
    EXPECT_EQ(st._orders[0].nodeId, i);
    EXPECT_EQ(st._groupBy, (QList<_ColRef>{{o, "note"}}));
    EXPECT_EQ(nodeView(*s, u), nullptr);
}

TEST(QueryBuilderScreen, ClearEmptiesTheQueryKeepsTheCountAndTheSearch) {
    qbscreen::Catalogue cat;
    auto s = qbscreen::show(cat);
    auto *search = s->findChild<QLineEdit *>("qbSearch");
    QTest::keyClicks(search, "r");
    addByButton(*s, "users");
    addByButton(*s, "orders");
    auto &st = s->state();
    st._joins << _JoinDef{"n0", "id", "n1", "user_id", "INNER"};
    st._where << qbfixture::cond("n0", "name", "=", "x");
    st._orders << _OrderDef{"n0", "id", true};
    st._groupBy << _ColRef{"n0", "id"};
    st._distinct = true;
    st._limitCtrl.text = "5";
    s->findChild<QPushButton *>("qbClear")->click();
    EXPECT_TRUE(st._nodes.isEmpty() && st._joins.isEmpty() && st._where.isEmpty() && st._having.isEmpty() &&
                st._orders.isEmpty() && st._groupBy.isEmpty());
    EXPECT_FALSE(st._distinct);
    EXPECT_TRUE(st._limitCtrl.text.isEmpty());
    EXPECT_EQ(s->findChild<QLineEdit *>("qbLimit")->text(), "");
    EXPECT_EQ(st._search, "r");
    EXPECT_FALSE(enabled(*s, "qbInsert"));
    const QString next = addByButton(*s, "users");
    EXPECT_EQ(next, "n2");
    EXPECT_EQ(st._nodes[0].pos, QPointF(40, 40));
    EXPECT_EQ(aliasShown(*s, next), "a");
}

TEST(QueryBuilderScreen, FailingAndEmptyColumnLoadsShowTheSameText) {
    qbscreen::Catalogue cat;
    auto s = qbscreen::show(cat);
    const QString slow = addByButton(*s, "slow");
    EXPECT_NE(child(*nodeView(*s, slow), "qbNodeSpinner"), nullptr);
    for (const char *t : {"broken", "bare"}) {
        const QString id = addByButton(*s, t);
        auto *text = nodeView(*s, id)->findChild<QLabel *>("qbNodeUnavailable");
        ASSERT_NE(text, nullptr) << t;
        EXPECT_EQ(text->text(), "Kolom tidak tersedia");
        EXPECT_TRUE(s->state()._node(id)->unavailable);
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(QueryBuilderScreen, AColumnListGrowsTo240AndScrollsBeyond) {
    qbscreen::Catalogue cat;
    cat.tables << "wide";
    auto s = qbscreen::show(cat);
    const QString small = addByButton(*s, "users"), wide = addByButton(*s, "wide");
    auto *smallList = nodeView(*s, small)->findChild<QScrollArea *>("qbColumnScroll");
    auto *wideList = nodeView(*s, wide)->findChild<QScrollArea *>("qbColumnScroll");
    EXPECT_LT(smallList->height(), QueryBuilderCanvas::kListMaxHeight);
    EXPECT_EQ(smallList->height(), smallList->widget()->sizeHint().height());
    EXPECT_EQ(wideList->height(), QueryBuilderCanvas::kListMaxHeight);
    EXPECT_EQ(nodeView(*s, wide)->width(), 210);
    // The wheel scrolls the list and leaves the node where it is.
    QWheelEvent wheel(QPointF(20, 20), wideList->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(wideList->viewport(), &wheel);
    EXPECT_GT(wideList->verticalScrollBar()->value(), 0);
    EXPECT_EQ(s->state()._node(wide)->pos, QPointF(80, 64));
}

TEST(QueryBuilderScreen, ThePaletteFilterIgnoresCaseAndCountsWhatPasses) {
    qbscreen::Catalogue cat;
    cat.tables << "Archive_Log";
    auto s = qbscreen::show(cat);
    auto *count = s->findChild<QLabel *>("qbTableCount");
    auto *search = s->findChild<QLineEdit *>("qbSearch");
    EXPECT_EQ(count->text(), "7");
    const struct {
        QString search;
        QStringList shown;
    } cases[] = {
        {"USERS", {"users"}},
        {"log", {"Archive_Log"}},
        {"R", {"users", "orders", "bare", "broken", "Archive_Log"}},
        {" users", {}}, // not trimmed
        {"zzz", {}},
    };
    for (const auto &c : cases) {
        search->setText(c.search);
        QStringList shown;
        for (const QString &t : s->state()._tables)
            if (child(*s, "qbTable:" + t)) shown << t;
        EXPECT_EQ(shown, c.shown) << c.search.toStdString();
        EXPECT_EQ(count->text(), QString::number(c.shown.size())) << c.search.toStdString();
        EXPECT_EQ(child(*s, "qbNoTables") != nullptr, c.shown.isEmpty()) << c.search.toStdString();
    }
}

TEST(QueryBuilderScreen, TheColumnMenuSetsAggregatesAndSelection) {
    qbscreen::Catalogue cat;
    auto s = qbscreen::show(cat);
    const QString id = addByButton(*s, "users");
    const auto label = [&] { return child(*nodeView(*s, id), "qbColumn:name")->findChild<QLabel *>("qbColumnLabel")->text(); };
    ASSERT_TRUE(qbscreen::menuPick(*s, id, "name", "COUNT"));
    EXPECT_TRUE(s->state()._findCol(id, "name")->selected);
    EXPECT_EQ(label(), "COUNT(name)");
    ASSERT_TRUE(qbscreen::menuPick(*s, id, "name", "none"));
    EXPECT_TRUE(s->state()._findCol(id, "name")->selected);
    EXPECT_EQ(s->state()._findCol(id, "name")->agg, _Agg::none);
    EXPECT_EQ(label(), "name");
    // A press on the row toggles the column; the box does the same.
    qbscreen::tap(child(*nodeView(*s, id), "qbColumn:name"));
    EXPECT_FALSE(s->state()._findCol(id, "name")->selected);
    child(*nodeView(*s, id), "qbColumn:score")->findChild<QCheckBox *>("qbColumnCheck")->click();
    EXPECT_TRUE(s->state()._findCol(id, "score")->selected);
    EXPECT_NE(s->findChild<QLabel *>("qbPreviewSql")->text().indexOf("score"), -1);
}

TEST(QueryBuilderScreen, TheAliasDialogTrimsSavesRemovesAndCancels) {
    qbscreen::Catalogue cat;
    auto s = qbscreen::show(cat);
    const QString id = addByButton(*s, "orders");
    auto &col = qbfixture::column(s->state(), id, "total");
    const struct {
        std::optional<QString> before;
        QString typed;
        const char *how; // "save", "enter" or "cancel"
        std::optional<QString> after;
    } cases[] = {
        {std::nullopt, "  sum_total ", "save", QString("sum_total")},
        {QString("keep"), "other", "cancel", QString("keep")},
        {QString("keep"), "   ", "enter", std::nullopt},
        {QString("keep"), "", "save", std::nullopt},
    };
    for (const auto &c : cases) {
        col.alias = c.before;
        s->rebuild();
        ASSERT_TRUE(qbscreen::menuPick(*s, id, "total", "Set alias…"));
        QWidget *card = testdialogs::cardNamed("qbAliasDialog", 2000);
        ASSERT_NE(card, nullptr);
        QStringList texts;
        for (auto *l : card->findChildren<QLabel *>()) texts << l->text();
        EXPECT_TRUE(texts.contains("Alias kolom \"total\""));
        auto *field = card->findChild<QLineEdit *>("qbAliasField");
        EXPECT_EQ(field->text(), c.before.value_or(QString()));
        EXPECT_EQ(field->placeholderText(), "mis. total_orders");
        field->setText(c.typed);
        if (QString(c.how) == "enter") QTest::keyClick(field, Qt::Key_Return);
        else card->findChild<QPushButton *>(QString(c.how) == "save" ? "qbAliasSave" : "qbAliasCancel")->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(col.alias, c.after) << c.typed.toStdString();
        QWidget *alias = child(*nodeView(*s, id), "qbColumn:total")->findChild<QLabel *>("qbColumnAlias");
        EXPECT_EQ(alias ? static_cast<QLabel *>(alias)->text() : QString(), c.after ? "→ " + *c.after : QString());
        card->setObjectName(QString());
    }
}

TEST(QueryBuilderScreen, CopyPutsTheStatementOnTheClipboardAndInsertEndsWithIt) {
    qbscreen::Catalogue cat;
    auto s = qbscreen::show(cat);
    const QString id = addByButton(*s, "users");
    qbfixture::tick(s->state(), id, "name");
    s->rebuild();
    const QString sql = s->state()._generateSql();
    EXPECT_EQ(s->findChild<QLabel *>("qbPreviewSql")->text(), sql);
    EXPECT_EQ(s->findChild<QLabel *>("qbPreviewEngine")->text(), "MySQL");
    s->findChild<QPushButton *>("qbCopy")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), sql);
    EXPECT_EQ(FloatingMessage::current(s.get()), "SQL disalin ke clipboard");
    std::optional<std::optional<QString>> result;
    QObject::connect(s.get(), &QueryBuilderScreen::finished, [&](const std::optional<QString> &r) { result = r; });
    EXPECT_TRUE(s->hasUnsavedChanges());
    s->findChild<QPushButton *>("qbInsert")->click();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, sql);
    EXPECT_FALSE(s->hasUnsavedChanges());
}

} // namespace query_builder_screen_test
