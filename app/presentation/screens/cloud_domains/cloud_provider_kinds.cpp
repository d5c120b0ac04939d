#include "presentation/screens/cloud_domains/cloud_provider_kinds.h"

namespace {
const CloudKinds::Kind *cloudKindOf(const QString &type) {
    for (const CloudKinds::Kind &k : CloudKinds::all())
        if (k.type == type) return &k;
    return nullptr;
}
} // namespace

const QList<CloudKinds::Kind> &CloudKinds::all() {
    static const QList<Kind> kinds = {
        {QStringLiteral("hostinger"), QStringLiteral("Hostinger / Niagahoster"), QStringLiteral("H"), QColor(0x673AB7),
         QStringLiteral("hPanel → Account Settings → API → Generate Token")},
        {QStringLiteral("cloudflare"), QStringLiteral("Cloudflare"), QStringLiteral("CF"), QColor(0xF38020),
         QStringLiteral("Cloudflare Dashboard → My Profile → API Tokens → Create Token")},
        {QStringLiteral("godaddy"), QStringLiteral("GoDaddy"), QStringLiteral("GD"), QColor(0x1BBA65),
         QStringLiteral("GoDaddy Developer Portal → Create API Key → format key:secret")},
    };
    return kinds;
}

QString CloudKinds::label(const QString &type) {
    const Kind *k = cloudKindOf(type);
    return k ? k->label : type;
}

QString CloudKinds::logo(const QString &type) {
    const Kind *k = cloudKindOf(type);
    return k ? k->logo : QStringLiteral("C");
}

QColor CloudKinds::color(const QString &type) {
    const Kind *k = cloudKindOf(type);
    return k ? k->color : QColor(0x6366F1);
}

QString CloudKinds::tip(const QString &type) {
    const Kind *k = cloudKindOf(type);
    return k ? k->tip : QString();
}

QColor CloudKinds::recordTypeColor(const QString &recordType) {
    static const QList<std::pair<QString, QRgb>> badges = {
        {QStringLiteral("A"), 0x3B82F6},  {QStringLiteral("AAAA"), 0x6366F1}, {QStringLiteral("CNAME"), 0x10B981},
        {QStringLiteral("MX"), 0xF59E0B}, {QStringLiteral("TXT"), 0x8B5CF6},  {QStringLiteral("NS"), 0x14B8A6},
    };
    for (const auto &[type, rgb] : badges)
        if (type == recordType) return QColor(rgb);
    return QColor(0x94A3B8);
}
