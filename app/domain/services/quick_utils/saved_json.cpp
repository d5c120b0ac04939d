#include "domain/services/quick_utils/saved_json.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <chrono>

#include "core/utils/app_exception.h"

namespace QuickUtils {

namespace {

QString requiredText(const Json &j, const char *member) {
    if (!j.is_object() || !j.contains(member) || !j[member].is_string())
        throw AppException(QStringLiteral("saved snippet without the text member %1").arg(QLatin1String(member)));
    return QString::fromStdString(j[member].get<std::string>());
}

qint64 requiredTime(const Json &j, const char *member) {
    const auto t = parseSavedJsonTime(requiredText(j, member));
    if (!t) throw AppException(QStringLiteral("saved snippet with an unreadable %1").arg(QLatin1String(member)));
    return *t;
}

qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

} // namespace

qint64 nowMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

QString savedJsonTimeText(qint64 micros) {
    const qint64 ms = floorDiv(micros, 1000);
    const int extra = int(micros - ms * 1000);
    QString text = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (extra != 0) text += QStringLiteral("%1").arg(extra, 3, 10, QLatin1Char('0'));
    return text;
}

std::optional<qint64> parseSavedJsonTime(const QString &text) {
    static const QRegularExpression shape(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,9}))?)?(Z|[+-]\\d{2}(?::?\\d{2})?)?$"));
    const auto m = shape.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const QString fraction = (m.captured(7) + QStringLiteral("000000")).left(6);
    const qint64 micros = fraction.toLongLong();
    QDateTime at;
    const QString zone = m.captured(8);
    if (zone.isEmpty()) {
        at = QDateTime(date, time, Qt::LocalTime);
    } else if (zone == QLatin1String("Z")) {
        at = QDateTime(date, time, Qt::UTC);
    } else {
        const QString digits = QString(zone).remove(QLatin1Char(':'));
        const int hours = digits.mid(1, 2).toInt();
        const int minutes = digits.size() > 3 ? digits.mid(3, 2).toInt() : 0;
        const int sign = digits.startsWith(QLatin1Char('-')) ? -1 : 1;
        at = QDateTime(date, time, QTimeZone(sign * (hours * 3600 + minutes * 60)));
    }
    if (!at.isValid()) return std::nullopt;
    return at.toMSecsSinceEpoch() * 1000 + micros;
}

SavedJson SavedJson::fromJson(const Json &j) {
    SavedJson s;
    s.id = requiredText(j, "id");
    s.name = requiredText(j, "name");
    s.content = requiredText(j, "content");
    s.createdAtUs = requiredTime(j, "createdAt");
    s.updatedAtUs = requiredTime(j, "updatedAt");
    return s;
}

Json SavedJson::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["content"] = content;
    j["createdAt"] = savedJsonTimeText(createdAtUs);
    j["updatedAt"] = savedJsonTimeText(updatedAtUs);
    return j;
}

SavedJson SavedJson::copyWith(const QString &newName, qint64 updatedUs) const {
    SavedJson copy = *this;
    copy.name = newName;
    copy.updatedAtUs = updatedUs;
    return copy;
}

void sortNewestFirst(QList<SavedJson> &list) {
    std::stable_sort(list.begin(), list.end(), [](const SavedJson &a, const SavedJson &b) { return a.updatedAtUs > b.updatedAtUs; });
}

QString snippetPreview(const QString &content) {
    constexpr qsizetype kLength = 80;
    return content.size() > kLength ? content.left(kLength) + QStringLiteral("…") : content;
}

QString proposedSnippetName(qint64 nowUs) {
    return QStringLiteral("Snippet ") +
           QDateTime::fromMSecsSinceEpoch(floorDiv(nowUs, 1000)).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

RelativeTime relativeTime(qint64 thenUs, qint64 nowUs) {
    const qint64 seconds = floorDiv(nowUs - thenUs, 1'000'000);
    if (seconds < 60) return {RelativeTime::Kind::JustNow, 0, {}};
    if (seconds < 3600) return {RelativeTime::Kind::Minutes, seconds / 60, {}};
    if (seconds < 86400) return {RelativeTime::Kind::Hours, seconds / 3600, {}};
    if (seconds < 7 * 86400) return {RelativeTime::Kind::Days, seconds / 86400, {}};
    const QDate d = QDateTime::fromMSecsSinceEpoch(floorDiv(thenUs, 1000)).toLocalTime().date();
    return {RelativeTime::Kind::Date, 0, QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year())};
}

} // namespace QuickUtils
