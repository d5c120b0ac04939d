#pragma once
// The backup benchmarks' data set, made once per run in the real stores over the run's
// preference store: 1,000 connections and 5,000 notes, 400 of them with an image of 0.5 MB in
// the notes image folder (200 MB). Exported, it is a file of about 300 MB.
#include <QDir>

#include "bench_support.h"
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

namespace backup_bench {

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

inline BackupBenchData &backupBenchData() {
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

inline BackupStores storesOf(BackupBenchData &d) {
    return {*d.connections, *d.ssh, *d.projects, *d.tasks, *d.notes, *d.bookmarks, *d.snippets, *d.quick, *d.history, *d.theme};
}

} // namespace backup_bench
