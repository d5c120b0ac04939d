#include "domain/services/security/encryption_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStringDecoder>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>
#include <optional>

#include "core/utils/app_exception.h"
#include "domain/services/security/cipher_util.h"
#include "platform/app_paths.h"

namespace {
using cipher::kAes256KeyBytes;
constexpr int kBlock = 16;
const QString kConfigFile = QStringLiteral("field_key.conf");
const QByteArray kConfigEntry = QByteArrayLiteral("field_key=");

using Ctx = cipher::Context;

// The field-encryption key is a setting of the installation, never part of the code. The first
// of these that is present decides:
//   1. the environment variable WF_FIELD_KEY (when not empty);
//   2. field_key.conf in the user's config folder (AppPaths::config());
//   3. config/field_key.conf beside the installed program (<program folder>/../config);
//   4. field_key.conf in the folder the build ships (WF_INSTALL_CONFIG_DIR).
// A file decides even when it holds no usable key, so a broken override never silently falls
// back to another key. The key bytes are the UTF-8 form of the text and must be 32 bytes.
std::optional<QByteArray> keyFromFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    for (QByteArray line : f.readAll().split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        const QByteArray head = line.trimmed();
        if (head.isEmpty() || head.startsWith('#')) continue;
        const qsizetype at = line.indexOf(kConfigEntry);
        if (at >= 0 && line.left(at).trimmed().isEmpty()) return line.mid(at + kConfigEntry.size());
    }
    return QByteArray();
}

QByteArray readKeySetting() {
    const QByteArray fromEnv = qgetenv("WF_FIELD_KEY");
    if (!fromEnv.isEmpty()) return fromEnv;
    QStringList files{QDir(AppPaths::config()).filePath(kConfigFile)};
    if (QCoreApplication::instance())
        files << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../config/") + kConfigFile);
#ifdef WF_INSTALL_CONFIG_DIR
    files << QDir(QStringLiteral(WF_INSTALL_CONFIG_DIR)).filePath(kConfigFile);
#endif
    for (const QString &path : files) {
        if (!QFile::exists(path)) continue;
        return keyFromFile(path).value_or(QByteArray());
    }
    return {};
}

struct KeyCache {
    QMutex mutex;
    std::optional<QByteArray> key; // read once; empty when the setting is missing or unusable
};

KeyCache &keyCache() {
    static KeyCache c;
    return c;
}

// Empty when the installation has no usable key.
QByteArray fieldKey() {
    auto &c = keyCache();
    QMutexLocker lock(&c.mutex);
    if (!c.key) {
        QByteArray k = readKeySetting();
        c.key = k.size() == kAes256KeyBytes ? k : QByteArray();
    }
    return *c.key;
}

std::optional<QByteArray> base64Field(QStringView text) {
    auto r = QByteArray::fromBase64Encoding(text.toUtf8(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return std::nullopt;
    return std::move(r.decoded);
}

// Block-aligned input only; the padding is ours.
std::optional<QByteArray> cbc(bool encrypting, const QByteArray &key, const QByteArray &iv, const QByteArray &in) {
    Ctx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    auto init = encrypting ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
    if (init(ctx.get(), EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
             reinterpret_cast<const unsigned char *>(iv.constData())) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        return std::nullopt;
    QByteArray out(in.size() + kBlock, Qt::Uninitialized);
    int n = 0, tail = 0;
    auto *dst = reinterpret_cast<unsigned char *>(out.data());
    const auto *src = reinterpret_cast<const unsigned char *>(in.constData());
    const bool ok = encrypting ? EVP_EncryptUpdate(ctx.get(), dst, &n, src, int(in.size())) == 1 &&
                                     EVP_EncryptFinal_ex(ctx.get(), dst + n, &tail) == 1
                               : EVP_DecryptUpdate(ctx.get(), dst, &n, src, int(in.size())) == 1 &&
                                     EVP_DecryptFinal_ex(ctx.get(), dst + n, &tail) == 1;
    if (!ok) {
        ERR_clear_error();
        return std::nullopt;
    }
    out.truncate(n + tail);
    return out;
}

struct Parts {
    QByteArray iv;
    QByteArray cipher;
};

// The decoded IV and ciphertext of an enc text, when their lengths fit the cipher.
std::optional<Parts> split(const QString &text) {
    if (!text.startsWith(QLatin1String(EncryptionService::kPrefix))) return std::nullopt;
    const QStringView body = QStringView(text).mid(qsizetype(std::strlen(EncryptionService::kPrefix)));
    const qsizetype colon = body.indexOf(QLatin1Char(':'));
    if (colon < 0) return std::nullopt;
    auto iv = base64Field(body.left(colon));
    auto cipher = base64Field(body.mid(colon + 1));
    if (!iv || !cipher || iv->size() != kBlock || cipher->size() % kBlock != 0) return std::nullopt;
    return Parts{*iv, *cipher};
}

QString qstr(const Json &v) { return QString::fromStdString(v.get<std::string>()); }
} // namespace

const QStringList &EncryptionService::credentialFields() {
    static const QStringList fields{"password",         "sshPassword", "sshPrivateKey",
                                    "sshKeyPassphrase", "privateKey",  "restAuthToken"};
    return fields;
}

void EncryptionService::resetKeyForTesting() {
    auto &c = keyCache();
    QMutexLocker lock(&c.mutex);
    c.key.reset();
}

bool EncryptionService::isEncrypted(const QString &text) { return text.startsWith(QLatin1String(kPrefix)); }

QString EncryptionService::encrypt(const QString &value) {
    if (value.isEmpty()) return value;
    const QByteArray key = fieldKey();
    if (key.isEmpty())
        throw AppException(QStringLiteral("The field-encryption key of this installation is missing or not 32 bytes "
                                          "(WF_FIELD_KEY or field_key.conf)."));
    QByteArray iv(kBlock, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(iv.data()), kBlock) != 1) {
        ERR_clear_error();
        throw AppException(QStringLiteral("The secure random generator failed."));
    }
    QByteArray plain = value.toUtf8();
    const int pad = kBlock - int(plain.size() % kBlock);
    plain.append(pad, char(pad));
    const auto cipher = cbc(true, key, iv, plain);
    if (!cipher) throw AppException(QStringLiteral("Encryption failed."));
    return QLatin1String(kPrefix) + QString::fromLatin1(iv.toBase64()) + QLatin1Char(':') +
           QString::fromLatin1(cipher->toBase64());
}

QString EncryptionService::decrypt(const QString &text) {
    if (text.isEmpty() || !isEncrypted(text)) return text;
    const auto parts = split(text);
    if (!parts) return text;
    const QByteArray key = fieldKey();
    if (key.isEmpty()) return text;
    auto plain = cbc(false, key, parts->iv, parts->cipher);
    if (!plain) return text;
    // Lenient on purpose: only the last byte is read, the other padding bytes are not compared.
    if (!plain->isEmpty()) {
        const int p = static_cast<unsigned char>(plain->back());
        if (p >= 1 && p <= kBlock) plain->chop(p);
    }
    return cipher::strictUtf8(*plain).value_or(text);
}

Json EncryptionService::encryptProfile(const Json &map) {
    Json out = map;
    if (!out.is_object()) return out;
    for (const QString &field : credentialFields()) {
        auto it = out.find(field.toStdString());
        if (it == out.end() || !it->is_string()) continue;
        const QString value = qstr(*it);
        // A well-formed enc text is kept: re-encrypting it would nest the value once more.
        if (value.isEmpty() || split(value)) continue;
        *it = encrypt(value).toStdString();
    }
    return out;
}

Json EncryptionService::decryptProfile(const Json &map) {
    Json out = map;
    if (!out.is_object()) return out;
    for (const QString &field : credentialFields()) {
        auto it = out.find(field.toStdString());
        if (it == out.end() || !it->is_string()) continue;
        *it = decrypt(qstr(*it)).toStdString();
    }
    return out;
}
