#include "memory_key_store.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <nlohmann/json.hpp>

#include "number_reading.h"
#include "smc_service.h"

const char *const kTwoFanFixture = R"({
  "FNum": {"type": "ui8 ", "hex": "02"},
  "F0Md": {"type": "ui8 ", "hex": "00", "writable": true},
  "F0Mn": {"type": "fpe2", "hex": "0fa0"},
  "F0Mx": {"type": "fpe2", "hex": "5dc0"},
  "F0Tg": {"type": "fpe2", "hex": "1f40", "writable": true},
  "F1Md": {"type": "ui8 ", "hex": "00", "writable": true},
  "F1Mn": {"type": "flt ", "hex": "00007a44"},
  "F1Mx": {"type": "flt ", "hex": "00c0da45"},
  "F1Tg": {"type": "flt ", "hex": "00007a44", "writable": true},
  "F2Md": {"type": "ui8 ", "hex": "00", "writable": true},
  "F10M": {"type": "ui8 ", "hex": "00", "writable": true},
  "F-1M": {"type": "ui8 ", "hex": "00", "writable": true}
})";

std::optional<MemoryKeyStore> MemoryKeyStore::fromJson(const std::string &text, std::string *error) {
    const auto fail = [error](const std::string &why) -> std::optional<MemoryKeyStore> {
        if (error) *error = why;
        return std::nullopt;
    };
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_object()) return fail("not a JSON object");
    MemoryKeyStore store;
    for (const auto &[name, entry] : doc.items()) {
        if (name.size() != 4 || !entry.is_object()) return fail("key " + name + ": not four characters with an object");
        const auto type = entry.find("type");
        const auto hex = entry.find("hex");
        if (type == entry.end() || !type->is_string() || type->get<std::string>().size() != 4)
            return fail("key " + name + ": type must be four characters");
        if (hex == entry.end() || !hex->is_string()) return fail("key " + name + ": hex missing");
        Key key;
        key.type = SMCService::encodeKey(type->get<std::string>());
        key.bytes = parseHex(hex->get<std::string>());
        key.writable = entry.value("writable", false);
        if (key.bytes.empty() || key.bytes.size() > 32) return fail("key " + name + ": 1 to 32 bytes");
        store.m_keys[name] = std::move(key);
    }
    return store;
}

void MemoryKeyStore::set(const std::string &key, Key value) { m_keys[key] = std::move(value); }

std::optional<std::vector<uint8_t>> MemoryKeyStore::value(const std::string &key) const {
    const auto it = m_keys.find(key);
    if (it == m_keys.end()) return std::nullopt;
    return it->second.bytes;
}

std::optional<SmcKeyInfo> MemoryKeyStore::info(uint32_t code) {
    const auto it = m_keys.find(smcCodeText(code));
    if (it == m_keys.end()) return std::nullopt;
    return SmcKeyInfo{it->second.type, uint32_t(it->second.bytes.size()), it->second.writable};
}

std::optional<std::vector<uint8_t>> MemoryKeyStore::read(uint32_t code) { return value(smcCodeText(code)); }

std::vector<uint8_t> MemoryKeyStore::heldTarget(const std::string &key, const Key &target, std::vector<uint8_t> bytes) const {
    if (key[0] != 'F' || key.substr(2) != "Tg") return bytes;
    const std::string fan = key.substr(0, 2);
    const std::optional<std::vector<uint8_t>> mn = value(fan + "Mn"), mx = value(fan + "Mx");
    if (!mn || !mx) return bytes;
    const std::optional<double> lo = smcDecodeNumber(m_keys.at(fan + "Mn").type, *mn);
    const std::optional<double> hi = smcDecodeNumber(m_keys.at(fan + "Mx").type, *mx);
    const std::optional<double> v = smcDecodeNumber(target.type, bytes);
    if (!lo || !hi || !v || *lo > *hi) return bytes;
    const double held = std::isnan(*v) ? *lo : std::clamp(*v, *lo, *hi);
    if (held == *v) return bytes;
    if (SMCService::typeString(target.type) == "flt ") return smcEncodeFloat(float(held));
    // Whole-number types: round inwards so the held value stays inside the range.
    const int64_t whole = int64_t(held == *lo ? std::ceil(held) : std::floor(held));
    return SMCService::encodeNumber(target.type, whole).value_or(bytes);
}

int MemoryKeyStore::write(uint32_t code, const std::vector<uint8_t> &bytes) {
    if (m_refuse != 0) return m_refuse;
    const std::string name = smcCodeText(code);
    const auto it = m_keys.find(name);
    if (it == m_keys.end()) return ENOENT;
    it->second.bytes = heldTarget(name, it->second, bytes);
    m_writes.push_back({name, it->second.bytes});
    return 0;
}
