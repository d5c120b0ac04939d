#pragma once
// The tree of the JSON response viewer: one painted line per row, built only for the rows in
// view, each as tall as its wrapped text. From left: the line number in a gutter of
// 7 × digits + 20 px, a 16 px chevron box, 14 px per depth, the text, the "N field" /
// "N item" label; a hovered row that is not a closing row shows the copy-value and
// copy-path buttons at its right end. A click on an opening row toggles it.
#include <QAbstractScrollArea>
#include <QFont>
#include <QList>
#include <QString>
#include <QVector>

#include "presentation/widgets/json_viewer/json_view_model.h"

class JsonTreeView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit JsonTreeView(QWidget *parent = nullptr);

    // Shows the rows; the scroll position stays.
    void setRows(QList<jsonview::Row> rows, const QString &query);
    const QList<jsonview::Row> &rows() const { return m_rows; }
    int gutterWidth() const { return m_gutter; }
    int hoveredRow() const { return m_hovered; }
    // Row geometry in viewport coordinates (tests, tooltips).
    QRect rowRect(int row) const;
    QRect copyValueButton(int row) const;
    QRect copyPathButton(int row) const;
    // The row at a viewport position, or -1.
    int rowAt(const QPoint &pos) const;
    // Scrolls so the row's top is in view.
    void scrollToRow(int row);

Q_SIGNALS:
    void toggleRequested(int row);
    void copyValueRequested(int row);
    void copyPathRequested(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Line; // measured text of one row
    void relayout();
    int textLeft(int row) const;
    int textWidth(int row) const;
    int measure(int row) const;
    QString plainText(int row) const;
    void setHovered(int row);
    void paintRow(QPainter &p, int row, int top);

    QList<jsonview::Row> m_rows;
    QString m_query;
    QVector<int> m_tops; // size rows + 1: the top of every row, then the total height
    int m_gutter = 27;
    int m_hovered = -1;
    QFont m_font, m_boldFont, m_smallFont;
    qreal m_charWidth = 7;
    bool m_fixedPitch = true;
    int m_lineHeight = 17;
    int m_layoutWidth = -1;
};
