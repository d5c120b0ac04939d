#pragma once
// The hash generator's four digests of a text's UTF-8 bytes, in lower-case hex, through
// OpenSSL's EVP.
#include <QByteArray>
#include <QString>

namespace Digests {

enum class Kind { Md5, Sha1, Sha256, Sha512 };
QString hexDigest(Kind kind, QByteArrayView bytes);

struct All {
    QString md5, sha1, sha256, sha512;
};
// All four of the text as typed; all empty for an empty text.
All ofText(const QString &text);

} // namespace Digests
