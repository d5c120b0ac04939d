#include "domain/services/local_terminal/saved_layout.h"

#include <algorithm>
#include <chrono>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "domain/models/iso_date_time.h"

namespace lterm {

namespace saved_layout_detail {

[[noreturn]] void bad(const QString &why) { throw AppException(QStringLiteral("saved layout: ") + why); }

QString requiredString(const Json &j, const char *key) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string()) bad(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

qint64 requiredTime(const Json &j, const char *key) {
    const auto t = parseLayoutTime(requiredString(j, key));
    if (!t) bad(QStringLiteral("\"%1\" is not a time").arg(QLatin1String(key)));
    return *t;
}

} // namespace saved_layout_detail
using namespace saved_layout_detail;

int countLeaves(const Json &node) {
    if (!node.is_object()) return 0;
    const auto type = node.find("type");
    if (type != node.end() && type->is_string() && type->get<std::string>() == "leaf") return 1;
    const auto first = node.find("first");
    const auto second = node.find("second");
    return (first != node.end() ? countLeaves(*first) : 0) + (second != node.end() ? countLeaves(*second) : 0);
}

int SavedLayout::paneCount() const {
    int n = 0;
    for (const Json &tab : tabs)
        if (tab.is_object() && tab.contains("root")) n += countLeaves(tab["root"]);
    return n;
}

qint64 SavedLayout::sortKey() const { return lastOpenedAt && *lastOpenedAt > updatedAt ? *lastOpenedAt : updatedAt; }

Json SavedLayout::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["createdAt"] = formatLayoutTime(createdAt);
    j["updatedAt"] = formatLayoutTime(updatedAt);
    Json list = Json::array();
    for (const Json &t : tabs) list.push_back(t);
    j["tabs"] = list;
    if (lastOpenedAt) j["lastOpenedAt"] = formatLayoutTime(*lastOpenedAt);
    j["openCount"] = openCount;
    return j;
}

SavedLayout SavedLayout::fromJson(const Json &j) {
    if (!j.is_object()) bad(QStringLiteral("not an object"));
    SavedLayout l;
    l.id = requiredString(j, "id");
    l.name = requiredString(j, "name");
    l.createdAt = requiredTime(j, "createdAt");
    l.updatedAt = requiredTime(j, "updatedAt");
    const auto tabs = j.find("tabs");
    if (tabs == j.end() || !tabs->is_array()) bad(QStringLiteral("\"tabs\" is not a list"));
    for (const Json &t : *tabs) l.tabs << t;
    if (const auto last = j.find("lastOpenedAt"); last != j.end() && !last->is_null()) {
        if (!last->is_string()) bad(QStringLiteral("\"lastOpenedAt\" is not a text"));
        const auto t = parseLayoutTime(QString::fromStdString(last->get<std::string>()));
        if (!t) bad(QStringLiteral("\"lastOpenedAt\" is not a time"));
        l.lastOpenedAt = *t;
    }
    if (const auto count = j.find("openCount"); count != j.end() && !count->is_null()) {
        if (!count->is_number_integer()) bad(QStringLiteral("\"openCount\" is not an integer"));
        l.openCount = count->get<int>();
    }
    return l;
}

void sortLayouts(QList<SavedLayout> &layouts) {
    std::stable_sort(layouts.begin(), layouts.end(), [](const SavedLayout &a, const SavedLayout &b) {
        if (a.sortKey() != b.sortKey()) return a.sortKey() > b.sortKey();
        return a.openCount > b.openCount;
    });
}

qint64 nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

QString formatLayoutTime(qint64 micros) {
    const qint64 ms = micros >= 0 ? micros / 1000 : (micros - 999) / 1000;
    return isoTime::format(QDateTime::fromMSecsSinceEpoch(ms).toLocalTime(), int(micros - ms * 1000));
}

std::optional<qint64> parseLayoutTime(const QString &text) {
    const auto parsed = isoTime::parse(text);
    if (!parsed) return std::nullopt;
    return isoTime::microsSinceEpoch(parsed->time, parsed->micros);
}

QString formatAgo(qint64 micros, qint64 now) {
    const qint64 seconds = (now - micros) / 1000000;
    if (seconds < 60) return tr_("lterm_just_now");
    const qint64 minutes = seconds / 60;
    if (minutes < 60) return QString::number(minutes) + QStringLiteral("m lalu");
    const qint64 hours = minutes / 60;
    if (hours > 23) return QString::number(hours / 24) + QStringLiteral("h lalu");
    return QString::number(hours) + QStringLiteral("j lalu");
}

} // namespace lterm
