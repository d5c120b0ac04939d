// The backup export of a large data set from the real stores (1,000 connections, 5,000 notes,
// 200 MB of note images in 400 files) against GNU `base64 -w0` writing the same image bytes to
// a file, the floor of the work: both sides warm (page cache), alternated round by round. The
// export builds the whole file in memory, so its peak resident growth is printed too (about
// three times the image bytes is expected: the bytes, their Base64, the text).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "backup_bench_data.h"
#include "bench_support.h"
#include "domain/services/security/encryption_service.h"
#include "domain/services/security/secure_store.h"
#include "platform/app_paths.h"
#include "presentation/providers/export_import_service.h"

namespace {

using backup_bench::BackupBenchData;
using backup_bench::backupBenchData;

bench_support::Alternation g_backupExport;
qint64 g_backupPeak = 0;

void BM_ExportVsBase64(benchmark::State &state) {
    BackupBenchData &d = backupBenchData();
    const BackupStores stores = d.stores();
    const QString concatenated = bench_support::scratchDir().filePath(QStringLiteral("images.cat"));
    {
        QFile all(concatenated);
        all.open(QIODevice::WriteOnly);
        for (const QString &p : d.imagePaths) all.write(bench_support::readFile(p));
    }
    const QString out = bench_support::scratchDir().filePath(QStringLiteral("images.b64"));
    bench_support::alternate(
        state, g_backupExport,
        {{"export",
          [&] {
              BackupExportOptions o;
              o.documentsFolder = d.docs;
              const qint64 before = bench_support::residentBytes();
              bench_support::resetPeakResident();
              QElapsedTimer t;
              t.start();
              const QFuture<void> done = ExportImportService::exportAll(stores, {}, o);
              if (!bench_support::idleUntilFinished(done, 300000) || async::errorOf(done)) return -1.0;
              const double ms = double(t.nsecsElapsed()) / 1e6;
              g_backupPeak = std::max(g_backupPeak, bench_support::peakResidentBytes() - before);
              return ms;
          }},
         {"base64", [&] {
              QElapsedTimer t;
              t.start();
              const auto run = bench_support::runProgram(QStringLiteral("base64"), {QStringLiteral("-w0")}, concatenated, out,
                                                         QStringLiteral("WF_BENCH"), QStringLiteral("1"));
              return run.exitCode == 0 ? double(t.nsecsElapsed()) / 1e6 : -1.0;
          }}});
}
BENCHMARK(BM_ExportVsBase64)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

int main(int argc, char **argv) {
    backup_bench::beforeApplication();
    QApplication app(argc, argv);
    QTemporaryDir keys;
    backup_bench::useRunFolder(keys);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nBackup export, load average %.1f:\n", bench_support::loadAverage());
    bench_support::printAlternated(g_backupExport, "export (200 MB images) vs base64 -w0 of them", "export", "base64");
    std::printf("  export peak resident growth: %.0f MB\n", double(g_backupPeak) / 1e6);
    benchmark::Shutdown();
    return 0;
}
