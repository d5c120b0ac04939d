#include "core/l10n/app_strings.h"

#include <QFile>
#include <QHash>
#include <QMutex>

#include "core/utils/log.h"

namespace {

struct Table {
    QHash<QString, QString> id;
    QHash<QString, QString> en;
    QStringList order;
};

// The data file escapes line breaks as \n and the backslash as \\ so one entry stays on one line.
QString unescaped(QStringView raw) {
    if (!raw.contains(u'\\')) return raw.toString();
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == u'\\' && i + 1 < raw.size()) {
            const QChar n = raw[++i];
            if (n == u'n')
                out += u'\n';
            else if (n == u't')
                out += u'\t';
            else if (n == u'\\')
                out += u'\\';
            else {
                out += c;
                out += n;
            }
        } else {
            out += c;
        }
    }
    return out;
}

Table loadTable() {
    Table t;
    QFile file(QStringLiteral(":/l10n/app_strings.tsv"));
    if (!file.open(QIODevice::ReadOnly)) {
        wfLog("AppStrings") << "string table resource missing";
        return t;
    }
    const QString text = QString::fromUtf8(file.readAll());
    t.order.reserve(4200);
    t.id.reserve(4200);
    t.en.reserve(4200);
    for (QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.endsWith(u'\r')) line.chop(1);
        const qsizetype a = line.indexOf(u'\t');
        const qsizetype b = a < 0 ? -1 : line.indexOf(u'\t', a + 1);
        if (b < 0) continue;
        const QString key = line.left(a).toString();
        if (t.id.contains(key)) continue; // the first entry of a key wins
        t.order << key;
        t.id.insert(key, unescaped(line.mid(a + 1, b - a - 1)));
        t.en.insert(key, unescaped(line.mid(b + 1)));
    }
    return t;
}

const Table &table() {
    static const Table t = loadTable();
    return t;
}

QMutex g_languageMutex;
QString g_language = QStringLiteral("en");

} // namespace

void AppStrings::setLanguage(const QString &languageCode) {
    QMutexLocker lock(&g_languageMutex);
    g_language = languageCode;
}

QString AppStrings::language() {
    QMutexLocker lock(&g_languageMutex);
    return g_language;
}

QString AppStrings::of(const QString &key) { return of(key, language()); }

QString AppStrings::of(const QString &key, const QString &languageCode) {
    const Table &t = table();
    if (languageCode == QLatin1String("id")) {
        auto it = t.id.constFind(key);
        if (it != t.id.constEnd()) return *it;
    }
    auto it = t.en.constFind(key);
    if (it != t.en.constEnd()) return *it;
    return key;
}

QString AppStrings::count(qint64 n, const QString &key) {
    const QString one = key + QStringLiteral("_one");
    const bool singular = n == 1 && table().en.contains(one);
    return QString::number(n) + u' ' + of(singular ? one : key);
}

QStringList AppStrings::languages() { return {QStringLiteral("id"), QStringLiteral("en")}; }

int AppStrings::keyCount() { return int(table().order.size()); }

const QStringList &AppStrings::keys() { return table().order; }

bool AppStrings::contains(const QString &key, const QString &languageCode) {
    if (languageCode == QLatin1String("id")) return table().id.contains(key);
    if (languageCode == QLatin1String("en")) return table().en.contains(key);
    return false;
}
