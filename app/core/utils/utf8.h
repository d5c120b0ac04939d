#pragma once
// Strict UTF-8: what a decoder that fails on malformed input accepts.
#include <cstddef>

namespace utf8 {

// False for a stray continuation byte, a truncated sequence, an overlong form, an encoded
// surrogate or a code point above U+10FFFF.
bool isValid(const char *data, size_t size);

} // namespace utf8
