#include "presentation/widgets/remote_entry_list.h"

#include <QAbstractListModel>
#include <QPainter>
#include <QStyledItemDelegate>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/services/sftp/remote_entries.h"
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
        p->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(e.name, Qt::ElideMiddle, nameRect.width()));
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
