#pragma once
// One kanban board: {"id", "name", "description", "colorIndex", "createdAt"} in this order.
// Its colour is the palette entry at colorIndex clamped to 0..7; the record keeps any index.
#include <QColor>
#include <QList>
#include <QString>
#include <array>

#include "core/utils/json.h"
#include "domain/models/board_time.h"

// The eight project colours (ARGB), by index.
inline constexpr std::array<quint32, 8> projectPalette = {0xFF6366F1, 0xFF8B5CF6, 0xFF06B6D4, 0xFF10B981,
                                                          0xFFF59E0B, 0xFFEF4444, 0xFFEC4899, 0xFF3B82F6};
// The palette colour of an index, clamped to the palette.
QColor projectColor(int colorIndex);

struct Project {
    QString id;
    QString name;
    QString description;
    int colorIndex = 0;
    BoardTime createdAt;

    QColor color() const { return projectColor(colorIndex); }
    Json toJson() const;
    // `id`, `name` and `createdAt` required; a wrong type or a date that is not ISO-8601
    // throws AppException.
    static Project fromJson(const Json &j);
};
