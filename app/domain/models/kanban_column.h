#pragma once
// One column of one board: {"id", "name", "projectId", "order", "colorValue"} in this order.
#include <QList>
#include <QString>
#include <functional>

#include "core/utils/json.h"

struct KanbanColumn {
    static constexpr qint64 kDefaultColor = 0xFF6366F1;

    QString id;
    QString name;
    QString projectId;
    int order = 0;
    qint64 colorValue = kDefaultColor; // ARGB

    Json toJson() const;
    // `id`, `name` and `projectId` required; a wrong type throws AppException.
    static KanbanColumn fromJson(const Json &j);
};

// The five columns a new board gets ("Backlog" to "Done"), one id asked of `newId` each, in order.
QList<KanbanColumn> defaultColumns(const QString &projectId, const std::function<QString()> &newId);
