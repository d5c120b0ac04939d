#include "domain/models/supported_language.h"

namespace SupportedLanguages {

const QList<SupportedLanguage> &all() {
    static const QList<SupportedLanguage> list = {
        {QStringLiteral("python"), QStringLiteral("🐍")},  {QStringLiteral("javascript"), QStringLiteral("🟨")},
        {QStringLiteral("typescript"), QStringLiteral("🟦")}, {QStringLiteral("go"), QStringLiteral("🐹")},
        {QStringLiteral("php"), QStringLiteral("🐘")},     {QStringLiteral("rust"), QStringLiteral("🦀")},
        {QStringLiteral("java"), QStringLiteral("☕")},    {QStringLiteral("c"), QStringLiteral("⚙️")},
        {QStringLiteral("cpp"), QStringLiteral("⚡")},     {QStringLiteral("ruby"), QStringLiteral("💎")},
        {QStringLiteral("bash"), QStringLiteral("🐚")},    {QStringLiteral("dart"), QStringLiteral("🎯")},
        {QStringLiteral("kotlin"), QStringLiteral("🟣")},
    };
    return list;
}

const SupportedLanguage &select(const QString &id) {
    const QString wanted = id.toLower();
    for (const SupportedLanguage &l : all())
        if (l.id == wanted) return l;
    return all().first();
}

QString iconOf(const QString &id) {
    for (const SupportedLanguage &l : all())
        if (l.id == id) return l.icon;
    return QStringLiteral("📄");
}

} // namespace SupportedLanguages
