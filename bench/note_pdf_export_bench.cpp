// The PDF export of a 2,000-block notes page with tables and code blocks, compared in the same
// run with the page's Markdown export turned into HTML by `cmark-gfm` and into PDF by
// `wkhtmltopdf` (both from scripts/install-deps.sh --bench). The medians, the ratio and the
// machine's load are printed at the end.
//   note_pdf_export_bench [--blocks=N] [--runs=R] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "bench_support.h"
#include "domain/services/notes/note_export_service.h"

namespace {

Note g_page;
QString g_markdown;
bench_support::Results g_results;

Note makePage(int blocks) {
    Note n;
    n.title = QStringLiteral("Release handbook");
    for (int i = 0; i < blocks; ++i) {
        NoteBlock b;
        b.id = newNoteId();
        switch (i % 10) {
        case 0: b.type = BlockType::h2, b.content = QStringLiteral("Section %1").arg(i / 10); break;
        case 3:
            b.type = BlockType::table;
            b.data = NoteBlockData::encodeTable({{"Task", "Owner", "Due"}, {"Build", "Budi", "Mon"}, {"Test", "Sari", "Tue"}});
            break;
        case 6:
            b.type = BlockType::code;
            b.language = QStringLiteral("sql");
            b.content = QStringLiteral("SELECT id, name\nFROM users\nWHERE id = %1;").arg(i);
            break;
        case 8: b.type = BlockType::bullet, b.content = QStringLiteral("A point about step %1").arg(i); break;
        default:
            b.type = BlockType::paragraph;
            b.content = QStringLiteral("Paragraph %1 explains what the team does next and why it matters.").arg(i);
        }
        n.blocks << b;
    }
    return n;
}

QString subPage(const QString &) { return QStringLiteral("Sub-page"); }

void BM_Ours(benchmark::State &state) {
    bench_support::measure(state, g_results, "ours", [] { return int(NoteExportService::pdfBytes(g_page, subPage).size() / 1024); });
}

void BM_Peers(benchmark::State &state) {
    const QString cmark = QStandardPaths::findExecutable(QStringLiteral("cmark-gfm"));
    const QString wk = QStandardPaths::findExecutable(QStringLiteral("wkhtmltopdf"));
    if (cmark.isEmpty() || wk.isEmpty()) return state.SkipWithError("cmark-gfm or wkhtmltopdf missing (scripts/install-deps.sh --bench)");
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("page.pdf"));
    bench_support::measure(state, g_results, "peers", [&] {
        const auto html = bench_support::runTool(cmark, {QStringLiteral("-e"), QStringLiteral("table")}, g_markdown.toUtf8());
        if (html.exitCode != 0) return -1;
        const auto pdf = bench_support::runTool(wk, {QStringLiteral("-q"), QStringLiteral("-"), out}, html.out);
        return pdf.exitCode == 0 ? int(QFileInfo(out).size() / 1024) : -1;
    });
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int blocks = bench_support::intFlag(argc, argv, "blocks", 2000);
    const int iterations = bench_support::intFlag(argc, argv, "runs", 5);
    g_page = makePage(blocks);
    g_markdown = NoteExportService::toMarkdown(g_page, subPage);
    auto tune = [iterations](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
    };
    tune(benchmark::RegisterBenchmark("notes/pdf_export", BM_Ours));
    tune(benchmark::RegisterBenchmark("notes/cmark_gfm_wkhtmltopdf", BM_Peers));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nmedian of the runs, %d blocks, load average %.2f on %d cores (counts: KiB of PDF)\n", blocks,
                bench_support::loadAverage(), QThread::idealThreadCount());
    bench_support::printRatio(g_results, "PDF export / cmark-gfm | wkhtmltopdf", "ours", "peers");
    return 0;
}
