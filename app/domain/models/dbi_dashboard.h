#pragma once
// Dashboards: saved worksheets laid out as tiles, narrowed by dashboard-wide filters. Their
// JSON forms follow the reading rules of the worksheet records (dbi_models.h); the stored list
// is read and written by DbiDashboardStore (domain/services/dbi/dbi_stores.h).
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/utils/json.h"
#include "domain/models/dbi_models.h"

struct DbiDashboardTile {
    QString worksheetName;
    QString worksheetTable; // empty matches any table
    std::optional<QString> title;
    int x = 0;
    int y = 0;
    int w = 6;
    int h = 3;

    // The trimmed title, or the worksheet's name when that is empty.
    QString displayTitle() const;

    Json toJson() const;
    static DbiDashboardTile fromJson(const Json &j);
    bool operator==(const DbiDashboardTile &) const = default;
};

struct DbiGlobalFilter {
    QString field;
    DbiFilterKind kind = DbiFilterKind::inList;
    QStringList values;
    std::optional<QString> dateStart;
    std::optional<QString> dateEnd;
    bool enabled = true;

    bool isActive() const;
    // "semua", "2 nilai", or the date range as the worksheet filters write it.
    QString summary() const;
    // The worksheet filter it stands for: a dimension field of that name, text or date typed.
    DbiFilterDef toFilterDef() const;

    Json toJson() const;
    static DbiGlobalFilter fromJson(const Json &j);
    bool operator==(const DbiGlobalFilter &) const = default;
};

struct DbiDashboard {
    QString name = QStringLiteral("Dashboard");
    QList<DbiDashboardTile> tiles;
    QList<DbiGlobalFilter> globalFilters;

    Json toJson() const;
    static DbiDashboard fromJson(const Json &j);
    bool operator==(const DbiDashboard &) const = default;
};

// The shelf a tile computes: a clone of the worksheet's shelf with, after its own filters and
// in the dashboard's order, every active dashboard filter on a field the worksheet references.
// The worksheet itself is never changed.
DbiShelf dbiTileShelf(const DbiWorksheet &worksheet, const QList<DbiGlobalFilter> &filters);
