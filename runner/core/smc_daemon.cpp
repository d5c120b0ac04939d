#include "smc_daemon.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "number_reading.h"
#include "smc_service.h"

namespace {
// The Part's limit for the path and its zero byte; stricter than Linux's own.
constexpr size_t kSocketPathBytes = 104;
constexpr int kClientTimeoutSeconds = 15;

std::vector<std::string> wordsOf(const std::string &line) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        if (end > start) words.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

void reply(int fd, const std::string &text) {
    const std::string line = text + "\n";
    // A client gone before its answer makes this fail; that ends only its connection.
    [[maybe_unused]] const ssize_t sent = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
}

// The uid of the process at the other end, or absent.
std::optional<uid_t> peerUid(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return std::nullopt;
    return cred.uid;
}
} // namespace

bool fanIndexListed(int64_t index, SMCService &service) {
    if (index < 0 || index > 9) return false;
    const std::optional<SMCService::KeyValue> count = service.readKey("FNum");
    const std::optional<double> fans = count ? service.decodeNumber(count->first, count->second) : std::nullopt;
    return fans && double(index) < *fans;
}

std::string processDaemonCommand(const std::string &line, SMCService &service) {
    const std::vector<std::string> words = wordsOf(line);
    if (words.empty()) return "FAIL empty";
    if (words[0] == "PING") return "PONG";
    if (words[0] == "QUIT") return "BYE";
    if (words[0] != "FANSET") return "FAIL unknown-cmd";
    if (words.size() < 3) return "FAIL bad-args";
    const std::optional<int64_t> index = readInt64(words[1]), mode = readInt64(words[2]);
    if (!index || !mode) return "FAIL bad-args";
    if (!service.open()) return "FAIL smc-open";
    if (!fanIndexListed(*index, service)) return "FAIL bad-args";
    const std::string fan = "F" + std::to_string(*index);
    const bool modeOk = service.writeKey(fan + "Md", {uint8_t(*mode > 0 ? 1 : 0)});
    if (*mode == 1 && words.size() >= 4) {
        const bool targetOk = service.writeKey(fan + "Tg", parseHex(words[3]));
        return modeOk && targetOk ? "OK" : "FAIL write";
    }
    return modeOk ? "OK" : "FAIL write-mode";
}

void handleDaemonClient(int clientFd, SMCService &service) {
    std::string pending;
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::read(clientFd, buffer, sizeof buffer - 1);
        if (n <= 0) return;
        buffer[n] = '\0';
        // The text runs to the first zero byte, as a C string would.
        const std::string chunk(buffer, std::strlen(buffer));
        if (isValidUtf8(chunk)) pending += chunk;
        size_t feed;
        while ((feed = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, feed);
            pending.erase(0, feed + 1);
            reply(clientFd, processDaemonCommand(line, service));
            if (line == "QUIT") return;
        }
        // A client that never ends its line would otherwise grow this without bound.
        if (pending.size() > kMaxPendingLine) return;
    }
}

int runSMCDaemon(const DaemonConfig &config) {
    const std::string &path = config.socketPath;
    ::unlink(path.c_str());
    const int fd = config.socketCall(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        config.err("daemon: socket() failed");
        return 10;
    }
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() + 1 > kSocketPathBytes) {
        ::close(fd);
        config.err("daemon: socket path too long");
        return 11;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // The socket file is born private: chown and chmod follow the bind.
    const mode_t previousMask = ::umask(077);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    const int bindError = errno;
    ::umask(previousMask);
    if (bound != 0) {
        ::close(fd);
        config.err("daemon: bind() failed errno=" + std::to_string(bindError));
        return 12;
    }
    // Mode first, owner last, and the owner without following a link: once the file is the
    // user's, the user could swap it for a link to any file in a sticky /tmp, and root would
    // change that file. The group is the user's primary group: a Mac's staff group (20) is
    // another group here.
    ::chmod(path.c_str(), 0600);
    const passwd *user = ::getpwuid(config.userUid);
    [[maybe_unused]] const int owned = ::lchown(path.c_str(), config.userUid, user ? user->pw_gid : gid_t(-1));
    if (config.listenCall(fd, 4) != 0) {
        ::close(fd);
        config.err("daemon: listen() failed");
        return 13;
    }
    config.err("daemon: listening at " + path);
    ::signal(SIGPIPE, SIG_IGN);

    for (;;) {
        if (config.stopFd >= 0) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {config.stopFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents != 0) {
                ::close(fd);
                return 0;
            }
        }
        const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        const std::optional<uid_t> peer = peerUid(client);
        if (peer && (*peer == config.userUid || *peer == 0)) {
            // A client that holds its line back may keep the others waiting only this long.
            const timeval timeout{kClientTimeoutSeconds, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
            handleDaemonClient(client, *config.service);
        }
        ::close(client);
    }
}
