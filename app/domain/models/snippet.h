#pragma once
// One saved SQL statement or SSH command of the snippet library. Its JSON is shared with the
// backup file and cloud sync: keys in field order, the two enumerations as integer indexes
// (clamped into range on reading), "builtInKey" only when there is one, times as local
// ISO-8601 text with milliseconds and, when not zero, microseconds.
#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/utils/json.h"

enum class SnippetCategory { select, insert, update, delete_, ddl, aggregation, join, other };
inline constexpr int kSnippetCategoryCount = 8;

enum class SnippetType { sql, ssh };

namespace SnippetCategories {
// Every category in index order.
QList<SnippetCategory> all();
// "SELECT", "INSERT", ..., "AGGR", "JOIN", "OTHER".
QString label(SnippetCategory c);
QColor color(SnippetCategory c);
} // namespace SnippetCategories

class Snippet {
public:
    Snippet(QString id, QString title, QString code, QString description, SnippetCategory category, QDateTime createdAt,
            QDateTime updatedAt, SnippetType snippetType = SnippetType::sql, QStringList tags = {},
            std::optional<QString> builtInKey = std::nullopt);

    QString id;
    QString title;
    QString code;
    QString description;
    SnippetCategory category;
    SnippetType snippetType;
    QStringList tags;
    QDateTime createdAt; // local time
    QDateTime updatedAt; // local time; the library's sort key
    std::optional<QString> builtInKey;

    Json toJson() const;
    QString toJsonString() const;
    // Missing or null texts read as "", a missing category as other and a missing type as sql.
    // Throws AppException when the value is not a map, "id" is missing, a time is missing or
    // does not parse, or a value has the wrong kind.
    static Snippet fromJson(const Json &j);
    static Snippet fromJsonString(const QString &text);

    // Orders snippets changed within one millisecond (times read from text keep their
    // microseconds while unchanged).
    qint64 updatedAtMicros() const;

private:
    struct Micros {
        QDateTime of; // the time the microseconds belong to
        int micros = 0;
        int at(const QDateTime &time) const { return micros != 0 && of == time ? micros : 0; }
    };
    Micros m_createdMicros, m_updatedMicros;
};
