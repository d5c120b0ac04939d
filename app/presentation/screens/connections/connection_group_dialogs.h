#pragma once
// Creating, editing and maintaining connection groups: the colour swatches, the add-group and
// edit-group dialogs, and the group manager sheet. Every change goes to ConnectionProvider;
// the dialogs close without waiting for its write.
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "domain/models/ssh_group.h"
#include "presentation/widgets/overlay_panel.h"

class ConnectionProvider;
class QLineEdit;
class QVBoxLayout;

namespace ConnGroups {
// The nine colours every group dialog offers, the first being a new group's default.
const QList<QRgb> &palette();
} // namespace ConnGroups

// A wrapping row of 32 × 32 colour squares; the selected one carries a border and a check.
class GroupSwatches : public QWidget {
    Q_OBJECT
public:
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

namespace ConnGroups {
// A top-level group (parentId none) or a sub-group; returns the dialog, already shown.
GroupNameDialog *showAddGroupDialog(QWidget *host, ConnectionProvider &store, const std::optional<QString> &parentId);
GroupNameDialog *showEditGroupDialog(QWidget *host, ConnectionProvider &store, const SshGroup &group);
// The form's inline variant: always top level; onCreated gets the stored group.
GroupNameDialog *showCreateGroupInline(QWidget *host, ConnectionProvider &store, std::function<void(const SshGroup &)> onCreated);
} // namespace ConnGroups

// The group tree as a bottom sheet: create, add sub-groups, edit, delete empty groups.
class GroupManagerSheet : public OverlayPanel {
    Q_OBJECT
public:
    GroupManagerSheet(QWidget *host, ConnectionProvider &store);

    // The rows shown, in order (tests).
    int rowCount() const;
    QWidget *rowWidget(int index) const;
    // What a row's delete button does: a notice when the group has contents, else a question.
    void requestDelete(const SshGroup &group);

private:
    void rebuild();

    ConnectionProvider &m_store;
    QVBoxLayout *m_rows = nullptr;
    QWidget *m_list = nullptr;
    QList<QWidget *> m_rowWidgets;
};
