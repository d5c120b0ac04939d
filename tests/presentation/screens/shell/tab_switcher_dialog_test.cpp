#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "presentation/screens/shell/tab_switcher_dialog.h"

namespace tab_switcher_dialog_test {

namespace {

QList<NavItem> navItems(int count) {
    QList<NavItem> items;
    for (int i = 0; i < count; ++i)
        items << NavItem{QStringLiteral("circle"), i == 0 ? QStringLiteral("Home") : QStringLiteral("Tool %1").arg(i),
                         QStringLiteral("id%1").arg(i), QStringLiteral("nav_%1").arg(i)};
    return items;
}

QStringList labelsOf(const QList<SwitchTarget> &targets) {
    QStringList out;
    for (const auto &t : targets) out << t.label;
    return out;
}

// Home, two tool tabs and one database session tab.
QList<SwitchTarget> fourTargets() {
    return TabSwitch::buildTargets(navItems(62), {1, 3}, {{7, "Billing", "PostgreSQL · 10.0.0.5:5432", "dns", QColor(0x6366F1)}});
}

TEST(TabSwitchTargets, BuildPositionAndCycle) {
    const auto targets =
        TabSwitch::buildTargets(navItems(62), {-1, 3, 62, 5}, {{7, "Billing", "PostgreSQL · db:5432", "dns", QColor(0x6366F1)}});
    EXPECT_EQ(labelsOf(targets), QStringList({"Home", "Tool 3", "Tool 5", "Billing"}));
    EXPECT_EQ(targets[1].navIndex, 3);
    EXPECT_FALSE(targets[1].subtitle.has_value());
    EXPECT_EQ(targets[3].navIndex, -1);
    EXPECT_EQ(targets[3].sessionId, 7);
    // Tabs beyond a short navigation table are skipped; an empty table still gives Home.
    EXPECT_EQ(labelsOf(TabSwitch::buildTargets(navItems(4), {3, 5}, {})), QStringList({"Home", "Tool 3"}));
    EXPECT_EQ(labelsOf(TabSwitch::buildTargets({}, {}, {})), QStringList({"Home"}));

    EXPECT_EQ(TabSwitch::currentPosition(targets, 5, std::nullopt), 2);
    EXPECT_EQ(TabSwitch::currentPosition(targets, -1, 7), 3);
    EXPECT_EQ(TabSwitch::currentPosition(targets, 9, std::nullopt), -1);

    struct Cycle {
        int count, current, step;
        std::optional<int> expected;
    };
    for (const Cycle &c :
         std::vector<Cycle>{{4, 3, +1, 0}, {4, 0, -1, 3}, {4, -1, +1, 1}, {4, -1, -1, 3}, {1, 0, +1, std::nullopt}})
        EXPECT_EQ(TabSwitch::cyclePosition(c.count, c.current, c.step), c.expected) << c.count << " " << c.current;
}

TEST(TabSwitchTargets, FilterAndWrap) {
    const auto targets = fourTargets();
    struct Case {
        QString query;
        QStringList labels;
    };
    const std::vector<Case> cases = {
        {"", {"Home", "Tool 1", "Tool 3", "Billing"}},
        {"TOOL", {"Tool 1", "Tool 3"}},
        {"10.0.0", {"Billing"}},                // only the subtitle matches
        {" ", {"Tool 1", "Tool 3", "Billing"}}, // not trimmed: a space matches labels and subtitles with one
        {"nothing", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(labelsOf(TabSwitch::filterTargets(targets, c.query)), c.labels) << c.query.toStdString();

    struct Wrap {
        int highlight, step, n, expected;
    };
    for (const Wrap &w : std::vector<Wrap>{{0, -1, 4, 3}, {3, +1, 4, 0}, {1, +1, 4, 2}, {0, +1, 0, 0}})
        EXPECT_EQ(TabSwitch::wrapHighlight(w.highlight, w.step, w.n), w.expected);
}

class TabSwitcherDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(900, 700);
        host.show();
        dialog = new TabSwitcherDialog(&host, fourTargets(), 2, [this](const SwitchTarget &t) { chosen << t.label; });
        dialog->open();
        field = dialog->findChild<QLineEdit *>("switcherSearch");
    }
    QWidget host;
    TabSwitcherDialog *dialog = nullptr;
    QLineEdit *field = nullptr;
    QStringList chosen;
};

TEST_F(TabSwitcherDialogTest, CapsActivePillAndWrappingKeys) {
    EXPECT_EQ(dialog->countText(), "4 tab");
    QStringList caps;
    for (auto *l : dialog->findChildren<QLabel *>("positionCap")) caps << l->text();
    EXPECT_EQ(caps, QStringList({"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4"}));
    EXPECT_EQ(dialog->findChildren<QLabel *>("activePill").size(), 1);
    EXPECT_TRUE(dialog->rowIsActive(2));

    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(dialog->highlight(), 3);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(dialog->highlight(), 0);
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(chosen, QStringList({"Billing"}));
}

TEST_F(TabSwitcherDialogTest, TypingHidesCapsAndResetsTheHighlight) {
    QTest::keyClick(field, Qt::Key_Up); // last row
    QTest::keyClicks(field, "tool");
    EXPECT_EQ(dialog->highlight(), 0);
    EXPECT_TRUE(dialog->findChildren<QLabel *>("positionCap").isEmpty());
    EXPECT_TRUE(dialog->findChildren<QLabel *>("activePill").isEmpty()); // "Tool 3" kept its position 2
    EXPECT_EQ(dialog->countText(), "2 tab");

    field->setText("zzz");
    EXPECT_NE(dialog->findChild<QLabel *>("switcherEmpty"), nullptr);
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(dialog->isVisible());

    QSignalSpy closed(dialog, &ModalOverlay::closed);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(chosen.isEmpty());
}

} // namespace

} // namespace tab_switcher_dialog_test
