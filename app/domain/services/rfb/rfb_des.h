#pragma once
// DES (FIPS 46-3) for VNC authentication only: the RFB client encrypts the server's challenge
// with it. Not a general cipher: one key, ECB blocks, no padding.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace RfbDes {

using Subkeys = std::array<std::uint64_t, 16>; // 48-bit round keys, rounds 1 to 16

// The 16 round keys of an 8-byte key, byte 0 holding the standard's bits 1 to 8.
Subkeys _desGenerateSubkeys(const std::array<std::uint8_t, 8> &key);
// One 64-bit block, big-endian as the standard numbers its bits.
std::uint64_t _desEncryptBlock(const Subkeys &subkeys, std::uint64_t block);
// The key bytes with each byte's bit order reversed, as VNC authentication wants them.
std::array<std::uint8_t, 8> _reverseBits(std::array<std::uint8_t, 8> key);
// The 16-byte answer to a VNC challenge: the first 8 UTF-8 bytes of the password (cut inside a
// character if need be, zero-filled), each reversed, encrypting the two 8-byte halves.
QByteArray _vncDesEncrypt(const QByteArray &challenge, const QString &password);

} // namespace RfbDes
