// The backup file of the export benchmark's data set (about 300 MB) read back, in one run:
// - pickAndParse (strict UTF-8, JSON, on a worker) plus the preview's summarize, against
//   `jq -c . file > /dev/null` on the same file: both warm (page cache), alternated round by
//   round, median ratio printed;
// - a merge restore of the parsed file into empty stores (a fresh preference file and a fresh
//   application folder), timed, with the peak resident growth. A restore that fails prints its
//   failure instead of a time.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "backup_bench_data.h"
#include "bench_support.h"
#include "core/utils/app_exception.h"
#include "platform/preferences.h"

namespace {

bench_support::Alternation g_backupRead;
QString g_backupFile;

// Exports the data set once; the file's path.
const QString &backupBenchFile() {
    if (!g_backupFile.isEmpty()) return g_backupFile;
    backup_bench::BackupBenchData &d = backup_bench::backupBenchData();
    BackupExportOptions o;
    o.documentsFolder = d.docs;
    const QFuture<void> done = ExportImportService::exportAll(d.stores(), {}, o);
    if (!bench_support::idleUntilFinished(done, 600000) || async::errorOf(done)) return g_backupFile;
    const QStringList files = QDir(d.docs).entryList({QStringLiteral("wrenfold_backup_*.json")}, QDir::Files);
    if (!files.isEmpty()) g_backupFile = QDir(d.docs).filePath(files.first());
    return g_backupFile;
}

void BM_ParseAndSummarizeVsJq(benchmark::State &state) {
    const QString path = backupBenchFile();
    if (path.isEmpty()) {
        state.SkipWithError("the export of the data set failed");
        return;
    }
    bench_support::alternate(
        state, g_backupRead,
        {{"parse",
          [&] {
              QElapsedTimer t;
              t.start();
              const auto parsed = ExportImportService::pickAndParse(async::ready(std::optional<QString>(path)));
              if (!bench_support::idleUntilFinished(parsed, 300000) || async::errorOf(parsed) || !parsed.result()) return -1.0;
              const BackupReader::Summary summary = ExportImportService::summarize(*parsed.result());
              benchmark::DoNotOptimize(summary);
              return double(t.nsecsElapsed()) / 1e6;
          }},
         {"jq", [&] {
              QElapsedTimer t;
              t.start();
              const auto run = bench_support::runProgram(QStringLiteral("jq"), {QStringLiteral("-c"), QStringLiteral("."), path}, {}, {},
                                                         QStringLiteral("WF_BENCH"), QStringLiteral("1"));
              return run.exitCode == 0 ? double(t.nsecsElapsed()) / 1e6 : -1.0;
          }}});
}
BENCHMARK(BM_ParseAndSummarizeVsJq)->Unit(benchmark::kMillisecond)->Iterations(6);

double g_restoreMs = -1;
qint64 g_restorePeak = 0;
QString g_restoreFailure;

void BM_MergeRestoreIntoEmptyStores(benchmark::State &state) {
    const QString path = backupBenchFile();
    if (path.isEmpty()) {
        state.SkipWithError("the export of the data set failed");
        return;
    }
    for (auto _ : state) {
        const auto parsed = ExportImportService::pickAndParse(async::ready(std::optional<QString>(path)));
        if (!bench_support::idleUntilFinished(parsed, 300000) || async::errorOf(parsed) || !parsed.result()) {
            state.SkipWithError("the file did not parse");
            return;
        }
        const Json backup = *parsed.result();

        // Empty stores: their own preference file and application folder.
        QCoreApplication::setApplicationName(QStringLiteral("wrenfold-restore-bench"));
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        Preferences::setInstanceFile(bench_support::scratchDir().filePath(QStringLiteral("restore-prefs.ini")));
        backupstores::BackupStoreSet empty;
        empty.make();
        const BackupStores stores = empty.stores();
        backupstores::loadAll(stores, backup_bench::waitForLoad);

        const qint64 before = bench_support::residentBytes();
        bench_support::resetPeakResident();
        QElapsedTimer t;
        t.start();
        const QFuture<void> done = ExportImportService::restoreAll(backup, false, Preferences::instance(), stores);
        if (!bench_support::idleUntilFinished(done, 600000)) {
            g_restoreFailure = QStringLiteral("did not finish in 600 s");
        } else if (const auto e = async::errorOf(done)) {
            g_restoreFailure = displayMessage(e);
        } else {
            g_restoreMs = double(t.nsecsElapsed()) / 1e6;
            g_restorePeak = bench_support::peakResidentBytes() - before;
        }
        if (!g_restoreFailure.isEmpty()) state.SkipWithError(("restore failed: " + g_restoreFailure.toStdString()).c_str());
    }
}
BENCHMARK(BM_MergeRestoreIntoEmptyStores)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) {
    backup_bench::beforeApplication();
    QApplication app(argc, argv);
    const QString dataSetName = QCoreApplication::applicationName();
    QTemporaryDir keys;
    backup_bench::useRunFolder(keys);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nBackup read and restore, load average %.1f:\n", bench_support::loadAverage());
    std::printf("  file: %.0f MB\n", double(QFileInfo(g_backupFile).size()) / 1e6);
    bench_support::printAlternated(g_backupRead, "pickAndParse + summarize vs jq -c .", "parse", "jq");
    if (!g_restoreFailure.isEmpty())
        std::printf("  merge restore into empty stores: not measured (%s)\n", qPrintable(g_restoreFailure));
    else if (g_restoreMs >= 0)
        std::printf("  merge restore into empty stores: %.0f ms, peak resident growth %.0f MB\n", g_restoreMs, double(g_restorePeak) / 1e6);
    // The data set's images and the restore's folder go with the run.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    QCoreApplication::setApplicationName(dataSetName);
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    benchmark::Shutdown();
    return 0;
}
