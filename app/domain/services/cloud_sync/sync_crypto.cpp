#include "domain/services/cloud_sync/sync_crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "core/utils/app_exception.h"
#include "domain/services/security/cipher_util.h"

namespace {

[[noreturn]] void syncCryptoFail(const char *what) { throw AppException(QString::fromUtf8(what)); }

// Fetched once: the implicit fetch of EVP_aes_256_gcm() on every init costs more than sealing
// a small record.
const EVP_CIPHER *syncGcm() {
    static EVP_CIPHER *const gcm = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    return gcm ? gcm : EVP_aes_256_gcm();
}

} // namespace

std::optional<QByteArray> SyncCrypto::strictBase64(const QString &text) {
    for (const QChar c : text)
        if (c.unicode() > 0x7f) return std::nullopt;
    const QByteArray ascii = text.toLatin1();
    if (ascii.size() % 4 != 0) return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    // Qt accepts missing padding and stray bits in the last group; the canonical text does not.
    if (decoded.decoded.toBase64(QByteArray::Base64Encoding) != ascii) return std::nullopt;
    return std::move(decoded.decoded);
}

SyncCrypto SyncCrypto::fromPassphrase(const QString &passphrase, const QString &kdfSalt) {
    const auto salt = strictBase64(kdfSalt);
    if (!salt) syncCryptoFail("Salt kunci sync bukan Base64 yang valid");
    const QByteArray password = passphrase.toUtf8();
    QByteArray key(kKeyBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), reinterpret_cast<const unsigned char *>(salt->constData()),
                          int(salt->size()), kIterations, EVP_sha256(), kKeyBytes, reinterpret_cast<unsigned char *>(key.data())) != 1)
        syncCryptoFail("Penurunan kunci sync gagal");
    return SyncCrypto(std::move(key));
}

QByteArray SyncCrypto::_randomNonce() {
    QByteArray nonce(kNonceBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), kNonceBytes) != 1) syncCryptoFail("Generator acak tidak tersedia");
    return nonce;
}

QMap<QString, QString> SyncCrypto::encrypt(const QString &plaintext) const {
    const QByteArray nonce = _randomNonce();
    const QByteArray plain = plaintext.toUtf8();
    cipher::Context ctx(EVP_CIPHER_CTX_new());
    QByteArray out(plain.size() + kTagBytes, '\0');
    auto *dst = reinterpret_cast<unsigned char *>(out.data());
    int len = 0;
    int total = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), syncGcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(m_key.constData()),
                           reinterpret_cast<const unsigned char *>(nonce.constData())) != 1)
        syncCryptoFail("Enkripsi gagal");
    if (!plain.isEmpty()) {
        if (EVP_EncryptUpdate(ctx.get(), dst, &len, reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size())) != 1)
            syncCryptoFail("Enkripsi gagal");
        total = len;
    }
    if (EVP_EncryptFinal_ex(ctx.get(), dst + total, &len) != 1) syncCryptoFail("Enkripsi gagal");
    total += len;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, dst + total) != 1) syncCryptoFail("Enkripsi gagal");
    return {{QStringLiteral("data"), QString::fromLatin1(out.toBase64())}, {QStringLiteral("nonce"), QString::fromLatin1(nonce.toBase64())}};
}

QString SyncCrypto::decrypt(const QString &data, const QString &nonce) const {
    const auto sealed = strictBase64(data);
    const auto iv = strictBase64(nonce);
    if (!sealed || !iv) syncCryptoFail("Data sync bukan Base64 yang valid");
    if (iv->size() != kNonceBytes || sealed->size() < kTagBytes) syncCryptoFail("Data sync rusak");
    const qsizetype cipherBytes = sealed->size() - kTagBytes;
    QByteArray tag = sealed->right(kTagBytes);
    cipher::Context ctx(EVP_CIPHER_CTX_new());
    QByteArray plain(cipherBytes, '\0');
    int len = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), syncGcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(m_key.constData()),
                           reinterpret_cast<const unsigned char *>(iv->constData())) != 1)
        syncCryptoFail("Dekripsi gagal");
    if (cipherBytes > 0 &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &len,
                          reinterpret_cast<const unsigned char *>(sealed->constData()), int(cipherBytes)) != 1)
        syncCryptoFail("Dekripsi gagal");
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1) syncCryptoFail("Dekripsi gagal");
    int last = 0;
    // The tag is checked here: nothing of `plain` leaves before it verifies.
    if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()) + len, &last) != 1)
        syncCryptoFail("Dekripsi gagal: kunci salah atau data diubah");
    auto text = cipher::strictUtf8(plain);
    if (!text) syncCryptoFail("Data sync bukan UTF-8 yang valid");
    return *text;
}
