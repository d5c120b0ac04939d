#pragma once
// What SMCService stands on: a transport that answers parameter records, and for the software
// SMC the key store behind it. On a Mac the transport is the AppleSMC user client over IOKit
// (not built here: no machine of ours can build or test it); on Linux it is SoftSmcTransport
// over the hwmon files.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "smc_param_struct.h"

class SmcTransport {
public:
    virtual ~SmcTransport() = default;
    // Opens the source; `name` is set to its name either way (for the log line). Returns 0 on
    // success, else the source's error code.
    virtual int open(std::string &name) = 0;
    // One structure call: `in` as the caller filled it, `out` zero-filled beforehand. Returns
    // 0 when the call was made; the record's `result` byte tells how the SMC answered.
    virtual int call(const SMCParamStruct &in, SMCParamStruct &out) = 0;
};

struct SmcKeyInfo {
    uint32_t type = 0;
    uint32_t size = 0;
    bool writable = false;
};

// Keys by their four-character code. A store answers only for the keys it has.
class SmcKeyStore {
public:
    virtual ~SmcKeyStore() = default;
    virtual std::string name() const = 0;
    // 0, or the errno that kept the source from being read.
    virtual int open() = 0;
    virtual std::optional<SmcKeyInfo> info(uint32_t key) = 0;
    virtual std::optional<std::vector<uint8_t>> read(uint32_t key) = 0;
    // 0, or the errno of the refused write. Called only with the key's size and for a
    // writable key.
    virtual int write(uint32_t key, const std::vector<uint8_t> &bytes) = 0;
};

// The four characters of a key or type code, most significant byte first.
std::string smcCodeText(uint32_t code);
uint32_t smcCode(const char (&text)[5]);
