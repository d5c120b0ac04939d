#pragma once
// The notes store's files for tests: a first start (no notes files, no images, no key), and a
// file system that counts the saves that reach the disk, fails them on demand and holds them.
#include <condition_variable>
#include <mutex>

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

// Counts the temporary files a save writes; `fail` refuses them as a full disk would. While
// held, a write waits on the store's worker until released, so a test sees the state before
// the store answered however loaded the machine is.
struct CountingNotesFs : DurableFile::FileSystem {
    std::atomic<int> writes{0};
    std::atomic<bool> fail{false};
    void hold(bool on) {
        {
            std::lock_guard lock(m_gate);
            m_held = on;
        }
        m_opened.notify_all();
    }
    std::unique_ptr<QFileDevice> create(const QString &path, QFileDevice::Permissions permissions, QString &why) override {
        {
            std::unique_lock lock(m_gate);
            m_opened.wait(lock, [this] { return !m_held; });
        }
        if (fail) {
            why = QStringLiteral("no space left on device");
            return nullptr;
        }
        ++writes;
        return DurableFile::FileSystem::create(path, permissions, why);
    }

private:
    std::mutex m_gate;
    std::condition_variable m_opened;
    bool m_held = false;
};

} // namespace testnotes
