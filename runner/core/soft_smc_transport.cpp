#include "soft_smc_transport.h"

#include <cerrno>
#include <cstring>

std::string smcCodeText(uint32_t code) {
    std::string text(4, '\0');
    for (int i = 0; i < 4; ++i) text[size_t(i)] = char((code >> (8 * (3 - i))) & 0xff);
    return text;
}

uint32_t smcCode(const char (&text)[5]) {
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i) code = code << 8 | uint8_t(text[i]);
    return code;
}

SoftSmcTransport::SoftSmcTransport(std::shared_ptr<SmcKeyStore> store) : m_store(std::move(store)) {}

int SoftSmcTransport::open(std::string &name) {
    name = m_store->name();
    const int error = m_store->open();
    m_open = error == 0;
    return error;
}

int SoftSmcTransport::call(const SMCParamStruct &in, SMCParamStruct &out) {
    if (!m_open) return EBADF;
    out = SMCParamStruct{};
    out.key = in.key;
    const std::optional<SmcKeyInfo> info = in.command == SmcCommand::kReadKeyInfo || in.command == SmcCommand::kReadBytes ||
                                                   in.command == SmcCommand::kWriteBytes
                                               ? m_store->info(in.key)
                                               : std::nullopt;
    switch (in.command) {
    case SmcCommand::kReadKeyInfo:
        if (!info) {
            out.result = SmcResult::kKeyNotFound;
            break;
        }
        out.dataSize = info->size;
        out.dataType = info->type;
        break;
    case SmcCommand::kReadBytes: {
        if (!info) {
            out.result = SmcResult::kKeyNotFound;
            break;
        }
        if (in.dataSize != info->size || info->size > sizeof out.bytes) {
            out.result = SmcResult::kBadArgument;
            break;
        }
        const std::optional<std::vector<uint8_t>> bytes = m_store->read(in.key);
        if (!bytes || bytes->size() != info->size) {
            out.result = SmcResult::kError;
            break;
        }
        out.dataSize = info->size;
        std::memcpy(out.bytes, bytes->data(), bytes->size());
        break;
    }
    case SmcCommand::kWriteBytes:
        if (!info) {
            out.result = SmcResult::kKeyNotFound;
        } else if (in.dataSize != info->size || info->size > sizeof in.bytes) {
            out.result = SmcResult::kBadArgument;
        } else if (!info->writable) {
            out.result = SmcResult::kKeyNotWritable;
        } else if (m_store->write(in.key, std::vector<uint8_t>(in.bytes, in.bytes + info->size)) != 0) {
            out.result = SmcResult::kWriteRefused;
        }
        break;
    default:
        out.result = SmcResult::kBadCommand;
        break;
    }
    return 0;
}
