#pragma once
// A column of equally high rows painted by one widget instead of a widget per row, so the
// history's 800 rows and the blame's 4,000 lines open at once and scroll smoothly: only the rows
// the paint event exposes are drawn. Subclasses paint a row and answer presses and tool tips;
// the canvas is as high as all its rows and lives in a scroll area.
#include <QWidget>

class GitRowCanvas : public QWidget {
public:
    explicit GitRowCanvas(int rowHeight, QWidget *parent = nullptr);
    int rowHeight() const { return m_rowHeight; }
    int rowCount() const { return m_rows; }
    // Resizes to rowCount × rowHeight and repaints.
    void setRowCount(int rows);
    // The row under a y of the canvas; -1 below the last.
    int rowAt(int y) const;
    QRect rowRect(int row) const;
    QSize sizeHint() const override;
    // Tests: how many rows the last paint drew.
    int paintedRows() const { return m_painted; }

protected:
    // Under the rows of the exposed area (the history's graph).
    virtual void paintUnder(QPainter &, const QRect &) {}
    virtual void paintRow(QPainter &painter, int row, const QRect &rect) = 0;
    virtual void rowPressed(int, const QPoint &, Qt::MouseButton) {}
    virtual QString toolTipAt(int, const QPoint &) const { return {}; }
    virtual bool clickable(int) const { return true; }

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    int m_rowHeight;
    int m_rows = 0;
    int m_painted = 0;
};
