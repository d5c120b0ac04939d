#pragma once
// The grid of a dashboard's workspace: the tiles on twelve columns and rows of 92 pixels, a
// chart card per tile in view mode and a layout card in edit mode, which a mouse drag moves
// (anywhere on the card) or resizes (the 22-pixel handle at its bottom-right corner).
//
// - The grid is as wide as its scroll area and rows × 92 pixels high; tiles are stacked in
//   list order, a later one over an earlier one.
// - During a drag the card follows the pointer within the tile bounds; it snaps to the grid
//   only when the drag ends (the screen's _commitMove / _commitResize).
// - It reads and changes the screen's state only through the screen.
#include <QFrame>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QWidget>

class DbiDashboardScreen;
class QLabel;

class _DbiDashboardGrid : public QWidget {
    Q_OBJECT
public:
    // Builds the open dashboard's cards (view mode: each with its tile view, kept from the
    // screen's last build when its identity is unchanged).
    explicit _DbiDashboardGrid(DbiDashboardScreen *screen, QWidget *parent = nullptr);

    double cellWidth() const;
    int gridHeight() const;
    QList<QWidget *> cards() const;
    // Puts every card at its tile's place (with the live drag offsets).
    void relayout();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *viewCard(int position);
    DbiDashboardScreen *m_screen;
    QList<QPointer<QWidget>> m_cards;
};

// The edit-mode card: a press anywhere but its buttons starts a move, on the handle a resize.
class _DbiEditCard : public QFrame {
    Q_OBJECT
public:
    _DbiEditCard(DbiDashboardScreen *screen, int position, QWidget *parent = nullptr);
    QWidget *resizeHandle() const { return m_handle; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    DbiDashboardScreen *m_screen;
    int m_position;
    QLabel *m_handle = nullptr;
    bool m_dragging = false;
    QPointF m_last;
};
