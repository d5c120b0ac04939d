#pragma once
// The backup benchmarks' data set, made once per run in the real stores over the run's
// preference store: 1,000 connections and 5,000 notes, 400 of them with an image of 0.5 MB in
// the notes image folder (200 MB). Exported, it is a file of about 300 MB.
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "bench_support.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "platform/share_sheet.h"
#include "support/backup_store_set.h"

namespace backup_bench {

constexpr int kImages = 400;
constexpr qint64 kImageBytes = 500 * 1000; // 400 files of 0.5 MB: 200 MB

// Before the application object: the stores' folders in test mode, no screen, a fixed field key.
inline void beforeApplication() {
    QStandardPaths::setTestModeEnabled(true);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("WF_FIELD_KEY", "0123456789abcdef0123456789ABCDEF");
}

// The run's preference file and keychain in a folder of its own, and a share sheet that
// answers at once.
inline void useRunFolder(const QTemporaryDir &keys) {
    Preferences::setInstanceFile(keys.filePath(QStringLiteral("prefs.ini")));
    Keychain::setInstance(std::make_unique<FileKeychain>(keys.path()));
    Keychain::setKeyFile(std::make_unique<FileKeychain>(keys.filePath(QStringLiteral("local"))));
    ShareSheet::setBackendForTesting([](const ShareSheet::Request &) { return async::ready(); });
}

// A store's load, given a minute.
inline void waitForLoad(QFuture<void> f) { bench_support::idleUntilFinished(f, 60000); }

struct BackupBenchData : backupstores::BackupStoreSet {
    QStringList imagePaths;
    QString docs;
};

inline BackupBenchData &backupBenchData() {
    static BackupBenchData d = [] {
        BackupBenchData b;
        b.make();
        backupstores::loadAll(b.stores(), waitForLoad);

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

} // namespace backup_bench
