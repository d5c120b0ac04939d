// What a cloud sync server answers: the first two bytes are the status (mod 600), the rest the
// body. _decode and every operation's field reading fail only with a SyncException; every
// record in "records" goes through SyncRecord::fromJson (a type error at most), and the texts of
// a readable record through decrypt under a fixed key. decrypt answers only what it
// authenticated: sealing its answer again under the same nonce gives the very bytes it opened.
#include <openssl/evp.h>

#include "domain/services/cloud_sync/cloud_sync_service.h"
#include "domain/services/cloud_sync/sync_crypto.h"
#include "domain/services/security/cipher_util.h"
#include "fuzz_input.h"

namespace {

const SyncCrypto &fuzzKey() {
    static const SyncCrypto crypto = SyncCrypto::fromPassphrase(QStringLiteral("fuzz passphrase"), QStringLiteral("AAECAwQFBgc="));
    return crypto;
}

// AES-256-GCM of `plain` under the key and nonce, the tag appended: written here on its own.
QByteArray sealAgain(const QByteArray &key, const QByteArray &nonce, const QByteArray &plain) {
    cipher::Context ctx(EVP_CIPHER_CTX_new());
    QByteArray out(plain.size() + 16, '\0');
    int len = 0, tail = 0;
    auto *dst = reinterpret_cast<unsigned char *>(out.data());
    fuzz::require(EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                                     reinterpret_cast<const unsigned char *>(nonce.constData())) == 1);
    if (!plain.isEmpty())
        fuzz::require(EVP_EncryptUpdate(ctx.get(), dst, &len, reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size())) == 1);
    fuzz::require(EVP_EncryptFinal_ex(ctx.get(), dst + len, &tail) == 1);
    fuzz::require(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, dst + len + tail) == 1);
    return out;
}

template <typename T> void readsOrFailsAsSync(int status, const QByteArray &body, T (*fields)(const Json &)) {
    try {
        (void)CloudSyncService::readAnswer(status, body, fields);
    } catch (const SyncException &e) {
        fuzz::require(!e.error().isEmpty());
    } catch (...) {
        fuzz::require(false);
    }
}

Json wholeAnswer(const Json &answer) { return answer; }

void openRecord(const SyncRecord &record) {
    QString text;
    try {
        text = fuzzKey().decrypt(record.data, record.nonce);
    } catch (const AppException &) {
        return;
    }
    const auto nonce = SyncCrypto::strictBase64(record.nonce);
    const auto sealed = SyncCrypto::strictBase64(record.data);
    fuzz::require(nonce && sealed && nonce->size() == SyncCrypto::kNonceBytes);
    fuzz::require(sealAgain(fuzzKey().key(), *nonce, text.toUtf8()) == *sealed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const int status = (data[0] << 8 | data[1]) % 600;
    const QByteArray body = fuzz::bytesOf(data + 2, size - 2);
    readsOrFailsAsSync(status, body, &CloudSyncService::Fields::registered);
    readsOrFailsAsSync(status, body, &CloudSyncService::Fields::loggedIn);
    readsOrFailsAsSync(status, body, &CloudSyncService::Fields::pulled);
    readsOrFailsAsSync(status, body, &CloudSyncService::Fields::pushed);
    readsOrFailsAsSync(status, body, &wholeAnswer);

    const auto parsed = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (!parsed.is_object() || !parsed.contains("records") || !parsed["records"].is_array()) return 0;
    for (const Json &element : parsed["records"]) {
        try {
            openRecord(SyncRecord::fromJson(element));
        } catch (const AppException &) {
        }
    }
    return 0;
}
