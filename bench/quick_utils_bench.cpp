// The hub's text diff against GNU diff, and the CSV viewer's open, numeric sort and filter
// against miller and ripgrep, on the same files in one run. Sides alternate round by round;
// ours runs in process (reading the files included), the peers as whole processes, all warm.
//   quick_utils_bench --benchmark_min_iters=6 (six rounds, the first one warming, not kept)
#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>

#include "bench_support.h"
#include "domain/services/quick_utils/csv_table.h"
#include "domain/services/quick_utils/text_diff.h"

namespace {

// Two texts of `lines` lines, the second with `changed` of them replaced.
std::pair<QString, QString> diffPair(int lines, int changed, const char *name) {
    QRandomGenerator rng{quint32(lines)};
    QByteArray a, b;
    QList<int> hit;
    for (int i = 0; i < changed; ++i) hit << int(rng.bounded(lines));
    std::sort(hit.begin(), hit.end());
    for (int i = 0, h = 0; i < lines; ++i) {
        const QByteArray line = "line " + QByteArray::number(i) + " of the text, value " + QByteArray::number(rng.bounded(1000)) + '\n';
        a += line;
        if (h < hit.size() && hit[h] == i) {
            b += "changed " + QByteArray::number(i) + '\n';
            while (h < hit.size() && hit[h] == i) ++h;
        } else {
            b += line;
        }
    }
    const QString pa = bench_support::scratchDir().filePath(QString::fromLatin1(name) + QStringLiteral("-a.txt"));
    const QString pb = bench_support::scratchDir().filePath(QString::fromLatin1(name) + QStringLiteral("-b.txt"));
    bench_support::writeFile(pa, a);
    bench_support::writeFile(pb, b);
    return {pa, pb};
}

double oursDiffMs(const QString &pa, const QString &pb) {
    QElapsedTimer t;
    t.start();
    const TextDiff::DiffResult r =
        TextDiff::diffTexts(QString::fromUtf8(bench_support::readFile(pa)), QString::fromUtf8(bench_support::readFile(pb)));
    benchmark::DoNotOptimize(r.added);
    return r.tooDifferent ? -1 : double(t.nsecsElapsed()) / 1e6;
}

void BM_Diff(benchmark::State &state, int lines, int changed, const char *name) {
    const QString diff = QStandardPaths::findExecutable(QStringLiteral("diff"));
    if (diff.isEmpty()) return state.SkipWithError("GNU diff is not installed");
    const auto [pa, pb] = diffPair(lines, changed, name);
    const QString out = bench_support::scratchDir().filePath(QStringLiteral("diff.out"));
    bench_support::Alternation alt;
    bench_support::alternate(state, alt,
                             {{"ours", [&] { return oursDiffMs(pa, pb); }},
                              {"gnu", [&] {
                                   // diff answers 1 when the files differ.
                                   QElapsedTimer t;
                                   t.start();
                                   const auto run = bench_support::runProgram(diff, {QStringLiteral("--minimal"), pa, pb}, {}, out,
                                                                              QStringLiteral("WF_BENCH"), QStringLiteral("1"));
                                   return run.exitCode == 1 ? double(t.nsecsElapsed()) / 1e6 : -1.0;
                               }}});
    bench_support::printAlternated(alt, std::string("diff ") + name, "ours", "gnu");
}

// A 1,000,000-row, 10-column file: a numeric column, words, and one rare word.
QString csvFile() {
    static const QString path = [] {
        QRandomGenerator rng(1000000);
        QByteArray text = "id,amount,name,city,code,a,b,c,d,e\n";
        static const char *words[] = {"alpha", "beta", "gamma", "delta", "omega", "sigma"};
        for (int i = 0; i < 1000000; ++i) {
            text += QByteArray::number(i) + ',' + QByteArray::number(rng.bounded(1000000) / 100.0) + ',' + words[rng.bounded(6)] + ',' +
                    (i % 250000 == 7 ? "Zanzibar" : words[rng.bounded(6)]) + ",x" + QByteArray::number(rng.bounded(100)) +
                    ",1,2,3,4,5\n";
        }
        return bench_support::writeFile(bench_support::scratchDir().filePath(QStringLiteral("big.csv")), text);
    }();
    return path;
}

void BM_CsvOpenSortFilter(benchmark::State &state) {
    const QString mlr = QStandardPaths::findExecutable(QStringLiteral("mlr"));
    const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
    if (mlr.isEmpty() || rg.isEmpty()) return state.SkipWithError("mlr or rg is not installed (scripts/install-deps.sh --bench)");
    const QString path = csvFile();
    const QString out = bench_support::scratchDir().filePath(QStringLiteral("csv.out"));
    Csv::CsvTable table;
    auto ms = [](QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; };
    auto peer = [&](const QString &program, const QStringList &args) {
        QElapsedTimer t;
        t.start();
        const auto run = bench_support::runProgram(program, args, {}, out, QStringLiteral("WF_BENCH"), QStringLiteral("1"));
        return run.exitCode == 0 ? ms(t) : -1.0;
    };
    bench_support::Alternation alt;
    bench_support::alternate(state, alt,
                             {{"open", [&] {
                                   QElapsedTimer t;
                                   t.start();
                                   table = Csv::CsvTable();
                                   table.open(path, Csv::readCsvBytes(bench_support::readFile(path)));
                                   benchmark::DoNotOptimize(table.displayRows().size());
                                   return ms(t);
                               }},
                              {"sort", [&] {
                                   QElapsedTimer t;
                                   t.start();
                                   table.search.clear();
                                   table.sortColumn = -1;
                                   table.tapHeading(1);
                                   benchmark::DoNotOptimize(table.displayRows().size());
                                   return ms(t);
                               }},
                              {"filter", [&] {
                                   QElapsedTimer t;
                                   t.start();
                                   table.sortColumn = -1;
                                   table.search = QStringLiteral("zanzibar");
                                   const size_t n = table.displayRows().size();
                                   return n == 4 ? ms(t) : -1.0;
                               }},
                              {"mlr", [&] { return peer(mlr, {"--icsv", "--ojson", "sort", "-nf", "amount", path}); }},
                              {"rg", [&] { return peer(rg, {"-c", "-i", "zanzibar", path}); }}});
    std::printf("  rows of the opened table: %lld\n", static_cast<long long>(table.rows.size()));
    bench_support::printAlternated(alt, "open (read, parse, view ready) vs mlr sort -nf", "open", "mlr");
    bench_support::printAlternated(alt, "numeric sort alone vs mlr sort -nf", "sort", "mlr");
    bench_support::printAlternated(alt, "filter for a rare word vs rg -c -i", "filter", "rg");
}

} // namespace

BENCHMARK_CAPTURE(BM_Diff, lines50k, 50000, 500, "50k-1pct")->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Diff, lines200k, 200000, 200, "200k-0.1pct")->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvOpenSortFilter)->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
