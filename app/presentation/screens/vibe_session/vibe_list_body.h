#pragma once
// The vibe sessions' cards on the shared saved-profile list: a header row (grip of the manual
// order, the tool's tile, the live dot, the name, the state and tool badges), four info lines
// and a full-width row of actions under them (Launch or Resume, preview, copy the ssh line,
// disconnect while live, More). Groups by SSH host are the shared list's headers.
#include <QList>
#include <QVariantAnimation>

#include "presentation/screens/vibe_session/vibe_session_card.h"
#include "presentation/widgets/saved_profile_list.h"

class VibeListBody : public SavedProfileList {
    Q_OBJECT
public:
    enum class Action { launch, preview, copy, disconnect, more };
    struct Card {
        VibeProfileRef profile;
        VibeList::CardState state;
    };
    static constexpr const char *kRecordMime = "application/x-wrenfold-vibe-card";
    static constexpr const char *kReorderMime = "application/x-wrenfold-vibe-order";

    explicit VibeListBody(QWidget *parent = nullptr);

    // rows' record indexes count in cards.
    void setContent(QList<Card> cards, QList<Row> rows);
    const QList<Card> &cards() const { return m_cards; }
    // The card of a card row, null for any other row.
    const Card *cardAt(int row) const;
    QRect actionRect(int row, int action) const override;
    QRect actionRect(int row, Action action) const { return actionRect(row, int(action)); }

protected:
    QString recordId(int record) const override;
    void paintCard(QPainter &p, int row, const QRect &box) const override;
    QList<int> actionsOf(int row) const override;
    QString toolTipFor(const HitResult &hit) const override;
    bool dropAllowed(int, const QString &) const override { return false; }
    QPixmap dragPicture(int row, QPoint *hotSpot) const override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void hoverCard(const QString &id);
    qreal hoverOf(const QString &id) const;

    QList<Card> m_cards;
    // The hovered card's stronger ground and shadow fade in over 140 ms, the last one's out.
    QString m_hovered, m_unhovered;
    QVariantAnimation m_hoverFade;
};
