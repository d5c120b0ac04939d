#pragma once
// The frame the git client's dialogs share: an in-window panel over the dimmed window whose
// result arrives as a future when it closes (absent for Cancel, the close icon, Escape or a tap
// outside), the header bar with icon, title, subtitle and close, and a column whose rows are
// reordered by dragging their handles (the projects rail and the rebase plan).
#include <QColor>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/async.h"
#include "domain/services/git/git_screen_dialogs.h"
#include "presentation/widgets/dialog_outcome.h"
#include "presentation/widgets/overlay_panel.h"

class HeldWork;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// A centred panel of a fixed size (within the window less `margin` on each side).
class GitDialogPanel : public OverlayPanel {
    Q_OBJECT
public:
    GitDialogPanel(QWidget *host, QSize size, int margin = 24, const QString &objectName = {});

protected:
    QRect panelGeometry(const QRect &area) const override;

private:
    QSize m_size;
    int m_margin;
};

namespace GitDialogParts {
// The bar over a dialog: the 17-pixel icon in the accent, the title in bold, the subtitle in
// small monospace elided into the rest, and a close button that closes `dialog`.
QWidget *header(OverlayPanel *dialog, const QString &icon, const QString &title, const QString &subtitle,
                QWidget *parent = nullptr);
// The git client's accent.
QColor accent();
// The dialog's own widget filling the panel body.
QWidget *dialogBody(OverlayPanel *panel);
// A footer row added to `into`.
QHBoxLayout *footerRow(QVBoxLayout *into, int margin = 16);
// The gitc_cancel text button and the filled accent default button.
QPushButton *makeCancel(QWidget *parent);
QPushButton *okButton(const QString &icon, const QString &text, QWidget *parent);
// The small bold caption over a field.
QLabel *smallCaption(const QString &text, QWidget *parent);
// The style of the dialogs' line fields.
QString fieldStyle();
// A dialog's text written by its caller. saveText() writes `text()` through `write` and settles
// `out` with it and closes the dialog once the write landed (a failure keeps the dialog open);
// without a `write` it settles and closes at once. The window's close asks about the text while
// it differs from what the dialog opened with; `save`, when given, is disabled while writing.
struct HeldText {
    HeldWork *held = nullptr;
    std::function<void()> saveText;
};
HeldText holdText(OverlayPanel *dialog, std::function<QString()> text, GitWriteText write, DialogOutcome<QString> &out,
                  const QString &summary, QPushButton *save = nullptr);
} // namespace GitDialogParts

// Rows one above the other; a row's handle (grabbed with grabHandle) drags it. A drop reports
// moved(from, to) as a reorderable list does: `to` is the insertion place counted before the
// row is taken out (so moving the first of three to the end gives 0 -> 3).
class GitReorderColumn : public QWidget {
    Q_OBJECT
public:
    explicit GitReorderColumn(QWidget *parent = nullptr);
    void addRow(QWidget *row);
    void clear();
    int rowCount() const;
    QWidget *rowAt(int index) const;
    // Makes `handle` start a drag of the row at `index`.
    void grabHandle(QWidget *handle, int index);
    // The insertion place for a drop at y (column coordinates).
    int dropIndexAt(int y) const;

signals:
    void moved(int from, int to);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVBoxLayout *m_layout;
    QList<QWidget *> m_rows;
};
