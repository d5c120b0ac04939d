// The certificate check over outside input: _parseDn over any one-line name text, and the result
// rules (names, days left, grade, used share, fingerprint) over certificates read from any DER.
#include <QSslCertificate>

#include "domain/services/network_tools/net_tool_rules.h"
#include "fuzz_input.h"

namespace {

void checkNames(const QString &text) {
    const QMap<QString, QString> map = NetToolRules::parseDn(text);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        fuzz::require(!it.key().contains(u',') && !it.key().contains(u'/') && !it.key().contains(u'='));
        fuzz::require(!it.value().contains(u',') && !it.value().contains(u'/'));
        fuzz::require(it.key() == it.key().trimmed() && it.value() == it.value().trimmed());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    if ((selector & 1) == 0) {
        checkNames(fuzz::textOrUtf16Of(selector, data, size));
        return 0;
    }
    const QByteArray der = fuzz::bytesOf(data, size);
    const NetToolRules::DnTexts names = NetToolRules::oneLineNames(der);
    checkNames(names.subject);
    checkNames(names.issuer);
    const QString print = NetToolRules::fingerprint(der);
    fuzz::require(print.size() == 59 && print == print.toUpper());
    const QSslCertificate cert(der, QSsl::Der);
    if (cert.isNull()) return 0;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime notAfter = cert.expiryDate().toUTC(), notBefore = cert.effectiveDate().toUTC();
    const qint64 days = NetToolRules::wholeDays(now, notAfter);
    const bool expired = now > notAfter;
    const QString grade = NetToolRules::grade(days, expired);
    fuzz::require(QStringLiteral("ABCF").contains(grade) && grade.size() == 1);
    fuzz::require(!expired || days <= 0);
    const double used = NetToolRules::usedShare(notBefore, notAfter, now);
    fuzz::require(used >= 0.0 && used <= 1.0);
    fuzz::require(NetToolRules::fingerprint(cert.toDer()).size() == 59);
    return 0;
}
