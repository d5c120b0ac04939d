#pragma once
// The one SMC connection of a process: opens the transport once (a failed open is tried again
// at the next call), reads and writes keys through the 80-byte record, and converts key
// values to and from numbers and text.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "line_sink.h"
#include "smc_transport.h"

class SMCService {
public:
    using KeyValue = std::pair<uint32_t, std::vector<uint8_t>>; // type code, bytes

    explicit SMCService(std::shared_ptr<SmcTransport> transport = nullptr, LineSink log = stderrLines());

    // The process's instance; the process gives it its transport and log at start.
    static SMCService &shared();
    void setTransport(std::shared_ptr<SmcTransport> transport);
    void setLog(LineSink log);

    bool open();
    std::optional<KeyValue> readKey(std::string_view key);
    bool writeKey(std::string_view key, const std::vector<uint8_t> &bytes);

    static uint32_t encodeKey(std::string_view key);
    static std::string typeString(uint32_t type);
    std::optional<double> decodeNumber(uint32_t type, const std::vector<uint8_t> &bytes) const;
    static std::optional<std::vector<uint8_t>> encodeNumber(uint32_t type, int64_t value);
    static std::optional<std::string> decodeString(const std::vector<uint8_t> &bytes);

private:
    // Key information (command 9); absent when the call or the SMC refuses.
    std::optional<SMCParamStruct> keyInfo(uint32_t code);

    std::shared_ptr<SmcTransport> m_transport;
    LineSink m_log;
    std::mutex m_openLock;
    std::atomic<bool> m_open{false};
};

// The codecs without the log line, for the key stores.
std::optional<double> smcDecodeNumber(uint32_t type, const std::vector<uint8_t> &bytes);
std::vector<uint8_t> smcEncodeFloat(float value);
bool isValidUtf8(std::string_view bytes);
