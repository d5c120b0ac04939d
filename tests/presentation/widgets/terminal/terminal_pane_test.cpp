// The terminal pane base over a small source of the test's own (a byte stream it prints into
// and reads back what reached the program) and over a local pane's real pseudo-terminal: which
// keys reach the source and which stay with the application under the Ctrl+Shift rule, focus,
// the pointer, the header's drag, the find and broadcast hooks, and a source that ends.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "domain/services/local_terminal/pty.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "domain/services/terminal/terminal_selection_controller.h"
#include "domain/services/terminal/terminal_source.h"
#include "presentation/widgets/terminal/terminal_pane.h"
#include "presentation/widgets/terminal/terminal_view.h"
#include "support/qt_printers.h"

namespace terminal_pane_test {

namespace {

// A program behind a byte stream: what the emulator types is kept in `written` while live.
class StreamSource : public TerminalSource {
public:
    StreamSource() : m_terminal(new TerminalEmulator(80, 24, this)), m_selection(new TerminalSelectionController(this)) {
        wireTerminal();
    }
    TerminalEmulator *terminal() const override { return m_terminal; }
    TerminalSelectionController *selection() const override { return m_selection; }
    bool isLive() const override { return live; }
    void write(const QByteArray &bytes) override {
        if (live) written += bytes;
    }
    void resize(int columns, int rows) override { size = {columns, rows}; }
    bool canRestart() const override { return true; }
    void restart() override {
        live = true;
        reportRestarted();
    }
    void print(const QByteArray &bytes) {
        receive(bytes);
        m_terminal->flush();
    }
    void finish(const QString &reason) {
        live = false;
        reportEnded(reason);
    }

    bool live = true;
    QByteArray written;
    QPair<int, int> size{0, 0};

private:
    TerminalEmulator *m_terminal;
    TerminalSelectionController *m_selection;
};

// The smallest pane: a header that drags, the view below it, and what the base calls back.
class ProbePane : public TerminalPane {
public:
    ProbePane(TerminalSource *source, HeaderDrag drag, QWidget *parent = nullptr) : TerminalPane(source, parent) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        makeHeader(QColor(0xFF3B82F6), QStringLiteral("probeHeader"), drag);
        addHeaderButton(QStringLiteral("close"), QStringLiteral("Close"), QColor(0xFFEF4444), 12, "probeClose");
        addDragGrip(QColor(0xFF3B82F6), 12);
        column->addWidget(header());
        column->addWidget(makeTerminalView(this), 1);
    }
    using TerminalPane::setWheelStep;
    QList<QPoint> drags;
    QList<bool> focusChanges;
    QByteArray direct; // the bytes F12 sends straight to the source

protected:
    void startDrag(QPoint pressAt) override { drags << pressAt; }
    void terminalFocusChanged(bool focused) override { focusChanges << focused; }
    QByteArray directKey(const QKeyEvent &event) const override { return event.key() == Qt::Key_F12 ? direct : QByteArray(); }
};

class TerminalPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(600, 400);
        auto *layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        layout->addWidget(field);
        pane = new ProbePane(&source, {4, true}, &window);
        layout->addWidget(pane, 1);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 3000));
    }
    bool focusView() {
        pane->terminalView()->setFocus();
        return QTest::qWaitFor([&] { return QApplication::focusWidget() == pane->terminalView(); }, 3000);
    }
    QByteArray takeWritten() { return std::exchange(source.written, QByteArray()); }

    StreamSource source;
    QWidget window;
    QLineEdit *field = nullptr;
    ProbePane *pane = nullptr;
};

} // namespace

TEST_F(TerminalPaneTest, CtrlChordsReachTheSourceAndCtrlShiftChordsStayWithTheApplication) {
    // The application's shortcuts of the window: one that a shell key collides with, and the
    // Ctrl+Shift form that the rule leaves to it; the screen binds Ctrl+F itself.
    int plainK = 0, palette = 0, hostFind = 0;
    QShortcut ctrlK(QKeySequence(Qt::ControlModifier | Qt::Key_K), &window);
    QObject::connect(&ctrlK, &QShortcut::activated, [&] { ++plainK; });
    QShortcut ctrlShiftK(QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_K), &window);
    QObject::connect(&ctrlShiftK, &QShortcut::activated, [&] { ++palette; });
    QShortcut ctrlF(QKeySequence(Qt::ControlModifier | Qt::Key_F), &window);
    QObject::connect(&ctrlF, &QShortcut::activated, [&] { ++hostFind; });
    pane->setHostKeys({QKeyCombination(Qt::ControlModifier, Qt::Key_F)});
    ASSERT_TRUE(focusView());

    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    struct Case {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QByteArray toSource;
        int plainK, palette, hostFind;
    };
    const Case cases[] = {
        {"a letter", Qt::Key_A, Qt::NoModifier, "a", 0, 0, 0},
        {"Ctrl+C interrupts", Qt::Key_C, ctrl, "\x03", 0, 0, 0},
        {"Ctrl+K is readline's, not the application's", Qt::Key_K, ctrl, "\x0b", 0, 0, 0},
        {"Ctrl+E is readline's", Qt::Key_E, ctrl, "\x05", 0, 0, 0},
        {"Ctrl+Shift+K is the application's palette", Qt::Key_K, ctrlShift, "", 0, 1, 0},
        {"Ctrl+Shift+F is the application's find", Qt::Key_F, ctrlShift, "", 0, 1, 0},
        {"the screen's own Ctrl+F stays with the screen", Qt::Key_F, ctrl, "", 0, 1, 1},
        {"Ctrl+Shift+A is Ctrl+A", Qt::Key_A, ctrlShift, "\x01", 0, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTest::keyClick(pane->terminalView(), c.key, c.mods);
        QCoreApplication::processEvents();
        EXPECT_EQ(takeWritten(), c.toSource);
        EXPECT_EQ(plainK, c.plainK);
        EXPECT_EQ(palette, c.palette);
        EXPECT_EQ(hostFind, c.hostFind);
    }

    // Ctrl+Shift+V pastes the clipboard into the source.
    QGuiApplication::clipboard()->setText("ls -la");
    QTest::keyClick(pane->terminalView(), Qt::Key_V, ctrlShift);
    EXPECT_EQ(takeWritten(), "ls -la");

    // A pane's direct key skips the emulator; without bytes the key takes the usual way.
    pane->direct = "\x1b[24~!";
    QTest::keyClick(pane->terminalView(), Qt::Key_F12);
    EXPECT_EQ(takeWritten(), "\x1b[24~!");
    pane->direct.clear();
    QTest::keyClick(pane->terminalView(), Qt::Key_F12);
    EXPECT_EQ(takeWritten(), "\x1b[24~");
}

TEST_F(TerminalPaneTest, APointerDownFocusesTheTerminalAndTheFocusIsReported) {
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 3000));
    pane->focusChanges.clear();
    QTest::mouseClick(pane->terminalView()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_TRUE(pane->terminalView()->hasFocus());
    field->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->focusChanges, (QList<bool>{true, false}));

    // focusTerminal leaves a hidden view alone.
    pane->terminalView()->hide();
    pane->focusTerminal();
    EXPECT_TRUE(field->hasFocus());
    pane->terminalView()->show();
    pane->focusTerminal();
    EXPECT_TRUE(pane->terminalView()->hasFocus());

    // A press on the header focuses too when the pane asks for it.
    field->setFocus();
    QTest::mouseClick(pane->header(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
    EXPECT_TRUE(pane->terminalView()->hasFocus());
}

TEST_F(TerminalPaneTest, AltSuspendsMouseReportingUntilAfterTheReleaseAndTheRightButtonOpensTheMenu) {
    QWidget *viewport = pane->terminalView()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::AltModifier, QPoint(10, 10));
    EXPECT_TRUE(source.selection()->isMouseReportingSuspended());
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::AltModifier, QPoint(40, 10));
    EXPECT_TRUE(source.selection()->isMouseReportingSuspended()) << "the view sees the release first";
    QCoreApplication::processEvents();
    EXPECT_FALSE(source.selection()->isMouseReportingSuspended());

    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    QMenu *menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = pane->findChild<QMenu *>("terminalPaneMenu")) && menu->isVisible(); }, 3000));
    QStringList items;
    for (QAction *a : menu->actions()) items << a->objectName();
    EXPECT_EQ(items, (QStringList{"menuCopy", "menuPaste", "menuCopyScreen"}));
    menu->close();
}

TEST_F(TerminalPaneTest, TheHeaderDragsOnlyPastItsThreshold) {
    QWidget *header = pane->header();
    const QPoint at(40, 10);
    struct Case {
        const char *what;
        Qt::MouseButton button;
        QPoint move;
        int drags;
    };
    const Case cases[] = {
        {"a move shorter than the threshold", Qt::LeftButton, {3, 0}, 0},
        {"a move of the threshold", Qt::LeftButton, {2, 2}, 1},
        {"the right button never drags", Qt::RightButton, {20, 0}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        pane->drags.clear();
        QTest::mousePress(header, c.button, Qt::NoModifier, at);
        QMouseEvent move(QEvent::MouseMove, QPointF(at + c.move), header->mapToGlobal(QPointF(at + c.move)), Qt::NoButton, c.button,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(header, &move);
        QTest::mouseRelease(header, c.button, Qt::NoModifier, at + c.move);
        EXPECT_EQ(pane->drags.size(), c.drags);
        if (c.drags) {
            EXPECT_EQ(pane->drags.first(), at) << "the press point, for the chip's hot spot";
        }
    }
    EXPECT_TRUE(header->findChild<QWidget *>("probeClose"));
    EXPECT_EQ(header->height(), TerminalPane::kHeaderHeight);
}

TEST_F(TerminalPaneTest, FindSelectsAFoundLineAndScrollsItToTheTop) {
    QByteArray text;
    for (int i = 0; i < 60; ++i) text += (i % 25 == 3 ? QByteArray("Needle ") : QByteArray("hay ")) + QByteArray::number(i) + "\r\n";
    source.print(text);
    const QList<int> found = pane->findLines("needle");
    ASSERT_EQ(found, (QList<int>{3, 28, 53}));
    EXPECT_TRUE(pane->findLines("   ").isEmpty());

    pane->showFoundLine(found[0], 1);
    ASSERT_TRUE(source.selection()->selection());
    EXPECT_EQ(source.selection()->selection()->start.row, 3);
    EXPECT_EQ(pane->terminalView()->topLine(), 1);
    // Without a top the view stays where it is.
    pane->showFoundLine(found[1]);
    EXPECT_EQ(source.selection()->selection()->start.row, 28);
    EXPECT_EQ(pane->terminalView()->topLine(), 1);
}

TEST_F(TerminalPaneTest, ABroadcastReachesALiveSourceOnlyAndTheWheelFollowsTheSource) {
    EXPECT_TRUE(pane->broadcast("uptime"));
    EXPECT_EQ(takeWritten(), "uptime\n");

    // The alternate screen with SGR mouse tracking: the wheel goes to the program in steps.
    source.print("\x1b[?1049h\x1b[?1000h\x1b[?1006h");
    pane->setWheelStep(10);
    pane->forwardWheel(25);
    EXPECT_EQ(takeWritten().count("\x1b[<65;"), 2);
    EXPECT_EQ(pane->wheelAccum(), 5);

    // A source that ended takes nothing.
    QSignalSpy ended(&source, &TerminalSource::ended);
    source.finish("The process ended with code 3");
    EXPECT_FALSE(pane->broadcast("uptime"));
    pane->forwardWheel(25);
    EXPECT_TRUE(takeWritten().isEmpty());
    EXPECT_EQ(ended.size(), 1);
    EXPECT_TRUE(source.hasEnded());
    EXPECT_EQ(source.endReason(), "The process ended with code 3");
}

TEST(TerminalSourceTest, AnEndIsSaidOnceARestartClearsItAndPrintedBytesAreReported) {
    StreamSource source;
    QSignalSpy arrived(&source, &TerminalSource::dataArrived);
    QSignalSpy ended(&source, &TerminalSource::ended);
    QSignalSpy restarted(&source, &TerminalSource::restarted);

    source.print("hello\r\n");
    ASSERT_EQ(arrived.size(), 1);
    EXPECT_EQ(arrived[0][0].toByteArray(), "hello\r\n");
    source.restart(); // nothing had ended
    EXPECT_EQ(restarted.size(), 0);

    source.finish("first");
    source.finish("second"); // the same run: the first reason stays
    EXPECT_EQ(ended.size(), 1);
    EXPECT_EQ(source.endReason(), "first");
    source.restart();
    EXPECT_EQ(restarted.size(), 1);
    EXPECT_FALSE(source.hasEnded());
    EXPECT_TRUE(source.endReason().isEmpty());
    source.finish("again");
    EXPECT_EQ(ended.size(), 2);

    // The emulator's size reaches the program.
    source.restart();
    source.terminal()->resize(100, 30);
    EXPECT_EQ(source.size, (QPair<int, int>{100, 30}));
}

TEST(TerminalSourceTest, APaneOnARealShellSeesItsOutputAndItsEndWithTheExitCode) {
    lterm::LocalShellContext shell = lterm::LocalShellContext::system();
    shell.environment.insert("SHELL", "/bin/sh");
    shell.environment.insert("ENV", QString());
    lterm::Pty pty(QStringLiteral("t0"), QStringLiteral("A"), std::nullopt, shell);
    ASSERT_TRUE(pty.isLive());
    EXPECT_EQ(pty.lineEnd(), "\n");
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *pane = new ProbePane(&pty, {}, &window);
    layout->addWidget(pane);
    window.resize(500, 300);
    window.show();

    QSignalSpy ended(&pty, &TerminalSource::ended);
    QByteArray printed;
    QObject::connect(&pty, &TerminalSource::dataArrived, [&](const QByteArray &b) { printed += b; });
    // Octal escapes: the echoed command line holds no "marker".
    ASSERT_TRUE(pane->broadcast("printf '\\155arker\\n'; exit 3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() == 1 && printed.contains("marker"); }, 10000)) << printed.toStdString();
    EXPECT_TRUE(pty.hasEnded());
    EXPECT_TRUE(pty.endReason().contains("3")) << pty.endReason().toStdString();
    pty.dispose();
}

} // namespace terminal_pane_test
