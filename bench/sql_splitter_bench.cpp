// Statement splitting over a 20 MB SQL dump (CREATE TABLE + multi-row INSERTs whose strings hold
// quotes, semicolons and comment markers), against a loop over sqlite3_complete on the same text.
// Throughput is reported per byte of the UTF-8 dump.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QString>
#include <cstring>
#include <random>
#include <string>
#include <vector>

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

// Statements as SQLite's shell finds them: grow the statement up to each ";" and ask
// sqlite3_complete whether it is a whole statement. The text is terminated in place at the
// candidate end instead of being copied for every question.
std::vector<std::string> splitWithSqliteComplete(std::string &text) {
    std::vector<std::string> out;
    char *base = text.data();
    const size_t n = text.size();
    size_t start = 0;
    size_t pos = 0;
    while (pos < n) {
        const void *hit = std::memchr(base + pos, ';', n - pos);
        if (!hit) break;
        const size_t semi = static_cast<const char *>(hit) - base;
        const char saved = base[semi + 1];
        base[semi + 1] = '\0';
        const bool complete = sqlite3_complete(base + start) != 0;
        base[semi + 1] = saved;
        if (complete) {
            out.emplace_back(base + start, semi + 1 - start);
            start = semi + 1;
        }
        pos = semi + 1;
    }
    if (start < n && text.find_first_not_of(" \t\r\n", start) != std::string::npos) out.emplace_back(base + start, n - start);
    return out;
}

void BM_SplitStatements(benchmark::State &state, SqlDialect dialect) {
    const QString &text = dumpText();
    qsizetype statements = 0;
    for (auto _ : state) {
        QStringList parts = SqlFormatterService::splitStatements(text, dialect);
        statements = parts.size();
        benchmark::DoNotOptimize(parts);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dump().size()));
    state.counters["statements"] = double(statements);
}

void BM_SplitScript(benchmark::State &state) {
    const QString &text = dumpText();
    qsizetype statements = 0;
    for (auto _ : state) {
        QStringList parts = SqlFormatterService::splitScript(text, SqlDialect::mySql);
        statements = parts.size();
        benchmark::DoNotOptimize(parts);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dump().size()));
    state.counters["statements"] = double(statements);
}

void BM_Sqlite3CompleteLoop(benchmark::State &state) {
    std::string text = dump();
    size_t statements = 0;
    for (auto _ : state) {
        auto parts = splitWithSqliteComplete(text);
        statements = parts.size();
        benchmark::DoNotOptimize(parts);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dump().size()));
    state.counters["statements"] = double(statements);
}

} // namespace

BENCHMARK_CAPTURE(BM_SplitStatements, mysql, SqlDialect::mySql)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SplitStatements, generic, SqlDialect::generic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3CompleteLoop)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
