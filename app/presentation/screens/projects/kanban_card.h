#pragma once
// One card of a board column: label bars, a two-line title, a one-line excerpt, the status row
// (priority, checklist, due chip) and the move menu. A press and release without moving is a
// tap; a press and move starts a drag carrying only the card id (CardDragData), previewed by
// the compact card, while the card's place shows its face at 25 %. It keeps no data of its own.
#include <QColor>
#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <optional>

#include "domain/models/kanban_column.h"
#include "domain/models/task_item.h"

class QMimeData;
class QToolButton;

// The payload of a card drag: the card id, under a mime type of our own.
struct CardDragData {
    static constexpr const char *kMimeType = "application/x-wrenfold-kanban-card";
    QString id;
    QMimeData *toMime() const;
    static std::optional<CardDragData> from(const QMimeData *mime);
};

// The fixed priority texts and colours cards and the card editor show.
QString priorityText(TaskPriority p);
QColor priorityColor(TaskPriority p);
// "#RRGGBB" as an opaque colour; std::nullopt for any other text.
std::optional<QColor> _hexColor(const QString &label);

// What a card shows, worked out from the card alone.
struct KanbanCardLook {
    enum class DueTone { none, neutral, soon, overdue };
    QList<QColor> labelColors; // at most five; a label that is no colour takes the outline colour
    QString title;
    QString excerpt; // empty: no excerpt line
    QString priority;
    QColor priorityColor;
    QString checklist; // "done/all", empty without items
    QString due;       // "d/m", empty without a due date
    DueTone dueTone = DueTone::none;
    bool redBorder = false;

    static KanbanCardLook of(const TaskItem &card, const BoardTime &now = BoardTime::now());
};

class KanbanCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPreviewWidth = 260;

    KanbanCard(const TaskItem &card, const QColor &columnColor, const QList<KanbanColumn> &otherColumns,
               QWidget *parent = nullptr);

    const QString &cardId() const { return m_card.id; }
    const KanbanCardLook &look() const { return m_look; }
    QToolButton *moveButton() const { return m_moveButton; }
    // The drag preview: the compact card, 260 logical pixels wide.
    QPixmap preview() const;
    bool isDragging() const { return m_dragging; }
    // Whether any card's drag is running (the board holds its rebuild until it ends).
    static bool anyDragging();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {260, heightForWidth(260)}; }

Q_SIGNALS:
    void tapped();
    void moveRequested(const QString &columnId);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void startDrag(const QPoint &grab);
    QStringList titleLines(int width) const;

    TaskItem m_card;
    QColor m_columnColor;
    QList<KanbanColumn> m_others;
    KanbanCardLook m_look;
    QToolButton *m_moveButton = nullptr;
    std::optional<QPoint> m_pressAt;
    bool m_dragging = false;
};
