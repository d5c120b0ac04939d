// The Markdown editor's exports of generated documents, alternated round by round in one run:
// the PDF of a 1 MB document against `pandoc -f gfm -t html` piped into `wkhtmltopdf`, and the
// HTML page of a 5 MB document against `pandoc -s -f gfm -t html` (both from
// scripts/install-deps.sh --bench).
//   markdown_export_bench [--runs=R] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "bench_support.h"
#include "presentation/screens/markdown/markdown_converters.h"
#include "presentation/screens/markdown/markdown_pdf.h"

namespace {

std::map<std::string, bench_support::Alternation> g_alt;

QString mdExportBenchDocument(int bytes) {
    QString out;
    int i = 0;
    while (out.size() < bytes) {
        out += QStringLiteral("## Section %1\n\nA paragraph with **bold**, *italic*, `code` and a [link](https://example.com/%1).\n\n"
                              "- item one\n- [x] item two\n\n| A | B |\n|---|---|\n| %1 | x |\n\n```js\nconst v = %1;\n```\n\n> quoted %1\n\n")
                   .arg(i++);
    }
    return out;
}

double mdExportTimed(const std::function<bool()> &run) {
    QElapsedTimer t;
    t.start();
    return run() ? double(t.nsecsElapsed()) / 1e6 : -1.0;
}

void BM_Pdf(benchmark::State &state) {
    const QString text = mdExportBenchDocument(1024 * 1024);
    const QByteArray bytes = text.toUtf8();
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    const QString wkhtml = QStandardPaths::findExecutable(QStringLiteral("wkhtmltopdf"));
    if (pandoc.isEmpty() || wkhtml.isEmpty()) return state.SkipWithError("pandoc or wkhtmltopdf missing (scripts/install-deps.sh --bench)");
    QTemporaryDir dir;
    const QString out = dir.filePath("peer.pdf");
    bench_support::alternate(state, g_alt["pdf"],
                             {{"ours", [&] {
                                   return mdExportTimed([&] {
                                       return !mdview::MarkdownToPdf::toPdf(mdview::MarkdownToPdf::build(text, "bench.md")).isEmpty();
                                   });
                               }},
                              {"pandoc+wkhtmltopdf", [&] {
                                   return mdExportTimed([&] {
                                       const auto html = bench_support::runTool(pandoc, {"-f", "gfm", "-t", "html"}, bytes);
                                       if (html.exitCode != 0) return false;
                                       return bench_support::runTool(wkhtml, {"-q", "-", out}, html.out).exitCode == 0;
                                   });
                               }}});
}

void BM_Html(benchmark::State &state) {
    const QString text = mdExportBenchDocument(5 * 1024 * 1024);
    const QByteArray bytes = text.toUtf8();
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    if (pandoc.isEmpty()) return state.SkipWithError("pandoc missing (scripts/install-deps.sh --bench)");
    bench_support::alternate(state, g_alt["html"],
                             {{"ours", [&] { return mdExportTimed([&] { return !mdview::MarkdownToHtml::convertFull(text, "bench.md").isEmpty(); }); }},
                              {"pandoc", [&] {
                                   return mdExportTimed([&] { return bench_support::runTool(pandoc, {"-s", "-f", "gfm", "-t", "html"}, bytes).exitCode == 0; });
                               }}});
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = bench_support::intFlag(argc, argv, "runs", 6);
    benchmark::RegisterBenchmark("markdown/export_pdf_1mb", BM_Pdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(rounds);
    benchmark::RegisterBenchmark("markdown/export_html_5mb", BM_Html)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(rounds);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nwarm rounds after the first, load average %.2f on %d cores\n", bench_support::loadAverage(), QThread::idealThreadCount());
    if (g_alt.count("pdf")) bench_support::printAlternated(g_alt["pdf"], "1 MB PDF / pandoc | wkhtmltopdf", "ours", "pandoc+wkhtmltopdf");
    if (g_alt.count("html")) bench_support::printAlternated(g_alt["html"], "5 MB HTML page / pandoc -s", "ours", "pandoc");
    return 0;
}
