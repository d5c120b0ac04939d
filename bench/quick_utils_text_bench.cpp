// The regex tester's engine against Node's RegExp and ripgrep, and the JSON formatter against jq,
// on the same generated files in one run. Sides alternate round by round, all warm (the first
// round warms and is not kept).
// - regex, per operation: our compile and all-match count on the text in memory against Node's
//   `new RegExp` and `match` on the same text, timed inside a Node process that stays up;
// - regex, whole: our read of the file, decoding, compile and count against `rg --count-matches`
//   as a whole process;
// - JSON, whole: our read, decoding, format, encoding and write of the file against `jq .` and
//   `jq -c .` as whole processes; the format alone is printed beside it.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include "bench_support.h"
#include "utils/ecma_regexp.h"
#include "utils/json_text.h"

namespace {

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// About 5 MB of log lines: dates, methods, levels in three spellings (and "warnings", which a
// word match must skip), numbers and words.
QString logFile() {
    static const QString path = [] {
        static const char *methods[] = {"GET", "POST", "PUT", "DELETE", "PATCH"};
        static const char *levels[] = {"INFO", "DEBUG", "Warning", "ERROR", "WARNING", "warning", "INFO", "warnings"};
        static const char *words[] = {"alpha", "beta", "gamma", "delta", "kappa", "lambda", "omega", "sigma"};
        QRandomGenerator rng(5);
        QByteArray text;
        text.reserve(5 * 1024 * 1024 + 256);
        for (int i = 0; text.size() < 5 * 1024 * 1024; ++i) {
            text += "2024-05-" + QByteArray::number(10 + i / 90000 % 20) + "T12:" + QByteArray::number(10 + i / 1000 % 50) + ":" +
                    QByteArray::number(10 + i % 50) + " " + levels[rng.bounded(8)] + " " + methods[rng.bounded(5)] + " /api/v1/" +
                    words[rng.bounded(8)] + "/" + QByteArray::number(rng.bounded(100000)) +
                    " status=" + (rng.bounded(20) ? "200" : "500") + " took=" + QByteArray::number(rng.bounded(1000)) + "ms " +
                    words[rng.bounded(8)] + " " + words[rng.bounded(8)] + '\n';
        }
        return bench_support::writeFile(bench_support::scratchDir().filePath(QStringLiteral("log.txt")), text);
    }();
    return path;
}

struct Pattern {
    const char *name;
    const char *source; // ECMAScript, also read the same by ripgrep on this text
    bool ignoreCase;
    bool multiline;
};

const Pattern kPatterns[] = {
    {"literal", "status=500", false, false},
    {"class run", "[0-9]+", false, false},
    {"alternation", "POST|PUT|DELETE", false, false},
    {"case-insensitive word", "\\bwarning\\b", true, false},
    {"anchored multi-line", "^2024-05-1\\dT[0-9:]+ ERROR .*took=9\\d\\dms.*$", false, true},
};

QString flagsOf(const Pattern &p) { return QString(p.ignoreCase ? "i" : "") + (p.multiline ? "m" : ""); }

int ourCount(const QString &text, const Pattern &p) {
    const auto c = EcmaRegExp::compile(QString::fromLatin1(p.source), {p.ignoreCase, p.multiline, false});
    if (!c.expression) return -1;
    const EcmaRegExp::MatchList found = c.expression->allMatches(text);
    return found.budgetEnded ? -1 : int(found.ranges.size());
}

// A Node process that keeps the text and answers "index" lines with "count milliseconds",
// timing its own RegExp construction and match.
class NodeMatcher {
public:
    bool start(const QString &node, const QString &textPath) {
        QJsonArray patterns;
        for (const Pattern &p : kPatterns) patterns.append(QJsonArray{QString::fromLatin1(p.source), flagsOf(p)});
        const QString script = bench_support::writeFile(bench_support::scratchDir().filePath(QStringLiteral("match.js")), R"(
const text = require('fs').readFileSync(process.argv[2], 'utf8');
const patterns = JSON.parse(process.argv[3]);
require('readline').createInterface({input: process.stdin}).on('line', line => {
  const [source, flags] = patterns[Number(line)];
  const t0 = process.hrtime.bigint();
  const found = text.match(new RegExp(source, flags + 'g'));
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  process.stdout.write((found ? found.length : 0) + ' ' + ms + '\n');
});
)");
        m_process.start(node, {script, textPath, QString::fromUtf8(QJsonDocument(patterns).toJson(QJsonDocument::Compact))});
        return m_process.waitForStarted(15000);
    }
    ~NodeMatcher() { bench_support::stopPeer(m_process); }

    // Node's milliseconds for one pattern, its count in `count`; negative when it did not answer.
    double run(int index, int &count) {
        m_process.write(QByteArray::number(index) + '\n');
        QElapsedTimer waited;
        waited.start();
        while (!m_process.canReadLine()) {
            if (m_process.state() != QProcess::Running || waited.elapsed() > 60000) return -1;
            m_process.waitForReadyRead(1000);
        }
        const QList<QByteArray> answer = m_process.readLine().trimmed().split(' ');
        count = answer.value(0).toInt();
        return answer.value(1).toDouble();
    }

private:
    QProcess m_process;
};

void BM_Regex(benchmark::State &state) {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
    if (node.isEmpty() || rg.isEmpty()) return state.SkipWithError("node or rg is not installed (scripts/install-deps.sh)");
    const int index = int(state.range(0));
    const Pattern &p = kPatterns[index];
    const QString path = logFile();
    const QString text = QString::fromUtf8(bench_support::readFile(path));
    NodeMatcher matcher;
    if (!matcher.start(node, path)) return state.SkipWithError("node did not start");
    const QString out = bench_support::scratchDir().filePath(QStringLiteral("rg.out"));
    QStringList rgArgs{"--no-config", "--count-matches"};
    if (p.ignoreCase) rgArgs << "-i";
    rgArgs << "-e" << QString::fromLatin1(p.source) << path;

    int inMemory = 0, whole = 0, byNode = 0, byRg = 0;
    bench_support::Alternation alt;
    bench_support::alternate(state, alt,
                             {{"ours",
                               [&] {
                                   QElapsedTimer t;
                                   t.start();
                                   inMemory = ourCount(text, p);
                                   return inMemory < 0 ? -1 : msSince(t);
                               }},
                              {"node", [&] { return matcher.run(index, byNode); }},
                              {"ours file",
                               [&] {
                                   QElapsedTimer t;
                                   t.start();
                                   whole = ourCount(QString::fromUtf8(bench_support::readFile(path)), p);
                                   return whole < 0 ? -1 : msSince(t);
                               }},
                              {"rg", [&] {
                                   QElapsedTimer t;
                                   t.start();
                                   const auto run = bench_support::runProgram(rg, rgArgs, {}, out, QStringLiteral("WF_BENCH"),
                                                                              QStringLiteral("1"));
                                   const double ms = msSince(t);
                                   byRg = bench_support::readFile(out).trimmed().toInt();
                                   return run.exitCode == 0 ? ms : -1;
                               }}});
    // Differing counts would mean the sides did different work.
    if (inMemory != byNode || whole != byRg || inMemory != whole) {
        std::printf("  %s: counts differ: ours %d, node %d, rg %d\n", p.name, inMemory, byNode, byRg);
        return state.SkipWithError("the sides found different counts");
    }
    state.counters["matches"] = inMemory;
    std::printf("  /%s/%s  %d matches in %lld bytes\n", p.source, qPrintable(flagsOf(p)), inMemory,
                static_cast<long long>(QFile(path).size()));
    bench_support::printAlternated(alt, std::string(p.name) + ", per operation vs Node", "ours", "node");
    bench_support::printAlternated(alt, std::string(p.name) + ", whole (file read) vs rg", "ours file", "rg");
}

// About 10 MB of JSON: an array of records with nested objects and arrays, escapes, non-ASCII
// text, integers and fractions, written with a space after separators.
QString jsonFile() {
    static const QString path = [] {
        static const char *names[] = {"Ada", "Grace", "Linus", "Zoë", "Émile", "Björk", "Łukasz", "Mårten"};
        QRandomGenerator rng(10);
        QByteArray text = "[";
        text.reserve(10 * 1024 * 1024 + 512);
        for (int i = 0; text.size() < 10 * 1024 * 1024; ++i) {
            if (i) text += ", ";
            text += "{\"id\": " + QByteArray::number(i) + ", \"name\": \"" + names[rng.bounded(8)] + " " +
                    QByteArray::number(rng.bounded(1000)) +
                    "\", \"score\": " + QByteArray::number(rng.bounded(100000) / 100.0 + 0.25) +
                    ", \"active\": " + (rng.bounded(2) ? "true" : "false") + ", \"tags\": [\"a\", \"b\\\"c\", \"tab\\there\"]" +
                    ", \"address\": {\"city\": \"Kraków\", \"zip\": \"" + QByteArray::number(10000 + rng.bounded(90000)) +
                    "\", \"geo\": [" + QByteArray::number(rng.bounded(180000) / 1000.0 - 90.0005) + ", " +
                    QByteArray::number(rng.bounded(360000) / 1000.0 - 180.0005) + "]}, \"note\": null, \"empty\": {}}";
        }
        text += "]\n";
        return bench_support::writeFile(bench_support::scratchDir().filePath(QStringLiteral("data.json")), text);
    }();
    return path;
}

void BM_Json(benchmark::State &state, JsonText::Style style) {
    const QString jq = QStandardPaths::findExecutable(QStringLiteral("jq"));
    if (jq.isEmpty()) return state.SkipWithError("jq is not installed (scripts/install-deps.sh --bench)");
    const QString path = jsonFile();
    const bool beautify = style == JsonText::Style::Beautify;
    const QString oursOut = bench_support::scratchDir().filePath(QStringLiteral("ours.json")),
                  jqOut = bench_support::scratchDir().filePath(QStringLiteral("jq.json"));
    const QStringList jqArgs = beautify ? QStringList{".", path} : QStringList{"-c", ".", path};
    const QString input = QString::fromUtf8(bench_support::readFile(path));
    bool failed = false;
    bench_support::Alternation alt;
    bench_support::alternate(
        state, alt,
        {{"ours",
          [&] {
              QElapsedTimer t;
              t.start();
              const JsonText::Formatted f = JsonText::format(QString::fromUtf8(bench_support::readFile(path)), style);
              failed = !f.error.isEmpty() || bench_support::writeFile(oursOut, (f.output + u'\n').toUtf8()).isEmpty();
              return failed ? -1 : msSince(t);
          }},
         {"format",
          [&] {
              QElapsedTimer t;
              t.start();
              const JsonText::Formatted f = JsonText::format(input, style);
              benchmark::DoNotOptimize(f.output.size());
              return f.error.isEmpty() ? msSince(t) : -1;
          }},
         {"jq", [&] { return bench_support::runMs(jq, jqArgs, {}, jqOut); }}});
    const QByteArray a = bench_support::readFile(oursOut), b = bench_support::readFile(jqOut);
    std::printf("  %s of %lld bytes: ours wrote %lld bytes, jq %lld (%s)\n", beautify ? "Beautify" : "Minify",
                static_cast<long long>(QFile(path).size()), static_cast<long long>(a.size()), static_cast<long long>(b.size()),
                a == b ? "identical" : "different");
    const std::string peer = beautify ? "jq ." : "jq -c .";
    bench_support::printAlternated(alt, std::string(beautify ? "Beautify" : "Minify") + ", whole (file to file) vs " + peer,
                                   "ours", "jq");
    bench_support::printAlternated(alt, std::string(beautify ? "Beautify" : "Minify") + ", format alone vs " + peer, "format",
                                   "jq");
}

} // namespace

BENCHMARK(BM_Regex)->DenseRange(0, 4)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Json, beautify, JsonText::Style::Beautify)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Json, minify, JsonText::Style::Minify)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
