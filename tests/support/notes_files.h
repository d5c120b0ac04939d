#pragma once
// The notes store's files for tests: a first start (no notes files, no images, no key), and a
// file system that counts the saves that reach the disk and fails them on demand.
#include <QDir>
#include <QString>

#include "core/utils/async.h"
#include "domain/services/notes/notes_storage_service.h"
#include "platform/app_paths.h"
#include "platform/durable_file.h"
#include "platform/keychain.h"

namespace testnotes {

inline void clearNotesFiles() {
    const QString folder = AppPaths::applicationSupport();
    QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("notes-*")}, QDir::Files)) dir.remove(name);
    QDir(folder + QStringLiteral("/notes-assets")).removeRecursively();
    async::waitFor(Keychain::instance().remove(QString::fromLatin1(NotesStorageService::kKeyItem)), 10000);
}

// Counts the temporary files a save writes; `fail` refuses them as a full disk would.
struct CountingNotesFs : DurableFile::FileSystem {
    std::atomic<int> writes{0};
    std::atomic<bool> fail{false};
    std::unique_ptr<QFileDevice> create(const QString &path, QFileDevice::Permissions permissions, QString &why) override {
        if (fail) {
            why = QStringLiteral("no space left on device");
            return nullptr;
        }
        ++writes;
        return DurableFile::FileSystem::create(path, permissions, why);
    }
};

} // namespace testnotes
