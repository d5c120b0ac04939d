#include "presentation/screens/explorer/explorer_table_list.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/services/db/base_session.h"
#include "presentation/screens/explorer/explorer_tools.h"
#include "presentation/screens/explorer/explorer_ui.h"
#include "presentation/screens/explorer/explorer_workspace.h"

using AppTheme::withOpacity;

class ExplorerTableList::Model : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override {
        if (role == Qt::DisplayRole && index.row() >= 0 && index.row() < rows.size())
            return rows[index.row()].text(QStringLiteral("name"));
        return {};
    }
    void set(const Rows &r) {
        beginResetModel();
        rows = r;
        endResetModel();
    }
    Rows rows;
};

namespace {

void drawChip(QPainter &p, const QRect &r, const QColor &color, const QString &text) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(color, 0.35), 1));
    p.setBrush(withOpacity(color, 0.10));
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    QFont f = p.font();
    f.setPointSizeF(7);
    f.setWeight(QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    p.setFont(f);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, text);
    p.restore();
}

void drawCheck(QPainter &p, const QRect &r, bool checked, const QColor &accent) {
    const auto &c = AppTheme::colors();
    const QString icon = checked ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank");
    p.drawPixmap(r, MaterialIcons::pixmap(icon, checked ? accent : c.onSurfaceVariant, r.width(), 2.0));
}

} // namespace

class ExplorerTableDelegate : public QStyledItemDelegate {
public:
    explicit ExplorerTableDelegate(ExplorerTableList *list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override {
        return QSize(option.rect.width(), m_list->rowHeight());
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const auto &c = AppTheme::colors();
        ExplorerWorkspace *screen = m_list->m_screen;
        const Row &row = m_list->m_model->rows[index.row()];
        const QString name = row.text(QStringLiteral("name"));
        const QString rows = catalog::TableRow::countText(row);
        const QString size = row.contains(QStringLiteral("size")) ? row.text(QStringLiteral("size")) : QStringLiteral("-");
        const bool selection = screen->selectionMode();
        const bool selected = screen->selectedTables().contains(name);
        const QRect r = option.rect;
        const int i = index.row();
        p->save();
        if (selected)
            p->fillRect(r, withOpacity(c.primary, 0.10));
        else if (i == m_list->hoverRow())
            p->fillRect(r, withOpacity(c.primary, 0.04));
        // divider
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), withOpacity(c.outlineVariant, 0.45));
        if (selection) drawCheck(*p, m_list->partRect(i, ExplorerTableList::Part::check), selected, c.primary);

        const bool grid = m_list->m_look == ExplorerTableList::Look::grid;
        const int left = (selection ? 44 : 16) + r.left();
        QFont base = option.font;
        if (grid) {
            p->drawPixmap(QRect(left, r.center().y() - 8, 16, 16),
                          MaterialIcons::pixmap(QStringLiteral("table_chart"), c.primary, 16, 2.0));
            const int x = left + 26;
            const int right = selection ? r.right() - 16 : m_list->partRect(i, ExplorerTableList::Part::design).left() - 12;
            const int share = qMax(0, right - x) / 9;
            QFont nameFont = base;
            nameFont.setPointSizeF(9.5);
            nameFont.setWeight(QFont::Medium);
            p->setFont(nameFont);
            p->setPen(c.onSurface);
            const QRect nameRect(x, r.top(), share * 5 - 8, r.height());
            p->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                        p->fontMetrics().elidedText(name, Qt::ElideRight, nameRect.width()));
            QFont mono = AppTheme::monospaceFont(9);
            p->setFont(mono);
            p->drawText(QRect(x + share * 5, r.top(), share * 2 - 8, r.height()), Qt::AlignVCenter | Qt::AlignLeft, rows);
            p->setPen(withOpacity(c.onSurfaceVariant, 0.8));
            p->drawText(QRect(x + share * 7, r.top(), share * 2 - 8, r.height()), Qt::AlignVCenter | Qt::AlignLeft, size);
        } else {
            const QRect tile(left, r.center().y() - 16, 32, 32);
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            p->setBrush(withOpacity(c.primary, 0.12));
            p->drawRoundedRect(tile, 8, 8);
            p->drawPixmap(tile.adjusted(8, 8, -8, -8), MaterialIcons::pixmap(QStringLiteral("table_chart"), c.primary, 16, 2.0));
            const int x = tile.right() + 12;
            const int right = selection ? r.right() - 16 : m_list->partRect(i, ExplorerTableList::Part::design).left() - 12;
            QFont nameFont = base;
            nameFont.setPointSizeF(10);
            nameFont.setWeight(QFont::DemiBold);
            p->setFont(nameFont);
            p->setPen(c.onSurface);
            const QRect nameRect(x, r.top() + 9, right - x, 20);
            p->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                        p->fontMetrics().elidedText(name, Qt::ElideRight, nameRect.width()));
            QFont small = base;
            small.setPointSizeF(8);
            p->setFont(small);
            p->setPen(c.onSurfaceVariant);
            p->drawText(QRect(x, r.top() + 29, right - x, 16), Qt::AlignVCenter | Qt::AlignLeft,
                        rows + (rows == QLatin1String("1") ? QStringLiteral(" row") : QStringLiteral(" rows")));
        }
        if (!selection) {
            drawChip(*p, m_list->partRect(i, ExplorerTableList::Part::design), ExplorerUi::kViolet, QStringLiteral("DESIGN"));
            drawChip(*p, m_list->partRect(i, ExplorerTableList::Part::browse), c.primary, QStringLiteral("BROWSE"));
            const QRect menu = m_list->partRect(i, ExplorerTableList::Part::menu);
            p->drawPixmap(menu.adjusted(5, 5, -5, -5),
                          MaterialIcons::pixmap(QStringLiteral("more_vert"), c.onSurfaceVariant, 18, 2.0));
        }
        p->restore();
    }

private:
    ExplorerTableList *m_list;
};

ExplorerTableList::ExplorerTableList(ExplorerWorkspace *screen, Look look, QWidget *parent)
    : ExplorerRowView(parent), m_screen(screen), m_look(look), m_model(new Model(this)) {
    setObjectName(look == Look::grid ? QStringLiteral("explorerTableGrid") : QStringLiteral("explorerTableCardList"));
    setModel(m_model);
    setItemDelegate(new ExplorerTableDelegate(this));
    setUniformItemSizes(true);
    viewport()->setAutoFillBackground(false);
    if (look == Look::card) setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(screen, &ExplorerWorkspace::stateChanged, viewport(), qOverload<>(&QWidget::update));
}

int ExplorerTableList::rowHeight() const { return m_look == Look::grid ? 44 : 56; }

void ExplorerTableList::setTables(const Rows &tables) {
    if (tables == m_model->rows) {
        viewport()->update();
        return;
    }
    m_model->set(tables);
    if (m_look == Look::card) fitHeightToRows();
}

void ExplorerTableList::fitHeightToRows() { setFixedHeight(qMax(0, count() * rowHeight()) + 2); }

int ExplorerTableList::count() const { return int(m_model->rows.size()); }

QString ExplorerTableList::nameAt(int row) const {
    return row >= 0 && row < count() ? m_model->rows[row].text(QStringLiteral("name")) : QString();
}

QRect ExplorerTableList::partRect(int row, Part part) const {
    if (row < 0 || row >= count()) return {};
    const QRect r = visualRect(m_model->index(row));
    if (!r.isValid()) return {};
    const bool selection = m_screen->selectionMode();
    const int cy = r.center().y();
    switch (part) {
    case Part::row: return r;
    case Part::check: return selection ? QRect(r.left() + 16, cy - 9, 18, 18) : QRect();
    case Part::none: return {};
    default: break;
    }
    if (selection) return {};
    const QRect menu(r.right() - 12 - 28, cy - 14, 28, 28);
    const QRect browse(menu.left() - 6 - 62, cy - 12, 62, 24);
    const QRect design(browse.left() - 6 - 62, cy - 12, 62, 24);
    if (part == Part::menu) return menu;
    if (part == Part::browse) return browse;
    return design;
}

std::pair<int, ExplorerTableList::Part> ExplorerTableList::hit(const QPoint &pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return {-1, Part::none};
    const int row = index.row();
    for (Part p : {Part::check, Part::design, Part::browse, Part::menu})
        if (partRect(row, p).contains(pos)) return {row, p};
    return {row, Part::row};
}

void ExplorerTableList::activate(int row, Part part, const QPoint &globalPos) {
    const QString name = nameAt(row);
    if (name.isEmpty() && row < 0) return;
    const auto schema = m_screen->activeSchema();
    if (m_screen->selectionMode()) {
        m_screen->toggleTableSelected(name);
        return;
    }
    switch (part) {
    case Part::menu:
        if (m_look == Look::grid)
            m_screen->showGridRowMenu(globalPos, name);
        else
            m_screen->showCardRowMenu(globalPos, name);
        return;
    case Part::design:
        if (schema) m_screen->handleTableAction(name, QStringLiteral("design"));
        return;
    case Part::browse:
    case Part::row:
    case Part::check:
        if (!schema) return;
        // The grid opens a tab; the overview card opens the table's page.
        if (m_look == Look::grid)
            m_screen->openTableInTab(*schema, name);
        else
            m_screen->pushPage(ExplorerTools::tableDataScreen(m_screen->session(), *schema, name, false));
        return;
    case Part::none: return;
    }
}

int ExplorerTableList::partAt(int, const QPoint &viewportPos) const { return int(hit(viewportPos).second); }

void ExplorerTableList::clickPart(int row, int part, const QPoint &globalPos) { activate(row, Part(part), globalPos); }

// A right click or a long press opens the full table menu, in select mode too.
void ExplorerTableList::secondaryClickRow(int row, const QPoint &globalPos) {
    m_screen->showTableContextMenu(globalPos, nameAt(row));
}

void ExplorerTableList::longPressRow(int row, const QPoint &globalPos) { secondaryClickRow(row, globalPos); }

QString ExplorerTableList::tooltipOf(int, int part) const {
    if (Part(part) != Part::menu) return {};
    return AppStrings::of(m_look == Look::grid ? QStringLiteral("dbx_action") : QStringLiteral("dbx_table_action"));
}
