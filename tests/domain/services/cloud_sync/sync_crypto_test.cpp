#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/services/cloud_sync/sync_crypto.h"
#include "support/python_oracle.h"

namespace sync_crypto_test {

namespace {

const QString kSalt16 = QStringLiteral("ZGVmZ2hpamtsbW5vcHFycw=="); // bytes 100..115

bool decrypts(const SyncCrypto &crypto, const QString &data, const QString &nonce) {
    try {
        crypto.decrypt(data, nonce);
        return true;
    } catch (const AppException &) {
        return false;
    }
}

// One character of a Base64 text swapped for another of the alphabet.
QString withCharChanged(QString text, qsizetype at) {
    text[at] = text[at] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    return text;
}

} // namespace

// Known answers of Python's hashlib.pbkdf2_hmac("sha256", utf8, salt, 200000, 32): the bytes
// are taken as typed, so a trailing blank and a decomposed "é" give other keys.
TEST(SyncCryptoTest, KeyDerivationMatchesKnownAnswers) {
    struct Case {
        const char *passphrase;
        const char *salt;
        const char *keyHex;
    };
    const Case cases[] = {
        {"correct horse battery", "AAECAwQFBgc=", "60a9fc5a590944346e7d09d8636ae241db0189406320229df10468e98d5b7663"},
        {"kata sandi \xc3\xa9 ", "ZGVmZ2hpamtsbW5vcHFycw==", "061598057b17dd2633411cacb6937eefb630f0571f79145000b4d280440b0aeb"},
        {"kata sandi \xc3\xa9", "ZGVmZ2hpamtsbW5vcHFycw==", "7e28946daf9ae7fa5e677437fcf41d3afbfbf58fddb26ae8abea1e99a9433bda"},
        {"kata sandi e\xcc\x81 ", "ZGVmZ2hpamtsbW5vcHFycw==", "194a532877a2df78312c7f309822177ad706398219b8b6d347c5a0dd4363cac9"},
        {"p", "//////////////////////////////////////////8=", "76b7c04b30ef1bfc14ebc263f8f6398d61cbe33991d39c6e97cef807b998bf79"},
    };
    for (const Case &c : cases) {
        const SyncCrypto crypto = SyncCrypto::fromPassphrase(QString::fromUtf8(c.passphrase), QString::fromLatin1(c.salt));
        EXPECT_EQ(crypto.key().toHex(), QByteArray(c.keyHex)) << c.passphrase << " / " << c.salt;
    }
}

TEST(SyncCryptoTest, SaltMustBeStrictBase64) {
    // Qt's lenient decoder takes each of these: a stray character, no padding, bits past the end.
    for (const char *salt : {"ZGVm*ZGVm", "ZGVmZg", "ZGVmZh==", "ZGVm ZGVm", "ZGVmZ\xc3\xa9=="}) {
        EXPECT_THROW(SyncCrypto::fromPassphrase(QStringLiteral("passphrase"), QString::fromUtf8(salt)), AppException) << salt;
    }
    EXPECT_NO_THROW(SyncCrypto::fromPassphrase(QStringLiteral("passphrase"), QStringLiteral("ZGVmZg==")));
}

TEST(SyncCryptoTest, RoundTripsWithFreshNoncesAndFailsOnAnyChange) {
    const SyncCrypto crypto = SyncCrypto::fromPassphrase(QStringLiteral("passphrase"), kSalt16);
    const QString text = QStringLiteral("{\"id\":\"n1\",\"title\":\"Catatan \u00e9 \U0001F600\"}");
    const auto a = crypto.encrypt(text);
    const auto b = crypto.encrypt(text);
    EXPECT_NE(a["nonce"], b["nonce"]);
    EXPECT_NE(a["data"], b["data"]);
    EXPECT_EQ(a["nonce"].size(), 16);
    EXPECT_EQ(crypto.decrypt(a["data"], a["nonce"]), text);
    EXPECT_EQ(crypto.decrypt(b["data"], b["nonce"]), text);

    // Every single character of either text matters, the last group's included.
    for (qsizetype i = 0; i < a["data"].size() && a["data"][i] != QLatin1Char('='); ++i)
        EXPECT_FALSE(decrypts(crypto, withCharChanged(a["data"], i), a["nonce"])) << "data at " << i;
    for (qsizetype i = 0; i < a["nonce"].size(); ++i)
        EXPECT_FALSE(decrypts(crypto, a["data"], withCharChanged(a["nonce"], i))) << "nonce at " << i;

    const SyncCrypto otherPassphrase = SyncCrypto::fromPassphrase(QStringLiteral("passphrase "), kSalt16);
    const SyncCrypto otherSalt = SyncCrypto::fromPassphrase(QStringLiteral("passphrase"), QStringLiteral("AAECAwQFBgc="));
    EXPECT_FALSE(decrypts(otherPassphrase, a["data"], a["nonce"]));
    EXPECT_FALSE(decrypts(otherSalt, a["data"], a["nonce"]));

    // Cut texts: no tag, a short nonce, not Base64 at all.
    EXPECT_FALSE(decrypts(crypto, QStringLiteral("AAAA"), a["nonce"]));
    EXPECT_FALSE(decrypts(crypto, a["data"], QStringLiteral("AAECAwQFBgc=")));
    EXPECT_FALSE(decrypts(crypto, a["data"].chopped(4), a["nonce"]));
    EXPECT_FALSE(decrypts(crypto, QStringLiteral("not base64!"), a["nonce"]));
}

TEST(SyncCryptoTest, EmptyPlaintextIsTheTagAlone) {
    const SyncCrypto crypto = SyncCrypto::fromPassphrase(QStringLiteral("passphrase"), kSalt16);
    const auto sealed = crypto.encrypt(QString());
    EXPECT_EQ(sealed["data"].size(), 24);
    EXPECT_EQ(crypto.decrypt(sealed["data"], sealed["nonce"]), QString());
}

// The `cryptography` package's AESGCM is the independent side: it opens ours, we open its,
// and a sealed text that is not UTF-8 is refused here although its tag is right.
TEST(SyncCryptoTest, InteroperatesWithPythonCryptography) {
    const SyncCrypto crypto = SyncCrypto::fromPassphrase(QStringLiteral("kata sandi \u00e9 "), kSalt16);
    const QString text = QStringLiteral("{\"name\":\"Produksi \u00e9\",\"host\":\"db.local\"}");
    const auto ours = crypto.encrypt(text);
    const QString script = QStringLiteral(R"(
import base64, hashlib, json, os, sys
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
req = json.load(sys.stdin)
key = hashlib.pbkdf2_hmac("sha256", req["passphrase"].encode("utf-8"), base64.b64decode(req["salt"]), 200000, 32)
g = AESGCM(key)
def seal(b):
    n = os.urandom(12)
    return {"data": base64.b64encode(g.encrypt(n, b, None)).decode(), "nonce": base64.b64encode(n).decode()}
opened = g.decrypt(base64.b64decode(req["nonce"]), base64.b64decode(req["data"]), None).decode("utf-8")
print(json.dumps({"opened": opened, "theirs": seal(req["text"].encode("utf-8")), "not_utf8": seal(b"ok \xc3\x28 \xff")}))
)");
    QJsonObject request{{"passphrase", QStringLiteral("kata sandi \u00e9 ")}, {"salt", kSalt16}, {"text", text},
                        {"data", ours["data"]}, {"nonce", ours["nonce"]}};
    const auto out = testpy::runPython(script, QJsonDocument(request).toJson());
    if (!out) GTEST_SKIP() << "python3 is not installed";
    const QJsonObject answer = QJsonDocument::fromJson(*out).object();
    ASSERT_FALSE(answer.isEmpty()) << out->toStdString();
    EXPECT_EQ(answer["opened"].toString(), text);
    const QJsonObject theirs = answer["theirs"].toObject();
    EXPECT_EQ(crypto.decrypt(theirs["data"].toString(), theirs["nonce"].toString()), text);
    const QJsonObject notUtf8 = answer["not_utf8"].toObject();
    EXPECT_FALSE(decrypts(crypto, notUtf8["data"].toString(), notUtf8["nonce"].toString()));
}

} // namespace sync_crypto_test
