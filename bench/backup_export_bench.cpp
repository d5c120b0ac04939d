// The backup export of a large data set from the real stores (1,000 connections, 5,000 notes,
// 200 MB of note images in 400 files) against GNU `base64 -w0` writing the same image bytes to
// a file, the floor of the work: both sides warm (page cache), alternated round by round. The
// export builds the whole file in memory, so its peak resident growth is printed too (about
// three times the image bytes is expected: the bytes, their Base64, the text).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "bench_support.h"
#include "domain/services/security/encryption_service.h"
#include "domain/services/security/secure_store.h"
#include "platform/app_paths.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "platform/share_sheet.h"
#include "presentation/providers/bookmark_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/export_import_service.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/providers/project_provider.h"
#include "presentation/providers/query_history_provider.h"
#include "presentation/providers/quick_command_provider.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/providers/tasks_provider.h"
#include "presentation/providers/theme_provider.h"

namespace {

constexpr int kImages = 400;
constexpr qint64 kImageBytes = 500 * 1000; // 400 files of 0.5 MB: 200 MB

struct BackupBenchData {
    std::unique_ptr<ConnectionProvider> connections;
    std::unique_ptr<SshProfileProvider> ssh;
    std::unique_ptr<ProjectProvider> projects;
    std::unique_ptr<TasksProvider> tasks;
    std::unique_ptr<NotesProvider> notes;
    std::unique_ptr<BookmarkProvider> bookmarks;
    std::unique_ptr<SnippetProvider> snippets;
    std::unique_ptr<QuickCommandProvider> quick;
    std::unique_ptr<QueryHistoryProvider> history;
    std::unique_ptr<ThemeProvider> theme;
    QStringList imagePaths;
    QString docs;
};

BackupBenchData &backupBenchData() {
    static BackupBenchData d = [] {
        BackupBenchData b;
        b.connections = std::make_unique<ConnectionProvider>();
        b.ssh = std::make_unique<SshProfileProvider>();
        b.projects = std::make_unique<ProjectProvider>();
        b.tasks = std::make_unique<TasksProvider>();
        b.notes = std::make_unique<NotesProvider>();
        b.bookmarks = std::make_unique<BookmarkProvider>();
        b.snippets = std::make_unique<SnippetProvider>();
        b.quick = std::make_unique<QuickCommandProvider>();
        b.history = std::make_unique<QueryHistoryProvider>();
        b.theme = std::make_unique<ThemeProvider>();
        bench_support::idleUntilFinished(b.connections->load(), 60000);
        bench_support::idleUntilFinished(b.ssh->load(), 60000);
        bench_support::idleUntilFinished(b.projects->load(), 60000);
        bench_support::idleUntilFinished(b.tasks->load(), 60000);
        bench_support::idleUntilFinished(b.notes->load(), 60000);
        bench_support::idleUntilFinished(b.bookmarks->load(), 60000);
        bench_support::idleUntilFinished(b.snippets->load(), 60000);
        bench_support::idleUntilFinished(b.quick->init(), 60000);
        bench_support::idleUntilFinished(b.history->load(), 60000);

        QList<ConnectionProfile> profiles;
        for (int i = 0; i < 1000; ++i)
            profiles << ConnectionProfile(QStringLiteral("conn-%1").arg(i), QStringLiteral("Database %1").arg(i), QStringLiteral("MySQL"),
                                          QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250), 3306, QStringLiteral("app"),
                                          QStringLiteral("secret-%1").arg(i));
        bench_support::idleUntilFinished(b.connections->restoreAll(profiles), 120000);

        const QString dir = b.notes->storage().assetDirectory();
        QDir().mkpath(dir);
        QByteArray bytes(kImageBytes, Qt::Uninitialized);
        for (qint64 i = 0; i < kImageBytes; ++i) bytes[i] = char((i * 2654435761u) >> 13);
        QList<Note> pages;
        for (int i = 0; i < 5000; ++i) {
            Note n;
            n.id = QStringLiteral("note-%1").arg(i);
            n.title = QStringLiteral("Page %1").arg(i);
            NoteBlock text;
            text.content = QStringLiteral("A paragraph of ordinary length for page %1, with a few words more.").arg(i);
            n.blocks << text;
            if (i < kImages) {
                bytes[0] = char(i);
                b.imagePaths << bench_support::writeFile(dir + QStringLiteral("/img_%1.png").arg(i), bytes);
                NoteBlock image;
                image.type = BlockType::image;
                image.content = b.imagePaths.last();
                n.blocks << image;
            }
            pages << n;
        }
        bench_support::idleUntilFinished(b.notes->restoreAll(pages), 300000);
        b.docs = bench_support::scratchDir().filePath(QStringLiteral("Documents"));
        return b;
    }();
    return d;
}

bench_support::Alternation g_backupExport;
qint64 g_backupPeak = 0;

void BM_ExportVsBase64(benchmark::State &state) {
    BackupBenchData &d = backupBenchData();
    const BackupStores stores{*d.connections, *d.ssh, *d.projects, *d.tasks, *d.notes, *d.bookmarks, *d.snippets, *d.quick, *d.history, *d.theme};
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
    QStandardPaths::setTestModeEnabled(true);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("WF_FIELD_KEY", "0123456789abcdef0123456789ABCDEF");
    QApplication app(argc, argv);
    QTemporaryDir keys;
    Preferences::setInstanceFile(keys.filePath(QStringLiteral("prefs.ini")));
    Keychain::setInstance(std::make_unique<FileKeychain>(keys.path()));
    Keychain::setKeyFile(std::make_unique<FileKeychain>(keys.filePath(QStringLiteral("local"))));
    ShareSheet::setBackendForTesting([](const ShareSheet::Request &) { return async::ready(); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nBackup export, load average %.1f:\n", bench_support::loadAverage());
    bench_support::printAlternated(g_backupExport, "export (200 MB images) vs base64 -w0 of them", "export", "base64");
    std::printf("  export peak resident growth: %.0f MB\n", double(g_backupPeak) / 1e6);
    benchmark::Shutdown();
    return 0;
}
