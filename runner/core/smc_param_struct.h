#pragma once
// The 80-byte parameter record of the SMC user client, in the host's byte order. Every call
// sends one and gets one back; the software transport reads the same record.
#include <cstddef>
#include <cstdint>

struct SMCVersion {
    uint8_t major = 0, minor = 0, build = 0, reserved = 0;
    uint16_t release = 0;
};

struct SMCPowerLimits {
    uint16_t version = 0, length = 0;
    uint32_t cpuPLimit = 0, gpuPLimit = 0, memPLimit = 0;
};

struct SMCParamStruct {
    uint32_t key = 0;
    SMCVersion version;
    SMCPowerLimits powerLimits;
    uint32_t dataSize = 0;
    uint32_t dataType = 0;
    uint8_t dataAttributes = 0;
    uint8_t padding1[3] = {};
    uint8_t result = 0;
    uint8_t status = 0;
    uint8_t command = 0;
    uint8_t padding2 = 0;
    uint32_t data32 = 0;
    uint8_t bytes[32] = {};
};

static_assert(sizeof(SMCVersion) == 6);
static_assert(sizeof(SMCPowerLimits) == 16);
static_assert(sizeof(SMCParamStruct) == 80);
static_assert(offsetof(SMCParamStruct, key) == 0);
static_assert(offsetof(SMCParamStruct, version) == 4);
static_assert(offsetof(SMCParamStruct, powerLimits) == 12);
static_assert(offsetof(SMCParamStruct, dataSize) == 28);
static_assert(offsetof(SMCParamStruct, dataType) == 32);
static_assert(offsetof(SMCParamStruct, dataAttributes) == 36);
static_assert(offsetof(SMCParamStruct, result) == 40);
static_assert(offsetof(SMCParamStruct, status) == 41);
static_assert(offsetof(SMCParamStruct, command) == 42);
static_assert(offsetof(SMCParamStruct, data32) == 44);
static_assert(offsetof(SMCParamStruct, bytes) == 48);

namespace SmcCommand {
constexpr uint8_t kReadBytes = 5;
constexpr uint8_t kWriteBytes = 6;
constexpr uint8_t kReadKeyInfo = 9;
} // namespace SmcCommand

// Result bytes the software SMC answers; 0 is success, as on the hardware.
namespace SmcResult {
constexpr uint8_t kSuccess = 0;
constexpr uint8_t kError = 0x01;
constexpr uint8_t kKeyNotFound = 0x84;
constexpr uint8_t kKeyNotWritable = 0x86;
constexpr uint8_t kBadArgument = 0x89;
constexpr uint8_t kWriteRefused = 0x8a;
constexpr uint8_t kBadCommand = 0x8b;
} // namespace SmcResult
