// The explorer's native SQL dump and native import of a 1,000,000-row table against the
// engines' own programs on the same data, in one run: mysqldump and `mariadb <` for MariaDB,
// pg_dump and `psql -f` for PostgreSQL. Each import runs on both files: the native dump (the
// client fed our file) and the program's own dump (for PostgreSQL that one loads by COPY).
// Reports rows per second and memory growth of each side, growth against growth in fresh
// processes: the native side runs in a fresh process of this program (started with --probe)
// and reports its peak resident set over its own baseline; a program's growth is its peak with
// the job less its peak for a trivial run (a schema-only dump, SELECT 1), both read while it
// runs. A native dump of a table a tenth the size runs too, so the growth at the two sizes
// shows whether the dump streams. --rows=N sets the big table's rows (1,000,000 by default).
//
// Needs the harness servers: source the env.sh that tests/servers/all.sh writes, then run.
// The source tables are made once in the database wf_bench_dump and kept for later runs.
// No server setting is changed: both sides meet the servers as they are. The runs go in rounds
// (--rounds=N, at least 5), the two sides of each pair alternating their order round by round,
// and the summary gives the medians of the rounds.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <malloc.h>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "bench_support.h"
#include "dump_bench_source.h"
#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/database_session.h"
#include "domain/services/db/io/sql_dump_export.h"
#include "domain/services/db/io/sql_dump_import.h"
#include "domain/services/db/session_factory.h"

namespace {

qint64 g_bigRows = 1000000;
qint64 g_midRows = 100000;
const QString kSource = QStringLiteral("wf_bench_dump");
const QString kNativeTarget = QStringLiteral("wf_bench_restore_native");
const QString kCliTarget = QStringLiteral("wf_bench_restore_cli");

using bench_support::ChildRun;
using dump_bench::argument;
using dump_bench::await;
using dump_bench::count;
using dump_bench::Engine;
using dump_bench::open;
using dump_bench::readServer;
using bench_support::highWaterMark;
using bench_support::peakResidentBytes;
using bench_support::resetPeakResident;
using bench_support::runProgram;

// An empty database of that name.
void freshDatabase(const Engine &e, const QString &name) {
    auto admin = open(e);
    if (e.pg()) {
        await(admin->executeRawSql(QStringLiteral("DROP DATABASE IF EXISTS ") + name + QStringLiteral(" WITH (FORCE)")));
        await(admin->executeRawSql(QStringLiteral("CREATE DATABASE ") + name));
    } else {
        await(admin->queryData(QStringLiteral("DROP DATABASE IF EXISTS ") + name));
        await(admin->queryData(QStringLiteral("CREATE DATABASE ") + name + QStringLiteral(" CHARACTER SET utf8mb4")));
    }
    await(admin->dispose());
}

qint64 restoredRows(const Engine &e, const QString &database) {
    auto s = open(e, e.pg() ? database : QString());
    const qint64 n = count(*s, e.pg() ? QStringLiteral("big") : database + QStringLiteral(".big"));
    await(s->dispose());
    return n;
}

// --- the run ---

struct Figure {
    double rowsPerSecond = 0;
    qint64 peakBytes = 0;   // the fresh process's or the program's high-water mark
    qint64 growthBytes = 0; // native: above the probe's baseline; program: above its trivial run's peak
    qint64 fileBytes = 0;
};
std::map<std::string, std::vector<Figure>> g_rounds; // every round's figure per run
std::map<std::string, Figure> g_figures;              // the medians
std::unique_ptr<QTemporaryDir> g_dir;
Engine g_engines[2];

QString dumpFile(const Engine &e, const QString &kind) {
    return g_dir->filePath(e.envName.toLower() + u'_' + kind + QStringLiteral(".sql"));
}

void report(benchmark::State &state, const std::string &key, double seconds, qint64 rows, qint64 peak, const QString &file,
            qint64 growth) {
    Figure f;
    f.rowsPerSecond = seconds > 0 ? rows / seconds : 0;
    f.peakBytes = peak;
    f.growthBytes = growth;
    state.counters["growth_MiB"] = double(growth) / (1 << 20);
    f.fileBytes = file.isEmpty() ? 0 : QFileInfo(file).size();
    g_rounds[key].push_back(f);
    state.SetIterationTime(seconds);
    state.counters["rows_per_s"] = f.rowsPerSecond;
    state.counters["peak_MiB"] = double(peak) / (1 << 20);
    if (f.fileBytes) state.counters["file_MiB"] = double(f.fileBytes) / (1 << 20);
}

bool skipIfMissing(benchmark::State &state, const Engine &e) {
    if (e.error.isEmpty()) return false;
    state.SkipWithError(e.error.toStdString().c_str());
    return true;
}

// What a probe measured: the job's time, the probe's peak and its growth over its baseline.
struct ProbeRun {
    bool ok = false;
    double seconds = 0;
    qint64 peak = 0, growth = 0;
};

// A fresh process of this program that runs one native job (see probe()).
ProbeRun runProbe(const QStringList &args) {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), args);
    ProbeRun run;
    if (!p.waitForFinished(1800000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(5000);
        return run;
    }
    const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
    if (f.size() != 4 || f[0] != "probe") return run;
    run = {true, f[1].toDouble(), f[2].toLongLong(), f[3].toLongLong()};
    return run;
}

void nativeDump(benchmark::State &state, Engine *e, QString table, qint64 rows) {
    if (skipIfMissing(state, *e)) return;
    for (auto _ : state) {
        const QString file = dumpFile(*e, QStringLiteral("native_") + table);
        const ProbeRun run = runProbe({QStringLiteral("--probe=dump"), QStringLiteral("--engine=") + e->name,
                                       QStringLiteral("--table=") + table, QStringLiteral("--file=") + file,
                                       QStringLiteral("--expect=") + QString::number(rows)});
        if (!run.ok) {
            state.SkipWithError("native dump failed or wrote a wrong row count");
            return;
        }
        report(state, (e->name + QStringLiteral(" native dump ") + table).toStdString(), run.seconds, rows, run.peak, file,
               run.growth);
    }
}

void programDump(benchmark::State &state, Engine *e) {
    if (skipIfMissing(state, *e)) return;
    for (auto _ : state) {
        const QString file = dumpFile(*e, QStringLiteral("program_big"));
        QStringList args;
        QString program;
        if (e->pg()) {
            program = QStringLiteral("pg_dump");
            args = {QStringLiteral("-h"), e->host, QStringLiteral("-p"), QString::number(e->port),
                    QStringLiteral("-U"), e->user, QStringLiteral("-t"), QStringLiteral("public.big"),
                    QStringLiteral("-f"), file,    QStringLiteral("-d"), kSource};
        } else {
            program = QStringLiteral("mysqldump");
            args = {QStringLiteral("-h"),
                    e->host,
                    QStringLiteral("-P"),
                    QString::number(e->port),
                    QStringLiteral("-u"),
                    e->user,
                    QStringLiteral("--single-transaction"),
                    QStringLiteral("--skip-lock-tables"),
                    QStringLiteral("--no-tablespaces"),
                    kSource,
                    QStringLiteral("big")};
        }
        QElapsedTimer clock;
        clock.start();
        const ChildRun run = runProgram(program, args, QString(), e->pg() ? QString() : file, e->passwordVariable(), e->password);
        const double seconds = clock.nsecsElapsed() / 1e9;
        // The trivial run: the same program and table, schema only.
        QStringList trivialArgs = args;
        trivialArgs.prepend(e->pg() ? QStringLiteral("--schema-only") : QStringLiteral("--no-data"));
        if (e->pg()) trivialArgs[trivialArgs.indexOf(file)] = file + QStringLiteral(".schema");
        const ChildRun trivial = runProgram(program, trivialArgs, QString(), e->pg() ? QString() : file + QStringLiteral(".schema"),
                                            e->passwordVariable(), e->password);
        if (run.exitCode != 0 || trivial.exitCode != 0) {
            state.SkipWithError("dump program failed");
            return;
        }
        report(state, (e->name + QStringLiteral(" program dump big")).toStdString(), seconds, g_bigRows, run.peakBytes, file,
               std::max<qint64>(0, run.peakBytes - trivial.peakBytes));
    }
}

// `kind`: "native_big" (our dump) or "program_big" (the program's dump).
void nativeImport(benchmark::State &state, Engine *e, QString kind) {
    if (skipIfMissing(state, *e)) return;
    for (auto _ : state) {
        freshDatabase(*e, kNativeTarget);
        const QString file = dumpFile(*e, kind);
        if (!QFileInfo::exists(file)) {
            state.SkipWithError("the dump file is missing: its dump benchmark did not run");
            return;
        }
        const ProbeRun run = runProbe({QStringLiteral("--probe=import"), QStringLiteral("--engine=") + e->name,
                                       QStringLiteral("--file=") + file});
        // A program's dump may carry settings this server refuses; the rows must all arrive.
        if (!run.ok || restoredRows(*e, kNativeTarget) != g_bigRows) {
            state.SkipWithError("native import restored a wrong row count");
            return;
        }
        report(state, (e->name + QStringLiteral(" native import ") + kind).toStdString(), run.seconds, g_bigRows, run.peak,
               QString(), run.growth);
    }
}

// The engine's client fed a dump file: `kind` as for nativeImport.
void programImport(benchmark::State &state, Engine *e, QString kind) {
    if (skipIfMissing(state, *e)) return;
    for (auto _ : state) {
        freshDatabase(*e, kCliTarget);
        const QString file = dumpFile(*e, kind);
        if (!QFileInfo::exists(file)) {
            state.SkipWithError("the dump file is missing: its dump benchmark did not run");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        ChildRun run;
        if (e->pg())
            run = runProgram(QStringLiteral("psql"),
                             {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                              QStringLiteral("-h"), e->host, QStringLiteral("-p"), QString::number(e->port), QStringLiteral("-U"),
                              e->user, QStringLiteral("-d"), kCliTarget, QStringLiteral("-f"), file},
                             QString(), QString(), e->passwordVariable(), e->password);
        else
            run = runProgram(QStringLiteral("mariadb"),
                             {QStringLiteral("-h"), e->host, QStringLiteral("-P"), QString::number(e->port), QStringLiteral("-u"),
                              e->user, kCliTarget},
                             file, QString(), e->passwordVariable(), e->password);
        const double seconds = clock.nsecsElapsed() / 1e9;
        // The trivial run: the client connects to the same database and runs SELECT 1.
        const ChildRun trivial =
            e->pg() ? runProgram(QStringLiteral("psql"),
                                 {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), e->host, QStringLiteral("-p"),
                                  QString::number(e->port), QStringLiteral("-U"), e->user, QStringLiteral("-d"), kCliTarget,
                                  QStringLiteral("-c"), QStringLiteral("SELECT 1")},
                                 QString(), QString(), e->passwordVariable(), e->password)
                    : runProgram(QStringLiteral("mariadb"),
                                 {QStringLiteral("-h"), e->host, QStringLiteral("-P"), QString::number(e->port),
                                  QStringLiteral("-u"), e->user, QStringLiteral("-e"), QStringLiteral("SELECT 1"), kCliTarget},
                                 QString(), QString(), e->passwordVariable(), e->password);
        if (run.exitCode != 0 || trivial.exitCode != 0 || restoredRows(*e, kCliTarget) != g_bigRows) {
            state.SkipWithError("client program failed or restored a wrong row count");
            return;
        }
        report(state, (e->name + QStringLiteral(" program import ") + kind).toStdString(), seconds, g_bigRows, run.peakBytes,
               QString(), std::max<qint64>(0, run.peakBytes - trivial.peakBytes));
    }
}

// The median of every figure over the rounds.
void takeMedians() {
    for (const auto &[key, rounds] : g_rounds) {
        std::vector<double> speed, peak, growth, file;
        for (const Figure &f : rounds) {
            speed.push_back(f.rowsPerSecond);
            peak.push_back(double(f.peakBytes));
            growth.push_back(double(f.growthBytes));
            file.push_back(double(f.fileBytes));
        }
        g_figures[key] = {bench_support::median(speed), qint64(bench_support::median(peak)), qint64(bench_support::median(growth)),
                          qint64(bench_support::median(file))};
    }
}

void printSummary() {
    takeMedians();
    std::printf("\nmedians of the alternated rounds\n%-36s %14s %12s %12s %12s\n", "run", "rows/s", "peak MiB", "growth MiB",
                "file MiB");
    for (const auto &[key, f] : g_figures)
        std::printf("%-36s %14.0f %12.1f %12.1f %12.1f\n", key.c_str(), f.rowsPerSecond, double(f.peakBytes) / (1 << 20),
                    double(f.growthBytes) / (1 << 20), double(f.fileBytes) / (1 << 20));
    auto ratio = [](const std::string &label, const std::string &a, const std::string &b, bool time) {
        const auto x = g_figures.find(a), y = g_figures.find(b);
        if (x == g_figures.end() || y == g_figures.end() || y->second.rowsPerSecond == 0 || x->second.rowsPerSecond == 0) {
            std::printf("%-72s %8s\n", label.c_str(), "n/a");
            return;
        }
        // Rows per second: above 1 is faster. Time: below 1 is faster.
        const double r = time ? y->second.rowsPerSecond / x->second.rowsPerSecond
                              : x->second.rowsPerSecond / y->second.rowsPerSecond;
        const double gx = double(x->second.growthBytes) / (1 << 20), gy = double(y->second.growthBytes) / (1 << 20);
        // A program that streams may grow by nothing over its trivial run: no ratio then.
        if (y->second.growthBytes > 0)
            std::printf("%-72s %8.2f  (growth %.1f vs %.1f MiB: %.2fx)\n", label.c_str(), r, gx, gy, gx / gy);
        else
            std::printf("%-72s %8.2f  (growth %.1f vs %.1f MiB)\n", label.c_str(), r, gx, gy);
    };
    std::printf("\n");
    for (const char *engine : {"MariaDB", "PostgreSQL"}) {
        const std::string e(engine);
        const std::string client = e == "MariaDB" ? "mariadb <" : "psql -f";
        const std::string dumper = e == "MariaDB" ? "mysqldump" : "pg_dump";
        ratio(e + ": native import / " + client + " on the native file (rows/s)", e + " native import native_big",
              e + " program import native_big", false);
        ratio(e + ": native import / " + client + " on the " + dumper + " file (rows/s)", e + " native import native_big",
              e + " program import program_big", false);
        ratio(e + ": native dump / " + dumper + " (rows/s)", e + " native dump big", e + " program dump big", false);
        ratio(e + ": native import of the " + dumper + " file / " + client + " on it (time)", e + " native import program_big",
              e + " program import program_big", true);
    }
    for (const char *engine : {"MariaDB", "PostgreSQL"}) {
        const std::string e(engine);
        const auto big = g_figures.find(e + " native dump big"), mid = g_figures.find(e + " native dump mid");
        if (big != g_figures.end() && mid != g_figures.end())
            std::printf("%s native dump growth: %.1f MiB at %lld rows, %.1f MiB at %lld rows\n", engine,
                        double(mid->second.growthBytes) / (1 << 20), static_cast<long long>(g_midRows),
                        double(big->second.growthBytes) / (1 << 20), static_cast<long long>(g_bigRows));
    }
}

// The probe: this program started by runProbe for one native dump or import, on a fresh
// process. Connects first, then prints the job's seconds, the peak resident set during it and
// the peak's growth over the resident set just before it.
int probe(const QStringList &arguments) {
    const QString job = argument(arguments, QStringLiteral("--probe="));
    Engine &e = argument(arguments, QStringLiteral("--engine=")) == QLatin1String("PostgreSQL") ? g_engines[1] : g_engines[0];
    readServer(e);
    if (!e.error.isEmpty()) return 1;
    const QString file = argument(arguments, QStringLiteral("--file="));
    const bool dump = job == QLatin1String("dump");
    try {
        auto s = open(e, e.pg() ? (dump ? kSource : kNativeTarget) : QString());
        sql_dump::ExportRequest out;
        sql_dump::ImportRequest in;
        if (dump) {
            out.engine = e.name;
            out.host = e.host;
            out.port = e.port;
            out.database = e.pg() ? QStringLiteral("public") : kSource;
            out.tables = QStringList{argument(arguments, QStringLiteral("--table="))};
            out.filePath = file;
        } else {
            in.engine = e.name;
            in.target = e.pg() ? QStringLiteral("public") : kNativeTarget;
            in.filePath = file;
        }
        malloc_trim(0);
        resetPeakResident();
        const qint64 base = bench_support::residentBytes();
        QElapsedTimer clock;
        clock.start();
        bool ok = true;
        if (dump) {
            const auto result = sql_dump::runExport(*s, out, [](const QString &) {});
            ok = !result.error && result.rows == argument(arguments, QStringLiteral("--expect=")).toLongLong();
        } else {
            (void)sql_dump::runImport(*s, in, [](const QString &) {});
        }
        const double seconds = clock.nsecsElapsed() / 1e9;
        const qint64 peak = peakResidentBytes();
        await(s->dispose());
        if (!ok) return 1;
        std::printf("probe %.6f %lld %lld\n", seconds, static_cast<long long>(peak), static_cast<long long>(peak - base));
        return 0;
    } catch (const std::exception &) {
        return 1;
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    g_engines[0].name = QStringLiteral("MariaDB");
    g_engines[0].envName = QStringLiteral("MARIADB");
    g_engines[1].name = QStringLiteral("PostgreSQL");
    g_engines[1].envName = QStringLiteral("POSTGRES");
    if (!argument(app.arguments(), QStringLiteral("--probe=")).isEmpty()) return probe(app.arguments());
    g_bigRows = qMax(1000, bench_support::intFlag(argc, argv, "rows", 1000000));
    g_midRows = g_bigRows / 10;
    // WF_BENCH_DIR keeps the dump files for a look afterwards; by default they go with the run.
    const QString keep = qEnvironmentVariable("WF_BENCH_DIR");
    g_dir = std::make_unique<QTemporaryDir>(keep.isEmpty() ? QDir::tempPath() + QStringLiteral("/wf_dump_bench-XXXXXX")
                                                           : keep + QStringLiteral("/run-XXXXXX"));
    g_dir->setAutoRemove(keep.isEmpty());
    for (Engine &e : g_engines) {
        readServer(e);
        if (!e.error.isEmpty()) continue;
        try {
            // Source tables: big (1,000,000 rows) and mid (100,000 rows).
            dump_bench::prepareSource(e, kSource, {{QStringLiteral("big"), g_bigRows}, {QStringLiteral("mid"), g_midRows}});
        } catch (const std::exception &ex) {
            e.error = QStringLiteral("preparing the source tables failed: ") + QString::fromUtf8(ex.what());
        }
    }
    auto once = [](benchmark::internal::Benchmark *b) { b->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond); };
    const int rounds = qMax(5, bench_support::intFlag(argc, argv, "rounds", 5));
    // Each round registers every run once; the two sides of a pair swap places every round.
    for (int round = 0; round < rounds; ++round) {
        const bool nativeFirst = round % 2 == 0;
        const std::string r = "/round" + std::to_string(round + 1);
        for (Engine &e : g_engines) {
            const std::string n = e.name.toStdString();
            const QString ours = QStringLiteral("native_big"), theirs = QStringLiteral("program_big");
            const auto pair = [&](const std::function<void()> &native, const std::function<void()> &program) {
                if (nativeFirst) native(), program();
                else program(), native();
            };
            once(benchmark::RegisterBenchmark((n + "/NativeDump/Mid" + r).c_str(), nativeDump, &e, QStringLiteral("mid"), g_midRows));
            pair([&] { once(benchmark::RegisterBenchmark((n + "/NativeDump/Big" + r).c_str(), nativeDump, &e, QStringLiteral("big"), g_bigRows)); },
                 [&] { once(benchmark::RegisterBenchmark((n + "/ProgramDump/Big" + r).c_str(), programDump, &e)); });
            pair([&] { once(benchmark::RegisterBenchmark((n + "/NativeImport/NativeFile/Big" + r).c_str(), nativeImport, &e, ours)); },
                 [&] { once(benchmark::RegisterBenchmark((n + "/ProgramImport/NativeFile/Big" + r).c_str(), programImport, &e, ours)); });
            pair([&] { once(benchmark::RegisterBenchmark((n + "/NativeImport/ProgramFile/Big" + r).c_str(), nativeImport, &e, theirs)); },
                 [&] { once(benchmark::RegisterBenchmark((n + "/ProgramImport/ProgramFile/Big" + r).c_str(), programImport, &e, theirs)); });
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
