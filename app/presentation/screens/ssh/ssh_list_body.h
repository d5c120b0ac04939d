#pragma once
// The body of the SSH host list: group headers, section dividers, cards and hints, painted row
// by row so a thousand hosts stay cheap. A card lifts after a 250 ms hold and drops on a group
// header; ungrouped hosts in the manual order carry a grip that reorders them at once; an SSH
// host card swiped to the left (a sideways mouse drag) asks to be deleted.
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "presentation/screens/ssh/ssh_list_model.h"

class OwnershipBadge;

class SshListBody : public QWidget {
    Q_OBJECT
public:
    enum class Hit { none, card, deleteButton, editButton, removeFromGroup, select, grip, header, headerAdd };
    struct HitResult {
        Hit hit = Hit::none;
        int row = -1;
    };

    static constexpr const char *kEntryMime = "application/x-wrenfold-ssh-entry";
    static constexpr const char *kReorderMime = "application/x-wrenfold-ssh-reorder";
    static constexpr int kLiftMs = 250;
    static constexpr int kIndent = 16;
    static constexpr int kGrip = 36;
    static constexpr int kChevronMs = 200;

    explicit SshListBody(QWidget *parent = nullptr);

    void setModel(SshList::Model model, QSet<QString> selected, std::optional<QString> hoverGroupId);
    const SshList::Model &model() const { return m_model; }

    int rowTop(int row) const;
    int rowHeight(int row) const;
    int rowAt(int y) const;
    QRect cardRect(int row) const; // the card or header box
    QRect buttonRect(int row, Hit button) const;
    HitResult hitTest(const QPoint &pos) const;
    // Buttons a card row shows, left to right.
    QList<Hit> buttonsOf(int row) const;
    int rowOfKey(const QString &key) const;
    int rowOfGroup(const QString &groupId) const;
    QString toolTipAt(const QPoint &pos) const;
    const SshList::Entry *entryOf(int row) const;
    // The key being dragged, empty when none (its card is drawn faded).
    const QString &draggingKey() const { return m_draggingKey; }
    // The picture that follows the pointer while a card is dragged.
    QPixmap dragChip(const SshList::Entry &e, bool inReorderRow) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void openRequested(const QString &key);
    void editRequested(const QString &key);
    void deleteRequested(const QString &key);
    void swipeDeleteRequested(const QString &key);
    void removeFromGroupRequested(const QString &key);
    void toggleSelectRequested(const QString &key);
    void headerToggled(const QString &groupId);
    void addSubgroupRequested(const QString &groupId);
    void dragHoverChanged(const std::optional<QString> &groupId);
    void droppedOnGroup(const QString &key, const QString &groupId);
    void reorderRequested(int oldIndex, int newIndex);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void relayout();
    void placeBadges();
    void paintHeader(QPainter &p, int row, const QRect &r) const;
    void paintCard(QPainter &p, int row, const QRect &r) const;
    void paintDivider(QPainter &p, int row, const QRect &r) const;
    void paintHint(QPainter &p, int row, const QRect &r) const;
    void startDrag(int row, bool reorder);
    void setHoverGroup(const std::optional<QString> &groupId);
    int reorderInsertAt(int y) const;
    bool swipeable(int row) const;

    SshList::Model m_model;
    QSet<QString> m_selected;
    std::optional<QString> m_hoverGroup;
    QList<int> m_tops;
    int m_total = 0;
    QHash<QString, OwnershipBadge *> m_badges;
    // Chevrons turn over 200 ms: the collapsed state each header showed last, and since when
    // a header's chevron has been turning.
    QHash<QString, bool> m_shownCollapsed;
    QHash<QString, qint64> m_turnStarted;
    QElapsedTimer m_clock;
    QTimer m_turnTick;

    int m_pressRow = -1;
    Hit m_pressHit = Hit::none;
    QPoint m_pressPos;
    QTimer m_lift;
    QElapsedTimer m_pressClock;
    bool m_lifted = false;
    QString m_draggingKey;
    int m_swipeRow = -1;
    int m_swipeDx = 0;
    int m_reorderInsert = -1;
    QPoint m_hoverPos{-1, -1};
};
