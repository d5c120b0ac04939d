#pragma once
// A quick chart of a query result: one column (the values) against another (the labels) as
// bars, a line or a pie, drawn with QPainter. The dialog works on copies of the rows taken when
// it opens, keeps at most 50 points and no settings between openings.
//
// Object names for tests: the dialog "cqChartDialog" with the segments "cqChartBar",
// "cqChartLine", "cqChartPie", the pickers "cqChartCategory" and "cqChartValue", the chart
// "cqChartArea", the empty note "cqChartEmpty", the legend "cqChartLegend" and the note
// "cqChartNote".
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "core/utils/row.h"
#include "presentation/widgets/card_dialog.h"

class QPainter;
class QVBoxLayout;

struct ChartPoint {
    QString label;
    double value = 0;
    bool operator==(const ChartPoint &o) const { return label == o.label && value == o.value; }
};
using ChartPoints = QList<ChartPoint>;

namespace ResultChart {

inline constexpr int kMaxPoints = 50;
inline constexpr qreal kLeft = 46, kTop = 12, kRight = 12, kBottom = 34;

// 1.5K, 2.5M, 2.5B, 42, 3.1, -2.5K.
QString chartFmt(double v);
QColor paletteColor(int index);
// The first column with a number among the first 50 rows; else the second, else the first.
QString defaultValueColumn(const Rows &rows, const QStringList &columns);
// At most 50 points of the rows whose value parses as a number.
ChartPoints points(const Rows &rows, const QString &category, const QString &value);

struct Scale {
    double bottom = 0;
    double top = 1;
};
// Zero always inside; a flat range gets a top one above.
Scale scale(const ChartPoints &points);
// Every s-th point is labelled so that at most 8 labels show.
int labelStep(int n);

} // namespace ResultChart

class ResultChartPainter {
public:
    ResultChartPainter(QString kind, std::shared_ptr<const ChartPoints> points, QColor axisColor, QColor textColor);
    void paint(QPainter &p, const QSizeF &size) const;
    // False only for the same kind, the very same points list and the same colours.
    bool shouldRepaint(const ResultChartPainter &old) const;

    const QString &kind() const { return m_kind; }
    const std::shared_ptr<const ChartPoints> &points() const { return m_points; }

private:
    void paintAxisChart(QPainter &p, const QSizeF &size) const;
    void paintPie(QPainter &p, const QSizeF &size) const;
    void paintText(QPainter &p, const QString &text, QPointF at, Qt::Alignment align, qreal maxWidth) const;

    QString m_kind;
    std::shared_ptr<const ChartPoints> m_points;
    QColor m_axis;
    QColor m_text;
};

// Shows a painter; repaints when a new painter asks for it.
class ResultChartView : public QWidget {
    Q_OBJECT
public:
    explicit ResultChartView(QWidget *parent = nullptr);
    void setPainter(std::unique_ptr<ResultChartPainter> painter);
    const ResultChartPainter *painter() const { return m_painter.get(); }
    int repaintsAsked() const { return m_repaints; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<ResultChartPainter> m_painter;
    int m_repaints = 0;
};

class ResultChartDialog : public CardDialog {
    Q_OBJECT
public:
    // Does not open itself; the caller opens it.
    ResultChartDialog(QWidget *host, Rows rows, QStringList columns);

    const QString &kind() const { return m_kind; }
    const QString &categoryColumn() const { return m_category; }
    const QString &valueColumn() const { return m_value; }
    const ChartPoints &currentPoints() const { return *m_points; }
    void setKind(const QString &kind);
    void setCategoryColumn(const QString &column);
    void setValueColumn(const QString &column);

private:
    void rebuild();
    QWidget *columnDropdown(const QString &label, const QString &selected, const QString &name,
                            const std::function<void(const QString &)> &changed);

    Rows m_rows;
    QStringList m_columns;
    QString m_kind = QStringLiteral("bar");
    QString m_category;
    QString m_value;
    std::shared_ptr<const ChartPoints> m_points;
    QVBoxLayout *m_area = nullptr;
};
