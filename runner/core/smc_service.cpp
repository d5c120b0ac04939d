#include "smc_service.h"

#include <algorithm>
#include <bit>
#include <cstring>

SMCService::SMCService(std::shared_ptr<SmcTransport> transport, LineSink log)
    : m_transport(std::move(transport)), m_log(std::move(log)) {}

SMCService &SMCService::shared() {
    static SMCService service;
    return service;
}

void SMCService::setTransport(std::shared_ptr<SmcTransport> transport) {
    const std::lock_guard lock(m_openLock);
    m_transport = std::move(transport);
    m_open = false;
}

void SMCService::setLog(LineSink log) { m_log = std::move(log); }

bool SMCService::open() {
    if (m_open) return true;
    const std::lock_guard lock(m_openLock);
    if (m_open) return true;
    if (!m_transport) return false;
    std::string name;
    const int kr = m_transport->open(name);
    if (kr == 0) {
        m_log("[SensorPlugin] SMC opened via " + name);
        m_open = true;
        return true;
    }
    m_log("[SensorPlugin] IOServiceOpen(" + name + ") failed: kr=" + std::to_string(kr));
    return false;
}

std::optional<SMCParamStruct> SMCService::keyInfo(uint32_t code) {
    SMCParamStruct in{}, out{};
    in.key = code;
    in.command = SmcCommand::kReadKeyInfo;
    if (m_transport->call(in, out) != 0 || out.result != 0) return std::nullopt;
    return out;
}

std::optional<SMCService::KeyValue> SMCService::readKey(std::string_view key) {
    if (!open()) return std::nullopt;
    const uint32_t code = encodeKey(key);
    const std::optional<SMCParamStruct> info = keyInfo(code);
    if (!info || info->dataSize == 0 || info->dataSize > sizeof info->bytes) return std::nullopt;
    SMCParamStruct in{}, out{};
    in.key = code;
    in.dataSize = info->dataSize;
    in.command = SmcCommand::kReadBytes;
    if (m_transport->call(in, out) != 0 || out.result != 0) return std::nullopt;
    return KeyValue{info->dataType, std::vector<uint8_t>(out.bytes, out.bytes + info->dataSize)};
}

bool SMCService::writeKey(std::string_view key, const std::vector<uint8_t> &bytes) {
    if (!open()) return false;
    const uint32_t code = encodeKey(key);
    const std::optional<SMCParamStruct> info = keyInfo(code);
    if (!info || bytes.size() != info->dataSize || bytes.size() > sizeof info->bytes) return false;
    SMCParamStruct in{}, out{};
    in.key = code;
    in.dataSize = info->dataSize;
    in.command = SmcCommand::kWriteBytes;
    std::copy(bytes.begin(), bytes.end(), in.bytes);
    return m_transport->call(in, out) == 0 && out.result == 0;
}

uint32_t SMCService::encodeKey(std::string_view key) {
    uint32_t code = 0;
    for (size_t i = 0; i < key.size() && i < 4; ++i) code = code << 8 | uint8_t(key[i]);
    return code;
}

std::string SMCService::typeString(uint32_t type) {
    const std::string text = smcCodeText(type);
    if (std::any_of(text.begin(), text.end(), [](char c) { return uint8_t(c) >= 0x80; })) return "????";
    return text;
}

std::optional<double> smcDecodeNumber(uint32_t type, const std::vector<uint8_t> &b) {
    const std::string t = SMCService::typeString(type);
    const auto be16 = [&b] { return uint16_t(b[0] << 8 | b[1]); };
    if (t == "fpe2") return b.size() < 2 ? std::nullopt : std::optional<double>(be16() >> 2);
    if (t == "flt ") {
        if (b.size() < 4) return std::nullopt;
        return double(std::bit_cast<float>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24));
    }
    if (t == "ui16") return b.size() < 2 ? std::nullopt : std::optional<double>(be16());
    if (t == "ui32") {
        if (b.size() < 4) return std::nullopt;
        return double(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]));
    }
    if (t == "ui8 ") return b.empty() ? std::nullopt : std::optional<double>(b[0]);
    if (t == "si8 ") return b.empty() ? std::nullopt : std::optional<double>(int8_t(b[0]));
    return std::nullopt;
}

std::optional<double> SMCService::decodeNumber(uint32_t type, const std::vector<uint8_t> &bytes) const {
    static const char *const known[] = {"fpe2", "flt ", "ui16", "ui32", "ui8 ", "si8 "};
    const std::string t = typeString(type);
    if (std::find(std::begin(known), std::end(known), t) == std::end(known)) {
        std::string list = "[";
        for (size_t i = 0; i < bytes.size(); ++i) list += (i ? ", " : "") + std::to_string(bytes[i]);
        m_log("[SensorPlugin] decodeNumber: unknown type " + t + " for bytes=" + list + "]");
        return std::nullopt;
    }
    return smcDecodeNumber(type, bytes);
}

std::vector<uint8_t> smcEncodeFloat(float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    return {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
}

std::optional<std::vector<uint8_t>> SMCService::encodeNumber(uint32_t type, int64_t value) {
    const std::string t = typeString(type);
    if (t == "fpe2") {
        // Held before the multiplication, so a huge value cannot overflow it.
        const int64_t v = std::clamp<int64_t>(value, 0, 65535 / 4 + 1) * 4;
        const uint16_t held = uint16_t(std::min<int64_t>(v, 65535));
        return std::vector<uint8_t>{uint8_t(held >> 8), uint8_t(held)};
    }
    if (t == "flt ") return smcEncodeFloat(float(value));
    if (t == "ui16") {
        const uint16_t held = uint16_t(std::clamp<int64_t>(value, 0, 65535));
        return std::vector<uint8_t>{uint8_t(held >> 8), uint8_t(held)};
    }
    if (t == "ui8 ") return std::vector<uint8_t>{uint8_t(std::clamp<int64_t>(value, 0, 255))};
    return std::nullopt;
}

bool isValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const uint8_t c = uint8_t(s[i]);
        size_t extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xc2 && c <= 0xdf) {
            extra = 1, cp = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            extra = 2, cp = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            extra = 3, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= s.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const uint8_t n = uint8_t(s[i + k]);
            if ((n & 0xc0) != 0x80) return false;
            cp = cp << 6 | (n & 0x3f);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10ffff)) || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

std::optional<std::string> SMCService::decodeString(const std::vector<uint8_t> &bytes) {
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t(0));
    std::string text(bytes.begin(), end);
    if (!isValidUtf8(text)) return std::nullopt;
    return text;
}
