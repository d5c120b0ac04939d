#include "utils/sample_value_generator.h"

#include <QRegularExpression>
#include <initializer_list>

namespace sample_values {

const QStringList &firstNames() {
    static const QStringList l{"Andi", "Zora", "Citra", "Dewi", "Eko",   "Fitri", "Gita", "Hadi", "Indra", "Joko", "Kartini",
                               "Lina", "Maya", "Nisa",  "Omar", "Putri", "Rina",  "Sari", "Tono", "Umar",  "Vera", "Wati"};
    return l;
}
const QStringList &lastNames() {
    static const QStringList l{"Pratama", "Suharto", "Wijaya", "Rahayu", "Susanto", "Kurniawan",
                               "Permana", "Santoso", "Varel",  "Utama",  "Nugroho", "Saputra"};
    return l;
}
const QStringList &sentences() {
    static const QStringList l{"Lorem ipsum dolor sit amet",
                               "Consectetur adipiscing elit",
                               "Sed do eiusmod tempor incididunt",
                               "Ut labore et dolore magna aliqua",
                               "Duis aute irure dolor in reprehenderit",
                               "Excepteur sint occaecat"};
    return l;
}
const QStringList &cities() {
    static const QStringList l{"Jakarta", "Surabaya", "Bandung",  "Medan",     "Semarang",   "Yogyakarta",
                               "Malang",  "Makassar", "Denpasar", "Palembang", "Balikpapan", "Manado"};
    return l;
}
const QStringList &countries() {
    static const QStringList l{"Indonesia", "Malaysia", "Singapore", "Thailand", "Vietnam", "Japan"};
    return l;
}
const QStringList &provinces() {
    static const QStringList l{"Jawa Barat", "Jawa Timur",     "Jawa Tengah",        "DKI Jakarta",
                               "Bali",       "Sumatera Utara", "Kalimantan Selatan", "Sulawesi Selatan"};
    return l;
}
const QStringList &companies() {
    static const QStringList l{"PT Maju Jaya",       "CV Berkah Abadi",  "PT Teknologi Nusantara",
                               "PT Digital Kreatif", "CV Sentosa Group", "PT Inovasi Global"};
    return l;
}
const QStringList &statuses() {
    static const QStringList l{"active", "inactive", "pending", "completed", "draft", "published"};
    return l;
}
const QStringList &roles() {
    static const QStringList l{"admin", "user", "editor", "moderator", "viewer", "manager"};
    return l;
}
const QStringList &categories() {
    static const QStringList l{"Electronics", "Fashion", "Food", "Sports", "Education", "Health"};
    return l;
}

namespace {

bool has(const QString &text, std::initializer_list<const char *> parts) {
    for (const char *p : parts)
        if (text.contains(QLatin1String(p))) return true;
    return false;
}

} // namespace

QString generateSmartDummy(const QString &columnName, const QString &columnType, QRandomGenerator &rng, const QDateTime &now) {
    const QString n = columnName.toLower();
    const QString t = columnType.toLower();
    auto N = [&rng](int k) { return int(rng.bounded(quint32(k))); };
    auto pick = [&N](const QStringList &list) { return list[N(int(list.size()))]; };
    auto num = [](qint64 v) { return QString::number(v); };
    const QString domain = QString::fromLatin1(kExampleDomain);

    // Rules on the name, first match wins.
    if (has(n, {"first_name", "firstname"})) return pick(firstNames());
    if (has(n, {"last_name", "lastname"})) return pick(lastNames());
    if (n == QLatin1String("name") || has(n, {"user_name", "username", "full_name", "fullname", "author", "owner", "sender",
                                              "receiver", "contact_name", "display_name"}))
        return pick(firstNames()) + QLatin1Char(' ') + pick(lastNames());
    if (has(n, {"email", "mail"})) return pick(firstNames()).toLower() + num(N(99)) + QLatin1Char('@') + domain;
    if (has(n, {"phone", "telp", "mobile", "whatsapp", "wa", "hp"})) {
        QString s = QStringLiteral("08") + num(N(9));
        for (int i = 0; i < 8; ++i) s += num(N(10));
        return s;
    }
    if (has(n, {"url", "website", "link", "homepage", "avatar", "image", "photo", "picture", "thumbnail", "icon", "logo",
                "banner", "cover", "file", "attachment"})) {
        QString path = n;
        path.replace(QLatin1Char('_'), QLatin1Char('-'));
        return QStringLiteral("https://") + domain + QLatin1Char('/') + path + QLatin1Char('/') + num(N(9999)) +
               QStringLiteral(".jpg");
    }
    if (has(n, {"slug", "permalink"})) {
        QString s = pick(sentences()).toLower();
        static const QRegularExpression notLetter(QStringLiteral("[^a-z ]"));
        s.remove(notLetter);
        s.replace(QLatin1Char(' '), QLatin1Char('-'));
        return s + QLatin1Char('-') + num(N(999));
    }
    if (has(n, {"address", "alamat"}))
        return QStringLiteral("Jl. ") + pick(lastNames()) + QStringLiteral(" No. ") + num(1 + N(200)) + QStringLiteral(", ") +
               pick(cities());
    if (has(n, {"city", "kota"})) return pick(cities());
    if (has(n, {"country", "negara"})) return pick(countries());
    if (has(n, {"province", "provinsi", "state"})) return pick(provinces());
    if (has(n, {"zip", "postal", "kodepos"})) return num(10000 + N(90000));
    if (has(n, {"company", "perusahaan", "organization", "org_name"})) return pick(companies());
    if (has(n, {"price", "harga", "amount", "total", "fee", "cost", "salary", "gaji", "balance", "payment", "tarif"}))
        return num(qint64(1000 + N(9000)) * 100);
    if (has(n, {"score", "rating", "nilai"})) return QString::number(rng.generateDouble() * 100, 'f', 2);
    if (has(n, {"color", "warna", "colour"})) return QStringLiteral("#%1").arg(N(16777215), 6, 16, QLatin1Char('0'));
    if (has(n, {"status"})) return pick(statuses());
    if (has(n, {"role", "permission", "level"})) return pick(roles());
    if (has(n, {"category", "kategori", "type", "tipe", "kind", "group", "tag", "label"})) return pick(categories());
    if (has(n, {"title", "judul", "subject", "heading"})) return pick(sentences());
    if (has(n, {"desc", "content", "body", "message", "note", "comment", "bio", "about", "summary", "instruction", "text",
                "detail", "keterangan", "catatan", "remark", "reason"})) {
        const QString a = pick(sentences());
        const QString b = pick(sentences());
        return a + QStringLiteral(". ") + b + QLatin1Char('.');
    }
    if (has(n, {"password", "pass", "secret", "token", "hash", "key"})) {
        static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
        QString s = QStringLiteral("$2y$10$");
        for (int i = 0; i < 22; ++i) s += alphabet[N(36)];
        return s;
    }
    if (has(n, {"ip"})) return QStringList{num(N(255)), num(N(255)), num(N(255)), num(N(255))}.join(QLatin1Char('.'));
    if (has(n, {"uuid", "guid"})) {
        auto hex = [&N](int digits) {
            QString s;
            for (int i = 0; i < digits; ++i) s += QString::number(N(16), 16);
            return s;
        };
        return hex(8) + QLatin1Char('-') + hex(4) + QStringLiteral("-4") + hex(3) + QLatin1Char('-') + hex(4) + QLatin1Char('-') +
               hex(12);
    }
    if (has(n, {"age", "umur", "usia"})) return num(18 + N(50));
    if (has(n, {"quantity", "qty", "jumlah", "count", "stock", "stok"})) return num(1 + N(100));
    if (has(n, {"order", "sort", "position", "priority", "sequence"})) return num(1 + N(20));
    if (n.contains(QLatin1String("lat")) && !n.contains(QLatin1String("plat")))
        return QLatin1Char('-') + num(1 + N(8)) + QLatin1Char('.') + num(N(999999));
    if (has(n, {"lng", "lon", "long"})) return num(100 + N(30)) + QLatin1Char('.') + num(N(999999));

    // Rules on the type.
    if (has(t, {"bool", "tinyint(1)"}) || t == QLatin1String("bit")) return N(2) == 0 ? QStringLiteral("1") : QStringLiteral("0");
    if (t.contains(QLatin1String("json"))) return QStringLiteral("{\"key\": \"value\", \"count\": %1}").arg(N(100));
    if (has(t, {"int", "serial", "number"})) return num(1 + N(9999));
    if (has(t, {"float", "double", "decimal", "numeric", "real", "money"}))
        return QString::number(rng.generateDouble() * 10000, 'f', 2);
    if (has(t, {"timestamp", "datetime"})) {
        const QDateTime d = now.addDays(-N(365));
        return d.toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral(":00");
    }
    if (t.contains(QLatin1String("date"))) return now.date().addDays(-N(365)).toString(QStringLiteral("yyyy-MM-dd"));
    if (t.contains(QLatin1String("time")))
        return QStringLiteral("%1:%2:00").arg(N(24), 2, 10, QLatin1Char('0')).arg(N(60), 2, 10, QLatin1Char('0'));
    if (t.startsWith(QLatin1String("enum"))) {
        static const QRegularExpression quoted(QStringLiteral("'([^']+)'"));
        QStringList values;
        auto it = quoted.globalMatch(t);
        while (it.hasNext()) values << it.next().captured(1);
        if (!values.isEmpty()) return pick(values);
    }
    if (has(t, {"text", "blob", "clob"})) return pick(sentences());
    return columnName + QLatin1Char('_') + num(N(9999));
}

QString generateSmartDummy(const QString &columnName, const QString &columnType) {
    QRandomGenerator rng(QRandomGenerator::global()->generate());
    return generateSmartDummy(columnName, columnType, rng, QDateTime::currentDateTime());
}

} // namespace sample_values
