// The first frame of a 24.5 MB minified JSON file (one line) in the code editor control, which
// shows such a text read-only in pieces, beside a bare QPlainTextEdit showing the same text, in
// one run with the rounds alternating which side goes first. A sample is making the widget,
// giving it the text, showing it and painting it once. Medians and their ratio at the end.
//   code_editor_huge_file_bench [--runs=R] [--mb=size] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench_support.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/code_editor_control/code_edit_rules.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"

namespace {

int g_runs = 5;
double g_mb = 24.5;
std::vector<double> g_editor, g_bare;

QString minifiedJson() {
    std::mt19937 rng(20261219);
    std::uniform_int_distribution<int> digit(0, 999999);
    QString s = QStringLiteral("[");
    const qsizetype target = qsizetype(g_mb * 1024 * 1024);
    for (int i = 0; s.size() < target; ++i)
        s += QStringLiteral("{\"id\":%1,\"name\":\"item-%2\",\"tags\":[\"a\",\"b\"],\"ok\":true},").arg(i).arg(digit(rng));
    s += QStringLiteral("{}]");
    return s;
}

using bench_support::median;

void editorFrame(const QString &text) {
    QElapsedTimer t;
    t.start();
    CodeTextController host(text);
    SyntaxCodeEditor::Params p;
    p.controller = &host;
    p.language = QStringLiteral("json");
    p.degraded = code_edit::isHugeText(text); // as the workspace decides
    SyntaxCodeEditor editor(p);
    editor.resize(1100, 800);
    editor.show();
    QCoreApplication::processEvents();
    (void)editor.grab();
    g_editor.push_back(double(t.nsecsElapsed()) / 1e6);
}

void bareFrame(const QString &text) {
    QElapsedTimer t;
    t.start();
    QPlainTextEdit edit;
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.setPlainText(text);
    edit.resize(1100, 800);
    edit.show();
    QCoreApplication::processEvents();
    (void)edit.grab();
    g_bare.push_back(double(t.nsecsElapsed()) / 1e6);
}

void BM_Alternated(benchmark::State &state) {
    const QString text = minifiedJson();
    int round = 0;
    for (auto _ : state) {
        if (round++ % 2 == 0) {
            editorFrame(text);
            bareFrame(text);
        } else {
            bareFrame(text);
            editorFrame(text);
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            g_runs = std::max(5, std::atoi(argv[i] + 7));
        else if (std::strncmp(argv[i], "--mb=", 5) == 0)
            g_mb = std::max(1.0, std::atof(argv[i] + 5));
        else
            rest.push_back(argv[i]);
    }
    int restArgc = int(rest.size());
    QApplication app(restArgc, rest.data());
    AppTheme::apply(false);
    benchmark::RegisterBenchmark("alternated/one_line_json_first_frame", BM_Alternated)
        ->Iterations(g_runs)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&restArgc, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    const double e = median(g_editor), b = median(g_bare);
    std::printf("\n%.1f MB one-line JSON, first frame, medians over %d alternated rounds: editor %.0f ms, bare "
                "QPlainTextEdit %.0f ms, ratio %.3f\n",
                g_mb, g_runs, e, b, b > 0 ? e / b : 0.0);
    return 0;
}
