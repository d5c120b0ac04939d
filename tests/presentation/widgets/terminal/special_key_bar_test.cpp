#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "presentation/widgets/terminal/special_key_bar.h"
#include "support/qt_printers.h"
#include "support/stub_ssh_tab.h"

namespace special_key_bar_test {

namespace {

// Taps in order and the bytes that reach the shell.
struct TapCase {
    const char *name;
    QStringList taps;
    QByteArray sent;
    bool latchedAfter = false;
};

QByteArray sentBy(const QStringList &taps, bool *latchedAfter = nullptr) {
    bool latched = false;
    QByteArray out;
    for (const QString &label : taps) {
        const auto t = SpecialKeys::tap(label, latched);
        if (t.action == SpecialKeys::Tap::Action::send) out += t.bytes;
    }
    if (latchedAfter) *latchedAfter = latched;
    return out;
}

TEST(SpecialKeys, TheStripHoldsTwentyKeysInOrder) {
    EXPECT_EQ(SpecialKeys::labels(), QStringList({"Ctrl", "Esc", "Tab", "C-c", "⌫", "C-d", "C-z", "DEL", "↑", "↓", "←", "→",
                                                  "PgUp", "PgDn", "|", "~", "/", "-", "Paste", "Hide"}));
}

TEST(SpecialKeys, BytesOfEachKeyWithAndWithoutTheLatch) {
    const std::vector<TapCase> cases{
        {"escape", {"Esc"}, "\x1b"},
        {"tab", {"Tab"}, "\t"},
        {"interrupt", {"C-c"}, "\x03"},
        {"backspace", {"⌫"}, "\x7f"},
        {"eof", {"C-d"}, "\x04"},
        {"suspend", {"C-z"}, "\x1a"},
        {"delete", {"DEL"}, "\x1b[3~"},
        {"arrows", {"↑", "↓", "←", "→"}, "\x1b[A\x1b[B\x1b[D\x1b[C"},
        {"paging", {"PgUp", "PgDn"}, "\x1b[5~\x1b[6~"},
        {"symbols", {"|", "~", "/", "-"}, "|~/-"},
        {"ctrl latches without sending", {"Ctrl"}, "", true},
        {"ctrl twice releases", {"Ctrl", "Ctrl"}, ""},
        {"ctrl esc is ctrl-e", {"Ctrl", "Esc", "Esc"}, "\x05\x1b"},
        {"ctrl tab is ctrl-t", {"Ctrl", "Tab"}, "\x14"},
        {"ctrl c-d takes the first letter", {"Ctrl", "C-d"}, "\x03"},
        {"ctrl c-z too", {"Ctrl", "C-z"}, "\x03"},
        {"ctrl del is ctrl-d", {"Ctrl", "DEL"}, "\x04"},
        {"ctrl pgup and pgdn are ctrl-p", {"Ctrl", "PgUp", "Ctrl", "PgDn"}, "\x10\x10"},
        {"ctrl arrow sends nothing and releases", {"Ctrl", "↑", "↑"}, "\x1b[A"},
        {"ctrl symbol sends nothing", {"Ctrl", "|", "Ctrl", "~", "Ctrl", "/", "Ctrl", "-", "Ctrl", "⌫"}, ""},
        {"ctrl paste is ctrl-p", {"Ctrl", "Paste"}, "\x10"},
        {"hide keeps the latch", {"Ctrl", "Hide", "Tab"}, "\x14"},
    };
    for (const auto &c : cases) {
        bool latched = false;
        EXPECT_EQ(sentBy(c.taps, &latched), c.sent) << c.name;
        EXPECT_EQ(latched, c.latchedAfter) << c.name;
    }
}

class SpecialKeyBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(600, 120);
        terminal = new QLineEdit(&host); // stands for the terminal view's focus
        terminal->setGeometry(0, 0, 600, 40);
        other = new QLineEdit(&host);
        other->setGeometry(0, 40, 600, 30);
        bar = new SpecialKeyBar(&tab, terminal, &host);
        bar->setGeometry(0, 80, 600, SpecialKeyBar::kHeight);
        host.show();
        QApplication::setActiveWindow(&host);
        QCoreApplication::processEvents();
    }
    void tap(const QString &label) {
        other->setFocus();
        QCoreApplication::processEvents();
        QTest::mouseClick(bar->keyButton(label), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    StubSshTab tab{ConnectionProfile("p", "p", "SSH Only", "h", 22, "u", "")};
    QWidget host;
    QLineEdit *terminal = nullptr;
    QLineEdit *other = nullptr;
    SpecialKeyBar *bar = nullptr;
};

TEST(SpecialKeyBarLayout, EveryKeyShowsWholeAtNarrowWidths) {
    StubSshTab tab{ConnectionProfile("p", "p", "SSH Only", "h", 22, "u", "")};
    for (int width : {1600, 900, 700, 420}) {
        SCOPED_TRACE(width);
        QWidget pane;
        auto *column = new QVBoxLayout(&pane);
        column->setContentsMargins(0, 0, 0, 0);
        column->addStretch(1);
        auto *bar = new SpecialKeyBar(&tab, nullptr, &pane);
        column->addWidget(bar);
        pane.resize(width, 400);
        pane.show();
        QCoreApplication::processEvents();
        for (const QString &label : SpecialKeys::labels()) {
            const QRect key = bar->keyButton(label)->geometry();
            EXPECT_TRUE(bar->rect().contains(key)) << label.toStdString() << " at " << key.x() << "," << key.y();
        }
        if (width >= 1600) {
            EXPECT_LE(bar->height(), SpecialKeyBar::kHeight + 2) << "one row where there is room";
        } else {
            EXPECT_GT(bar->height(), SpecialKeyBar::kHeight) << "wrapped onto more rows";
        }
    }
}

TEST_F(SpecialKeyBarTest, TapsWriteToTheShellAndHandFocusBack) {
    for (const QString &label : {QStringLiteral("Ctrl"), QStringLiteral("Esc"), QStringLiteral("Hide"), QStringLiteral("↑")}) {
        tap(label);
        EXPECT_TRUE(terminal->hasFocus()) << label.toStdString();
    }
    EXPECT_EQ(tab.written, QByteArray("\x05\x1b[A"));
    EXPECT_FALSE(bar->ctrlLatched());
}

TEST_F(SpecialKeyBarTest, PasteSendsTheClipboardRawAndNothingWhenEmpty) {
    QGuiApplication::clipboard()->setText("ls -la\r\necho done\n");
    tap("Paste");
    EXPECT_EQ(tab.written, QByteArray("ls -la\r\necho done\n")); // no brackets, line ends untouched
    QGuiApplication::clipboard()->clear();
    tab.written.clear();
    tap("Paste");
    EXPECT_TRUE(tab.written.isEmpty());
    EXPECT_TRUE(terminal->hasFocus());
}

TEST_F(SpecialKeyBarTest, ADisconnectedSessionGetsNothingButFocusStillReturns) {
    tab.connected = false;
    tap("Tab");
    EXPECT_TRUE(tab.written.isEmpty());
    EXPECT_TRUE(terminal->hasFocus());
}

} // namespace

} // namespace special_key_bar_test
