#pragma once
// One nestable group. SSH hosts and database connections each keep a list of these; a group
// whose parentId is none (or empty) is at the top level.
#include <QString>
#include <optional>

#include "core/utils/json.h"

class SshGroup {
public:
    static constexpr qint64 kDefaultColor = 0xFF6366F1; // opaque indigo, ARGB

    QString id;
    QString name;
    qint64 colorValue = kDefaultColor;
    std::optional<QString> parentId;

    Json toJson() const;
    // "id" must be a text; the other keys may be absent or null. Throws AppException otherwise.
    static SshGroup fromJson(const Json &j);
    // A new group with a fresh version-4 UUID.
    static SshGroup create(const QString &name, std::optional<qint64> colorValue = std::nullopt,
                           std::optional<QString> parentId = std::nullopt);
};
