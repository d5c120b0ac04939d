// The builder's clause panel offscreen: which add buttons work with 0, 1 and 2 tables and while
// columns load, new conditions, the first row's WHEN, operators hiding and showing their value
// fields, fields staying with their condition, GROUP BY and ORDER BY picks, the join dialog's
// rules and the LIMIT field's digits.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "presentation/screens/query_builder/cond_value_field.h"
#include "presentation/screens/query_builder/query_builder_screen_fixture.h"
#include "support/dialogs.h"

namespace query_builder_clause_panel_test {

namespace {

using qbscreen::addByButton;
using qbscreen::child;
using qbscreen::choose;

const QStringList kSections{"JOINS", "WHERE", "GROUP BY", "HAVING", "ORDER BY"};

QWidget *section(QueryBuilderScreen &s, const QString &title) { return child(s, "qbSection:" + title); }

QPushButton *addButton(QueryBuilderScreen &s, const QString &title) {
    return section(s, title)->findChild<QPushButton *>("qbAdd:" + title);
}

QString hint(QueryBuilderScreen &s, const QString &title) {
    auto *l = section(s, title)->findChild<QLabel *>("qbHint");
    return l ? l->text() : QString();
}

QList<QWidget *> condRows(QueryBuilderScreen &s, const QString &title) {
    return section(s, title)->findChildren<QWidget *>("qbCond");
}

void press(QueryBuilderScreen &s, const QString &title) {
    addButton(s, title)->click();
    QCoreApplication::processEvents();
}

// Picks the column with the label in the open column picker.
bool pick(const QString &label) {
    QWidget *card = testdialogs::cardNamed("qbPickColumn", 2000);
    if (!card) return false;
    auto *list = card->findChild<QListWidget *>("qbPickList");
    const auto found = list->findItems(label, Qt::MatchExactly);
    if (found.isEmpty()) return false;
    card->setObjectName(QString());
    Q_EMIT list->itemClicked(found.first());
    QCoreApplication::processEvents();
    return true;
}

// The users table on the canvas and two new WHERE conditions.
std::unique_ptr<QueryBuilderScreen> withTwoConditions(const qbscreen::Catalogue &cat) {
    auto s = qbscreen::show(cat);
    addByButton(*s, "users");
    press(*s, "WHERE");
    press(*s, "WHERE");
    return s;
}

} // namespace

TEST(QueryBuilderClausePanel, AddButtonsFollowTheTablesAndTheirColumns) {
    qbscreen::Catalogue cat;
    auto s = qbscreen::show(cat);
    const auto states = [&] {
        QList<bool> out;
        for (const QString &t : kSections) out << addButton(*s, t)->isEnabled();
        return out;
    };
    const QStringList emptyHints{"Tambah ≥2 tabel dulu", "Tanpa filter", "Tanpa grouping", "Tanpa having", "Tanpa sorting"};
    EXPECT_EQ(states(), (QList<bool>{false, false, false, false, false}));
    for (int i = 0; i < kSections.size(); ++i) EXPECT_EQ(hint(*s, kSections[i]), emptyHints[i]);
    // Columns still loading: nothing to refer to yet.
    addByButton(*s, "slow");
    EXPECT_EQ(states(), (QList<bool>{false, false, false, false, false}));
    addByButton(*s, "bare");
    EXPECT_EQ(states(), (QList<bool>{true, false, false, false, false}));
    EXPECT_EQ(hint(*s, "JOINS"), "Belum ada join");
    s->findChild<QPushButton *>("qbClear")->click();
    addByButton(*s, "users");
    EXPECT_EQ(states(), (QList<bool>{false, true, true, true, true}));
    EXPECT_EQ(hint(*s, "JOINS"), "Tambah ≥2 tabel dulu");
    addByButton(*s, "orders");
    EXPECT_EQ(states(), (QList<bool>{true, true, true, true, true}));
    // A disabled button does nothing when pressed.
    s->findChild<QPushButton *>("qbClear")->click();
    addButton(*s, "WHERE")->click();
    EXPECT_TRUE(s->state()._where.isEmpty());
}

TEST(QueryBuilderClausePanel, NewConditionsReferToTheFirstLoadedColumn) {
    qbscreen::Catalogue cat;
    auto s = qbscreen::show(cat);
    addByButton(*s, "bare");
    const QString o = addByButton(*s, "orders");
    for (const char *title : {"WHERE", "HAVING"}) {
        press(*s, title);
        const _Cond &c = (QString(title) == "WHERE" ? s->state()._where : s->state()._having).last();
        EXPECT_EQ(c.nodeId, o);
        EXPECT_EQ(c.column, "id");
        EXPECT_EQ(c.op, "=");
        EXPECT_TRUE(c.value.isEmpty() && c.value2.isEmpty());
        EXPECT_EQ(c.connector, "AND");
        EXPECT_EQ(c.agg, _Agg::none);
        QWidget *row = condRows(*s, title).value(0);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->findChild<QComboBox *>("qbCondColumn")->currentText(), "orders.id");
        EXPECT_EQ(row->findChild<QComboBox *>("qbCondAgg") != nullptr, QString(title) == "HAVING");
    }
}

TEST(QueryBuilderClausePanel, TheFirstRowSaysWhenAndTheStoredConnectorIsKept) {
    qbscreen::Catalogue cat;
    auto s = withTwoConditions(cat);
    QList<QWidget *> rows = condRows(*s, "WHERE");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_NE(rows[0]->findChild<QLabel *>("qbWhen"), nullptr);
    EXPECT_EQ(rows[0]->findChild<QComboBox *>("qbConnector"), nullptr);
    ASSERT_TRUE(choose(rows[1]->findChild<QComboBox *>("qbConnector"), "OR"));
    EXPECT_EQ(s->state()._where[1].connector, "OR");
    rows = condRows(*s, "WHERE");
    rows[0]->findChild<QPushButton *>("qbDelete")->click();
    QCoreApplication::processEvents();
    rows = condRows(*s, "WHERE");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_NE(rows[0]->findChild<QLabel *>("qbWhen"), nullptr);
    EXPECT_EQ(s->state()._where[0].connector, "OR");
}

TEST(QueryBuilderClausePanel, OperatorsShowTheirFieldsAndKeepHiddenValues) {
    qbscreen::Catalogue cat;
    auto s = qbscreen::show(cat);
    addByButton(*s, "users");
    press(*s, "WHERE");
    const auto row = [&] { return condRows(*s, "WHERE").value(0); };
    const auto fields = [&] {
        QStringList hints;
        for (auto *f : row()->findChildren<_CondValueField *>())
            if (f->isVisibleTo(row())) hints << f->placeholderText();
        return hints;
    };
    QTest::keyClicks(row()->findChild<_CondValueField *>("qbValue"), "42");
    EXPECT_EQ(s->state()._where[0].value, "42");
    const struct {
        QString op;
        QStringList hints;
    } cases[] = {
        {"IS NULL", {}}, {"=", {"value"}}, {"NOT IN", {"a, b, c"}}, {"IS NOT NULL", {}}, {"BETWEEN", {"min", "max"}}, {"LIKE", {"value"}},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(choose(row()->findChild<QComboBox *>("qbCondOp"), c.op)) << c.op.toStdString();
        EXPECT_EQ(fields(), c.hints) << c.op.toStdString();
        EXPECT_EQ(s->state()._where[0].value, "42") << c.op.toStdString();
        if (!c.hints.isEmpty()) {
            EXPECT_EQ(row()->findChild<_CondValueField *>("qbValue")->text(), "42") << c.op.toStdString();
        }
        if (c.op == "BETWEEN") {
            QStringList labels;
            for (auto *l : row()->findChildren<QLabel *>()) labels << l->text();
            EXPECT_TRUE(labels.contains("AND"));
            QTest::keyClicks(row()->findChild<_CondValueField *>("qbValue2"), "99");
            EXPECT_EQ(s->state()._where[0].value2, "99");
        }
    }
    EXPECT_EQ(s->state()._where[0].value2, "99");
    EXPECT_EQ(row()->findChild<QComboBox *>("qbCondOp")->width(), 96);
}

TEST(QueryBuilderClausePanel, ValueFieldsStayWithTheirConditionAndFollowOutsideChanges) {
    qbscreen::Catalogue cat;
    auto s = withTwoConditions(cat);
    QList<QWidget *> rows = condRows(*s, "WHERE");
    QTest::keyClicks(rows[0]->findChild<_CondValueField *>("qbValue"), "first");
    QPointer<_CondValueField> second = rows[1]->findChild<_CondValueField *>("qbValue");
    QTest::keyClicks(second, "typed");
    rows[0]->findChild<QPushButton *>("qbDelete")->click();
    QCoreApplication::processEvents();
    rows = condRows(*s, "WHERE");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->findChild<_CondValueField *>("qbValue"), second.data());
    EXPECT_EQ(second->text(), "typed");
    // A change made elsewhere (SQL read back, another editor) replaces the text.
    s->state()._where[0].value = "from outside";
    s->rebuild();
    EXPECT_EQ(second->text(), "from outside");
    // A new condition gets a field of its own.
    press(*s, "WHERE");
    rows = condRows(*s, "WHERE");
    EXPECT_EQ(rows[1]->findChild<_CondValueField *>("qbValue")->text(), "");
}

TEST(QueryBuilderClausePanel, GroupByTakesAColumnOnceOrderByTwice) {
    qbscreen::Catalogue cat;
    auto s = qbscreen::show(cat);
    const QString u = addByButton(*s, "users");
    for (int round = 0; round < 2; ++round) {
        press(*s, "GROUP BY");
        ASSERT_TRUE(pick("users.name"));
        press(*s, "ORDER BY");
        ASSERT_TRUE(pick("users.name"));
    }
    EXPECT_EQ(s->state()._groupBy, (QList<_ColRef>{{u, "name"}}));
    ASSERT_EQ(s->state()._orders.size(), 2);
    EXPECT_TRUE(s->state()._orders[0].asc && s->state()._orders[1].asc);
    EXPECT_EQ(section(*s, "GROUP BY")->findChildren<QPushButton *>("qbGroupChip").size(), 1);
    auto *dir = section(*s, "ORDER BY")->findChildren<QPushButton *>("qbOrderDir").value(1);
    ASSERT_NE(dir, nullptr);
    dir->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(s->state()._orders[1].asc);
    EXPECT_TRUE(section(*s, "ORDER BY")->findChildren<QPushButton *>("qbOrderDir").value(1)->text().contains("DESC"));
    // Dismissing the picker adds nothing; a chip's press removes its entry.
    press(*s, "GROUP BY");
    QWidget *card = testdialogs::cardNamed("qbPickColumn", 2000);
    ASSERT_NE(card, nullptr);
    card->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(s->state()._groupBy.size(), 1);
    section(*s, "GROUP BY")->findChild<QPushButton *>("qbGroupChip")->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(s->state()._groupBy.isEmpty());
    EXPECT_EQ(hint(*s, "GROUP BY"), "Tanpa grouping");
}

TEST(QueryBuilderClausePanel, TheJoinDialogNeedsTwoColumnsOfTwoNodes) {
    qbscreen::Catalogue cat;
    auto s = qbscreen::show(cat);
    const QString u = addByButton(*s, "users"), o = addByButton(*s, "orders");
    addByButton(*s, "bare");
    const QString u2 = addByButton(*s, "users");
    const auto open = [&] {
        press(*s, "JOINS");
        return testdialogs::cardNamed("qbJoinDialog", 2000);
    };
    const auto sideBox = [](QWidget *card, const char *side, const char *which) {
        return card->findChild<QWidget *>(side)->findChild<QComboBox *>(which);
    };
    QWidget *card = open();
    ASSERT_NE(card, nullptr);
    auto *add = card->findChild<QPushButton *>("qbJoinAdd");
    // Defaults: the first two tables, each with its first column.
    EXPECT_EQ(sideBox(card, "qbJoinLeft", "qbJoinColumn")->currentText(), "id");
    EXPECT_EQ(sideBox(card, "qbJoinRight", "qbJoinTable")->currentText(), "orders");
    EXPECT_TRUE(add->isEnabled());
    const struct {
        const char *side;
        int tableIndex; // in canvas order
        bool enabled;
        QString column;
    } steps[] = {
        {"qbJoinRight", 0, false, "id"}, // the same node on both sides
        {"qbJoinRight", 2, false, ""},   // a table without columns
        {"qbJoinRight", 3, true, "id"},  // the same table placed again
        {"qbJoinRight", 1, true, "id"},
    };
    for (const auto &st : steps) {
        auto *table = sideBox(card, st.side, "qbJoinTable");
        table->setCurrentIndex(st.tableIndex);
        Q_EMIT table->activated(st.tableIndex);
        QCoreApplication::processEvents();
        EXPECT_EQ(add->isEnabled(), st.enabled) << st.tableIndex;
        EXPECT_EQ(sideBox(card, st.side, "qbJoinColumn")->currentText(), st.column) << st.tableIndex;
    }
    ASSERT_TRUE(choose(sideBox(card, "qbJoinRight", "qbJoinColumn"), "user_id"));
    ASSERT_TRUE(choose(card->findChild<QComboBox *>("qbJoinDialogType"), "LEFT JOIN"));
    // "Batal" leaves the builder as it was.
    card->findChild<QPushButton *>("qbJoinCancel")->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(s->state()._joins.isEmpty());
    card = open();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(choose(sideBox(card, "qbJoinRight", "qbJoinColumn"), "user_id"));
    ASSERT_TRUE(choose(card->findChild<QComboBox *>("qbJoinDialogType"), "LEFT JOIN"));
    card->findChild<QPushButton *>("qbJoinAdd")->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(s->state()._joins.size(), 1);
    const _JoinDef &j = s->state()._joins[0];
    EXPECT_EQ(QStringList({j.leftId, j.leftCol, j.rightId, j.rightCol, j.type}), QStringList({u, "id", o, "user_id", "LEFT"}));
    EXPECT_EQ(section(*s, "JOINS")->findChild<QLabel *>("qbJoinOn")->text(), "users.id  =  orders.user_id");
    // The same table twice joins itself.
    card = open();
    ASSERT_NE(card, nullptr);
    auto *right = sideBox(card, "qbJoinRight", "qbJoinTable");
    right->setCurrentIndex(3);
    Q_EMIT right->activated(3);
    card->findChild<QPushButton *>("qbJoinAdd")->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(s->state()._joins.size(), 2);
    EXPECT_EQ(s->state()._joins[1].rightId, u2);
    EXPECT_NE(s->state()._generateSql().indexOf("INNER JOIN `users` d ON a.`id` = d.`id`"), -1) << s->state()._generateSql().toStdString();
}

TEST(QueryBuilderClausePanel, TheLimitFieldKeepsDigitsOnly) {
    qbscreen::Catalogue cat;
    auto s = qbscreen::show(cat);
    addByButton(*s, "users");
    const auto field = [&] { return s->findChild<QLineEdit *>("qbLimit"); };
    EXPECT_EQ(field()->placeholderText(), "none");
    EXPECT_EQ(field()->width(), 90);
    const struct {
        QString typed;
        QString pasted;
        QString kept;
    } cases[] = {
        {"a-+", "", ""}, {"1x0", "", "10"}, {"", "1a2", "12"}, {"-5", "", "5"}, {"", "٣4", "4"},
    };
    for (const auto &c : cases) {
        field()->clear();
        QTest::keyClicks(field(), c.typed);
        if (!c.pasted.isEmpty()) {
            QApplication::clipboard()->setText(c.pasted);
            field()->paste();
        }
        EXPECT_EQ(field()->text(), c.kept) << c.typed.toStdString() << c.pasted.toStdString();
        EXPECT_EQ(s->state()._limitCtrl.text, c.kept);
    }
    field()->clear();
    QTest::keyClicks(field(), "7");
    EXPECT_TRUE(s->findChild<QLabel *>("qbPreviewSql")->text().endsWith("LIMIT 7;")) << s->state()._generateSql().toStdString();
}

TEST(QueryBuilderClausePanel, DistinctFollowsItsSwitch) {
    qbscreen::Catalogue cat;
    auto s = qbscreen::show(cat);
    addByButton(*s, "users");
    auto *toggle = s->findChild<QAbstractButton *>("qbDistinct");
    toggle->click();
    EXPECT_TRUE(s->state()._distinct);
    EXPECT_TRUE(s->findChild<QLabel *>("qbPreviewSql")->text().startsWith("SELECT DISTINCT"));
    s->findChild<QAbstractButton *>("qbDistinct")->click();
    EXPECT_FALSE(s->state()._distinct);
}

} // namespace query_builder_clause_panel_test
