// The root daemon's client handling: the input is cut into reads at each 0x1E byte and served
// by handleDaemonClient over a two-fan memory store; every word also goes through parseHex and
// the number readers. No write may reach a key but F{i}Md or F{i}Tg of a listed fan, a mode
// other than 0 or 1, or a target outside the fan's [Mn, Mx].
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "memory_key_store.h"
#include "number_reading.h"
#include "smc_daemon.h"
#include "smc_service.h"
#include "soft_smc_transport.h"

namespace {
void require(bool holds) {
    if (!holds) std::abort();
}

void checkWords(const std::string &text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(" \n", start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        require(parseHex(word).size() <= (word.size() + 1) / 2);
        const std::optional<int64_t> wide = readInt64(word);
        require(readInt64OrZero(word) == wide.value_or(0));
        if (const std::optional<uint32_t> uid = readUint32(word)) require(wide && *wide == int64_t(*uid));
        start = end + 1;
    }
}

void checkWrites(const MemoryKeyStore &store) {
    for (const MemoryKeyStore::Write &w : store.writes()) {
        require(w.key == "F0Md" || w.key == "F1Md" || w.key == "F0Tg" || w.key == "F1Tg");
        if (w.key[2] == 'M') {
            require(w.bytes.size() == 1 && w.bytes[0] <= 1);
            continue;
        }
        const std::string fan = w.key.substr(0, 2);
        const uint32_t type = SMCService::encodeKey(fan == "F0" ? "fpe2" : "flt ");
        const std::optional<double> lo = smcDecodeNumber(type, *store.value(fan + "Mn"));
        const std::optional<double> hi = smcDecodeNumber(type, *store.value(fan + "Mx"));
        const std::optional<double> v = smcDecodeNumber(type, w.bytes);
        require(lo && hi && v && *v >= *lo && *v <= *hi);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string input(reinterpret_cast<const char *>(data), size);
    checkWords(input);
    // Reads as the input cuts them, none longer than the daemon's buffer takes at once.
    std::vector<std::string> chunks;
    for (size_t start = 0; start <= input.size();) {
        size_t end = input.find('\x1e', start);
        if (end == std::string::npos) end = input.size();
        for (size_t at = start; at < end; at += 1023) chunks.push_back(input.substr(at, std::min<size_t>(1023, end - at)));
        start = end + 1;
    }

    std::optional<MemoryKeyStore> loaded = MemoryKeyStore::fromJson(kTwoFanFixture);
    require(loaded.has_value());
    const auto store = std::make_shared<MemoryKeyStore>(std::move(*loaded));
    SMCService service(std::make_shared<SoftSmcTransport>(store), [](const std::string &) {});

    int pair[2];
    require(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) == 0);
    std::thread daemon([&] {
        handleDaemonClient(pair[1], service);
        ::close(pair[1]);
    });
    // Feeds the reads and drains the replies side by side, so neither side waits on a full queue.
    size_t next = 0;
    bool open = true;
    if (chunks.empty()) ::shutdown(pair[0], SHUT_WR);
    char buffer[512];
    while (open) {
        pollfd p{pair[0], short(POLLIN | (next < chunks.size() ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        if (p.revents & POLLIN) {
            const ssize_t n = ::recv(pair[0], buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0) open = false;
        } else if (p.revents & (POLLHUP | POLLERR)) {
            open = false;
        }
        if (next < chunks.size() && (p.revents & POLLOUT)) {
            const std::string &c = chunks[next];
            if (::send(pair[0], c.data(), c.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0 || errno == EPIPE) ++next;
            if (next == chunks.size()) ::shutdown(pair[0], SHUT_WR);
        }
    }
    ::shutdown(pair[0], SHUT_RDWR);
    daemon.join();
    ::close(pair[0]);
    checkWrites(*store);
    return 0;
}
