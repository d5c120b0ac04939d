#include "domain/models/snippet.h"

#include <algorithm>

#include "core/utils/app_exception.h"
#include "core/utils/json_strict.h"
#include "domain/models/iso_date_time.h"

namespace {
struct CategoryInfo {
    const char *label;
    QRgb color;
};
constexpr CategoryInfo kCategories[kSnippetCategoryCount] = {
    {"SELECT", 0xFF3B82F6}, {"INSERT", 0xFF10B981}, {"UPDATE", 0xFFF59E0B}, {"DELETE", 0xFFEF4444},
    {"DDL", 0xFF8B5CF6},    {"AGGR", 0xFF06B6D4},   {"JOIN", 0xFFEC4899},   {"OTHER", 0xFF6B7280},
};

// An index clamped into 0..count-1; any other kind of value makes the record unreadable.
int snippetIndex(const Json &j, const char *key, int count, int missing) {
    const Json *v = json::strict::find(j, key);
    if (!v) return missing;
    if (!v->is_number_integer()) json::strict::typeError(key, "an integer");
    if (v->is_number_unsigned()) return int(std::min<quint64>(v->get<quint64>(), quint64(count - 1)));
    return int(std::clamp<qint64>(v->get<qint64>(), 0, count - 1));
}

isoTime::Parsed snippetTime(const Json &j, const char *key) {
    const auto text = json::strict::optionalText(j, key);
    const auto parsed = text ? isoTime::parse(*text) : std::nullopt;
    if (!parsed) json::strict::typeError(key, "an ISO-8601 time");
    return {parsed->time.toLocalTime(), parsed->micros};
}

// Tags are kept as text whatever JSON kind they were written as.
QStringList snippetTags(const Json &j) {
    const Json *v = json::strict::find(j, "tags");
    if (!v) return {};
    if (!v->is_array()) json::strict::typeError("tags", "a list");
    QStringList out;
    for (const Json &e : *v) out << (e.is_string() ? QString::fromStdString(e.get<std::string>()) : json::dump(e));
    return out;
}
} // namespace

namespace SnippetCategories {
QList<SnippetCategory> all() {
    QList<SnippetCategory> out;
    for (int i = 0; i < kSnippetCategoryCount; ++i) out << SnippetCategory(i);
    return out;
}
QString label(SnippetCategory c) { return QString::fromLatin1(kCategories[int(c)].label); }
QColor color(SnippetCategory c) { return QColor::fromRgba(kCategories[int(c)].color); }
} // namespace SnippetCategories

Snippet::Snippet(QString id_, QString title_, QString code_, QString description_, SnippetCategory category_,
                 QDateTime createdAt_, QDateTime updatedAt_, SnippetType snippetType_, QStringList tags_,
                 std::optional<QString> builtInKey_)
    : id(std::move(id_)), title(std::move(title_)), code(std::move(code_)), description(std::move(description_)),
      category(category_), snippetType(snippetType_), tags(std::move(tags_)), createdAt(std::move(createdAt_)),
      updatedAt(std::move(updatedAt_)), builtInKey(std::move(builtInKey_)) {}

qint64 Snippet::updatedAtMicros() const { return isoTime::microsSinceEpoch(updatedAt, m_updatedMicros.at(updatedAt)); }

Json Snippet::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["title"] = title;
    j["code"] = code;
    j["description"] = description;
    j["category"] = int(category);
    j["snippetType"] = int(snippetType);
    j["tags"] = tags;
    // Always local time without a zone, also for a time that was read with one.
    j["createdAt"] = isoTime::format(createdAt.toLocalTime(), m_createdMicros.at(createdAt));
    j["updatedAt"] = isoTime::format(updatedAt.toLocalTime(), m_updatedMicros.at(updatedAt));
    if (builtInKey) j["builtInKey"] = *builtInKey;
    return j;
}

QString Snippet::toJsonString() const { return json::dump(toJson()); }

Snippet Snippet::fromJson(const Json &j) {
    if (!j.is_object()) throw AppException(QStringLiteral("type error: a snippet is not a map"));
    using json::strict::optionalText;
    const QString id = json::strict::requiredText(j, "id");
    const auto created = snippetTime(j, "createdAt");
    const auto updated = snippetTime(j, "updatedAt");
    Snippet s(id, optionalText(j, "title").value_or(QString()), optionalText(j, "code").value_or(QString()),
              optionalText(j, "description").value_or(QString()),
              SnippetCategory(snippetIndex(j, "category", kSnippetCategoryCount, int(SnippetCategory::other))), created.time,
              updated.time, SnippetType(snippetIndex(j, "snippetType", 2, int(SnippetType::sql))), snippetTags(j),
              optionalText(j, "builtInKey"));
    s.m_createdMicros = {created.time, created.micros};
    s.m_updatedMicros = {updated.time, updated.micros};
    return s;
}

Snippet Snippet::fromJsonString(const QString &text) {
    const auto j = json::parse(text);
    if (!j) throw AppException(QStringLiteral("a snippet is not JSON"));
    return fromJson(*j);
}
