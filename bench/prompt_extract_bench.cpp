// The prompt engineer's object search over generated noisy AI answers of 32 KB (prose, a
// reasoning block, fenced and unfenced objects, many stray braces), compared in the same run
// with `jq -c .` decoding the bare JSON object of each answer (all of them in one jq process, so
// its start-up is shared). Then the worst cases: 32 KB of braces that never close, and 32 KB of
// braces inside strings that never end. After the benchmarks the times per answer and the
// ratio to jq are printed.
//   prompt_extract_bench [--answers=N] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "bench_support.h"
#include "domain/services/ai/prompt_engineer_service.h"

namespace {

constexpr int kAnswerBytes = 32 * 1024;

struct Corpus {
    QList<QString> answers;
    QByteArray bareObjects; // the object of each answer, one a line
    QTemporaryDir dir;
    QString objectsPath;
};
Corpus *g_corpus = nullptr;
std::map<std::string, double> g_msPerAnswer;

const char *const kWords[] = {"the",    "query",  "should", "return", "users",  "{",     "orders", "}",    "with",
                              "index",  "a",      "JSON",   "object", "looks",  "like",  "{key",   "value}", "and",
                              "then",   "we",     "check",  "{",      "braces", "every", "time",   "prompt"};

// One noisy answer: reasoning, prose with stray braces, a fenced example object, more prose
// and the final object with "prompt", filled to 32 KB.
QString noisyAnswer(std::mt19937 &rng, std::string *bare) {
    std::uniform_int_distribution<int> word(0, int(std::size(kWords)) - 1);
    auto prose = [&](int bytes) {
        std::string s;
        while (int(s.size()) < bytes) {
            s += kWords[word(rng)];
            s += ' ';
        }
        return s;
    };
    const Json example = {{"example", true}, {"fields", Json::array({"id", "name", "{not a brace}"})}};
    const std::string tail = prose(200);
    Json final = {{"title", "Attendance API"},
                  {"prompt", prose(6000) + "\"quoted\" {braces in a string} \\ backslash"},
                  {"system_prompt", ""},
                  {"breakdown", Json{{"role", "engineer"}, {"task", prose(300)}}},
                  {"tips", Json::array({"keep it short", prose(100)})}};
    *bare = final.dump();
    std::string text = "<think>" + prose(4000) + "</think>\n" + prose(3000) + "\n```json\n" + example.dump(2) + "\n```\n";
    const int fill = kAnswerBytes - int(text.size()) - int(bare->size()) - int(tail.size()) - 2;
    text += prose(std::max(0, fill)) + "\n" + *bare + "\n" + tail;
    return QString::fromStdString(text);
}

void record(const std::string &name, double msTotal, int answers) { g_msPerAnswer[name] = msTotal / answers; }

void BM_ExtractNoisy(benchmark::State &state) {
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        int found = 0;
        for (const QString &a : g_corpus->answers) found += PromptEngineerService::_extractJson(a, "prompt").has_value();
        total += double(t.nsecsElapsed()) / 1e6;
        ++runs;
        if (found != g_corpus->answers.size()) state.SkipWithError("an object was not found");
    }
    record("extract", total / runs, int(g_corpus->answers.size()));
    state.counters["per_answer_ms"] = total / runs / double(g_corpus->answers.size());
}

void BM_JqDecode(benchmark::State &state) {
    const QString jq = QStandardPaths::findExecutable(QStringLiteral("jq"));
    if (jq.isEmpty()) {
        state.SkipWithError("jq is not installed (scripts/install-deps.sh --bench)");
        return;
    }
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(jq, {QStringLiteral("-c"), QStringLiteral("."), g_corpus->objectsPath});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            state.SkipWithError("jq failed");
            return;
        }
        total += double(t.nsecsElapsed()) / 1e6;
        ++runs;
    }
    record("jq", total / runs, int(g_corpus->answers.size()));
    state.counters["per_answer_ms"] = total / runs / double(g_corpus->answers.size());
}

void BM_WorstCase(benchmark::State &state, QString answer, std::string name) {
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(PromptEngineerService::_extractJson(answer, "prompt"));
        total += double(t.nsecsElapsed()) / 1e6;
        ++runs;
    }
    record(name, total / runs, 1);
}

void printRatios() {
    std::printf("\n%lld answers of %d KB\n", static_cast<long long>(g_corpus->answers.size()), kAnswerBytes / 1024);
    const auto ours = g_msPerAnswer.find("extract"), jq = g_msPerAnswer.find("jq");
    if (ours != g_msPerAnswer.end() && jq != g_msPerAnswer.end() && jq->second > 0)
        std::printf("  per answer: _extractJson %.3f ms vs jq %.3f ms  ratio %.2f\n", ours->second, jq->second,
                    ours->second / jq->second);
    for (const char *name : {"worst: unclosed braces", "worst: braces in open strings"})
        if (const auto w = g_msPerAnswer.find(name); w != g_msPerAnswer.end())
            std::printf("  %-32s %.3f ms\n", name, w->second);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    Corpus corpus;
    g_corpus = &corpus;
    std::mt19937 rng(7);
    const int answers = bench_support::intFlag(argc, argv, "answers", 64);
    for (int i = 0; i < answers; ++i) {
        std::string bare;
        corpus.answers << noisyAnswer(rng, &bare);
        corpus.bareObjects += QByteArray::fromStdString(bare) + '\n';
    }
    corpus.objectsPath = corpus.dir.filePath(QStringLiteral("objects.json"));
    QFile out(corpus.objectsPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(corpus.bareObjects) != corpus.bareObjects.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(corpus.objectsPath));
        return 1;
    }
    out.close();

    auto tune = [](benchmark::internal::Benchmark *b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); };
    tune(benchmark::RegisterBenchmark("prompt_extract/noisy_32k", BM_ExtractNoisy));
    tune(benchmark::RegisterBenchmark("prompt_extract/jq_bare_objects", BM_JqDecode));
    tune(benchmark::RegisterBenchmark("prompt_extract/worst_unclosed_braces", BM_WorstCase,
                                      QString(kAnswerBytes, QLatin1Char('{')), std::string("worst: unclosed braces")));
    QString openStrings = QStringLiteral("\"");
    while (openStrings.size() < kAnswerBytes) openStrings += QStringLiteral("{\\\"");
    tune(benchmark::RegisterBenchmark("prompt_extract/worst_braces_in_open_strings", BM_WorstCase, openStrings,
                                      std::string("worst: braces in open strings")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
