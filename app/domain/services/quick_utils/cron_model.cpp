#include "domain/services/quick_utils/cron_model.h"

#include <QRegularExpression>
#include <cstdint>
#include <ctime>
#include <limits>

#include "core/l10n/app_strings.h"

namespace Cron {

namespace {

constexpr int kCronLo[5] = {0, 0, 1, 1, 0};
constexpr int kCronHi[5] = {59, 23, 31, 12, 6};

QString cronPanelText(const char *key, const QString &languageCode) {
    const QString k = QString::fromLatin1(key);
    return languageCode.isEmpty() ? AppStrings::of(k) : AppStrings::of(k, languageCode);
}

// The texts after a leading "*/".
QString cronStepRest(const QString &t) { return t.mid(2); }

// A part compiled once per search: bit v set when v matches.
quint64 cronPartMask(const QString &t, int lo, int hi) {
    quint64 mask = 0;
    for (int v = lo; v <= hi; ++v)
        if (fieldMatch(v, t, lo, hi)) mask |= quint64(1) << v;
    return mask;
}

} // namespace

QString fieldTypeName(FieldType type) {
    switch (type) {
    case FieldType::every: return QStringLiteral("every");
    case FieldType::step: return QStringLiteral("step");
    case FieldType::specific: return QStringLiteral("specific");
    case FieldType::range: return QStringLiteral("range");
    case FieldType::multiple: return QStringLiteral("multiple");
    }
    return {};
}

QString fieldTypeText(FieldType type, bool hubPanel) {
    return (hubPanel ? QStringLiteral("_CronFieldType.") : QStringLiteral("_FieldType.")) + fieldTypeName(type);
}

CronField::CronField(int maxValue, int minValue, QString fieldLabel, QString fieldHint, int specificValue, int from, int to)
    : specific(specificValue), rangeFrom(from), rangeTo(to), min(minValue), max(maxValue), label(std::move(fieldLabel)),
      hint(std::move(fieldHint)) {}

QString CronField::toExpr() const {
    switch (type) {
    case FieldType::every: return QStringLiteral("*");
    case FieldType::step: return QStringLiteral("*/") + QString::number(qBound(1, stepValue, qMax(1, max)));
    case FieldType::specific: return QString::number(specific);
    case FieldType::range: return QString::number(rangeFrom) + QLatin1Char('-') + QString::number(rangeTo);
    case FieldType::multiple: {
        if (values.isEmpty()) return QStringLiteral("*");
        QStringList items;
        for (int v : values) items << QString::number(v);
        return items.join(QLatin1Char(','));
    }
    }
    return QStringLiteral("*");
}

const CronVariant &screenVariant() {
    static const CronVariant v{false,
                               100000,
                               QStringLiteral("0-6 (0=Min)"),
                               {QStringLiteral("Minggu"), QStringLiteral("Senin"), QStringLiteral("Selasa"),
                                QStringLiteral("Rabu"), QStringLiteral("Kamis"), QStringLiteral("Jumat"),
                                QStringLiteral("Sabtu")},
                               QStringLiteral(" s/d "),
                               true};
    return v;
}

const CronVariant &panelVariant() {
    static const CronVariant v{true,
                               60000,
                               QStringLiteral("0-6"),
                               {QStringLiteral("Min"), QStringLiteral("Sen"), QStringLiteral("Sel"), QStringLiteral("Rab"),
                                QStringLiteral("Kam"), QStringLiteral("Jum"), QStringLiteral("Sab")},
                               QStringLiteral("–"),
                               false};
    return v;
}

const QStringList &monthNames() {
    static const QStringList names{QString(),          QStringLiteral("Jan"), QStringLiteral("Feb"),
                                   QStringLiteral("Mar"), QStringLiteral("Apr"), QStringLiteral("Mei"),
                                   QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Ags"),
                                   QStringLiteral("Sep"), QStringLiteral("Okt"), QStringLiteral("Nov"),
                                   QStringLiteral("Des")};
    return names;
}

CronState::CronState(const CronVariant &variant)
    : fields{CronField(59, 0, QStringLiteral("Menit"), QStringLiteral("0-59")),
             CronField(23, 0, QStringLiteral("Jam"), QStringLiteral("0-23")),
             CronField(31, 1, QStringLiteral("Tgl"), QStringLiteral("1-31"), 1, 1, 15),
             CronField(12, 1, QStringLiteral("Bulan"), QStringLiteral("1-12"), 1, 1, 6),
             CronField(6, 0, QStringLiteral("Weekday"), variant.weekdayHint)} {}

QString CronState::visualExpr() const {
    QStringList texts;
    for (const CronField &f : fields) texts << f.toExpr();
    return texts.join(QLatin1Char(' '));
}

QString CronState::expr() const { return customMode ? customText.trimmed() : visualExpr(); }

QStringList readParts(const QString &expression) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = expression.trimmed().split(blanks);
    return parts.size() < 5 ? QStringList() : parts;
}

QStringList cellParts(const QString &expression) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = expression.trimmed().split(blanks);
    QStringList cells;
    for (int i = 0; i < 5; ++i) cells << (parts.value(i).isEmpty() ? QStringLiteral("*") : parts[i]);
    return cells;
}

std::optional<qint64> readInteger(const QString &text) {
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool negative = false;
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t = t.mid(2);
    }
    if (t.isEmpty()) return std::nullopt;
    // Magnitude up to 2^63 so that the most negative value still reads.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 value = 0;
    for (const QChar c : t) {
        int d;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d = c.unicode() - '0';
        else if (base == 16 && c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))
            d = c.toLower().unicode() - 'a' + 10;
        else
            return std::nullopt;
        if (value > (limit - quint64(d)) / quint64(base)) return std::nullopt;
        value = value * quint64(base) + quint64(d);
    }
    if (negative) return value == quint64(1) << 63 ? std::numeric_limits<qint64>::min() : -qint64(value);
    return qint64(value);
}

bool fieldMatch(qint64 v, const QString &t, int lo, int hi) {
    if (t == QLatin1String("*")) return true;
    if (t.startsWith(QLatin1String("*/"))) {
        const qint64 n = readInteger(cronStepRest(t)).value_or(1);
        if (n < 1) return false; // a step of zero or below matches nothing
        return (v - lo) % n == 0;
    }
    if (t.contains(QLatin1Char(','))) {
        for (const QString &item : t.split(QLatin1Char(',')))
            if (readInteger(item) == v) return true;
        return false;
    }
    if (t.contains(QLatin1Char('-'))) {
        const QStringList items = t.split(QLatin1Char('-'));
        const qint64 a = readInteger(items.value(0)).value_or(lo);
        const qint64 b = readInteger(items.value(1)).value_or(hi);
        return a <= v && v <= b;
    }
    return readInteger(t) == v;
}

bool matchesCron(const QDateTime &local, const QStringList &parts) {
    if (parts.size() < 5) return false;
    const QDateTime t = local.toLocalTime();
    const int values[5] = {t.time().minute(), t.time().hour(), t.date().day(), t.date().month(), t.date().dayOfWeek() % 7};
    for (int i = 0; i < 5; ++i)
        if (!fieldMatch(values[i], parts[i], kCronLo[i], kCronHi[i])) return false;
    return true;
}

QList<QDateTime> nextRuns(const QString &expression, const QDateTime &now, int bound) {
    const QStringList parts = readParts(expression);
    if (parts.isEmpty()) return {};
    quint64 masks[5];
    for (int i = 0; i < 5; ++i) masks[i] = cronPartMask(parts[i], kCronLo[i], kCronHi[i]);
    QList<QDateTime> runs;
    for (quint64 m : masks)
        if (m == 0) return runs;

    // The next whole local minute: now + 60 s with the local seconds dropped.
    std::time_t candidate = std::time_t(now.toSecsSinceEpoch() + 60);
    std::tm parts0{};
    localtime_r(&candidate, &parts0);
    candidate -= parts0.tm_sec;
    for (int tested = 0; tested < bound && runs.size() < 5; ++tested, candidate += 60) {
        std::tm tm{};
        localtime_r(&candidate, &tm);
        const int values[5] = {tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon + 1, tm.tm_wday};
        bool all = true;
        for (int i = 0; i < 5 && all; ++i) all = (masks[i] >> values[i]) & 1;
        if (all) runs << QDateTime::fromSecsSinceEpoch(qint64(candidate));
    }
    return runs;
}

QString expandField(const QString &t, const QStringList &names, const QString &separator) {
    const qint64 count = names.size();
    if (t.contains(QLatin1Char('-'))) {
        const QStringList items = t.split(QLatin1Char('-'));
        const qint64 a = readInteger(items.value(0)).value_or(0);
        const qint64 b = readInteger(items.value(1)).value_or(0);
        if (a >= 0 && b >= 0 && a < count && b < count) return names[int(a)] + separator + names[int(b)];
    }
    const std::optional<qint64> whole = readInteger(t);
    if (whole && *whole >= 0 && *whole < count) return names[int(*whole)];
    return t;
}

QString describe(const QString &expression, const CronVariant &variant, const QString &languageCode) {
    const QStringList parts = readParts(expression);
    const bool panel = variant.panel;
    auto key = [&](const char *k) { return cronPanelText(k, languageCode); };
    if (parts.isEmpty()) return panel ? key("qu_cron_invalid_expr") : QStringLiteral("Ekspresi tidak valid");
    const QString &m = parts[0], &h = parts[1], &dom = parts[2], &mon = parts[3], &dow = parts[4];
    const QString star = QStringLiteral("*");
    const QString space = QStringLiteral(" ");

    QString time;
    if (h == star && m == star)
        time = panel ? key("qu_cron_d_every_minute") : QStringLiteral("setiap menit");
    else if (variant.minuteZeroRule && h == star && m == QLatin1String("0"))
        time = QStringLiteral("di menit 0 setiap jam");
    else if (m.startsWith(QLatin1String("*/")))
        time = panel ? key("qu_cron_d_every") + space + cronStepRest(m) + space + key("qu_cron_d_minute_word")
                     : QStringLiteral("setiap ") + cronStepRest(m) + QStringLiteral(" menit");
    else if (h.startsWith(QLatin1String("*/")))
        time = panel ? key("qu_cron_d_hour_nth") + cronStepRest(h) + QStringLiteral(", ") + key("qu_cron_d_minute_word") +
                           space + m
                     : QStringLiteral("jam ke-") + cronStepRest(h) + QStringLiteral(", menit ") + m;
    else if (m == star)
        time = panel ? key("qu_cron_d_every_minute_at_hour") + space + h : QStringLiteral("setiap menit di jam ") + h;
    else
        time = (panel ? key("qu_cron_d_hour_word") : QStringLiteral("jam")) + space + h + QLatin1Char(':') +
               m.rightJustified(2, QLatin1Char('0'));

    const QString everyDay = panel ? key("qu_cron_d_every_day") : QStringLiteral("setiap hari");
    const QString date = panel ? key("qu_cron_d_date") : QStringLiteral("tanggal");
    QString day;
    if (dow != star && dom == star)
        day = (panel ? everyDay : QStringLiteral("setiap")) + space +
              expandField(dow, variant.dayNames, variant.rangeSeparator);
    else if (dom == star)
        day = everyDay;
    else if (dow == star || panel)
        day = date + space + dom;
    else
        day = everyDay;

    QString month;
    if (mon != star) {
        const QString names = expandField(mon, monthNames(), variant.rangeSeparator);
        month = panel ? QStringLiteral(" (") + names + QLatin1Char(')') : QStringLiteral(" bulan ") + names;
    }
    const QString run = panel ? key("qu_cron_d_run") : QStringLiteral("Jalankan");
    return run + space + time + QStringLiteral(", ") + day + month;
}

bool bothDaysRestricted(const QString &expression) {
    const QStringList parts = readParts(expression);
    return !parts.isEmpty() && parts[2] != QLatin1String("*") && parts[4] != QLatin1String("*");
}

QString runDateText(const QDateTime &run, const CronVariant &variant) {
    const QDateTime t = run.toLocalTime();
    const QString dayName = variant.dayNames.value(t.date().dayOfWeek() % 7);
    if (variant.panel) return dayName + QStringLiteral(", ") + t.toString(QStringLiteral("dd/MM HH:mm"));
    return dayName + QStringLiteral(", ") + t.toString(QStringLiteral("dd/MM/yyyy  HH:mm"));
}

QString timeUntilText(const QDateTime &now, const QDateTime &run, const CronVariant &variant) {
    const qint64 minutes = now.secsTo(run) / 60;
    const qint64 hours = minutes / 60;
    const QString tail = variant.panel ? QStringLiteral("m") : QStringLiteral("m lagi");
    if (hours < 1) return QString::number(minutes) + tail;
    return QString::number(hours) + QStringLiteral("j ") + QString::number(minutes - hours * 60) + tail;
}

} // namespace Cron
