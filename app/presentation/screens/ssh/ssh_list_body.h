#pragma once
// The body of the SSH host list on the shared saved-profile list: group headers, the sections
// of ungrouped hosts and of database connections reached over SSH, and the cards. A host card
// carries delete, edit and select buttons, a connection's card a button that takes it out of
// its group; company hosts show their ownership badge. The buttons are the list's actions in
// Button's numbers; the records are the model's entries, known by their keys.
#include <QHash>
#include <QSet>
#include <optional>

#include "presentation/screens/ssh/ssh_list_model.h"
#include "presentation/widgets/saved_profile_list.h"

class OwnershipBadge;

class SshListBody : public SavedProfileList {
    Q_OBJECT
public:
    enum class Button { remove, edit, removeFromGroup, select };

    static constexpr const char *kEntryMime = "application/x-wrenfold-ssh-entry";
    static constexpr const char *kReorderMime = "application/x-wrenfold-ssh-reorder";

    explicit SshListBody(QWidget *parent = nullptr);

    void setModel(SshList::Model model, QSet<QString> selected, std::optional<QString> hoverGroupId);
    const SshList::Model &model() const { return m_model; }

    int rowOfKey(const QString &key) const { return rowOfRecord(key); }
    const SshList::Entry *entryOf(int row) const;
    // Buttons a card row shows, left to right.
    QList<Button> buttonsOf(int row) const;
    // The picture that follows the pointer while a card is dragged.
    QPixmap dragChip(const SshList::Entry &e, bool inReorderRow) const;

protected:
    QString recordId(int record) const override;
    void paintCard(QPainter &p, int row, const QRect &box) const override;
    QList<int> actionsOf(int row) const override { return numbers(buttonsOf(row)); }
    QString toolTipFor(const HitResult &hit) const override;
    bool canSwipe(int row) const override;
    bool dropAllowed(int record, const QString &groupId) const override;
    QPixmap dragPicture(int row, QPoint *hotSpot) const override;
    void rowsChanged() override;

private:
    SshList::Model m_model;
    QHash<QString, OwnershipBadge *> m_badges;
};
