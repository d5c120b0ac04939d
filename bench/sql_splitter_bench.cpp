// Statement splitting over a 20 MB SQL dump (CREATE TABLE + multi-row INSERTs whose strings hold
// quotes, semicolons and comment markers), against sqlite3_complete asked once per line, as
// SQLite's shell asks it, on the same UTF-8 text. Ours: the statements and the script rules over
// the UTF-8 text in memory as views; the native import's path (the file read in pieces, counted,
// then split again with each statement made text); and the editor's QString calls
// (splitStatements, splitScript: the text as UTF-16, a QString per statement).
// Throughput is reported per byte of the UTF-8 dump; the summary prints each time (CPU time of
// the thread, as the machine may be shared) over the anchor's.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "domain/services/db/io/sql_dump_import.h"
#include "domain/services/db/sql/sql_formatter_service.h"

namespace {

constexpr size_t kDumpBytes = 20u << 20;
constexpr int kRowsPerInsert = 200;

std::string makeDump() {
    // Literal texts as they stand in the SQL: no backslash before a quote, so SQLite's tokenizer
    // and the MySQL rules agree on where every string ends.
    static const char *const notes[] = {
        "paid; shipped",
        "Ann O''Neil; VIP",
        "a \"quoted\" word",
        "semi;colons;everywhere;",
        "line1\\nline2",
        "C:\\\\temp\\\\",
        "-- not a comment",
        "/* nor; this */",
        "caf\xc3\xa9 \xe2\x98\x95; ok",
        "# hash; inside",
        "it''s `fine`",
        "plain text without specials",
        "more plain text",
        "another ordinary note",
        "x",
        "",
    };
    std::mt19937 rng(42);
    std::string out;
    out.reserve(kDumpBytes + (1u << 20));
    int table = 0;
    long id = 0;
    while (out.size() < kDumpBytes) {
        const std::string name = "orders_" + std::to_string(table++);
        out += "--\n-- Table structure for table `" + name + "`\n--\n\n";
        out += "DROP TABLE IF EXISTS `" + name + "`;\n";
        out += "CREATE TABLE `" + name +
               "` (\n"
               "  `id` int NOT NULL,\n"
               "  `customer` varchar(100) NOT NULL DEFAULT 'n/a;',\n"
               "  `note` text,\n"
               "  `total` decimal(10,2) DEFAULT NULL,\n"
               "  PRIMARY KEY (`id`)\n"
               ");\n\n";
        for (int ins = 0; ins < 50 && out.size() < kDumpBytes; ++ins) {
            out += "INSERT INTO `" + name + "` VALUES ";
            for (int r = 0; r < kRowsPerInsert; ++r) {
                if (r) out += ',';
                out += '(' + std::to_string(++id) + ",'customer " + std::to_string(rng() % 100000) + "','";
                out += notes[rng() % std::size(notes)];
                out += "'," + std::to_string(rng() % 100000) + '.' + std::to_string(rng() % 90 + 10) + ')';
            }
            out += ";\n";
        }
        out += '\n';
    }
    return out;
}

const std::string &dump() {
    static const std::string d = makeDump();
    return d;
}

const QString &dumpText() {
    static const QString q = QString::fromStdString(dump());
    return q;
}

// Statements as SQLite's shell finds them: read a line, add it to the statement under way and
// ask sqlite3_complete once whether that is a whole statement. The text is terminated in
// place at the line end instead of being copied for every question.
std::vector<std::string> splitWithSqliteComplete(std::string &text) {
    std::vector<std::string> out;
    char *base = text.data();
    const size_t n = text.size();
    size_t start = 0;
    size_t pos = 0;
    while (pos < n) {
        const void *hit = std::memchr(base + pos, '\n', n - pos);
        const size_t end = hit ? size_t(static_cast<const char *>(hit) - base) + 1 : n;
        const char saved = base[end];
        base[end] = '\0';
        const bool complete = sqlite3_complete(base + start) != 0;
        base[end] = saved;
        if (complete) {
            out.emplace_back(base + start, end - start);
            start = end;
        }
        pos = end;
    }
    if (start < n && text.find_first_not_of(" \t\r\n", start) != std::string::npos) out.emplace_back(base + start, n - start);
    return out;
}

std::map<std::string, double> g_ms;

// The editor's splitter: the text as a QString, one QString per statement.
void BM_SplitStatements(benchmark::State &state, SqlDialect dialect, std::string name) {
    const QString &text = dumpText();
    qsizetype statements = 0;
    bench_support::measureCpuMs(state, g_ms, name, [&] {
        QStringList parts = SqlFormatterService::splitStatements(text, dialect);
        statements = parts.size();
        benchmark::DoNotOptimize(parts);
        return true;
    });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dump().size()));
    state.counters["statements"] = double(statements);
}

// The same statements out of the UTF-8 text, as views into it.
void BM_SplitStatementsUtf8(benchmark::State &state, SqlDialect dialect, std::string name) {
    const QByteArrayView text(dump().data(), qsizetype(dump().size()));
    qsizetype statements = 0;
    bench_support::measureCpuMs(state, g_ms, name, [&] {
        QList<QByteArrayView> parts = SqlFormatterService::splitStatementsUtf8(text, dialect);
        statements = parts.size();
        benchmark::DoNotOptimize(parts);
        return true;
    });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dump().size()));
    state.counters["statements"] = double(statements);
}

void BM_SplitScript(benchmark::State &state) {
    const QString &text = dumpText();
    qsizetype statements = 0;
    bench_support::measureCpuMs(state, g_ms, "splitScript", [&] {
        QStringList parts = SqlFormatterService::splitScript(text, SqlDialect::mySql);
        statements = parts.size();
        benchmark::DoNotOptimize(parts);
        return true;
    });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dump().size()));
    state.counters["statements"] = double(statements);
}

// The script rules (DELIMITER lines) over the UTF-8 text in one piece, as views.
void BM_SplitScriptUtf8(benchmark::State &state) {
    const QByteArrayView text(dump().data(), qsizetype(dump().size()));
    qsizetype statements = 0;
    bench_support::measureCpuMs(state, g_ms, "script, UTF-8 views", [&] {
        SqlScriptStream stream(SqlDialect::mySql);
        QList<SqlScriptView> parts = stream.feedUtf8(text);
        parts += stream.finishUtf8();
        statements = parts.size();
        benchmark::DoNotOptimize(parts);
        return true;
    });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dump().size()));
    state.counters["statements"] = double(statements);
}

// The native import's path: the file read in pieces of UTF-8, split as it streams, first
// counted, then split again with each statement made text, as runImport hands it on.
void BM_ImportPath(benchmark::State &state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("dump.sql");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(dump().data(), qint64(dump().size())) != qint64(dump().size()))
            return state.SkipWithError("cannot write the dump file");
    }
    qint64 statements = 0;
    bench_support::measureCpuMs(state, g_ms, "import path", [&] {
        qint64 counted = 0;
        QByteArray bytes;
        {
            sql_dump::SqlFileReader reader(path);
            reader.open();
            SqlScriptStream stream(SqlDialect::mySql);
            while (reader.nextUtf8(bytes)) counted += stream.feedUtf8Count(bytes);
            counted += stream.finishUtf8Count();
        }
        sql_dump::SqlFileReader reader(path);
        reader.open();
        SqlScriptStream stream(SqlDialect::mySql);
        statements = 0;
        auto take = [&](const QList<SqlScriptView> &views) {
            for (const SqlScriptView &v : views) {
                QString text = v.toString();
                benchmark::DoNotOptimize(text);
                ++statements;
            }
        };
        while (reader.nextUtf8(bytes)) take(stream.feedUtf8(bytes));
        take(stream.finishUtf8());
        return counted == statements;
    });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dump().size()));
    state.counters["statements"] = double(statements);
}

void BM_Sqlite3CompleteLines(benchmark::State &state) {
    std::string text = dump();
    size_t statements = 0;
    bench_support::measureCpuMs(state, g_ms, "sqlite3_complete per line", [&] {
        auto parts = splitWithSqliteComplete(text);
        statements = parts.size();
        benchmark::DoNotOptimize(parts);
        return true;
    });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dump().size()));
    state.counters["statements"] = double(statements);
}

} // namespace

BENCHMARK_CAPTURE(BM_SplitStatementsUtf8, mysql, SqlDialect::mySql, "statements mysql, UTF-8 views")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SplitStatementsUtf8, generic, SqlDialect::generic, "statements generic, UTF-8 views")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitScriptUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SplitStatements, mysql, SqlDialect::mySql, "splitStatements mysql (QString)")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SplitStatements, generic, SqlDialect::generic, "splitStatements generic (QString)")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3CompleteLines)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto anchor = g_ms.find("sqlite3_complete per line");
    if (anchor == g_ms.end() || anchor->second <= 0) return 0;
    std::printf("\n%-28s %10s %14s\n", "run", "ms", "time / anchor");
    for (const auto &[name, ms] : g_ms) std::printf("%-28s %10.1f %13.2fx\n", name.c_str(), ms, ms / anchor->second);
    return 0;
}
