#pragma once
// The remote desktop's profile cards on the shared saved-profile list: one card per profile in
// stored order (no groups, no search), the gradient tile, the alias with its "SSH" and "LIVE"
// badges, the address and the port dot; the selected card is tinted, the change fading over
// 200 ms; a swipe from right to left uncovers the error-container ground and asks to delete.
#include <QColor>
#include <QVariantAnimation>

#include "domain/models/remote_desktop_profile.h"
#include "presentation/widgets/saved_profile_list.h"

// The remote desktop's colours: the indigo-to-violet gradient and the status green.
namespace RdLook {
inline const QColor kIndigo{0x63, 0x66, 0xF1};
inline const QColor kViolet{0x8B, 0x5C, 0xF6};
inline const QColor kGreen{0x10, 0xB9, 0x81};
} // namespace RdLook

class RdProfileListBody : public SavedProfileList {
    Q_OBJECT
public:
    struct Card {
        RemoteDesktopProfile profile;
        bool live = false;
        std::optional<bool> portOpen;
    };
    static constexpr int kHighlightMs = 200;

    explicit RdProfileListBody(QWidget *parent = nullptr);

    void setCards(QList<Card> cards, const std::optional<QString> &selectedId);
    const QList<Card> &cards() const { return m_cards; }
    const std::optional<QString> &highlighted() const { return m_selected; }

protected:
    QString recordId(int record) const override;
    void paintCard(QPainter &p, int row, const QRect &box) const override;
    bool canSwipe(int) const override { return true; }
    bool dropAllowed(int, const QString &) const override { return false; }
    QPixmap dragPicture(int row, QPoint *hotSpot) const override;

private:
    QList<Card> m_cards;
    std::optional<QString> m_selected;
    std::optional<QString> m_previous;
    QVariantAnimation m_highlight; // 0: the previous card lit, 1: the selected one
};
