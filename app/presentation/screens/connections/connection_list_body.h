#pragma once
// The body of the connections list on the shared saved-profile list: company folders, group
// folders and connection cards. A card carries its action tiles (terminal, edit, duplicate,
// delete) and its engine, environment and company badges; company connections open but are
// neither moved nor changed here. The tiles are the list's actions in Tile's numbers; the
// records are the body's profiles.
#include <QPointer>
#include <QSet>
#include <optional>

#include "presentation/screens/connections/connections_list_model.h"
#include "presentation/widgets/saved_profile_list.h"

class ActiveSessionProvider;

class ConnectionListBody : public SavedProfileList {
    Q_OBJECT
public:
    enum class Tile { terminal, edit, duplicate, remove };

    static constexpr const char *kDragMime = "application/x-wrenfold-connection";
    static constexpr const char *kReorderMime = "application/x-wrenfold-reorder";
    static constexpr int kWideCard = 280;

    explicit ConnectionListBody(QWidget *parent = nullptr);

    void setBody(ConnList::Body body, bool selectMode, QSet<QString> selected, std::optional<QString> dragHoverGroupId);
    const ConnList::Body &body() const { return m_body; }
    void setSessions(ActiveSessionProvider *sessions);

    // The saved profile of an id among the body's, or null.
    const ConnectionProfile *profile(const QString &id) const;
    int rowOfProfile(const QString &id) const { return rowOfRecord(id); }
    bool isWide(int row) const;
    // Which action tiles a card row shows, in order.
    QList<Tile> tilesOf(int row) const;
    // A drag would be accepted on this row's folder: group folders only, not the card's own
    // group and never for a company-managed connection.
    bool acceptsDrop(int folderRow, const ConnectionProfile &dragged) const;

protected:
    QString recordId(int record) const override;
    void paintCard(QPainter &p, int row, const QRect &box) const override;
    void paintFolder(QPainter &p, int row, const QRect &box) const override;
    QList<int> actionsOf(int row) const override { return numbers(tilesOf(row)); }
    QString toolTipFor(const HitResult &hit) const override;
    bool canSwipe(int row) const override;
    bool dropAllowed(int record, const QString &groupId) const override;
    QPixmap dragPicture(int row, QPoint *hotSpot) const override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void paintConnectionCard(QPainter &p, int row, const QRect &box) const;
    void paintSelectionCard(QPainter &p, int row, const QRect &box) const;
    const ConnectionProfile *profileOf(int row) const;

    ConnList::Body m_body;
    QPointer<ActiveSessionProvider> m_sessions;
};
