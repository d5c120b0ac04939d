// The highlighter's whole-text parse of generated 1 MB files in sql, javascript, python, json and
// markdown, against Pygments lexing the same texts in the same run (pygments.lex timed inside a
// small Python driver, so the interpreter's start-up is not counted), and one keystroke in the
// code editor control at its 100,000-character colouring limit. After the benchmarks the medians
// in MB/s, the ratios to Pygments and the keystroke time are printed.
//   syntax_highlight_bench [--runs=R] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/utils/syntax_highlighter.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"

namespace {

constexpr qsizetype kBytes = 1 << 20;
int g_runs = 7;

const char *const kWords[] = {"value",   "result",  "index",   "count",  "buffer", "config", "session",
                              "request", "handler", "status",  "update", "render", "layout", "cursor",
                              "stream",  "socket",  "timeout", "retry",  "cache",  "table"};

struct Generator {
    std::mt19937 rng{20240611};
    const char *word() { return kWords[rng() % std::size(kWords)]; }
    int num(int n) { return int(rng() % unsigned(n)); }
};

QString sqlText() {
    Generator g;
    std::string s;
    while (qsizetype(s.size()) < kBytes) {
        switch (g.num(4)) {
        case 0: s += "-- " + std::string(g.word()) + " report\n"; break;
        case 1:
            s += "SELECT u." + std::string(g.word()) + ", COUNT(*) AS n, MAX(o." + g.word() +
                 ")\nFROM users u\nJOIN orders o ON o.user_id = u.id\nWHERE u." + g.word() + " = 'it''s " + g.word() +
                 "' AND o.total > " + std::to_string(g.num(1000)) + ".5\nGROUP BY u." + g.word() + " ORDER BY n DESC LIMIT " +
                 std::to_string(g.num(100)) + ";\n";
            break;
        case 2:
            s += "INSERT INTO " + std::string(g.word()) + " (id, name, created_at) VALUES (" + std::to_string(g.num(99999)) +
                 ", '" + g.word() + "', NOW());\n";
            break;
        default:
            s += "/* " + std::string(g.word()) + "\n   " + g.word() + " */\nUPDATE t SET " + g.word() +
                 " = NULL WHERE id IN (1, 2, 3);\n";
        }
    }
    return QString::fromStdString(s);
}

QString javascriptText() {
    Generator g;
    std::string s;
    while (qsizetype(s.size()) < kBytes) {
        const std::string w = g.word();
        s += "// " + w + " helper\nexport async function " + w + std::to_string(g.num(1000)) + "(req, opts = {}) {\n";
        s += "  const " + w + " = await fetch(`/api/${req." + g.word() + "}/" + g.word() + "`, { method: 'POST' });\n";
        s += "  if (" + w + ".status !== 200 && opts.retry > " + std::to_string(g.num(10)) + ") {\n";
        s += "    throw new Error(\"failed: \" + " + w + ".statusText);\n  }\n";
        s += "  return /^[a-z]+\\d*$/i.test(" + w + ".body) ? " + w + ".json() : null;\n}\n\n";
    }
    return QString::fromStdString(s);
}

QString pythonText() {
    Generator g;
    std::string s;
    while (qsizetype(s.size()) < kBytes) {
        const std::string w = g.word();
        s += "@cached\ndef " + w + std::to_string(g.num(1000)) + "(self, " + g.word() + ", retries=3):\n";
        s += "    \"\"\"Return the " + w + " of the " + g.word() + ".\n\n    Longer text.\n    \"\"\"\n";
        s += "    for i in range(" + std::to_string(g.num(50)) + "):  # " + g.word() + "\n";
        s += "        if self." + w + " is None or len(" + w + ") > 0x" + std::to_string(g.num(255)) + ":\n";
        s += "            print(f'{i}: " + std::string(g.word()) + " {self." + w + "!r}')\n";
        s += "    return {'" + w + "': True, 'n': 1.5e3}\n\n";
    }
    return QString::fromStdString(s);
}

QString jsonText() {
    Generator g;
    std::string s = "[\n";
    while (qsizetype(s.size()) < kBytes) {
        s += "  {\"id\": " + std::to_string(g.num(100000)) + ", \"" + g.word() + "\": \"" + g.word() + " \\\"q\\\" " + g.word() +
             "\", \"score\": -" + std::to_string(g.num(100)) + ".25e2, \"ok\": true, \"tags\": [\"" + g.word() +
             "\", null], \"n\": {\"" + g.word() + "\": false}},\n";
    }
    s += "  {}\n]\n";
    return QString::fromStdString(s);
}

QString markdownText() {
    Generator g;
    std::string s;
    while (qsizetype(s.size()) < kBytes) {
        s += "## " + std::string(g.word()) + " and " + g.word() + "\n\n";
        s += "Some **" + std::string(g.word()) + "** text with *" + g.word() + "* and `" + g.word() +
             "()` and a [link](https://x.test/" + g.word() + ").\n\n";
        s += "- " + std::string(g.word()) + "\n- " + g.word() + "\n  1. nested\n\n> quote " + g.word() + "\n\n";
        s += "```js\nconst " + std::string(g.word()) + " = " + std::to_string(g.num(100)) + ";\n```\n\n";
    }
    return QString::fromStdString(s);
}

struct Sample {
    const char *language;
    const char *pygmentsLexer;
    QString text;
};
std::vector<Sample> g_samples;
std::map<std::string, double> g_oursMs;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_Parse(benchmark::State &state, const Sample *sample) {
    std::vector<double> times;
    size_t nodes = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const auto parsed = syntax::parse(sample->text, QString::fromLatin1(sample->language));
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!parsed) {
            state.SkipWithError("parse failed");
            return;
        }
        nodes = size_t(parsed->size());
    }
    state.counters["top_nodes"] = double(nodes);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample->text.toUtf8().size()));
    g_oursMs[sample->language] = median(times);
}

// One typed character in the middle of a 100,000-character JavaScript text, with the control's
// highlighter, line endings and host copy all in the path.
double keystrokeMs(const QString &typed) {
    // One below the limit, so each typed character brings the text to exactly the limit.
    const QString text = javascriptText().left(SyntaxCodeEditor::kColourLimit - 1);
    CodeTextController host(text);
    SyntaxCodeEditor::Params params;
    params.controller = &host;
    params.language = QStringLiteral("javascript");
    SyntaxCodeEditor editor(params);
    editor.resize(900, 700);
    std::vector<double> times;
    QTextCursor c(editor.textArea()->document());
    for (int i = 0; i < 41; ++i) {
        c.setPosition(int(text.size() / 2) + i);
        QElapsedTimer t;
        t.start();
        c.insertText(typed);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!editor.isColoured()) return -1;
        c.deletePreviousChar();
    }
    return median(times);
}

const char *const kDriver = R"(import sys, time
from pygments import lex
from pygments.lexers import get_lexer_by_name
lexer = get_lexer_by_name(sys.argv[1])
text = open(sys.argv[2], encoding='utf-8').read()
runs = int(sys.argv[3])
times = []
for _ in range(runs):
    t = time.perf_counter()
    for _tok in lex(text, lexer):
        pass
    times.append(time.perf_counter() - t)
times.sort()
print(times[len(times) // 2] * 1000.0)
)";

// Median milliseconds of Pygments on the same text, or -1 when Python or Pygments is missing.
double pygmentsMs(const QTemporaryDir &dir, const Sample &s) {
    const QString file = dir.filePath(QString::fromLatin1(s.language) + QStringLiteral(".txt"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly)) return -1;
    f.write(s.text.toUtf8());
    f.close();
    QString python = QStringLiteral("/usr/bin/python3"); // Debian's, with python3-pygments
    if (!QFile::exists(python)) python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QProcess p;
    p.start(python, {dir.filePath(QStringLiteral("driver.py")), QString::fromLatin1(s.pygmentsLexer), file,
                     QString::number(qMax(1, g_runs / 2))});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return -1;
    bool ok = false;
    const double ms = p.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? ms : -1;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            g_runs = qMax(1, std::atoi(argv[i] + 7));
        else
            rest.push_back(argv[i]);
    }
    int restArgc = int(rest.size());
    QApplication app(restArgc, rest.data());

    g_samples = {{"sql", "sql", sqlText()},
                 {"javascript", "javascript", javascriptText()},
                 {"python", "python", pythonText()},
                 {"json", "json", jsonText()},
                 {"markdown", "markdown", markdownText()}};
    for (const Sample &s : g_samples) {
        benchmark::RegisterBenchmark((std::string("parse/") + s.language).c_str(), BM_Parse, &s)
            ->Iterations(g_runs)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&restArgc, rest.data());
    benchmark::RunSpecifiedBenchmarks();

    QTemporaryDir dir;
    QFile driver(dir.filePath(QStringLiteral("driver.py")));
    if (driver.open(QIODevice::WriteOnly)) driver.write(kDriver);
    driver.close();

    std::printf("\nwhole-text parse, median of %d runs (Pygments: median of %d)\n", g_runs, qMax(1, g_runs / 2));
    for (const Sample &s : g_samples) {
        const double mb = double(s.text.toUtf8().size()) / 1048576.0;
        const double ours = g_oursMs[s.language];
        const double theirs = pygmentsMs(dir, s);
        if (theirs < 0)
            std::printf("  %-11s %8.1f MB/s   Pygments n/a\n", s.language, mb / (ours / 1000.0));
        else
            std::printf("  %-11s %8.1f MB/s   Pygments %6.1f MB/s   ratio %.1fx\n", s.language, mb / (ours / 1000.0),
                        mb / (theirs / 1000.0), theirs / ours);
    }
    // A letter re-colours its line; a backquote opens a template string and re-colours every
    // line down to the next one (the worst case of one key).
    std::printf("\none keystroke at the %d-character limit (javascript), median: letter %.3f ms, backquote %.3f ms\n",
                SyntaxCodeEditor::kColourLimit, keystrokeMs(QStringLiteral("x")), keystrokeMs(QStringLiteral("`")));
    return 0;
}
