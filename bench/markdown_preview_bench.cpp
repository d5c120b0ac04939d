// The Markdown editor's preview refresh with its header counts (parse, build, first paint
// offscreen) of generated 1 MB and 5 MB documents, alternated round by round in the same run
// with `cmark-gfm -e table -e strikethrough -e autolink -e tasklist` (the parse alone) and
// `pandoc -f gfm -t html` on the same text (both from scripts/install-deps.sh --bench). The aim:
// a 1 MB refresh within the 180 ms preview delay.
//   markdown_preview_bench [--runs=R] [--phases=MB] [google benchmark flags]
// --phases=MB times the parts of one warm refresh of an MB document instead.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>
#include <cstdio>

#include "bench_support.h"
#include "presentation/screens/markdown/markdown_converters.h"
#include "presentation/screens/markdown/markdown_preview.h"

namespace {

std::map<int, bench_support::Alternation> g_alt;

QString mdBenchDocument(int bytes) {
    QString out;
    int i = 0;
    while (out.size() < bytes) {
        out += QStringLiteral("## Section %1\n\nA paragraph with **bold**, *italic*, `code` and a [link](https://example.com/%1).\n\n"
                              "- item one\n- [x] item two\n\n| A | B |\n|---|---|\n| %1 | x |\n\n```js\nconst v = %1;\n```\n\n> quoted %1\n\n")
                   .arg(i++);
    }
    return out;
}

void BM_Refresh(benchmark::State &state) {
    const int mb = int(state.range(0));
    const QString text = mdBenchDocument(mb * 1024 * 1024);
    const QByteArray bytes = text.toUtf8();
    const QString cmark = QStandardPaths::findExecutable(QStringLiteral("cmark-gfm"));
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    if (cmark.isEmpty() || pandoc.isEmpty()) return state.SkipWithError("cmark-gfm or pandoc missing (scripts/install-deps.sh --bench)");
    mdview::MarkdownPreviewPane pane;
    pane.resize(640, 800);
    pane.show();
    auto timed = [](auto run) {
        QElapsedTimer t;
        t.start();
        return run() ? double(t.nsecsElapsed()) / 1e6 : -1.0;
    };
    bench_support::alternate(state, g_alt[mb],
                             {{"ours", [&] {
                                   return timed([&] {
                                       const mdview::DocumentStats s = mdview::DocumentStats::of(text);
                                       pane.setMarkdown(text);
                                       // What the event loop does before the first paint: lay
                                       // the views out; then it frees the views replaced.
                                       QCoreApplication::processEvents();
                                       const QPixmap shot = pane.grab();
                                       QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                                       return s.wordCount > 0 && !shot.isNull();
                                   });
                               }},
                              {"cmark", [&] {
                                   return timed([&] {
                                       return bench_support::runTool(cmark, {"-e", "table", "-e", "strikethrough", "-e", "autolink", "-e", "tasklist"}, bytes)
                                                  .exitCode == 0;
                                   });
                               }},
                              {"pandoc", [&] {
                                   return timed([&] { return bench_support::runTool(pandoc, {"-f", "gfm", "-t", "html"}, bytes).exitCode == 0; });
                               }}});
}

int mdBenchPhases(int mb) {
    const QString text = mdBenchDocument(mb * 1024 * 1024);
    mdview::MarkdownPreviewPane pane;
    pane.resize(640, 800);
    pane.show();
    for (int round = 0; round < 2; ++round) {
        QElapsedTimer t;
        t.start();
        auto lap = [&] {
            const double ms = double(t.nsecsElapsed()) / 1e6;
            t.restart();
            return ms;
        };
        const int words = mdview::DocumentStats::of(text).wordCount;
        const double stats = lap();
        const qsizetype blocks = mdview::previewBlocks(text).size();
        const double parse = lap();
        pane.setMarkdown(text);
        const double build = lap();
        QCoreApplication::processEvents();
        const double layout = lap();
        const QPixmap shot = pane.grab();
        const double paint = lap();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double freed = lap();
        std::printf("%s %d MB: counts %.1f ms (%d words), blocks alone %.1f ms (%lld), setMarkdown %.1f ms, layout %.1f ms, "
                    "paint %.1f ms, old views freed %.1f ms, peak RSS %.0f MB, RSS now %.0f MB\n",
                    round ? "warm" : "cold", mb, stats, words, parse, qlonglong(blocks), build, layout, paint, freed,
                    double(bench_support::peakResidentBytes()) / (1024 * 1024), double(bench_support::residentBytes()) / (1024 * 1024));
        (void)shot;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = bench_support::intFlag(argc, argv, "runs", 6);
    if (const int mb = bench_support::intFlag(argc, argv, "phases", 0); mb > 0) return mdBenchPhases(mb);
    benchmark::RegisterBenchmark("markdown/preview_refresh", BM_Refresh)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(rounds);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nwarm rounds after the first, load average %.2f on %d cores\n", bench_support::loadAverage(), QThread::idealThreadCount());
    for (const auto &[mb, alt] : g_alt) {
        bench_support::printAlternated(alt, std::to_string(mb) + " MB refresh / cmark-gfm parse", "ours", "cmark");
        bench_support::printAlternated(alt, std::to_string(mb) + " MB refresh / pandoc", "ours", "pandoc");
    }
    return 0;
}
