#pragma once
// The runner's number readers: decimal integers as the command line and the daemon's words
// give them, and hexadecimal byte texts.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// An optional "+" or "-" and at least one decimal digit, nothing else, within the range.
std::optional<int64_t> readInt64(std::string_view text);
std::optional<uint32_t> readUint32(std::string_view text);
// INDEX and MODE: what does not read counts as 0.
int64_t readInt64OrZero(std::string_view text);

// Groups of two characters from the start (the last may be one), each read as a hexadecimal
// number of 0 to 255 with an optional sign; a group that does not read is skipped.
std::vector<uint8_t> parseHex(std::string_view text);
