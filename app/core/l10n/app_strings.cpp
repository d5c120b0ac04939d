#include "core/l10n/app_strings.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <vector>

#include "core/l10n/key_hint.h"
#include "core/utils/log.h"

namespace {

// The file's text stays as it is, UTF-8, and the table keeps where each key's two texts are in
// it; a text becomes a QString when it is asked for. Half a megabyte less than decoded copies
// of every text in both languages, held from the first label on.
struct Table {
    struct Texts {
        QByteArrayView id, en;
    };
    QByteArray text;
    QHash<QByteArrayView, Texts> entries;
    std::vector<QByteArrayView> order;

    const Texts *find(const QString &key) const {
        const QByteArray utf8 = key.toUtf8();
        auto it = entries.constFind(QByteArrayView(utf8));
        return it == entries.constEnd() ? nullptr : &*it;
    }
};

// The data file escapes line breaks as \n and the backslash as \\ so one entry stays on one line.
QString unescaped(QByteArrayView raw) {
    const QString text = QString::fromUtf8(raw);
    if (!raw.contains('\\')) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size()) {
            const QChar n = text[++i];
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
    t.text = file.readAll();
    t.order.reserve(4200);
    t.entries.reserve(4200);
    const QByteArrayView all(t.text);
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf('\n', start);
        if (end < 0) end = all.size();
        QByteArrayView line = all.sliced(start, end - start);
        start = end + 1;
        if (line.endsWith('\r')) line.chop(1);
        const qsizetype a = line.indexOf('\t');
        const qsizetype b = a < 0 ? -1 : line.indexOf('\t', a + 1);
        if (b < 0) continue;
        const QByteArrayView key = line.first(a);
        if (t.entries.contains(key)) continue; // the first entry of a key wins
        t.order.push_back(key);
        t.entries.insert(key, {line.sliced(a + 1, b - a - 1), line.sliced(b + 1)});
    }
#if !defined(Q_OS_MACOS)
    // A text that names macOS things reads its twin for this platform, once, here.
    const QByteArrayView suffix(AppStrings::kPlatformSuffix);
    for (QByteArrayView key : t.order) {
        if (!key.endsWith(suffix)) continue;
        const auto base = t.entries.find(key.chopped(suffix.size()));
        if (base != t.entries.end()) *base = t.entries.value(key);
    }
#endif
    return t;
}

// Never destroyed: threads that end while the program exits (an SSH client closing) still
// ask for their texts after the statics are gone.
const Table &table() {
    static const Table *t = new Table(loadTable());
    return *t;
}

struct Language {
    QMutex mutex;
    QString code = QStringLiteral("en");
};
Language &running() {
    static Language *l = new Language;
    return *l;
}

} // namespace

void AppStrings::setLanguage(const QString &languageCode) {
    QMutexLocker lock(&running().mutex);
    running().code = languageCode;
}

QString AppStrings::language() {
    QMutexLocker lock(&running().mutex);
    return running().code;
}

QString AppStrings::of(const QString &key) { return of(key, language()); }

QString AppStrings::of(const QString &key, const QString &languageCode) {
    const Table::Texts *texts = table().find(key);
    if (!texts) return key;
    // The table writes its chords the macOS way; each platform reads the keys it binds.
    return KeyHint::inText(unescaped(languageCode == QLatin1String("id") ? texts->id : texts->en));
}

QString AppStrings::count(qint64 n, const QString &key) {
    const QString one = key + QStringLiteral("_one");
    const bool singular = n == 1 && table().find(one);
    return QString::number(n) + u' ' + of(singular ? one : key);
}

QStringList AppStrings::languages() { return {QStringLiteral("id"), QStringLiteral("en")}; }

int AppStrings::keyCount() { return int(table().order.size()); }

const QStringList &AppStrings::keys() {
    static const QStringList keys = [] {
        QStringList out;
        out.reserve(qsizetype(table().order.size()));
        for (QByteArrayView key : table().order) out << QString::fromUtf8(key);
        return out;
    }();
    return keys;
}

bool AppStrings::contains(const QString &key, const QString &languageCode) {
    if (languageCode != QLatin1String("id") && languageCode != QLatin1String("en")) return false;
    return table().find(key) != nullptr;
}
