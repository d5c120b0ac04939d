#include "domain/services/quick_utils/digests.h"

#include <openssl/evp.h>

namespace Digests {

QString hexDigest(Kind kind, QByteArrayView bytes) {
    const EVP_MD *md = kind == Kind::Md5      ? EVP_md5()
                       : kind == Kind::Sha1   ? EVP_sha1()
                       : kind == Kind::Sha256 ? EVP_sha256()
                                              : EVP_sha512();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), size_t(bytes.size()), out, &size, md, nullptr) != 1) return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(out), int(size)).toHex());
}

All ofText(const QString &text) {
    if (text.isEmpty()) return {};
    // toUtf8 writes a lone surrogate as "?"; the field cannot hold one that the user typed.
    const QByteArray bytes = text.toUtf8();
    return {hexDigest(Kind::Md5, bytes), hexDigest(Kind::Sha1, bytes), hexDigest(Kind::Sha256, bytes),
            hexDigest(Kind::Sha512, bytes)};
}

} // namespace Digests
