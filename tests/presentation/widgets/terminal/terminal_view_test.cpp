#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "core/theme/app_theme.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"
#include "presentation/widgets/terminal/terminal_look.h"
#include "presentation/widgets/terminal/terminal_selection_controller.h"
#include "presentation/widgets/terminal/terminal_view.h"
#include "support/qt_printers.h"

namespace terminal_view_test {

namespace {

// Times of the viewport's paint events.
class PaintClock : public QObject {
public:
    explicit PaintClock(QWidget *viewport) {
        viewport->installEventFilter(this);
        clock.start();
    }
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) paints.push_back(clock.elapsed());
        return false;
    }
    QElapsedTimer clock;
    std::vector<qint64> paints;
};

class TerminalViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        emulator = std::make_unique<TerminalEmulator>();
        selection = std::make_unique<TerminalSelectionController>();
        QObject::connect(emulator.get(), &TerminalEmulator::outputReady, emulator.get(),
                         [this](const QByteArray &b) { sent += b; });
        view = std::make_unique<TerminalView>(emulator.get(), selection.get());
        view->resize(640, 400);
        view->show();
        QApplication::setActiveWindow(view.get());
        view->setFocus();
        QCoreApplication::processEvents();
    }
    void TearDown() override { view.reset(); }
    QByteArray takeSent() { return std::exchange(sent, QByteArray()); }
    // Settles pending frames.
    void settle() {
        QTest::qWait(TerminalView::kFrameMilliseconds * 2);
        QCoreApplication::processEvents();
    }
    QPoint cellCentre(int column, int screenRow) const {
        const QSizeF cell = view->cellSize();
        return QPoint(int((column + 0.5) * cell.width()), int((screenRow + 0.5) * cell.height()));
    }
    // Just right of the boundary before `column`, where a drag selects from or to.
    QPoint cellEdge(int column, int screenRow) const {
        const QSizeF cell = view->cellSize();
        return QPoint(int(column * cell.width()) + 1, int((screenRow + 0.5) * cell.height()));
    }

    std::unique_ptr<TerminalEmulator> emulator;
    std::unique_ptr<TerminalSelectionController> selection;
    std::unique_ptr<TerminalView> view;
    QByteArray sent;
};

} // namespace

TEST_F(TerminalViewTest, EmulatorFollowsTheViewInWholeCells) {
    const QSizeF cell = view->cellSize();
    for (const QSize size : {QSize(640, 400), QSize(333, 211), QSize(1200, 90)}) {
        view->resize(size);
        QCoreApplication::processEvents();
        const QSize inner = view->viewport()->size();
        EXPECT_EQ(emulator->columns(), int(inner.width() / cell.width())) << size.width();
        EXPECT_EQ(emulator->rows(), int(inner.height() / cell.height())) << size.height();
    }
    // Without auto-resize the host decides.
    view->setAutoResize(false);
    emulator->resize(80, 24);
    view->resize(300, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(emulator->columns(), 80);
}

TEST_F(TerminalViewTest, TheLooksTextStyleAndTheFontSetter) {
    const QFont standard = view->terminalFont();
    EXPECT_EQ(standard.families().value(0), "monospace");
    EXPECT_EQ(standard.families(), TerminalLook::standard().families);
    EXPECT_DOUBLE_EQ(standard.pointSizeF(), 13);
    // Line height 1.2 of the text size.
    const qreal pixels = 13 * view->logicalDpiY() / 72.0;
    EXPECT_GE(view->cellSize().height(), pixels * 1.2 - 0.01);
    EXPECT_LT(view->cellSize().height(), pixels * 1.2 + 1);

    const int columnsBefore = emulator->columns();
    view->setTerminalFont(QStringLiteral("DejaVu Sans Mono"), 20);
    EXPECT_EQ(view->terminalFont().families().value(0), "DejaVu Sans Mono");
    EXPECT_EQ(view->terminalFont().families().mid(1), TerminalLook::standard().families);
    EXPECT_GT(view->cellSize().width(), QFontMetricsF(standard).horizontalAdvance(QLatin1Char('M')));
    EXPECT_LT(emulator->columns(), columnsBefore); // the emulator follows the bigger cells
}

TEST_F(TerminalViewTest, KeyMatrix) {
    emulator->write("hello world\r\n");
    struct KeyCase {
        const char *name;
        int key;
        Qt::KeyboardModifiers mods;
        std::optional<TerminalRange> selected;
        QByteArray sent;
        QString clipboard; // after the key, "before" when untouched
        bool selectionKept;
    };
    const TerminalRange hello{{0, 0}, {5, 0}};
    const TerminalRange nothing{{0, 3}, {20, 3}}; // cells never written
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const std::vector<KeyCase> cases = {
        {"Ctrl+C reaches the program, the selection stays", Qt::Key_C, Qt::ControlModifier, hello, "\x03", "before", true},
        {"Ctrl+Shift+C copies and clears the selection", Qt::Key_C, ctrlShift, hello, "", "hello", false},
        {"Ctrl+Shift+C over never-written cells is ignored", Qt::Key_C, ctrlShift, nothing, "", "before", true},
        {"Ctrl+Shift+C without a selection sends nothing", Qt::Key_C, ctrlShift, std::nullopt, "", "before", false},
        {"Ctrl+Shift+V pastes", Qt::Key_V, ctrlShift, std::nullopt, "before", "before", false},
        {"Ctrl+E is readline's", Qt::Key_E, Qt::ControlModifier, std::nullopt, "\x05", "before", false},
        {"Ctrl+Shift+K is the application's", Qt::Key_K, ctrlShift, std::nullopt, "", "before", false},
        {"Ctrl+Shift+A is Ctrl+A", Qt::Key_A, ctrlShift, std::nullopt, "\x01", "before", false},
        {"Tab is the program's, not a focus move", Qt::Key_Tab, Qt::NoModifier, std::nullopt, "\t", "before", false},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, std::nullopt, "\x1b[Z", "before", false},
        {"Enter", Qt::Key_Return, Qt::NoModifier, std::nullopt, "\r", "before", false},
        {"Up", Qt::Key_Up, Qt::NoModifier, std::nullopt, "\x1b[A", "before", false},
        {"Alt+B", Qt::Key_B, Qt::AltModifier, std::nullopt, "\x1b" "b", "before", false},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, std::nullopt, "\x1b", "before", false},
    };
    for (const KeyCase &c : cases) {
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        if (c.selected)
            selection->setSelection(*c.selected);
        else
            selection->clear();
        takeSent();
        QTest::keyClick(view.get(), Qt::Key(c.key), c.mods);
        EXPECT_EQ(takeSent(), c.sent) << c.name;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboard) << c.name;
        EXPECT_EQ(selection->hasSelection(), c.selectionKept) << c.name;
        EXPECT_EQ(QApplication::focusWidget(), view.get()) << c.name;
    }
    // The screen's own chords go neither to the program nor anywhere else in the view.
    view->setHostKeys({QKeyCombination(Qt::ControlModifier, Qt::Key_F), QKeyCombination(Qt::ControlModifier, Qt::Key_1)});
    takeSent();
    QTest::keyClick(view.get(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(view.get(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(takeSent(), QByteArray());
    QTest::keyClick(view.get(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(takeSent(), QByteArray(1, '\0')); // Ctrl+2 is NUL, as xterm sends it
    // Bracketed paste through the key.
    emulator->write("\x1b[?2004h");
    QGuiApplication::clipboard()->setText(QStringLiteral("ls\n"));
    QTest::keyClick(view.get(), Qt::Key_V, ctrlShift);
    EXPECT_EQ(takeSent(), QByteArray("\x1b[200~ls\r\x1b[201~"));
}

TEST_F(TerminalViewTest, MouseGoesToAProgramThatTracksItElseSelects) {
    emulator->write("first line\r\nsecond line\r\n");
    // No tracking: a drag selects, a click clears.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, cellEdge(0, 0));
    QTest::mouseMove(view->viewport(), cellEdge(6, 1));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cellEdge(6, 1));
    ASSERT_TRUE(selection->hasSelection());
    EXPECT_EQ(TerminalCopyUtil::terminalSelectionText(*emulator, *selection->selection()), "first line\nsecond");
    EXPECT_EQ(takeSent(), QByteArray());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellCentre(2, 0));
    EXPECT_FALSE(selection->hasSelection());

    // Tracking with SGR: clicks are reported, nothing is selected.
    emulator->write("\x1b[?1000h\x1b[?1006h");
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, cellCentre(4, 2));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cellCentre(4, 2));
    EXPECT_EQ(takeSent(), QByteArray("\x1b[<0;5;3M\x1b[<0;5;3m"));
    EXPECT_FALSE(selection->hasSelection());

    // Suspended reporting: the drag selects locally again.
    selection->suspendMouseReporting();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, cellEdge(0, 1));
    QTest::mouseMove(view->viewport(), cellEdge(6, 1));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cellEdge(6, 1));
    selection->resumeMouseReporting();
    EXPECT_EQ(takeSent(), QByteArray());
    ASSERT_TRUE(selection->hasSelection());
    EXPECT_EQ(TerminalCopyUtil::terminalSelectionText(*emulator, *selection->selection()), "second");
}

TEST_F(TerminalViewTest, WheelScrollsHistoryOrGoesToTheProgram) {
    QByteArray lines;
    for (int i = 0; i < 100; ++i) lines += "line " + QByteArray::number(i) + "\r\n";
    emulator->write(lines);
    settle();
    const int bottom = view->topLine();
    ASSERT_EQ(bottom, emulator->scrollbackCount());
    QWheelEvent up(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &up);
    const int scrolled = view->topLine();
    EXPECT_LT(scrolled, bottom);
    EXPECT_EQ(takeSent(), QByteArray());
    // Output while scrolled up keeps the lines shown; typing returns to the bottom.
    emulator->write("more\r\n");
    settle();
    EXPECT_EQ(view->topLine(), scrolled);
    QTest::keyClick(view.get(), Qt::Key_X);
    settle();
    EXPECT_EQ(view->topLine(), emulator->scrollbackCount());
    takeSent();

    // The alternate screen: arrow keys, or wheel reports while the program tracks the mouse.
    emulator->write("\x1b[?1049h");
    settle();
    QApplication::sendEvent(view->viewport(), &up);
    EXPECT_EQ(takeSent(), QByteArray("\x1b[A\x1b[A\x1b[A")); // three lines a notch
    emulator->write("\x1b[?1000;1006h");
    QWheelEvent down(QPointF(1, 1), view->mapToGlobal(QPointF(1, 1)), QPoint(), QPoint(0, -40), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &down);
    EXPECT_EQ(takeSent(), QByteArray("\x1b[<65;1;1M"));
    view->setAlternateScroll(false);
    QApplication::sendEvent(view->viewport(), &up);
    EXPECT_EQ(takeSent(), QByteArray());
}

TEST_F(TerminalViewTest, LinesDroppedFromTheScrollbackMoveTheSelectionAndTheView) {
    emulator->setScrollbackLimit(50);
    QByteArray lines;
    for (int i = 0; i < 80; ++i) lines += "row " + QByteArray::number(i) + "\r\n";
    emulator->write(lines);
    settle();
    view->scrollToLine(10);
    settle();
    const int top = view->topLine();
    const QString shown = TerminalCopyUtil::_lineSegmentText(emulator->line(top), {}, {});
    selection->setSelection({{0, top}, {6, top}});
    emulator->write("a\r\nb\r\nc\r\n"); // three lines drop off the scroll-back's top
    settle();
    EXPECT_EQ(TerminalCopyUtil::_lineSegmentText(emulator->line(view->topLine()), {}, {}), shown);
    ASSERT_TRUE(selection->hasSelection());
    EXPECT_EQ(TerminalCopyUtil::terminalSelectionText(*emulator, *selection->selection()), shown);
}

TEST_F(TerminalViewTest, ABurstKeepsTheEventLoopAnsweringWithOneRepaintPerFrame) {
    QByteArray chunk;
    for (int i = 0; chunk.size() < 64 * 1024; ++i)
        chunk += "2024-05-01T12:00:00.123Z INFO [worker-" + QByteArray::number(i % 16) + "] request id=" + QByteArray::number(i) +
                 " status=200\r\n";
    settle();
    PaintClock paints(view->viewport());
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> ticks;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticks.push_back(clock.elapsed()); });
    ticker.start(10);
    qint64 fed = 0;
    while (fed < 50ll * 1024 * 1024) {
        emulator->feed(chunk);
        fed += chunk.size();
    }
    bool drained = false;
    QObject::connect(emulator.get(), &TerminalEmulator::drained, [&] { drained = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return drained; }, 240000)) << "the burst was not parsed in time";
    const qint64 elapsed = clock.elapsed();
    settle();
    ticker.stop();

    ASSERT_GE(ticks.size(), 3u);
    qint64 longest = ticks.front();
    for (size_t i = 1; i < ticks.size(); ++i) longest = std::max(longest, ticks[i] - ticks[i - 1]);
    EXPECT_LT(longest, 750) << "the event loop stood still for " << longest << " ms of " << elapsed;
    // The view showed the output as it came, at most once a frame.
    EXPECT_GE(paints.paints.size(), 2u);
    EXPECT_LE(qint64(paints.paints.size()), elapsed / TerminalView::kFrameMilliseconds + 3);
    // Everything arrived: the screen ends with the last line fed, wrapped rows joined.
    const int last = emulator->lineCount() - 2;
    const QString tail = TerminalCopyUtil::terminalSelectionText(*emulator, {{0, last - 3}, {emulator->columns(), last}});
    EXPECT_TRUE(tail.endsWith(QString::fromLatin1(chunk.split('\r').value(chunk.count('\r') - 1).mid(1)))) << tail.toStdString();
}

TEST_F(TerminalViewTest, AViewOutlivingItsEmulatorDrawsNothing) {
    emulator->write("text");
    emulator.reset();
    view->viewport()->repaint();
    QTest::keyClick(view.get(), Qt::Key_A);
    QTest::mouseClick(view->viewport(), Qt::LeftButton);
    SUCCEED();
}

// Paints a sample of real output; with WF_TERMINAL_SHOTS=<folder> it also writes the PNGs to
// look at.
TEST_F(TerminalViewTest, PaintsColoursWideGlyphsTheSelectionAndTheCursor) {
    const QByteArray sample =
        "\x1b[1;32muser@box\x1b[0m:\x1b[1;34m~/src\x1b[0m$ ls --color\r\n"
        "\x1b[1;34mdocs\x1b[0m  \x1b[1;32mbuild.sh\x1b[0m  README.md  \x1b[41;97m alert \x1b[0m\r\n"
        "\x1b[31mred \x1b[32mgreen \x1b[33myellow \x1b[34mblue \x1b[35mmagenta \x1b[36mcyan\x1b[0m\r\n"
        "\x1b[38;5;208m256-colour orange\x1b[0m \x1b[38;2;255;105;180mRGB pink\x1b[0m \x1b[1mbold\x1b[0m "
        "\x1b[3mitalic\x1b[0m \x1b[4munder\x1b[0m \x1b[9mstrike\x1b[0m \x1b[7mreverse\x1b[0m\r\n"
        "中文字符 日本語 한국어 | 😀 👍 ✅ 🚀 | done\r\n"
        "\x1b[1;32muser@box\x1b[0m:\x1b[1;34m~/src\x1b[0m$ ";
    emulator->write(sample);
    selection->setSelection({{0, emulator->scrollbackCount() + 2}, {10, emulator->scrollbackCount() + 2}});
    settle();
    const QString folder = qEnvironmentVariable("WF_TERMINAL_SHOTS");
    for (const bool dark : {true, false}) {
        AppTheme::apply(dark);
        settle();
        const QImage shot = view->grab().toImage();
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            shot.save(folder + (dark ? "/terminal-dark.png" : "/terminal-light.png"));
        }
        const QSizeF cell = view->cellSize();
        const qreal ratio = shot.devicePixelRatio();
        auto pixel = [&](qreal x, qreal y) { return shot.pixelColor(int(x * ratio), int(y * ratio)); };
        // The "alert" badge: its background is the ANSI red.
        const int alertColumn = QString("docs  build.sh  README.md  ").size();
        EXPECT_EQ(pixel((alertColumn + 0.1) * cell.width(), 1.05 * cell.height()), TerminalLook::standard().ansi[1]);
        // Untouched cells show the background.
        EXPECT_EQ(pixel(view->viewport()->width() - 2, 3.5 * cell.height()), TerminalLook::standard().background);
        // The cursor block sits after the prompt: lighter than the background.
        const TerminalPosition cursor = emulator->cursor();
        const QColor under = pixel((cursor.column + 0.5) * cell.width(), (cursor.row + 0.9) * cell.height());
        EXPECT_GT(under.lightness(), TerminalLook::standard().background.lightness() + 40);
    }
    AppTheme::apply(false);

    // A full-screen program on the alternate screen.
    emulator->write("\x1b[?1049h\x1b[H\x1b[2J\x1b[7m  top - 12:00:00 up 1 day  \x1b[K\x1b[0m\r\n"
                    "\x1b[1mPID   USER   %CPU  COMMAND\x1b[0m\r\n"
                    "  1   root    0.3  init\r\n"
                    "\x1b[42;30m 42   me     97.0  yes \x1b[K\x1b[0m\r\n"
                    "\x1b[6;2H┌──────────┐\x1b[7;2H│ box text │\x1b[8;2H├──────────┤\x1b[9;2H│ ░▒▓█ ▀▄  │\x1b[10;2H└──────────┘"
                    "\x1b[20;1H\x1b[44;37m F1 Help  F10 Quit \x1b[K\x1b[0m");
    settle();
    const QImage alt = view->grab().toImage();
    if (!folder.isEmpty()) alt.save(folder + "/terminal-alt-screen.png");
    const qreal ratio = alt.devicePixelRatio();
    const QSizeF cell = view->cellSize();
    EXPECT_EQ(alt.pixelColor(int(2 * ratio), int(cell.height() * 0.1 * ratio)), TerminalLook::standard().foreground);
    // The box's left side runs on through the row boundaries: no gap between "│" and "├".
    for (const int boundary : {6, 7, 8, 9}) {
        int lit = 0;
        for (int dx = -2; dx <= 2; ++dx) {
            const QColor c = alt.pixelColor(int((1.5 * cell.width() + dx) * ratio), int(boundary * cell.height() * ratio));
            lit += c.lightness() > TerminalLook::standard().background.lightness() + 40 ? 1 : 0;
        }
        EXPECT_GT(lit, 0) << "gap at the boundary above row " << boundary;
    }
}

} // namespace terminal_view_test
