#include "presentation/widgets/remote_entry_list.h"

#include <QAbstractListModel>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "core/utils/utf8.h"
#include "domain/services/sftp/remote_entries.h"
#include "domain/services/ssh/sftp_session.h"
#include "presentation/widgets/host_key_forget.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

class RemoteEntryRows : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void reset(int count) {
        beginResetModel();
        m_count = count;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_count; }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    Qt::ItemFlags flags(const QModelIndex &) const override { return Qt::ItemIsEnabled; }

private:
    int m_count = 0;
};

namespace {

class RemoteEntryDelegate : public QStyledItemDelegate {
public:
    explicit RemoteEntryDelegate(const RemoteEntryList *list) : QStyledItemDelegate(const_cast<RemoteEntryList *>(list)), m_list(list) {}

    bool collapsed(const SftpEntry &e) const { return m_list->look().collapseFiles && !e.isDirectory(); }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override {
        const SftpEntry &e = m_list->entries().at(index.row());
        return {100, collapsed(e) ? 1 : RemoteEntryList::kRowHeight};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const auto &c = AppTheme::colors();
        const SftpEntry &e = m_list->entries().at(index.row());
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QColor divider = AppTheme::withOpacity(c.outlineVariant, 0.35);
        if (collapsed(e)) {
            p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), divider);
            p->restore();
            return;
        }
        if (option.state & QStyle::State_MouseOver) p->fillRect(r, AppTheme::withOpacity(c.onSurface, 0.04));
        const bool folder = e.isDirectory();
        const QRectF badge(r.left() + 16, r.center().y() - 18 + 0.5, 36, 36);
        p->setPen(Qt::NoPen);
        p->setBrush(folder ? AppTheme::withOpacity(c.primary, 0.12) : c.surfaceContainerHighest);
        p->drawRoundedRect(badge, 8, 8);
        const QString icon = folder ? QStringLiteral("folder") : m_list->look().fileIcon(e.name);
        MaterialIcons::paint(*p, badge.adjusted(9, 9, -9, -9), icon, folder ? c.primary : c.onSurfaceVariant);

        const bool trailing = folder || m_list->look().openIconOnFiles;
        const int textLeft = int(badge.right()) + 12;
        const int textRight = r.right() - (trailing ? 40 : 16);
        const quint64 size = e.attrs.size.value_or(0);
        const bool sizeLine = !folder && size >= 1;
        const QFont nameFont = Kit::bodyFont(13, folder ? QFont::DemiBold : QFont::Normal);
        const QFontMetrics fm(nameFont);
        p->setFont(nameFont);
        p->setPen(c.onSurface);
        const QRect nameRect(textLeft, sizeLine ? r.top() + 9 : r.top(), textRight - textLeft, sizeLine ? 20 : r.height());
        p->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(e.shownName(), Qt::ElideMiddle, nameRect.width()));
        if (sizeLine) {
            p->setFont(Kit::bodyFont(11));
            p->setPen(c.onSurfaceVariant);
            p->drawText(QRect(textLeft, r.top() + 29, textRight - textLeft, 18), Qt::AlignVCenter | Qt::AlignLeft,
                        RemoteEntries::fmtSize(size, false));
        }
        if (trailing)
            MaterialIcons::paint(*p, QRectF(r.right() - 32, r.center().y() - 9, 18, 18),
                                 folder ? QStringLiteral("chevron_right") : QStringLiteral("open_in_new"), c.onSurfaceVariant);
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), divider);
        p->restore();
    }

private:
    const RemoteEntryList *m_list;
};

} // namespace

RemoteEntryList::RemoteEntryList(Look look, QWidget *parent) : QListView(parent), m_look(std::move(look)), m_rows(new RemoteEntryRows(this)) {
    setObjectName(QStringLiteral("remoteEntryList"));
    setModel(m_rows);
    setItemDelegate(new RemoteEntryDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(false);
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::PointingHandCursor);
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.row() < m_entries.size()) Q_EMIT entryClicked(index.row());
    });
}

void RemoteEntryList::setEntries(QList<SftpEntry> entries) {
    m_entries = std::move(entries);
    m_rows->reset(int(m_entries.size()));
}

QRect RemoteEntryList::rowRect(int index) const { return visualRect(m_rows->index(index)); }

namespace RemoteEntryViews {

QWidget *centred(QWidget *content) {
    auto *holder = new QWidget;
    auto *v = new QVBoxLayout(holder);
    v->setContentsMargins(32, 24, 32, 24);
    v->addStretch(1);
    v->addWidget(content);
    v->addStretch(1);
    return holder;
}

QWidget *connecting(const QString &text) {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setSpacing(12);
    v->addWidget(new BusySpinner(28, c.primary), 0, Qt::AlignHCenter);
    v->addWidget(Kit::label(text, c.onSurfaceVariant, 13), 0, Qt::AlignHCenter);
    return centred(box);
}

Failure failure(const QString &icon, int iconSize, const QString &retryText) {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setSpacing(12);
    v->addWidget(Kit::iconLabel(icon, c.error, iconSize), 0, Qt::AlignHCenter);
    Failure out;
    out.text = Kit::paragraph(QString(), c.error, 13);
    out.text->setAlignment(Qt::AlignCenter);
    out.text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(out.text);
    out.retry = Kit::outlinedButton(c.primary, QStringLiteral("refresh"), retryText);
    v->addWidget(out.retry, 0, Qt::AlignHCenter);
    out.forgetKey = HostKeyForget::button(box);
    out.forgetKey->hide();
    v->addWidget(out.forgetKey, 0, Qt::AlignHCenter);
    out.page = centred(box);
    return out;
}

QWidget *pathLine(const QColor &ink, QLabel **label) {
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    QFont mono(AppTheme::robotoMonoFamily());
    mono.setPixelSize(13);
    *label = Kit::label(QString(), ink, mono);
    (*label)->setMinimumHeight(28);
    scroll->setWidget(*label);
    scroll->setFixedHeight(28);
    return scroll;
}

void listFolder(QObject *context, const std::shared_ptr<SftpSession> &sftp, const QString &path,
                std::function<void(std::optional<QList<SftpEntry>>, const QString &)> shown) {
    QFuture<QList<SftpEntry>> listing = sftp->list(path);
    async::ended(listing).then(context, [listing, shown = std::move(shown)] {
        QString failure;
        auto entries = outcomeOf(listing, &failure);
        if (entries) entries = RemoteEntries::sorted(*entries);
        shown(std::move(entries), failure);
    });
}

} // namespace RemoteEntryViews

void RemoteFolderWalk::load(QObject *context, const QString &path, const QString &failurePrefix,
                            const std::function<void()> &listed, const std::function<void()> &changed) {
    if (!sftp) return;
    loading = true;
    error.clear();
    changed();
    RemoteEntryViews::listFolder(
        context, sftp, path,
        [this, path, failurePrefix, listed, changed](std::optional<QList<SftpEntry>> shown, const QString &failure) {
            loading = false;
            if (!shown) {
                error = failurePrefix + failure;
            } else {
                currentPath = path;
                entries = std::move(*shown);
                listed();
            }
            changed();
        });
}

bool RemoteFolderWalk::back() {
    if (history.size() <= 1) return false;
    history.removeLast();
    return true;
}
