// The backup screen's native dump of a 1,000,000-row table of six columns against the engines'
// dump programs on the same table, in one run: mysqldump --single-transaction for MariaDB,
// pg_dump for PostgreSQL, plain and piped through gzip (level 6, as the native writer's gzip
// pass) next to the native dump with and without compression. Sides alternate their order
// round by round (--rounds=N, at least 5); the first round warms the server's caches for both
// and is not kept, so warm meets warm. No server setting is changed.
//
// The native side runs in a fresh process of this program (--probe) and reports its peak
// resident set and the peak's growth over its baseline; a program's figure is its own peak
// (the dumper's, gzip's apart). A native dump of a table a tenth the size runs too, so the
// growth at the two sizes shows whether memory stays flat in the row count.
//
// Needs the harness servers: source the env.sh that tests/servers/all.sh writes, then run.
// The source tables live in the database wf_bench_backup and are kept for later runs.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <malloc.h>
#include <cstdio>
#include <map>
#include <thread>

#include "bench_support.h"
#include "dump_bench_source.h"
#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/io/native_backup_writer.h"
#include "domain/services/db/session_factory.h"

namespace {

qint64 g_bigRows = 1000000;
const QString kSource = QStringLiteral("wf_bench_backup");

using dump_bench::argument;
using dump_bench::Engine;
using dump_bench::readServer;
Engine g_engines[2];

struct Figure {
    double rowsPerSecond = 0;
    qint64 peak = 0, growth = 0, file = 0;
};
std::map<std::string, std::vector<Figure>> g_rounds;
std::unique_ptr<QTemporaryDir> g_dir;

// One native dump in a fresh process of this program: connects nothing itself (the writer
// makes its own connection), prints seconds, peak and growth.
std::optional<Figure> nativeSide(const Engine &e, const QString &table, bool compress, qint64 rows) {
    QProcess p;
    QDir(g_dir->path()).removeRecursively();
    QDir().mkpath(g_dir->path());
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--probe"), QStringLiteral("--engine=") + e.name, QStringLiteral("--table=") + table,
             QStringLiteral("--compress=") + (compress ? u'1' : u'0'), QStringLiteral("--out=") + g_dir->path()});
    if (!p.waitForFinished(1800000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s", p.readAllStandardError().constData());
        return std::nullopt;
    }
    const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
    if (f.size() != 5 || f[0] != "probe") return std::nullopt;
    const double seconds = f[1].toDouble();
    return Figure{rows / seconds, f[2].toLongLong(), f[3].toLongLong(), f[4].toLongLong()};
}

// The program's dump into a file, or through gzip -6 into one (a pipe between the two
// processes, no shell).
std::optional<Figure> programSide(const Engine &e, bool compress) {
    QStringList args;
    QString program;
    if (e.pg()) {
        program = QStringLiteral("pg_dump");
        args = {QStringLiteral("-h"), e.host,         QStringLiteral("-p"), QString::number(e.port), QStringLiteral("-U"), e.user,
                QStringLiteral("-t"), QStringLiteral("public.big"), QStringLiteral("-d"), kSource};
    } else {
        program = QStringLiteral("mysqldump");
        args = {QStringLiteral("-h"), e.host, QStringLiteral("-P"), QString::number(e.port), QStringLiteral("-u"), e.user,
                QStringLiteral("--single-transaction"), QStringLiteral("--skip-lock-tables"), QStringLiteral("--no-tablespaces"),
                kSource, QStringLiteral("big")};
    }
    const QString file = g_dir->filePath(compress ? QStringLiteral("program.sql.gz") : QStringLiteral("program.sql"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(e.passwordVariable(), e.password);
    QProcess dumper, gzip;
    dumper.setProcessEnvironment(env);
    if (compress) {
        dumper.setStandardOutputProcess(&gzip);
        gzip.setStandardOutputFile(file);
    } else {
        dumper.setStandardOutputFile(file);
    }
    QElapsedTimer clock;
    clock.start();
    if (compress) gzip.start(QStringLiteral("gzip"), {QStringLiteral("-6"), QStringLiteral("-c")});
    dumper.start(program, args);
    if (!dumper.waitForStarted(10000)) return std::nullopt;
    const QString status = QStringLiteral("/proc/%1/status").arg(dumper.processId());
    qint64 peak = 0;
    while (!dumper.waitForFinished(2)) peak = std::max(peak, bench_support::highWaterMark(status));
    if (compress && !gzip.waitForFinished(600000)) return std::nullopt;
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (dumper.exitCode() != 0 || (compress && gzip.exitCode() != 0)) return std::nullopt;
    return Figure{g_bigRows / seconds, peak, 0, QFileInfo(file).size()};
}

void engineRounds(benchmark::State &state, Engine *e, int rounds) {
    if (!e->error.isEmpty()) {
        state.SkipWithError(e->error.toStdString().c_str());
        return;
    }
    const std::string n = e->name.toStdString();
    const std::string dumper = e->pg() ? "pg_dump" : "mysqldump";
    for (auto _ : state) {
        for (int round = 0; round <= rounds; ++round) {
            for (bool compress : {false, true}) {
                const std::string suffix = compress ? " | gzip" : "";
                const auto ours = [&] { return nativeSide(*e, QStringLiteral("big"), compress, g_bigRows); };
                const auto theirs = [&] { return programSide(*e, compress); };
                std::optional<Figure> a, b;
                if (round % 2 == 0) a = ours(), b = theirs();
                else b = theirs(), a = ours();
                if (!a || !b) {
                    state.SkipWithError(("a run failed in round " + std::to_string(round)).c_str());
                    return;
                }
                // Round 0 warms both sides' caches and is not kept.
                if (round == 0) continue;
                g_rounds[n + " native" + (compress ? " gz" : "")].push_back(*a);
                g_rounds[n + " " + dumper + suffix].push_back(*b);
            }
            if (round == 0) continue;
            if (auto mid = nativeSide(*e, QStringLiteral("mid"), false, g_bigRows / 10)) g_rounds[n + " native mid"].push_back(*mid);
        }
        state.SetIterationTime(1);
    }
}

Figure medianOf(const std::vector<Figure> &v) {
    std::vector<double> speed, peak, growth, file;
    for (const Figure &f : v) {
        speed.push_back(f.rowsPerSecond);
        peak.push_back(double(f.peak));
        growth.push_back(double(f.growth));
        file.push_back(double(f.file));
    }
    return {bench_support::median(speed), qint64(bench_support::median(peak)), qint64(bench_support::median(growth)),
            qint64(bench_support::median(file))};
}

void printSummary() {
    std::map<std::string, Figure> m;
    for (const auto &[k, v] : g_rounds) m[k] = medianOf(v);
    std::printf("\nmedians of %zu kept rounds\n%-34s %12s %10s %11s %10s\n", g_rounds.empty() ? 0 : g_rounds.begin()->second.size(),
                "run", "rows/s", "peak MiB", "growth MiB", "file MiB");
    for (const auto &[k, f] : m)
        std::printf("%-34s %12.0f %10.1f %11.1f %10.1f\n", k.c_str(), f.rowsPerSecond, double(f.peak) / (1 << 20),
                    double(f.growth) / (1 << 20), double(f.file) / (1 << 20));
    std::printf("\n");
    for (const char *engine : {"MariaDB", "PostgreSQL"}) {
        const std::string e(engine), dumper = e == "MariaDB" ? "mysqldump" : "pg_dump";
        for (bool gz : {false, true}) {
            const auto a = m.find(e + " native" + (gz ? " gz" : "")), b = m.find(e + " " + dumper + (gz ? " | gzip" : ""));
            if (a == m.end() || b == m.end() || b->second.rowsPerSecond == 0) continue;
            std::printf("%s: native%s / %s%s (rows/s, median)  %6.2f\n", engine, gz ? " gz" : "", dumper.c_str(),
                        gz ? " | gzip" : "", a->second.rowsPerSecond / b->second.rowsPerSecond);
        }
        const auto big = m.find(e + " native"), mid = m.find(e + " native mid");
        if (big != m.end() && mid != m.end())
            std::printf("%s native growth: %.1f MiB at %lld rows, %.1f MiB at %lld rows\n", engine,
                        double(mid->second.growth) / (1 << 20), static_cast<long long>(g_bigRows / 10),
                        double(big->second.growth) / (1 << 20), static_cast<long long>(g_bigRows));
    }
}

// The probe: one native dump of `--table` as the backup screen runs it.
int probe(const QStringList &arguments) {
    Engine &e = argument(arguments, QStringLiteral("--engine=")) == QLatin1String("PostgreSQL") ? g_engines[1] : g_engines[0];
    readServer(e);
    if (!e.error.isEmpty()) return 1;
    // PostgreSQL: a profile that names the database, the chosen name its schema.
    const ConnectionProfile profile = e.pg() ? e.profile(kSource) : e.profile();
    native_backup::Request r;
    r.scope = native_backup::scopeFor(profile, e.pg() ? QStringLiteral("public") : kSource);
    r.engine = e.name;
    r.host = e.host;
    r.port = e.port;
    r.outputDir = argument(arguments, QStringLiteral("--out="));
    r.compress = argument(arguments, QStringLiteral("--compress=")) == QLatin1String("1");
    r.includeViews = false;
    r.selectedTables = {argument(arguments, QStringLiteral("--table="))};
    r.local = QDateTime::currentDateTime();
    std::unique_ptr<BaseSession> session = SessionFactory::create(e.name);
    malloc_trim(0);
    bench_support::resetPeakResident();
    const qint64 base = bench_support::residentBytes();
    QElapsedTimer clock;
    clock.start();
    bool complete = false;
    native_backup::Hooks hooks;
    hooks.log = [&](const QString &line, native_backup::LogType) {
        if (line.startsWith(QStringLiteral("✅ Selesai! 1 tabel"))) complete = true;
    };
    const native_backup::Outcome out = native_backup::run(*session, r, hooks);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const qint64 peak = bench_support::peakResidentBytes();
    if (out.failed || !complete) return 1;
    std::printf("probe %.6f %lld %lld %lld\n", seconds, static_cast<long long>(peak), static_cast<long long>(peak - base),
                static_cast<long long>(QFileInfo(out.path).size()));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    g_engines[0].name = QStringLiteral("MariaDB");
    g_engines[0].envName = QStringLiteral("MARIADB");
    g_engines[1].name = QStringLiteral("PostgreSQL");
    g_engines[1].envName = QStringLiteral("POSTGRES");
    if (app.arguments().contains(QStringLiteral("--probe"))) return probe(app.arguments());
    g_bigRows = qMax(1000, bench_support::intFlag(argc, argv, "rows", 1000000));
    const int rounds = qMax(5, bench_support::intFlag(argc, argv, "rounds", 5));
    g_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/wf_backup_bench-XXXXXX"));
    for (Engine &e : g_engines) {
        readServer(e);
        if (!e.error.isEmpty()) continue;
        try {
            dump_bench::prepareSource(e, kSource, {{QStringLiteral("big"), g_bigRows}, {QStringLiteral("mid"), g_bigRows / 10}});
        } catch (const std::exception &ex) {
            e.error = QStringLiteral("preparing the source tables failed: ") + QString::fromUtf8(ex.what());
        }
    }
    for (Engine &e : g_engines)
        benchmark::RegisterBenchmark((e.name.toStdString() + "/NativeBackupVsDumpProgram").c_str(), engineRounds, &e, rounds)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
