#include "presentation/screens/object_storage/object_storage_rows.h"

#include <QPainter>
#include <QStyledItemDelegate>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"

void ObjectStorageRowModel::setRows(QList<ObjectStorageRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QVariant ObjectStorageRowModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return m_rows[index.row()].name;
    return {};
}

namespace {

class ObjectStorageRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override {
        return {200, ObjectStorageRowList::kRowHeight};
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const auto *model = static_cast<const ObjectStorageRowModel *>(index.model());
        const ObjectStorageRow &row = model->rows()[index.row()];
        const auto &cs = AppTheme::colors();
        const QRect r = option.rect;
        p->save();
        if (row.selected)
            p->fillRect(r, AppTheme::withOpacity(cs.primary, 0.14));
        else if (option.state & QStyle::State_MouseOver)
            p->fillRect(r, AppTheme::withOpacity(cs.onSurface, 0.04));
        MaterialIcons::paint(*p, QRectF(r.left() + 10, r.top() + 8, 16, 16), row.icon, row.iconColor);
        const int dateLeft = r.right() - 8 - ObjectStorageRowList::kDateWidth;
        const int sizeLeft = dateLeft - 8 - ObjectStorageRowList::kSizeWidth; // a gap between the columns
        QFont nameFont = option.font;
        nameFont.setPixelSize(13);
        p->setFont(nameFont);
        p->setPen(cs.onSurface);
        const QRect nameRect(r.left() + 34, r.top(), sizeLeft - r.left() - 42, r.height());
        p->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                    p->fontMetrics().elidedText(row.name, Qt::ElideRight, nameRect.width()));
        QFont mono = AppTheme::monospaceFont(8.5);
        p->setFont(mono);
        p->setPen(cs.onSurfaceVariant);
        p->drawText(QRect(sizeLeft, r.top(), ObjectStorageRowList::kSizeWidth, r.height()), Qt::AlignVCenter | Qt::AlignRight,
                    row.size);
        p->drawText(QRect(dateLeft, r.top(), ObjectStorageRowList::kDateWidth, r.height()), Qt::AlignVCenter | Qt::AlignRight,
                    row.date);
        p->restore();
    }
};

} // namespace

ObjectStorageRowList::ObjectStorageRowList(QWidget *parent) : QListView(parent), m_model(new ObjectStorageRowModel(this)) {
    setModel(m_model);
    setItemDelegate(new ObjectStorageRowDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    connect(this, &QListView::clicked, this, [this](const QModelIndex &i) {
        if (tapped) tapped(i.row());
    });
    connect(this, &QListView::doubleClicked, this, [this](const QModelIndex &i) {
        if (doubleTapped) doubleTapped(i.row());
    });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex i = indexAt(pos);
        if (i.isValid() && secondaryClicked) secondaryClicked(i.row(), viewport()->mapToGlobal(pos));
    });
}
