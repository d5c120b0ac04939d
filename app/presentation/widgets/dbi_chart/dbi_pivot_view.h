#pragma once
// The two BI chart kinds that are not painted: the KPI tiles (one large number per measure)
// and the pivot cross table. Both are rebuilt from the result on every build and keep nothing.
//
// - KPI: the sum of a measure's cell numbers over all rows ("—" when none was a number);
//   with no measure the empty-chart placeholder.
// - Pivot: row-header dimensions from slot rows (else every dimension, and no column
//   dimensions), column keys joined with " · " and sorted, row keys in first-appearance order;
//   the last row of a cell wins; a missing cell reads "—", a stored 0 reads 0.
#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "core/theme/app_theme.h"
#include "domain/models/dbi_models.h"

class _KpiView : public QWidget {
    Q_OBJECT

public:
    _KpiView(const DbiResultSet &result, const AppTheme::ColorScheme &scheme, QWidget *parent = nullptr);

    struct Tile {
        QString label;
        QString value;
        bool operator==(const Tile &) const = default;
    };
    // One tile per measure, in measure order.
    static QList<Tile> tiles(const DbiResultSet &result);
    static QWidget *_kpiTile(const QString &label, const QString &value, int index, const AppTheme::ColorScheme &scheme,
                             QWidget *parent);
    static constexpr int kTileWidth = 220;
};

// The pivot's working data.
struct DbiPivot {
    QList<DbiResolvedField> rowDims;
    QList<DbiResolvedField> colDims;
    std::optional<DbiResolvedField> valueMeasure;
    QStringList colKeys; // sorted; empty without column dimensions
    struct RowKey {
        QString key; // the header texts joined with U+0001
        QStringList headers;
    };
    QList<RowKey> rowKeys;                // first appearance
    QList<QHash<QString, double>> cells; // per row key: column key -> value

    static DbiPivot from(const DbiResultSet &result);
    // The keys of the value columns: the column keys, or the one empty key.
    QStringList valueKeys() const { return colDims.isEmpty() ? QStringList{QString()} : colKeys; }
};

class DbiPivotModel : public QAbstractTableModel {
public:
    DbiPivotModel(DbiPivot pivot, const AppTheme::ColorScheme &scheme, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    const DbiPivot &pivot() const { return m_pivot; }

private:
    DbiPivot m_pivot;
    QStringList m_valueKeys;
    QColor m_text;
    QColor m_onSurface;
};

class _PivotView : public QWidget {
    Q_OBJECT

public:
    _PivotView(const DbiResultSet &result, const AppTheme::ColorScheme &scheme, QWidget *parent = nullptr);
    DbiPivotModel *model() const { return m_model; }
    // A header text in the header style (bold 12, onSurface).
    static QFont _hdr();

private:
    DbiPivotModel *m_model = nullptr;
};
