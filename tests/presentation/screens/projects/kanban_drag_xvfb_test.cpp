// One real drag on a real X display: the test starts Xvfb, runs this test binary again on it
// as the board (KanbanDragXvfbTest.BoardOnTheDisplay, which does nothing unless started so),
// and drives the pointer with xdotool: press on card X, move over the slot between A and B of
// the other column, release. Without Xvfb or xdotool the test skips locally and fails on CI.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "presentation/screens/projects/kanban_card.h"
#include "presentation/screens/projects/kanban_column_widget.h"
#include "presentation/screens/projects/project_detail_screen.h"
#include "support/board_fixture.h"

namespace kanban_drag_xvfb_test {

namespace {

using namespace boardfixture;

constexpr const char *kOutEnv = "WF_KANBAN_DRAG_OUT";

bool kanbanDragRun(const QString &program, const QStringList &args, const QString &display) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    return p.exitCode() == 0;
}

void kanbanDragStop(QProcess &p) {
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(3000)) p.kill();
    p.waitForFinished(3000);
}

QByteArray kanbanDragWaitFor(const QString &path, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < limitMs) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray text = f.readAll();
            if (text.endsWith('\n')) return text.trimmed();
        }
        QTest::qWait(50);
    }
    return {};
}

class KanbanDragXvfbTest : public BoardTest {};

// The board side, on the display the driving test gives it.
TEST_F(KanbanDragXvfbTest, BoardOnTheDisplay) {
    const QString out = qEnvironmentVariable(kOutEnv);
    if (out.isEmpty()) GTEST_SKIP() << "runs only when the drag test starts it";
    seed({project("p", "Alpha")}, {column("k", "p", "Doing", 0), column("m", "p", "Done", 1)},
         {card("A", "p", "k", 0), card("B", "p", "k", 1), card("X", "p", "m", 0)});
    ProjectDetailScreen screen(*projects().projectById("p"));
    screen.setGeometry(0, 0, 1100, 760);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen, 10000));
    ASSERT_TRUE(testawait::spinUntil([&] { return screen.isStarted(); }, 10000));
    settle();
    QTest::qWait(300);
    KanbanColumnWidget *k = nullptr, *m = nullptr;
    for (KanbanColumnWidget *c : screen.columnViews()) (c->column().id == "k" ? k : m) = c;
    ASSERT_TRUE(k && m);
    KanbanCard *x = m->cardViews().value(0);
    KanbanDropTarget *slot = k->dropTargets().value(1);
    ASSERT_TRUE(x && slot);
    const QPoint from = x->mapToGlobal(QPoint(x->width() / 2, x->height() / 2));
    const QPoint to = slot->mapToGlobal(QPoint(slot->width() / 2, slot->height() / 2));
    {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("%1 %2 %3 %4\n").arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y()).toUtf8());
    }
    const bool moved = testawait::spinUntil(
        [&] {
            const auto cards = tasks().byColumn("k");
            return cards.size() == 3;
        },
        20000);
    testawait::await(tasks().whenSaved(), 5000);
    settle();
    QStringList ids;
    for (const TaskItem &t : tasks().byColumn("k")) ids << t.id;
    QFile result(out + ".result");
    ASSERT_TRUE(result.open(QIODevice::WriteOnly));
    result.write(QStringLiteral("%1 %2 %3\n").arg(moved ? "moved" : "still").arg(ids.join(',')).arg(tasks().activityOf("p").size()).toUtf8());
}

TEST(KanbanDragXvfb, APointerDragMovesTheCardAndLogsIt) {
    const bool have = !QStandardPaths::findExecutable("Xvfb").isEmpty() && !QStandardPaths::findExecutable("xdotool").isEmpty();
    if (!have) {
        if (testenv::onCi()) FAIL() << "Xvfb and xdotool are needed on CI";
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    }
    QProcess x;
    x.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x900x24", "-nolisten", "tcp"});
    ASSERT_TRUE(x.waitForStarted(5000));
    QElapsedTimer t;
    t.start();
    while (!x.canReadLine() && t.elapsed() < 10000) x.waitForReadyRead(100);
    const QString display = ":" + QString::fromUtf8(x.readLine()).trimmed();
    ASSERT_NE(display, ":");

    QTemporaryDir dir;
    const QString out = dir.filePath("coords");
    QProcess board;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert(kOutEnv, out);
    env.remove("WF_TEST_HOME");
    board.setProcessEnvironment(env);
    board.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    board.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=KanbanDragXvfbTest.BoardOnTheDisplay"});
    ASSERT_TRUE(board.waitForStarted(5000));
    const QList<QByteArray> p = kanbanDragWaitFor(out, 30000).split(' ');
    if (p.size() != 4) {
        kanbanDragStop(board);
        kanbanDragStop(x);
        FAIL() << "the board did not come up on the display";
    }
    const int fx = p[0].toInt(), fy = p[1].toInt(), tx = p[2].toInt(), ty = p[3].toInt();
    // Press, a few steps to start the drag and reach the slot, a pause over it, release.
    QStringList steps = {"mousemove", QString::number(fx), QString::number(fy), "sleep", "0.2", "mousedown", "1", "sleep", "0.1"};
    for (int i = 1; i <= 8; ++i)
        steps << "mousemove" << QString::number(fx + (tx - fx) * i / 8) << QString::number(fy + (ty - fy) * i / 8) << "sleep" << "0.08";
    steps << "mousemove" << QString::number(tx) << QString::number(ty + 1) << "sleep" << "0.4" << "mousemove" << QString::number(tx)
          << QString::number(ty) << "sleep" << "0.3" << "mouseup" << "1";
    const bool driven = kanbanDragRun("xdotool", steps, display);
    const QByteArray result = kanbanDragWaitFor(out + ".result", 30000);
    if (!board.waitForFinished(10000)) kanbanDragStop(board);
    kanbanDragStop(x);
    ASSERT_TRUE(driven);
    EXPECT_EQ(result, "moved A,X,B 1");
}

} // namespace

} // namespace kanban_drag_xvfb_test
