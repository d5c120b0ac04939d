#include "presentation/screens/git_client/git_dialog_frame.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/git/git_types.h"
#include "presentation/widgets/held_work.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

namespace {
const char *const kRowMime = "application/x-wrenfold-git-row";
const char *const kRowIndex = "wfRowIndex";
} // namespace

GitDialogPanel::GitDialogPanel(QWidget *host, QSize size, int margin, const QString &objectName)
    : OverlayPanel(host, Placement::centred, size, 0.5, 14), m_size(size), m_margin(margin) {
    if (!objectName.isEmpty()) setObjectName(objectName);
}

QRect GitDialogPanel::panelGeometry(const QRect &area) const {
    const QRect room = area.adjusted(m_margin, m_margin, -m_margin, -m_margin);
    const QSize s(std::min(m_size.width(), room.width()), std::min(m_size.height(), room.height()));
    return QRect(QPoint(room.center().x() - s.width() / 2 + 1, room.center().y() - s.height() / 2 + 1), s);
}

namespace GitDialogParts {

QColor accent() { return GitPalette::kTeal; }

QWidget *dialogBody(OverlayPanel *panel) {
    auto *w = new QWidget(panel->body());
    panel->bodyLayout()->setContentsMargins(0, 0, 0, 0);
    panel->bodyLayout()->addWidget(w);
    return w;
}

QHBoxLayout *footerRow(QVBoxLayout *into, int margin) {
    auto *row = new QHBoxLayout;
    row->setContentsMargins(margin, 8, margin, 14);
    row->setSpacing(8);
    into->addLayout(row);
    return row;
}

QPushButton *makeCancel(QWidget *parent) {
    auto *b = Kit::textButton(tr_("gitc_cancel"), parent);
    b->setObjectName(QStringLiteral("gitDialogCancel"));
    return b;
}

HeldText holdText(OverlayPanel *dialog, std::function<QString()> text, GitWriteText write, DialogOutcome<QString> &out,
                  const QString &summary, QPushButton *save) {
    if (!write) {
        return {nullptr, [dialog, text, &out] {
                    if (out.settled()) return;
                    out.settle(text());
                    dialog->close();
                }};
    }
    auto opened = std::make_shared<QString>(text());
    auto sent = std::make_shared<QString>();
    HeldWork::Hooks hooks;
    hooks.changed = [text, opened] { return text() != *opened; };
    hooks.summary = [summary] { return summary; };
    hooks.write = [text, write, sent] {
        *sent = text();
        return write(*sent);
    };
    hooks.written = [dialog, sent, &out] {
        out.settle(*sent);
        dialog->close();
    };
    auto *held = new HeldWork(dialog, std::move(hooks));
    if (save) QObject::connect(held, &HeldWork::savingChanged, save, [save](bool on) { save->setEnabled(!on); });
    return {held, [held, &out] {
                if (!out.settled()) (void)held->save();
            }};
}

QPushButton *okButton(const QString &icon, const QString &text, QWidget *parent) {
    auto *b = Kit::filledButton(accent(), icon, text, parent);
    b->setObjectName(QStringLiteral("gitDialogOk"));
    b->setDefault(true);
    return b;
}

QLabel *smallCaption(const QString &text, QWidget *parent) {
    return Kit::label(text, AppTheme::colors().onSurfaceVariant, Kit::TextSize(11), QFont::Bold, parent);
}

QString fieldStyle() {
    const auto &c = AppTheme::colors();
    return QStringLiteral("border: 1px solid %1; border-radius: 8px; padding: 6px 8px; background: %2; color: %3;")
        .arg(AppTheme::css(c.outlineVariant), AppTheme::css(c.surface), AppTheme::css(c.onSurface));
}


QWidget *header(OverlayPanel *dialog, const QString &icon, const QString &title, const QString &subtitle, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("gitDialogHeader"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#gitDialogHeader { background: %1; border-top-left-radius: 14px; "
                                      "border-top-right-radius: 14px; }")
                           .arg(AppTheme::css(c.surfaceContainerLow)));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 8, 10);
    row->setSpacing(10);
    row->addWidget(Kit::iconLabel(icon, accent(), 17, bar));
    auto *titleLabel = Kit::label(title, c.onSurface, Kit::TextSize(15), QFont::Bold, bar);
    titleLabel->setObjectName(QStringLiteral("gitDialogTitle"));
    row->addWidget(titleLabel);
    auto *sub = new ElidedLabel(subtitle, bar);
    sub->setObjectName(QStringLiteral("gitDialogSubtitle"));
    QFont mono = AppTheme::monospaceFont(9);
    sub->setFont(mono);
    sub->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurfaceVariant)));
    row->addWidget(sub, 1);
    auto *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString(), 18, bar);
    close->setObjectName(QStringLiteral("gitDialogClose"));
    QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    row->addWidget(close);
    return bar;
}

} // namespace GitDialogParts

GitReorderColumn::GitReorderColumn(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    m_layout->addStretch(1);
    setAcceptDrops(true);
}

void GitReorderColumn::addRow(QWidget *row) {
    row->setParent(this);
    m_layout->insertWidget(int(m_rows.size()), row);
    m_rows << row;
}

void GitReorderColumn::clear() {
    for (QWidget *w : std::as_const(m_rows)) w->deleteLater();
    for (QWidget *w : std::as_const(m_rows)) m_layout->removeWidget(w);
    m_rows.clear();
}

int GitReorderColumn::rowCount() const { return int(m_rows.size()); }
QWidget *GitReorderColumn::rowAt(int index) const { return m_rows.value(index); }

void GitReorderColumn::grabHandle(QWidget *handle, int index) {
    handle->setProperty(kRowIndex, index);
    handle->setCursor(Qt::OpenHandCursor);
    handle->installEventFilter(this);
}

int GitReorderColumn::dropIndexAt(int y) const {
    for (int i = 0; i < m_rows.size(); ++i)
        if (y < m_rows[i]->geometry().center().y()) return i;
    return int(m_rows.size());
}

bool GitReorderColumn::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        auto *handle = qobject_cast<QWidget *>(watched);
        if (!handle) return false;
        auto *drag = new QDrag(handle);
        auto *mime = new QMimeData;
        mime->setData(QString::fromLatin1(kRowMime), QByteArray::number(handle->property(kRowIndex).toInt()));
        drag->setMimeData(mime);
        drag->exec(Qt::MoveAction);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void GitReorderColumn::dragEnterEvent(QDragEnterEvent *event) {
    if (event->mimeData()->hasFormat(QString::fromLatin1(kRowMime))) event->acceptProposedAction();
}

void GitReorderColumn::dragMoveEvent(QDragMoveEvent *event) {
    if (event->mimeData()->hasFormat(QString::fromLatin1(kRowMime))) event->acceptProposedAction();
}

void GitReorderColumn::dropEvent(QDropEvent *event) {
    bool ok = false;
    const int from = event->mimeData()->data(QString::fromLatin1(kRowMime)).toInt(&ok);
    if (!ok) return;
    event->acceptProposedAction();
    emit moved(from, dropIndexAt(event->position().toPoint().y()));
}
