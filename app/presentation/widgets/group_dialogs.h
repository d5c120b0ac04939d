#pragma once
// The group dialogs shared by the saved-profile lists (the connections list, the SSH host list):
// the colour swatches, the name-and-colour dialog and the group manager sheet. Each list hands
// the sheet its own store and texts through GroupStoreAccess (storeAccess fills in what every
// such store offers); the dialogs close without waiting for a write.
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "domain/models/group_tree.h"
#include "domain/models/ssh_group.h"
#include "presentation/widgets/overlay_panel.h"

class QLineEdit;
class QVBoxLayout;
class Store;

// A wrapping row of 32 × 32 colour squares; the selected one carries a border and a check.
class GroupSwatches : public QWidget {
    Q_OBJECT
public:
    // The nine colours every group dialog offers, the first being a new group's default.
    static const QList<QRgb> &palette();

    explicit GroupSwatches(qint64 selected, QWidget *parent = nullptr);
    qint64 selected() const { return m_selected; }
    void select(qint64 color);
    // The swatch's rectangle (tests click it).
    QRect swatchRect(int index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void picked(qint64 color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int perRow(int width) const;
    qint64 m_selected;
};

// The name-and-colour dialog behind every group dialog.
class GroupNameDialog : public OverlayPanel {
    Q_OBJECT
public:
    struct Texts {
        QString title, nameLabel, nameHint, colorLabel, cancel, confirm;
        QString insideLine; // shown above the name when not empty
    };
    // onConfirm gets the trimmed name and the colour; an empty name does nothing.
    GroupNameDialog(QWidget *host, const Texts &texts, const QString &name, qint64 color,
                    std::function<void(const QString &, qint64)> onConfirm);

    QLineEdit *nameField() const { return m_name; }
    GroupSwatches *swatches() const { return m_swatches; }
    // What the confirming button does.
    void confirm();

private:
    QLineEdit *m_name;
    GroupSwatches *m_swatches;
    std::function<void(const QString &, qint64)> m_onConfirm;
};

// One list's groups as the manager sheet and its dialogs reach them.
struct GroupStoreAccess {
    QPointer<Store> store; // the sheet redraws on its changes
    std::function<QList<FlattenedGroup>()> rows;
    std::function<QList<SshGroup>(const QString &id)> children;
    // The line under a row's name.
    std::function<QString(const SshGroup &)> countLine;
    std::function<bool(const QString &id)> canDelete;
    std::function<QString(const QString &id)> deleteBlockReason;
    std::function<QString(const QString &id)> breadcrumb;
    std::function<void(const SshGroup &)> add;
    std::function<void(const SshGroup &)> update;
    std::function<void(const QString &id)> remove;

    struct Texts {
        QString createGroup, noGroups, addSubGroup, deleteGroup, cannotDelete, deleteQuestion, deleteWord, cancel;
        QString createNewGroup, createSubGroup, inside, groupName, groupNameHint, color, create, editTitle, save;
    } texts;
    QColor titleColor; // of "MANAGE GROUPS"; invalid: the text colour
};

namespace GroupDialogs {
// The access of a store that files its saved records into nestable groups the way the
// connections and the SSH hosts are (childGroups, flattenedGroups, canDeleteGroup,
// deleteBlockReason, groupBreadcrumb, addGroup, updateGroup, removeGroup). The list adds what
// is its own: the count line and the texts (and other rows, if its manager lists more).
template <typename GroupStore> GroupStoreAccess storeAccess(GroupStore &store) {
    GroupStoreAccess a;
    QPointer<GroupStore> s(&store);
    a.store = &store;
    a.rows = [s] { return s ? s->flattenedGroups() : QList<FlattenedGroup>(); };
    a.children = [s](const QString &id) { return s ? s->childGroups(id) : QList<SshGroup>(); };
    a.canDelete = [s](const QString &id) { return s && s->canDeleteGroup(id); };
    a.deleteBlockReason = [s](const QString &id) { return s ? s->deleteBlockReason(id) : QString(); };
    a.breadcrumb = [s](const QString &id) { return s ? s->groupBreadcrumb(id) : QString(); };
    a.add = [s](const SshGroup &g) {
        if (s) (void)s->addGroup(g);
    };
    a.update = [s](const SshGroup &g) {
        if (s) (void)s->updateGroup(g);
    };
    a.remove = [s](const QString &id) {
        if (s) (void)s->removeGroup(id);
    };
    return a;
}

// A top-level group (parentId none) or a sub-group; returns the dialog, already shown.
GroupNameDialog *showAddGroupDialog(QWidget *host, const GroupStoreAccess &access, const std::optional<QString> &parentId);
// A group's colour outside the palette stays until a swatch is picked.
GroupNameDialog *showEditGroupDialog(QWidget *host, const GroupStoreAccess &access, const SshGroup &group);
} // namespace GroupDialogs

// The group tree as a bottom sheet (height dragged between 30 % and 80 %): create, add
// sub-groups, edit, delete empty groups.
class GroupManagerSheet : public OverlayPanel {
    Q_OBJECT
public:
    GroupManagerSheet(QWidget *host, GroupStoreAccess access);

    // The rows shown, in order (tests).
    int rowCount() const;
    QWidget *rowWidget(int index) const;
    // What a row's delete button does: a notice when the group has contents, else a question.
    void requestDelete(const SshGroup &group);

private:
    void rebuild();

    GroupStoreAccess m_access;
    QVBoxLayout *m_rows = nullptr;
    QWidget *m_list = nullptr;
    QList<QWidget *> m_rowWidgets;
};
