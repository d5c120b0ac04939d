#pragma once
// Pieces both ciphers of the application use: the OpenSSL context owner, the AES-256 key size
// and the strict UTF-8 reading of decrypted bytes.
#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <memory>
#include <openssl/evp.h>
#include <optional>

namespace cipher {

inline constexpr int kAes256KeyBytes = 32;

struct ContextFree {
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

// The text of UTF-8 bytes, none when they are not valid UTF-8. A leading byte-order mark is
// part of the text, not a marker to drop.
inline std::optional<QString> strictUtf8(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

} // namespace cipher
