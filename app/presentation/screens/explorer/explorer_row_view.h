#pragma once
// A list of painted rows with parts that react to the pointer (buttons drawn inside a row):
// the base of the explorer's tree and table lists. It follows the hovered row, turns a press
// and release on the same part into a click, a press held still for 600 ms into a long
// press, a right click into a secondary click, and shows the tooltip of a part.
#include <QListView>

class QTimer;

class ExplorerRowView : public QListView {
    Q_OBJECT
public:
    explicit ExplorerRowView(QWidget *parent);

    int hoverRow() const { return m_hoverRow; }

protected:
    // The part under a viewport point (0: none, 1: the row itself, others: the subclass's).
    virtual int partAt(int row, const QPoint &viewportPos) const = 0;
    virtual void clickPart(int row, int part, const QPoint &globalPos) = 0;
    virtual void secondaryClickRow(int row, const QPoint &globalPos) = 0;
    virtual void longPressRow(int row, const QPoint &globalPos) = 0;
    virtual QString tooltipOf(int row, int part) const = 0;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    std::pair<int, int> hitAt(const QPoint &viewportPos) const;

    int m_hoverRow = -1;
    int m_pressRow = -1;
    int m_pressPart = 0;
    QPoint m_pressGlobal;
    QTimer *m_longPress;
    bool m_longPressFired = false;
};
