// The board's tasks store: load of 10,000 cards from "saved_tasks" (read, decode, sort) against
// jq -c . over the same card texts, one per line (jq's work alone: its run on the texts minus
// its run on an empty file), alternated round by round; and one moveCardToPosition with its
// whole-list save at 2,000 and 10,000 cards (the aim: within a 16 ms frame at 2,000).
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "bench_support.h"
#include "platform/preferences.h"
#include "presentation/providers/tasks_provider.h"

namespace {

QTemporaryDir &kanbanBenchDir() {
    static QTemporaryDir dir;
    return dir;
}

QStringList kanbanCards(int n) {
    QStringList texts;
    texts.reserve(n);
    for (int i = 0; i < n; ++i) {
        TaskItem t;
        t.id = QStringLiteral("card-%1").arg(i);
        t.title = QStringLiteral("Card number %1 with a title of ordinary length").arg(i);
        if (i % 3 == 0) t.description = QStringLiteral("Some notes about card %1\nand a second line").arg(i);
        t.priority = TaskPriority(i % 4);
        t.isCompleted = i % 5 == 0;
        t.createdAt = {QDateTime(QDate(2025, 1, 1), QTime(8, 0)).addSecs(i), 123};
        if (i % 4 == 0) t.dueDate = BoardTime{QDateTime(QDate(2025, 6, 1), QTime(9, 0)), 0};
        t.projectId = QStringLiteral("p%1").arg(i % 5);
        t.columnId = QStringLiteral("col%1").arg(i % 10);
        t.order = i / 10;
        t.labels = {QStringLiteral("#3B82F6"), QStringLiteral("#10B981")};
        t.subTasks = {SubTask{QStringLiteral("s%1").arg(i), QStringLiteral("check it"), i % 2 == 0}};
        texts << t.toJsonString();
    }
    return texts;
}

void kanbanUsePrefs(const QString &name) { Preferences::setInstanceFile(kanbanBenchDir().filePath(name)); }

bench_support::Alternation g_load;
std::map<std::string, double> g_move;

void BM_LoadVsJq(benchmark::State &state) {
    const QStringList texts = kanbanCards(10000);
    kanbanUsePrefs(QStringLiteral("load.ini"));
    Preferences::instance().setStringList(TasksProvider::kTasksKey, texts);
    const QString lines = bench_support::writeFile(kanbanBenchDir().filePath("cards.jsonl"), texts.join('\n').toUtf8());
    const QString empty = bench_support::writeFile(kanbanBenchDir().filePath("empty.jsonl"), QByteArray());
    const QString out = kanbanBenchDir().filePath("jq.out");
    bench_support::alternate(
        state, g_load,
        {{"load",
          [] {
              QElapsedTimer t;
              t.start();
              TasksProvider store;
              if (!bench_support::idleUntilFinished(store.load(), 60000) || store.tasks().size() != 10000) return -1.0;
              return double(t.nsecsElapsed()) / 1e6;
          }},
         {"jq", [&] { return bench_support::peerWorkMs(QStringLiteral("jq"), {"-c", "."}, lines, empty, out); }}});
}
BENCHMARK(BM_LoadVsJq)->Unit(benchmark::kMillisecond)->Iterations(11);

void BM_MoveWithSave(benchmark::State &state) {
    const int n = int(state.range(0));
    kanbanUsePrefs(QStringLiteral("move%1.ini").arg(n));
    Preferences::instance().setStringList(TasksProvider::kTasksKey, kanbanCards(n));
    TasksProvider store;
    if (!bench_support::idleUntilFinished(store.load(), 60000)) return state.SkipWithError("load did not finish");
    int round = 0;
    bench_support::measureMs(state, g_move, std::to_string(n), [&] {
        // Every move changes column, so every round renumbers the target and writes the list.
        const QString card = QStringLiteral("card-%1").arg((round * 7) % n);
        const QString target = QStringLiteral("col%1").arg((round++ * 3 + 1) % 10);
        return bench_support::idleUntilFinished(store.moveCardToPosition(card, target, 2), 60000);
    });
}
BENCHMARK(BM_MoveWithSave)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(21);

} // namespace

int main(int argc, char **argv) {
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nKanban tasks store, load average %.1f:\n", bench_support::loadAverage());
    bench_support::printAlternated(g_load, "load of 10,000 cards vs jq -c . (work alone)", "load", "jq");
    for (const char *n : {"2000", "10000"})
        std::printf("  %-44s %8.2f ms (median)\n", (std::string("move with its save at ") + n + " cards").c_str(), g_move[n]);
    benchmark::Shutdown();
    return 0;
}
