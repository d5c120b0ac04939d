#include "presentation/screens/explorer/explorer_sidebar.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/sql/explorer_sql.h"
#include "presentation/screens/explorer/explorer_tools.h"
#include "presentation/screens/explorer/explorer_ui.h"
#include "presentation/screens/explorer/explorer_workspace.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

using namespace ExplorerUi;
using AppTheme::css;
using AppTheme::withOpacity;

namespace {

struct Category {
    const char *key;
    const char *label;
    const char *icon;
    QColor color;
};

const QList<Category> &categories() {
    static const QList<Category> list = {
        {"tables", "Tables", "table_rows", kBlue},       {"views", "Views", "visibility", kViolet},
        {"functions", "Functions", "functions", kGreen}, {"events", "Events", "schedule", kAmber},
        {"triggers", "Triggers", "bolt", kRed},          {"queries", "Queries", "bookmark", kAmber},
    };
    return list;
}

const Category *categoryOf(const QString &key) {
    for (const Category &c : categories())
        if (key == QLatin1String(c.key)) return &c;
    return nullptr;
}

constexpr int kSchemaHeight = 34, kCategoryHeight = 30, kItemHeight = 28, kLoadingHeight = 6;

QElapsedTimer &animationClock() {
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t;
}

} // namespace

class ExplorerTree::Model : public QAbstractListModel {
public:
    explicit Model(ExplorerTree *tree) : QAbstractListModel(tree), m_tree(tree) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_tree->m_nodes.size()); }
    QVariant data(const QModelIndex &index, int role) const override {
        if (role == Qt::DisplayRole && index.row() < m_tree->m_nodes.size()) return m_tree->m_nodes[index.row()].text;
        return {};
    }
    void reset() {
        beginResetModel();
        endResetModel();
    }

private:
    ExplorerTree *m_tree;
};

class ExplorerTreeDelegate : public QStyledItemDelegate {
public:
    explicit ExplorerTreeDelegate(ExplorerTree *tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override {
        switch (m_tree->m_nodes[index.row()].kind) {
        case ExplorerTree::Kind::schema: return {200, kSchemaHeight};
        case ExplorerTree::Kind::category: return {200, kCategoryHeight};
        case ExplorerTree::Kind::loading: return {200, kLoadingHeight};
        default: return {200, kItemHeight};
        }
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const auto &c = AppTheme::colors();
        ExplorerWorkspace *screen = m_tree->m_screen;
        const ExplorerTree::Node &n = m_tree->m_nodes[index.row()];
        const QRect r = option.rect;
        const int row = index.row();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (row == m_tree->hoverRow() && n.kind != ExplorerTree::Kind::loading) p->fillRect(r, withOpacity(c.onSurface, 0.04));
        QFont font = option.font;
        switch (n.kind) {
        case ExplorerTree::Kind::schema: {
            const bool active = screen->activeSchema() == n.schema;
            const bool expanded = screen->expandedSchemas().contains(n.schema);
            if (active) {
                p->fillRect(r, withOpacity(c.primary, 0.10));
                p->fillRect(QRect(r.left(), r.top(), 3, r.height()), c.primary);
            }
            const QRect chevron = m_tree->partRect(row, ExplorerTree::Part::chevron);
            p->drawPixmap(chevron,
                          MaterialIcons::pixmap(expanded ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"),
                                                c.onSurfaceVariant, chevron.width(), 2.0));
            const QRect icon(chevron.right() + 4, r.center().y() - 8, 16, 16);
            p->drawPixmap(
                icon, MaterialIcons::pixmap(QStringLiteral("account_tree"), active ? c.primary : c.onSurfaceVariant, 16, 2.0));
            int right = r.right() - 10;
            if (screen->loadingSchemas().contains(n.schema)) {
                const QRectF spin(right - 14, r.center().y() - 7, 14, 14);
                p->setPen(QPen(c.primary, 2, Qt::SolidLine, Qt::RoundCap));
                p->drawArc(spin, int(-animationClock().elapsed() * 0.36 * 16) % (360 * 16), 100 * 16);
                right -= 22;
            } else if (!n.badge.isEmpty()) {
                QFont bf = font;
                bf.setPointSizeF(7.5);
                bf.setWeight(QFont::Bold);
                p->setFont(bf);
                const int w = p->fontMetrics().horizontalAdvance(n.badge) + 12;
                const QRect b(right - w, r.center().y() - 8, w, 16);
                p->setPen(Qt::NoPen);
                p->setBrush(withOpacity(c.primary, 0.14));
                p->drawRoundedRect(b, 8, 8);
                p->setPen(c.primary);
                p->drawText(b, Qt::AlignCenter, n.badge);
                right = b.left() - 6;
            }
            QFont nf = font;
            nf.setPointSizeF(9.5);
            nf.setWeight(active ? QFont::Bold : QFont::Normal);
            p->setFont(nf);
            p->setPen(active ? c.onSurface : withOpacity(c.onSurface, 0.85));
            const QRect text(icon.right() + 8, r.top(), right - icon.right() - 8, r.height());
            p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                        p->fontMetrics().elidedText(n.text, Qt::ElideRight, text.width()));
            break;
        }
        case ExplorerTree::Kind::loading: {
            const QRect bar(r.left() + 14, r.center().y() - 1, r.width() - 28, 2);
            p->fillRect(bar, withOpacity(c.primary, 0.15));
            const int w = bar.width() / 3;
            const int x = int(animationClock().elapsed() / 4 % (bar.width() + w)) - w;
            p->fillRect(QRect(bar.left() + qMax(0, x), bar.top(), qMin(w, bar.width() - qMax(0, x)), 2).intersected(bar),
                        c.primary);
            break;
        }
        case ExplorerTree::Kind::category: {
            const Category *cat = categoryOf(n.category);
            const bool expanded = screen->isCategoryExpanded(n.schema, n.category);
            const QRect chevron = m_tree->partRect(row, ExplorerTree::Part::chevron);
            p->drawPixmap(chevron,
                          MaterialIcons::pixmap(expanded ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"),
                                                c.onSurfaceVariant, chevron.width(), 2.0));
            const QRect icon(chevron.right() + 4, r.center().y() - 7, 14, 14);
            p->drawPixmap(icon, MaterialIcons::pixmap(QString::fromLatin1(cat->icon), cat->color, 14, 2.0));
            int right = r.right() - 10;
            const QRect add = m_tree->partRect(row, ExplorerTree::Part::add);
            if (!add.isEmpty()) {
                p->drawPixmap(add.adjusted(2, 2, -2, -2),
                              MaterialIcons::pixmap(QStringLiteral("add"), c.onSurfaceVariant, 14, 2.0));
                right = add.left() - 4;
            }
            if (!n.badge.isEmpty()) {
                QFont bf = font;
                bf.setPointSizeF(7);
                bf.setWeight(QFont::Bold);
                p->setFont(bf);
                const int w = p->fontMetrics().horizontalAdvance(n.badge) + 10;
                const QRect b(right - w, r.center().y() - 7, w, 14);
                p->setPen(Qt::NoPen);
                p->setBrush(withOpacity(cat->color, 0.14));
                p->drawRoundedRect(b, 7, 7);
                p->setPen(cat->color);
                p->drawText(b, Qt::AlignCenter, n.badge);
                right = b.left() - 6;
            }
            QFont nf = font;
            nf.setPointSizeF(9);
            p->setFont(nf);
            p->setPen(withOpacity(c.onSurface, 0.85));
            p->drawText(QRect(icon.right() + 8, r.top(), right - icon.right() - 8, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                        n.text);
            break;
        }
        case ExplorerTree::Kind::table:
        case ExplorerTree::Kind::object: {
            const Category *cat = categoryOf(n.category);
            const int x0 = r.left() + 44;
            QString iconName = QString::fromLatin1(cat->icon);
            QColor color = cat->color;
            if (n.kind == ExplorerTree::Kind::table) {
                p->fillRect(QRect(r.left() + 36, r.top(), 1, r.height()), withOpacity(c.outlineVariant, 0.8));
                color = c.primary;
            } else if (n.category == QLatin1String("functions")) {
                iconName = n.badge == QLatin1String("PROC") ? QStringLiteral("settings") : QStringLiteral("functions");
            } else if (n.category == QLatin1String("queries")) {
                iconName = QStringLiteral("code");
            }
            const QRect icon(x0, r.center().y() - 7, 14, 14);
            p->drawPixmap(icon, MaterialIcons::pixmap(iconName, color, 14, 2.0));
            int right = r.right() - 8;
            if (n.kind == ExplorerTree::Kind::table) {
                const QRect more = m_tree->partRect(row, ExplorerTree::Part::more);
                p->drawPixmap(more.adjusted(3, 3, -3, -3),
                              MaterialIcons::pixmap(QStringLiteral("more_vert"), c.onSurfaceVariant, 16, 2.0));
                right = more.left() - 2;
                QFont df = font;
                df.setPointSizeF(7.5);
                p->setFont(df);
                p->setPen(withOpacity(c.onSurfaceVariant, 0.7));
                const int w = p->fontMetrics().horizontalAdvance(n.detail);
                p->drawText(QRect(right - w, r.top(), w, r.height()), Qt::AlignVCenter | Qt::AlignRight, n.detail);
                right -= w + 6;
            } else if (!n.badge.isEmpty()) {
                QFont bf = font;
                bf.setPointSizeF(6.5);
                bf.setWeight(QFont::Bold);
                p->setFont(bf);
                const int w = p->fontMetrics().horizontalAdvance(n.badge) + 10;
                const QRect b(right - w, r.center().y() - 7, w, 14);
                p->setPen(Qt::NoPen);
                p->setBrush(withOpacity(color, 0.14));
                p->drawRoundedRect(b, 7, 7);
                p->setPen(color);
                p->drawText(b, Qt::AlignCenter, n.badge);
                right = b.left() - 6;
            }
            QFont nf = font;
            nf.setPointSizeF(9);
            p->setFont(nf);
            p->setPen(c.onSurface);
            const QRect text(icon.right() + 8, r.top(), right - icon.right() - 8, r.height());
            p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                        p->fontMetrics().elidedText(n.text, Qt::ElideRight, text.width()));
            break;
        }
        }
        p->restore();
    }

private:
    ExplorerTree *m_tree;
};

ExplorerTree::ExplorerTree(ExplorerWorkspace *screen, QWidget *parent)
    : ExplorerRowView(parent), m_screen(screen), m_model(new Model(this)) {
    setObjectName(QStringLiteral("explorerTree"));
    setModel(m_model);
    setItemDelegate(new ExplorerTreeDelegate(this));
    m_spin = new QTimer(this);
    m_spin->setInterval(40);
    connect(m_spin, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
}

bool ExplorerTree::isCreatable(const QString &category) const {
    return category == QLatin1String("views") || category == QLatin1String("functions") || category == QLatin1String("events") ||
           category == QLatin1String("triggers");
}

void ExplorerTree::rebuild() {
    QList<Node> nodes;
    const bool events = m_screen->capabilities().events;
    for (const QString &schema : m_screen->filteredSchemas()) {
        Node s;
        s.kind = Kind::schema;
        s.schema = schema;
        s.text = schema;
        const Rows cachedTables = m_screen->schemaTables().value(schema);
        if (!cachedTables.isEmpty()) s.badge = QString::number(cachedTables.size());
        nodes << s;
        if (!m_screen->expandedSchemas().contains(schema)) continue;
        if (m_screen->loadingSchemas().contains(schema)) {
            Node l;
            l.kind = Kind::loading;
            l.schema = schema;
            nodes << l;
            continue;
        }
        for (const Category &cat : categories()) {
            const QString key = QString::fromLatin1(cat.key);
            if (key == QLatin1String("events") && !events) continue;
            Node cn;
            cn.kind = Kind::category;
            cn.schema = schema;
            cn.category = key;
            cn.text = QString::fromLatin1(cat.label);
            QList<Node> items;
            if (key == QLatin1String("queries")) {
                const auto queries = m_screen->savedQueries().value(schema);
                for (int i = 0; i < queries.size(); ++i) {
                    Node o;
                    o.kind = Kind::object;
                    o.schema = schema;
                    o.category = key;
                    o.text = queries[i].name.isEmpty() ? QStringLiteral("Unnamed") : queries[i].name;
                    o.index = i;
                    items << o;
                }
            } else {
                const Rows rows = m_screen->categoryRows(schema, key).value_or(Rows{});
                for (int i = 0; i < rows.size(); ++i) {
                    const Row &r = rows[i];
                    Node o;
                    o.kind = key == QLatin1String("tables") ? Kind::table : Kind::object;
                    o.schema = schema;
                    o.category = key;
                    o.text = r.text(QStringLiteral("name"));
                    o.index = i;
                    if (key == QLatin1String("tables"))
                        o.detail = catalog::TableRow::countText(r);
                    else if (key == QLatin1String("functions"))
                        o.badge = r.text(QStringLiteral("type")) == QLatin1String("PROCEDURE") ? QStringLiteral("PROC")
                                                                                               : QStringLiteral("FN");
                    else if (key == QLatin1String("events"))
                        o.badge = r.text(QStringLiteral("status")) == QLatin1String("ENABLED") ? QStringLiteral("ON")
                                                                                               : QStringLiteral("OFF");
                    else if (key == QLatin1String("triggers"))
                        o.badge =
                            (r.text(QStringLiteral("timing")) + QLatin1Char(' ') + r.text(QStringLiteral("event"))).trimmed();
                    items << o;
                }
            }
            if (!items.isEmpty()) cn.badge = QString::number(items.size());
            nodes << cn;
            if (m_screen->isCategoryExpanded(schema, key)) nodes << items;
        }
    }
    const int scroll = verticalScrollBar()->value();
    m_nodes = nodes;
    m_model->reset();
    verticalScrollBar()->setValue(scroll);
    if (m_screen->loadingSchemas().isEmpty())
        m_spin->stop();
    else if (!m_spin->isActive())
        m_spin->start();
}

int ExplorerTree::find(Kind kind, const QString &schema, const QString &text, const QString &category) const {
    for (int i = 0; i < m_nodes.size(); ++i) {
        const Node &n = m_nodes[i];
        if (n.kind == kind && n.schema == schema && (text.isEmpty() || n.text == text) &&
            (category.isEmpty() || n.category == category))
            return i;
    }
    return -1;
}

QRect ExplorerTree::partRect(int row, Part part) const {
    if (row < 0 || row >= m_nodes.size()) return {};
    const QRect r = visualRect(m_model->index(row));
    const Node &n = m_nodes[row];
    const int cy = r.center().y();
    switch (part) {
    case Part::row: return r;
    case Part::chevron:
        if (n.kind == Kind::schema) return QRect(r.left() + 8, cy - 8, 16, 16);
        if (n.kind == Kind::category) return QRect(r.left() + 22, cy - 7, 14, 14);
        return {};
    case Part::add:
        if (n.kind == Kind::category && isCreatable(n.category)) return QRect(r.right() - 10 - 18, cy - 9, 18, 18);
        return {};
    case Part::more:
        if (n.kind == Kind::table) return QRect(r.right() - 8 - 22, cy - 11, 22, 22);
        return {};
    case Part::none: return {};
    }
    return {};
}

std::pair<int, ExplorerTree::Part> ExplorerTree::hit(const QPoint &pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return {-1, Part::none};
    const int row = index.row();
    for (Part p : {Part::add, Part::more})
        if (partRect(row, p).contains(pos)) return {row, p};
    return {row, Part::row};
}

void ExplorerTree::click(int row, Part part, const QPoint &globalPos) {
    if (row < 0 || row >= m_nodes.size()) return;
    const Node n = m_nodes[row];
    const bool wide = m_screen->isWide();
    switch (n.kind) {
    case Kind::schema:
        if (wide) {
            m_screen->selectSchema(n.schema);
            m_screen->openObjectsTab(n.schema);
        } else {
            m_screen->toggleSchemaExpand(n.schema);
            m_screen->closeDrawer();
        }
        return;
    case Kind::category:
        if (part == Part::add)
            m_screen->openCreateObjectTab(n.schema, n.category);
        else
            m_screen->toggleCategory(n.schema, n.category);
        return;
    case Kind::table:
        if (part == Part::more) {
            const QRect more = partRect(row, Part::more);
            if (wide)
                m_screen->showSidebarTableMenuAt(viewport()->mapToGlobal(more.bottomLeft()), n.schema, n.text);
            else
                m_screen->showSidebarTableSheet(n.schema, n.text);
            return;
        }
        if (wide)
            m_screen->openTableInTab(n.schema, n.text);
        else
            m_screen->pushPage(ExplorerTools::tableDataScreen(m_screen->session(), n.schema, n.text, false));
        return;
    case Kind::object:
        if (n.category == QLatin1String("views")) {
            m_screen->openQueryTab(ExplorerSql::viewSelectSql(m_screen->sqlTarget(), n.schema, n.text), n.schema);
        } else if (n.category == QLatin1String("queries")) {
            const auto queries = m_screen->savedQueries().value(n.schema);
            if (n.index >= 0 && n.index < queries.size()) m_screen->openSavedQuery(n.schema, queries[n.index]);
        }
        return;
    case Kind::loading: return;
    }
    Q_UNUSED(globalPos);
}

void ExplorerTree::secondaryClick(int row, const QPoint &globalPos) {
    if (row < 0 || row >= m_nodes.size()) return;
    const Node n = m_nodes[row];
    if (n.kind == Kind::schema)
        m_screen->showSchemaMenuAt(globalPos, n.schema);
    else if (n.kind == Kind::category && isCreatable(n.category))
        m_screen->showCategoryMenu(globalPos, n.schema, n.category, categoryOf(n.category)->color);
    else if (n.kind == Kind::table)
        m_screen->showSidebarTableMenuAt(globalPos, n.schema, n.text);
}

void ExplorerTree::longPress(int row, const QPoint &) {
    if (row < 0 || row >= m_nodes.size()) return;
    const Node n = m_nodes[row];
    if (n.kind == Kind::schema && !m_screen->isWide())
        m_screen->showSchemaSheet(n.schema);
    else if (n.kind == Kind::category && isCreatable(n.category))
        m_screen->openCreateObjectTab(n.schema, n.category);
    else if (n.kind == Kind::table)
        m_screen->showSidebarTableSheet(n.schema, n.text);
}

int ExplorerTree::partAt(int, const QPoint &viewportPos) const { return int(hit(viewportPos).second); }

QString ExplorerTree::tooltipOf(int row, int part) const {
    if (Part(part) != Part::add) return {};
    return tr_("dbx_create_new") + QLatin1Char(' ') + m_nodes[row].text;
}

// --- sidebar ---

ExplorerSidebar::ExplorerSidebar(ExplorerWorkspace *screen, QWidget *parent) : QWidget(parent), m_screen(screen) {
    setObjectName(QStringLiteral("explorerSidebar"));
    setAttribute(Qt::WA_StyledBackground);
    const auto &c = AppTheme::colors();
    setStyleSheet(QStringLiteral("#explorerSidebar { background: %1; border-right: 1px solid %2; }")
                      .arg(css(c.surfaceContainerLow), css(withOpacity(c.outlineVariant, 0.5))));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 14, 0, 8);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(14, 0, 14, 4);
    header->setSpacing(10);
    auto *tile = new QLabel(this);
    tile->setFixedSize(34, 34);
    tile->setAlignment(Qt::AlignCenter);
    Kit::setIcon(tile, QStringLiteral("person"), c.primary, 20);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(css(withOpacity(c.primary, 0.14))));
    header->addWidget(tile);
    auto *who = new QVBoxLayout;
    who->setSpacing(0);
    who->addWidget(Kit::label(QStringLiteral("Root Admin"), c.onSurface, Kit::pt(10), 700, this));
    auto *engine = Kit::label(screen->profile().engine.toUpper(), c.primary, Kit::pt(7.5), 700, this);
    QFont ef = engine->font();
    ef.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    engine->setFont(ef);
    who->addWidget(engine);
    header->addLayout(who, 1);
    column->addLayout(header);

    auto *countRow = new QHBoxLayout;
    countRow->setContentsMargins(14, 0, 10, 0);
    countRow->setSpacing(6);
    auto *schemas = Kit::label(QStringLiteral("SCHEMAS"), c.onSurfaceVariant, Kit::pt(7.5), 700, this);
    QFont sf = schemas->font();
    sf.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    schemas->setFont(sf);
    countRow->addWidget(schemas);
    m_count = Kit::label(QString(), c.primary, Kit::pt(7.5), 700, this);
    m_count->setObjectName(QStringLiteral("sidebarSchemaCount"));
    countRow->addWidget(m_count);
    countRow->addStretch();
    auto *add = Kit::iconButton(QStringLiteral("add"), c.primary, tr_("dbx_create_new_database"), 14, this);
    add->setObjectName(QStringLiteral("sidebarNewDatabase"));
    connect(add, &QPushButton::clicked, screen, &ExplorerWorkspace::showCreateDatabaseDialog);
    countRow->addWidget(add);
    column->addLayout(countRow);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("sidebarSchemaFilter"));
    m_filter->setPlaceholderText(tr_("dbx_search_database_hint"));
    m_filter->setClearButtonEnabled(true);
    m_filter->addAction(MaterialIcons::icon(QStringLiteral("search"), c.onSurfaceVariant, 16), QLineEdit::LeadingPosition);
    m_filter->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 8px; padding: 4px 6px;"
                       " color: %3; }")
            .arg(css(c.surfaceContainer), css(withOpacity(c.outlineVariant, 0.7)), css(c.onSurface)));
    connect(m_filter, &QLineEdit::textChanged, screen, &ExplorerWorkspace::setSchemaSearch);
    auto *filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(12, 0, 12, 0);
    filterRow->addWidget(m_filter);
    column->addLayout(filterRow);

    m_tree = new ExplorerTree(screen, this);
    column->addWidget(m_tree, 1);
    m_noMatch = new QWidget(this);
    m_noMatch->setObjectName(QStringLiteral("sidebarNoMatch"));
    {
        auto *l = new QVBoxLayout(m_noMatch);
        l->addSpacing(24);
        l->addWidget(Kit::iconLabel(QStringLiteral("search_off"), c.onSurfaceVariant, 28, m_noMatch), 0, Qt::AlignCenter);
        m_noMatchText = Kit::label(QString(), c.onSurfaceVariant, Kit::pt(9), 500, m_noMatch);
        m_noMatchText->setObjectName(QStringLiteral("sidebarNoMatchText"));
        m_noMatchText->setAlignment(Qt::AlignCenter);
        m_noMatchText->setWordWrap(true);
        l->addWidget(m_noMatchText);
        l->addStretch();
    }
    column->addWidget(m_noMatch, 1);
    auto *footer = Kit::label(QStringLiteral("v4.2.0-stable"), withOpacity(c.onSurfaceVariant, 0.6), Kit::pt(7.5), 400, this);
    footer->setContentsMargins(14, 0, 0, 0);
    column->addWidget(footer);

    connect(screen, &ExplorerWorkspace::stateChanged, this, &ExplorerSidebar::refresh);
    refresh();
}

void ExplorerSidebar::refresh() {
    const int total = int(m_screen->databases().size());
    const QString search = m_screen->schemaSearch();
    const QStringList matching = m_screen->filteredSchemas();
    m_count->setText(search.isEmpty() ? QStringLiteral("(%1)").arg(total)
                                      : QStringLiteral("(%1/%2)").arg(matching.size()).arg(total));
    if (m_filter->text().toLower() != search) {
        const QSignalBlocker block(m_filter);
        m_filter->setText(search);
    }
    const bool noMatch = !search.isEmpty() && matching.isEmpty();
    m_noMatch->setVisible(noMatch);
    m_tree->setVisible(!noMatch);
    m_noMatchText->setText(tr_("dbx_no_database_match") + QStringLiteral("\n\"") + search + QLatin1Char('"'));
    m_tree->rebuild();
}
