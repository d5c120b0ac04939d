#pragma once
// The body of the connections list: company folders, group folders and connection cards, drawn
// row by row (only the rows in view are painted, so thousands of connections stay cheap). Cards
// carry their action tiles, open on a click, can be dragged onto a group folder after a short
// hold, reordered by their handle, and swiped to the left to delete.
#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "presentation/screens/connections/connections_list_model.h"

class ActiveSessionProvider;

class ConnectionListBody : public QWidget {
    Q_OBJECT
public:
    enum class Hit {
        none,
        card,
        terminalTile,
        editTile,
        duplicateTile,
        deleteTile,
        checkbox,
        handle,
        folder,
        folderNewGroup,
        teamFolder,
    };
    struct HitResult {
        Hit hit = Hit::none;
        int row = -1;
    };

    static constexpr const char *kDragMime = "application/x-wrenfold-connection";
    static constexpr int kLongPressMs = 250;
    static constexpr int kWideCard = 280;

    explicit ConnectionListBody(QWidget *parent = nullptr);

    void setBody(ConnList::Body body, bool selectMode, QSet<QString> selected, std::optional<QString> dragHoverGroupId);
    const ConnList::Body &body() const { return m_body; }
    void setSessions(ActiveSessionProvider *sessions);

    // Geometry, in this widget's coordinates.
    int rowTop(int row) const;
    int rowHeight(int row) const;
    int rowAt(int y) const;
    QRect cardRect(int row) const; // the card (or folder) box of a row
    QRect tileRect(int row, Hit tile) const;
    HitResult hitTest(const QPoint &pos) const;
    bool isWide(int row) const;
    // Which action tiles a card row shows, in order.
    QList<Hit> tilesOf(int row) const;
    // The row of the card of a profile id, -1 when not shown.
    int rowOfProfile(const QString &id) const;
    int rowOfGroup(const QString &groupId) const;
    QString toolTipAt(const QPoint &pos) const;

    QSize sizeHint() const override;

    // A drag would be accepted on this row's folder: group folders only, not the card's own
    // group and never for a company-managed connection.
    bool acceptsDrop(int folderRow, const ConnectionProfile &dragged) const;

Q_SIGNALS:
    void openRequested(const ConnectionProfile &profile);
    void terminalRequested(const ConnectionProfile &profile);
    void editRequested(const ConnectionProfile &profile);
    void duplicateRequested(const ConnectionProfile &profile);
    void deleteRequested(const ConnectionProfile &profile);
    void swipeDeleteRequested(const ConnectionProfile &profile);
    void toggleSelectRequested(const QString &profileId);
    void folderToggled(const QString &key);
    void addSubgroupRequested(const QString &groupId);
    void dragHoverChanged(const std::optional<QString> &groupId);
    void droppedOnGroup(const QString &profileId, const QString &groupId);
    void reorderRequested(int from, int to);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void relayout();
    void paintRow(QPainter &p, int row) const;
    void paintCard(QPainter &p, int row, const QRect &r) const;
    void paintSelectionCard(QPainter &p, int row, const QRect &r) const;
    void paintGroupFolder(QPainter &p, int row, const QRect &r) const;
    void paintTeamFolder(QPainter &p, int row, const QRect &r) const;
    void startDrag(int row, bool reorder);
    const ConnectionProfile *profileOf(int row) const;
    int reorderInsertAt(int y) const;
    void setHoverGroup(const std::optional<QString> &groupId);
    bool swipeable(int row) const;

    ConnList::Body m_body;
    QList<int> m_tops;
    int m_total = 0;
    bool m_selectMode = false;
    QSet<QString> m_selected;
    std::optional<QString> m_hoverGroup;
    QPointer<ActiveSessionProvider> m_sessions;

    // Pointer state.
    int m_pressRow = -1;
    Hit m_pressHit = Hit::none;
    QPoint m_pressPos;
    QTimer m_longPress;
    bool m_longPressed = false;
    QString m_draggingId;
    int m_swipeRow = -1;
    int m_swipeDx = 0;
    int m_reorderInsert = -1;
    QPoint m_hoverPos{-1, -1};
};
