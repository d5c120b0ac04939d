// Sharing a board of 2,000 cards with checklists: our encode (JSON, gzip, base64) and the
// file-drop PUT to a loopback fake, against `gzip -c | base64 -w0 | curl -T -` sending the same
// JSON to the same fake, as whole runs of each side alternated round by round. The peer's
// time includes starting its three programs; ours is one in-process operation with a warm
// network manager, so the ratio says what a user waits for, not which deflate is faster.
// curl is told not to wait for "100 Continue", which would add its one-second pause.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>

#include "bench_support.h"
#include "domain/services/projects/board_share.h"
#include "loopback_server_thread.h"
#include "support/loopback_http_server.h"

namespace {

bench_support::LoopbackServerThread &boardShareServer() {
    static bench_support::LoopbackServerThread s(
        [](const HttpExchange &) { return HttpAnswer{200, "https://drop.example/board.txt", "text/plain"}; });
    return s;
}

Json boardShareBoard() {
    Project p{QStringLiteral("p"), QStringLiteral("Bench board"), QStringLiteral("A board for the benchmark"), 2,
              {QDateTime(QDate(2025, 1, 1), QTime(8, 0)), 0}};
    QList<KanbanColumn> cols;
    for (int i = 0; i < 5; ++i) cols << KanbanColumn{QStringLiteral("col%1").arg(i), QStringLiteral("Column %1").arg(i), p.id, i, 0xFF3B82F6};
    QList<TaskItem> cards;
    for (int i = 0; i < 2000; ++i) {
        TaskItem t;
        t.id = QStringLiteral("card-%1-%2").arg(i).arg(i * 7919 % 10007);
        t.title = QStringLiteral("Card number %1 with a title of ordinary length").arg(i);
        if (i % 3 == 0) t.description = QStringLiteral("Some notes about card %1\nand a second line").arg(i);
        t.priority = TaskPriority(i % 4);
        t.createdAt = {QDateTime(QDate(2025, 1, 1), QTime(8, 0)).addSecs(i), 123};
        t.projectId = p.id;
        t.columnId = cols[i % 5].id;
        t.order = i / 5;
        t.labels = {QStringLiteral("#3B82F6")};
        for (int k = 0; k < 4; ++k)
            t.subTasks << SubTask{QStringLiteral("s%1-%2").arg(i).arg(k), QStringLiteral("step %1 of the card").arg(k), k % 2 == 0};
        cards << t;
    }
    return BoardShare::boardJson(p, cols, cards);
}

bench_support::Alternation g_share;

void BM_ShareVsShellPipeline(benchmark::State &state) {
    const Json board = boardShareBoard();
    const QString jsonPath = bench_support::writeFile(bench_support::scratchDir().filePath("board.json"), QByteArray::fromStdString(board.dump()));
    const QString url = boardShareServer().baseUrl();
    const BoardShare::Endpoints endpoints{url, url};
    bench_support::alternate(
        state, g_share,
        {{"ours",
          [&] {
              QElapsedTimer t;
              t.start();
              const auto shared = BoardShare::upload(BoardShare::encode(board), endpoints);
              if (!bench_support::idleUntilFinished(shared, 60000) || !shared.result()) return -1.0;
              return double(t.nsecsElapsed()) / 1e6;
          }},
         {"pipeline", [&] {
              QElapsedTimer t;
              t.start();
              const auto run = bench_support::runProgram(
                  QStringLiteral("bash"),
                  {QStringLiteral("-c"), QStringLiteral("gzip -c | base64 -w0 | curl -sS --noproxy '*' -H 'Expect:' -H 'Max-Days: 30' -T - \"$1\"/wrenfold-board.txt"),
                   QStringLiteral("share"), url},
                  jsonPath, QString(), QStringLiteral("WF_BENCH"), QStringLiteral("1"));
              return run.exitCode == 0 ? double(t.nsecsElapsed()) / 1e6 : -1.0;
          }}});
}
BENCHMARK(BM_ShareVsShellPipeline)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char **argv) {
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nBoard share, load average %.1f:\n", bench_support::loadAverage());
    bench_support::printAlternated(g_share, "encode and upload 2,000 cards vs gzip|base64|curl", "ours", "pipeline");
    benchmark::Shutdown();
    return 0;
}
