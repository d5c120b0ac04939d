// The bytes as a service-account file through the credential checks and the reading of its
// PEM key, and (selector odd) as the token service's answer and a Google API error body.
// Failures may only be AppException, and no failure text may hold the file's private key.
#include "domain/services/firebase/service_account.h"
#include "fuzz_input.h"

namespace {

// The "private_key" text of the input, when it has one long enough to recognise.
QString keyOf(const QString &text) {
    const Json o = Json::parse(text.toStdString(), nullptr, false);
    if (!o.is_object() || !o.contains("private_key") || !o["private_key"].is_string()) return {};
    const QString key = QString::fromStdString(o["private_key"].get<std::string>());
    return key.size() > 64 ? key : QString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QString text = fuzz::textOf(data, size);
    if (selector & 1) {
        try {
            const ServiceAccountToken t = ServiceAccounts::readTokenAnswer(fuzz::bytesOf(data, size), 1700000000);
            fuzz::require(!t.accessToken.isEmpty() && t.expiresAtSecs >= 1700000000);
        } catch (const AppException &) {
        }
        fuzz::require(ServiceAccounts::errorText(400 + selector, fuzz::bytesOf(data, size)).startsWith(QStringLiteral("HTTP ")));
        return 0;
    }
    const QString key = keyOf(text);
    try {
        const ServiceAccountCredentials c = ServiceAccounts::fromJsonString(text);
        fuzz::require(!c.clientEmail.isNull() && !c.privateKey.isNull() && !c.clientId.isNull());
        ServiceAccounts::checkPrivateKey(c.privateKey);
        const QByteArray jwt = ServiceAccounts::assertion(c, ServiceAccounts::firebaseScopes(), QStringLiteral("https://t/token"), 0);
        fuzz::require(jwt.count('.') == 2);
    } catch (const AppException &e) {
        fuzz::require(key.isEmpty() || !e.message().contains(key));
    }
    return 0;
}
