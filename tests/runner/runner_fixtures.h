#pragma once
// What the runner's tests share: a temporary root for fixture hwmon trees and sockets (a guard
// keeps every path under it, so no test touches the real /sys or /tmp), the built programs,
// and small byte helpers.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "memory_key_store.h"
#include "smc_service.h"
#include "soft_smc_transport.h"

namespace runnerfix {

class FixtureRoot {
public:
    FixtureRoot() : m_dir(QDir::tempPath() + QStringLiteral("/wf_runner_XXXXXX")) {}
    std::string path() const { return m_dir.path().toStdString(); }
    // An absolute path under the root; fails the test for anything that would leave it.
    std::string under(const std::string &relative) const {
        const std::string full = QDir::cleanPath(QString::fromStdString(path() + "/" + relative)).toStdString();
        EXPECT_EQ(full.rfind(path() + "/", 0), 0u) << full << " is not under the test folder";
        return full;
    }
    // Files by path relative to the root, with their text; folders are made as needed.
    void write(const std::map<std::string, std::string> &files) const {
        for (const auto &[relative, text] : files) {
            const QString file = QString::fromStdString(under(relative));
            QDir().mkpath(QFileInfo(file).path());
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << relative;
            f.write(text.data(), qint64(text.size()));
        }
    }
    std::string read(const std::string &relative) const {
        QFile f(QString::fromStdString(under(relative)));
        if (!f.open(QIODevice::ReadOnly)) return "<missing>";
        return f.readAll().trimmed().toStdString();
    }

private:
    QTemporaryDir m_dir;
};

// The programs the build puts beside the tests (tests/) and in runner/.
inline std::string builtProgram(const char *name) {
    const QString dir = QCoreApplication::applicationDirPath();
    const QString beside = dir + QLatin1Char('/') + QLatin1String(name);
    if (QFile::exists(beside)) return beside.toStdString();
    return QDir::cleanPath(dir + QStringLiteral("/../runner/") + QLatin1String(name)).toStdString();
}

inline std::string hexOf(const std::vector<uint8_t> &bytes) {
    std::string text;
    char two[3];
    for (const uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

inline std::vector<uint8_t> fltBytes(float v) { return smcEncodeFloat(v); }

inline std::shared_ptr<MemoryKeyStore> memoryStore(const std::string &json) {
    std::string error;
    std::optional<MemoryKeyStore> store = MemoryKeyStore::fromJson(json, &error);
    EXPECT_TRUE(store) << error;
    return std::make_shared<MemoryKeyStore>(store ? std::move(*store) : MemoryKeyStore{});
}

// "KEY=hex" for every write the store took, in order.
inline std::vector<std::string> writesOf(const MemoryKeyStore &store) {
    std::vector<std::string> out;
    for (const MemoryKeyStore::Write &w : store.writes()) out.push_back(w.key + "=" + hexOf(w.bytes));
    return out;
}

inline const char *const kTwoFans = kTwoFanFixture;

// A stream connection to the socket at `path`, or -1. Only async-signal-safe calls, so a
// forked child may use it.
inline int connectTo(const std::string &path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Ends the daemon a test started detached: the socket's peer is that process. Waits up to
// a second for it to go, then removes the socket file.
inline void stopDaemonAt(const std::string &path) {
    const int fd = connectTo(path);
    if (fd >= 0) {
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid > 0 && peer.pid != ::getpid()) {
            ::kill(peer.pid, SIGTERM);
            for (int i = 0; i < 50 && ::kill(peer.pid, 0) == 0; ++i) ::usleep(20000);
        }
        ::close(fd);
    }
    ::unlink(path.c_str());
}

} // namespace runnerfix
