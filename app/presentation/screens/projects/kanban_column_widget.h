#pragma once
// One column of a board: the header band (dot, name, count pill, menu), the page dots of the
// paged layout, the cards with a drop slot above each and one below the last (or the empty
// drop zone), and the add-card button. It owns no data: the board builds it anew from the
// stores and every action goes back as a request. Every drop ends in dropOnSlot().
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include "domain/models/kanban_column.h"
#include "domain/models/task_item.h"

class QPropertyAnimation;
class QPushButton;
class QToolButton;
class KanbanCard;

// A place between cards that takes a dragged card: 4 pixels idle, 40 with "Place here" while a
// card hovers; the empty column's zone is the same with its own looks.
class KanbanDropTarget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal hover READ hover WRITE setHover)
public:
    enum class Kind { slot, zone };
    KanbanDropTarget(Kind kind, int slot, const QColor &color, QWidget *parent = nullptr);
    int slot() const { return m_slot; }
    bool isHovered() const { return m_hovered; }
    qreal hover() const { return m_hover; }
    void setHover(qreal h);
    QString text() const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void dropped(const QString &cardId, int slot);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    void setHovered(bool on);
    int idleHeight() const { return m_kind == Kind::slot ? 4 : 52; }
    int hoverHeight() const { return m_kind == Kind::slot ? 46 : 64; }

    Kind m_kind;
    int m_slot;
    QColor m_color;
    bool m_hovered = false;
    qreal m_hover = 0;
    QPropertyAnimation *m_anim;
};

// The page dots of the paged layout: one bar per column, the current one wide.
class KanbanPageDots : public QWidget {
    Q_OBJECT
public:
    KanbanPageDots(int index, int count, const QColor &color, QWidget *parent = nullptr);
    // The widths of the bars, left to right.
    QList<int> barWidths() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_index, m_count;
    QColor m_color;
};

class KanbanColumnWidget : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        KanbanColumn column;
        QList<TaskItem> cards; // live cards by order
        QList<KanbanColumn> columns;
        bool paged = false;
        int index = 0;
        int count = 1;
        int windowWidth = 0;  // paged: the column is this less 24 wide
        int windowHeight = 0; // paged: the list is at most 65 % of it
    };
    explicit KanbanColumnWidget(Inputs inputs, QWidget *parent = nullptr);

    const KanbanColumn &column() const { return m_in.column; }
    QList<KanbanCard *> cardViews() const { return m_cards; }
    QList<KanbanDropTarget *> dropTargets() const { return m_targets; }
    QString countText() const;
    KanbanPageDots *pageDots() const { return m_dots; }
    QToolButton *menuButton() const { return m_menu; }
    QPushButton *addCardButton() const { return m_addCard; }

    // The end of every drop: slot i of this column (the zone is slot 0) becomes the position
    // i, less one when the card stands above the slot in this column.
    void dropOnSlot(const QString &cardId, int slot);

Q_SIGNALS:
    void addCardRequested();
    void renameRequested();
    void deleteRequested();
    void moveRequested(const QString &cardId, const QString &columnId, int position);
    void openRequested(const TaskItem &card);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Inputs m_in;
    QColor m_color;
    QList<KanbanCard *> m_cards;
    QList<KanbanDropTarget *> m_targets;
    KanbanPageDots *m_dots = nullptr;
    QToolButton *m_menu = nullptr;
    QPushButton *m_addCard = nullptr;
};
