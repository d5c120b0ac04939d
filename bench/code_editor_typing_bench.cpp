// The code editor control on code-like texts of 1, 10 and 100 MB beside a bare QPlainTextEdit
// holding the same text, in one run: a key typed in the middle of the text, undoing the typed
// keys, and finding every match of a word (the editor's find bar; QTextDocument::find over the
// whole document for the bare widget). Both widgets of a size are made once and stay warm; the
// rounds alternate which side goes first. Each sample includes the event processing after the
// action (repaint, the editor's notifications). The medians and ratios are printed at the end.
//   code_editor_typing_bench [--runs=R] [--keys=K] [--mb=1,10,100] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/code_editor_control/code_find_bar.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"

namespace {

int g_runs = 5;
int g_keys = 20;
std::vector<int> g_sizes = {1, 10, 100};
const QString kQuery = QStringLiteral("handler");

const char *const kWords[] = {"const", "value",   "result",  "index",  "count", "buffer", "config",
                              "request", "handler", "status", "render", "widget", "layout", "cursor"};

QString codeText(int mb) {
    std::mt19937 rng(20261219);
    std::uniform_int_distribution<int> word(0, int(std::size(kWords)) - 1), words(3, 10), indent(0, 3);
    std::string s;
    s.reserve(size_t(mb) * 1024 * 1024 + 256);
    while (s.size() < size_t(mb) * 1024 * 1024) {
        s.append(size_t(indent(rng)) * 4, ' ');
        for (int i = 0, n = words(rng); i < n; ++i) s += std::string(kWords[word(rng)]) + (i % 3 == 2 ? "(" : " ");
        s += ");\n";
    }
    return QString::fromStdString(s);
}

using bench_support::median;

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

void typeX(QWidget *w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(w, &release);
}

void toMiddle(QPlainTextEdit *area) {
    QTextCursor c(area->document()->findBlockByNumber(area->document()->blockCount() / 2));
    area->setTextCursor(c);
}

struct Samples {
    std::vector<double> key, undo, find;
};
std::map<std::pair<int, bool>, Samples> g_samples; // (MB, editor side)

// One side's round: keys typed in the middle one by one, undone, then a find of every match.
struct Side {
    virtual ~Side() = default;
    virtual QPlainTextEdit *area() = 0;
    virtual void undo() = 0;
    virtual int findAll() = 0;

    void round(Samples &out) {
        toMiddle(area());
        QCoreApplication::processEvents();
        for (int k = 0; k < g_keys; ++k) {
            QElapsedTimer t;
            t.start();
            typeX(area());
            QCoreApplication::processEvents();
            out.key.push_back(msSince(t));
        }
        QElapsedTimer t;
        t.start();
        undo();
        QCoreApplication::processEvents();
        out.undo.push_back(msSince(t));
        t.restart();
        const int found = findAll();
        QCoreApplication::processEvents();
        out.find.push_back(msSince(t));
        benchmark::DoNotOptimize(found);
        closeFind();
        QCoreApplication::processEvents();
    }
    virtual void closeFind() {}
};

struct EditorSide : Side {
    explicit EditorSide(const QString &text) : host(text) {
        SyntaxCodeEditor::Params p;
        p.controller = &host;
        p.language = QStringLiteral("javascript");
        editor = std::make_unique<SyntaxCodeEditor>(p);
        editor->resize(1100, 800);
        editor->show();
        QCoreApplication::processEvents();
    }
    QPlainTextEdit *area() override { return editor->textArea(); }
    void undo() override { editor->undo(); }
    void closeFind() override { editor->findBar()->closeFindBar(); }
    int findAll() override {
        editor->openFindBar(false);
        editor->findBar()->findField()->setText(QString());
        editor->findBar()->findField()->setText(kQuery);
        return int(editor->findBar()->matches().size());
    }
    CodeTextController host;
    std::unique_ptr<SyntaxCodeEditor> editor;
};

struct BareSide : Side {
    explicit BareSide(const QString &text) {
        edit.setFont(SyntaxCodeEditor::codeFont(13));
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        edit.setPlainText(text);
        edit.resize(1100, 800);
        edit.show();
        QCoreApplication::processEvents();
    }
    QPlainTextEdit *area() override { return &edit; }
    void undo() override { edit.undo(); }
    int findAll() override {
        int n = 0;
        QTextCursor c(edit.document());
        for (;;) {
            c = edit.document()->find(kQuery, c, QTextDocument::FindCaseSensitively);
            if (c.isNull()) break;
            ++n;
        }
        return n;
    }
    QPlainTextEdit edit;
};

void BM_Alternated(benchmark::State &state) {
    const int mb = int(state.range(0));
    const QString text = codeText(mb);
    EditorSide editor(text);
    BareSide bare(text);
    int round = 0;
    for (auto _ : state) {
        // Which side goes first alternates round by round.
        if (round++ % 2 == 0) {
            editor.round(g_samples[{mb, true}]);
            bare.round(g_samples[{mb, false}]);
        } else {
            bare.round(g_samples[{mb, false}]);
            editor.round(g_samples[{mb, true}]);
        }
    }
    const Samples &e = g_samples[{mb, true}];
    state.counters["editor_key_ms"] = median(e.key);
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0) {
            g_runs = std::max(5, std::atoi(argv[i] + 7));
        } else if (std::strncmp(argv[i], "--keys=", 7) == 0) {
            g_keys = std::max(1, std::atoi(argv[i] + 7));
        } else if (std::strncmp(argv[i], "--mb=", 5) == 0) {
            g_sizes.clear();
            for (const QString &n : QString::fromLatin1(argv[i] + 5).split(QLatin1Char(','), Qt::SkipEmptyParts))
                g_sizes.push_back(std::max(1, n.toInt()));
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restArgc = int(rest.size());
    QApplication app(restArgc, rest.data());
    AppTheme::apply(false);
    for (const int mb : g_sizes)
        benchmark::RegisterBenchmark(("alternated/" + std::to_string(mb) + "MB").c_str(), BM_Alternated)
            ->Arg(mb)
            ->Iterations(g_runs)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&restArgc, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nmedians over %d alternated rounds (%d keys a round), ms; ratio = editor / bare QPlainTextEdit\n", g_runs,
                g_keys);
    std::printf("%6s %-8s %10s %10s %8s\n", "size", "action", "editor", "bare", "ratio");
    for (const int mb : g_sizes) {
        const Samples &e = g_samples[{mb, true}], &b = g_samples[{mb, false}];
        const struct {
            const char *name;
            const std::vector<double> &editor, &bare;
        } rows[] = {{"key", e.key, b.key}, {"undo", e.undo, b.undo}, {"find-all", e.find, b.find}};
        for (const auto &r : rows) {
            const double me = median(r.editor), mbare = median(r.bare);
            std::printf("%4dMB %-8s %10.3f %10.3f %8.2f\n", mb, r.name, me, mbare, mbare > 0 ? me / mbare : 0.0);
        }
    }
    return 0;
}
