#pragma once
// A key store held in memory, for tests and the fuzz target: loaded from a small JSON text
// {"FNum": {"type": "ui8 ", "hex": "02"}, "F0Tg": {"type": "fpe2", "hex": "1f40", "writable": true}}
// and recording every write it takes. A fan's target is held within its F{i}Mn and F{i}Mx, as
// the hwmon store holds it.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "smc_transport.h"

// Two fans as a Mac reports them, for tests and the fuzz target: fan 0 with an fpe2 target
// within [1000, 6000], fan 1 with a four-byte "flt " one within [1000, 7000]. Keys that an
// unchecked index would reach ("F2Md" for index 2, "F10M" for 10, "F-1M" for -1) are there and
// writable, so a write to one shows.
extern const char *const kTwoFanFixture;

class MemoryKeyStore : public SmcKeyStore {
public:
    struct Key {
        uint32_t type = 0;
        std::vector<uint8_t> bytes;
        bool writable = false;
    };
    struct Write {
        std::string key;
        std::vector<uint8_t> bytes;
    };

    // Absent for a text that is not such an object; `error` says why.
    static std::optional<MemoryKeyStore> fromJson(const std::string &text, std::string *error = nullptr);

    void set(const std::string &key, Key value);
    // The next writes are refused with this errno (0 takes them again).
    void refuseWrites(int error) { m_refuse = error; }
    void failOpen(int error) { m_openError = error; }
    const std::vector<Write> &writes() const { return m_writes; }
    std::optional<std::vector<uint8_t>> value(const std::string &key) const;

    std::string name() const override { return "memory"; }
    int open() override { return m_openError; }
    std::optional<SmcKeyInfo> info(uint32_t key) override;
    std::optional<std::vector<uint8_t>> read(uint32_t key) override;
    int write(uint32_t key, const std::vector<uint8_t> &bytes) override;

private:
    std::vector<uint8_t> heldTarget(const std::string &key, const Key &target, std::vector<uint8_t> bytes) const;

    std::map<std::string, Key> m_keys;
    std::vector<Write> m_writes;
    int m_refuse = 0;
    int m_openError = 0;
};
