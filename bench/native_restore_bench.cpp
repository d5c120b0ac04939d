// The backup screen's native SQL restore of the native dump of a 1,000,000-row table against the
// engines' own clients on the same file, in one run: `mariadb db < file` for MariaDB and
// `psql -v ON_ERROR_STOP=1 -f file` for PostgreSQL. Every run starts from the same empty
// database (dropped and created anew before each side); sides alternate their order round by
// round (--rounds=N, at least 5); round 0 warms the server and the file cache for both and is
// not kept, so warm meets warm. No server setting is changed. Reports statements per second
// (the statements the dump file holds over each side's time) and the ratio of the medians.
//
// Needs the harness servers: source the env.sh that tests/servers/all.sh writes, then run. The
// source table lives in wf_bench_backup (shared with the native backup bench) and is kept.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

#include "bench_support.h"
#include "dump_bench_source.h"
#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/io/native_backup_format.h"
#include "domain/services/db/io/native_backup_writer.h"
#include "domain/services/db/io/sql_restore.h"
#include "domain/services/db/session_factory.h"

namespace {

qint64 g_rows = 1000000;
const QString kSource = QStringLiteral("wf_bench_backup");
const QString kTarget = QStringLiteral("wf_bench_restore");

using dump_bench::Engine;
using dump_bench::readServer;
Engine g_engines[2];
std::map<std::string, std::vector<double>> g_rates;
std::unique_ptr<QTemporaryDir> g_dir;

struct DumpFile {
    QString path;
    qint64 statements = 0;
};
std::map<QString, DumpFile> g_files;

// The empty target: dropped with what it holds and created anew.
void freshTarget(const Engine &e) {
    auto admin = dump_bench::open(e, e.pg() ? QStringLiteral("postgres") : QString());
    const QString q = BaseSession::quoteIdentifier(kTarget, e.pg() ? SqlDialect::postgreSql : SqlDialect::mySql);
    if (e.pg()) {
        dump_bench::await(admin->executeRawSql(QStringLiteral("DROP DATABASE IF EXISTS ") + q + QStringLiteral(" WITH (FORCE)")));
        dump_bench::await(admin->executeRawSql(QStringLiteral("CREATE DATABASE ") + q));
    } else {
        dump_bench::await(admin->queryData(QStringLiteral("DROP DATABASE IF EXISTS ") + q));
        dump_bench::await(admin->queryData(QStringLiteral("CREATE DATABASE ") + q + QStringLiteral(" CHARACTER SET utf8mb4")));
    }
    dump_bench::await(admin->dispose());
}

// The native dump of the big table, written once; its statements counted as the restore cuts them.
DumpFile dumpOnce(const Engine &e) {
    const ConnectionProfile profile = e.pg() ? e.profile(kSource) : e.profile();
    native_backup::Request r;
    r.scope = native_backup::scopeFor(profile, e.pg() ? QStringLiteral("public") : kSource);
    r.engine = e.name;
    r.host = e.host;
    r.port = e.port;
    r.outputDir = g_dir->filePath(e.name);
    r.includeViews = false;
    r.selectedTables = {QStringLiteral("big")};
    r.local = QDateTime::currentDateTime();
    std::unique_ptr<BaseSession> session = SessionFactory::create(e.name);
    const native_backup::Outcome out = native_backup::run(*session, r, {});
    if (out.failed) return {};
    QFile f(out.path);
    qint64 statements = 0;
    if (f.open(QIODevice::ReadOnly))
        while (!f.atEnd()) {
            const QByteArray line = f.readLine();
            if (line.trimmed().endsWith(';') && !line.startsWith("--")) ++statements;
        }
    return {out.path, statements};
}

std::optional<double> ours(const Engine &e, const DumpFile &file) {
    freshTarget(e);
    sql_restore::Request request;
    // PostgreSQL: the database chosen through a profile without one (no search path).
    request.profile = e.profile();
    request.database = kTarget;
    request.filePath = file.path;
    request.verifyRows = false;
    std::unique_ptr<BaseSession> session = SessionFactory::create(e.name);
    QElapsedTimer clock;
    clock.start();
    const sql_restore::Outcome out = sql_restore::run(*session, request, {});
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (out.failed || out.stopped || out.failedStatements > 0) return std::nullopt;
    return file.statements / seconds;
}

std::optional<double> theirs(const Engine &e, const DumpFile &file) {
    freshTarget(e);
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(e.passwordVariable(), e.password);
    client.setProcessEnvironment(env);
    QStringList args;
    if (e.pg()) {
        args = {QStringLiteral("-h"), e.host, QStringLiteral("-p"), QString::number(e.port), QStringLiteral("-U"), e.user,
                QStringLiteral("-d"), kTarget, QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                QStringLiteral("-f"), file.path};
    } else {
        args = {QStringLiteral("-h"), e.host, QStringLiteral("-P"), QString::number(e.port), QStringLiteral("-u"), e.user, kTarget};
        client.setStandardInputFile(file.path);
    }
    client.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    client.start(e.pg() ? QStringLiteral("psql") : QStringLiteral("mariadb"), args);
    if (!client.waitForFinished(3600000) || client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0) {
        std::fprintf(stderr, "%s", client.readAllStandardError().constData());
        return std::nullopt;
    }
    return file.statements / (clock.nsecsElapsed() / 1e9);
}

void engineRounds(benchmark::State &state, Engine *e, int rounds) {
    if (!e->error.isEmpty()) {
        state.SkipWithError(e->error.toStdString().c_str());
        return;
    }
    const DumpFile &file = g_files[e->name];
    const std::string n = e->name.toStdString(), client = e->pg() ? "psql -f" : "mariadb <";
    for (auto _ : state) {
        for (int round = 0; round <= rounds; ++round) {
            std::optional<double> a, b;
            if (round % 2 == 0) a = ours(*e, file), b = theirs(*e, file);
            else b = theirs(*e, file), a = ours(*e, file);
            if (!a || !b) {
                state.SkipWithError(("a run failed in round " + std::to_string(round)).c_str());
                return;
            }
            if (round == 0) continue; // warms both sides
            g_rates[n + " native restore"].push_back(*a);
            g_rates[n + " " + client].push_back(*b);
        }
        state.SetIterationTime(1);
    }
}

void printSummary() {
    std::printf("\nmedians of kept rounds (statements/s)\n");
    std::map<std::string, double> m;
    for (const auto &[k, v] : g_rates) {
        m[k] = bench_support::median(v);
        std::printf("%-34s %12.0f  (%zu rounds)\n", k.c_str(), m[k], v.size());
    }
    for (const char *engine : {"MariaDB", "PostgreSQL"}) {
        const std::string e(engine), client = e == "MariaDB" ? "mariadb <" : "psql -f";
        const auto a = m.find(e + " native restore"), b = m.find(e + " " + client);
        if (a == m.end() || b == m.end() || b->second == 0) continue;
        std::printf("%s: native restore / %s (statements/s, median)  %6.2f\n", engine, client.c_str(), a->second / b->second);
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    g_engines[0].name = QStringLiteral("MariaDB");
    g_engines[0].envName = QStringLiteral("MARIADB");
    g_engines[1].name = QStringLiteral("PostgreSQL");
    g_engines[1].envName = QStringLiteral("POSTGRES");
    g_rows = qMax(1000, bench_support::intFlag(argc, argv, "rows", 1000000));
    const int rounds = qMax(5, bench_support::intFlag(argc, argv, "rounds", 5));
    g_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/wf_restore_bench-XXXXXX"));
    for (Engine &e : g_engines) {
        readServer(e);
        if (!e.error.isEmpty()) continue;
        try {
            dump_bench::prepareSource(e, kSource, {{QStringLiteral("big"), g_rows}});
            g_files[e.name] = dumpOnce(e);
            if (g_files[e.name].path.isEmpty()) e.error = QStringLiteral("the native dump failed");
        } catch (const std::exception &ex) {
            e.error = QStringLiteral("preparing the source failed: ") + QString::fromUtf8(ex.what());
        }
    }
    for (Engine &e : g_engines)
        benchmark::RegisterBenchmark((e.name.toStdString() + "/NativeRestoreVsClient").c_str(), engineRounds, &e, rounds)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
