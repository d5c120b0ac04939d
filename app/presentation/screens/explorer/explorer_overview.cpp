#include "presentation/screens/explorer/explorer_overview.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/explorer/explorer_table_list.h"
#include "presentation/screens/explorer/explorer_ui.h"
#include "presentation/screens/explorer/explorer_workspace.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

using namespace ExplorerUi;
using AppTheme::css;
using AppTheme::withOpacity;

namespace {

QWidget *card(const QString &name, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget(parent);
    w->setObjectName(name);
    w->setAttribute(Qt::WA_StyledBackground);
    w->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                         .arg(name, css(c.surfaceContainerLow), css(withOpacity(c.outlineVariant, 0.5))));
    return w;
}

// One clickable database row of the schemas card.
class SchemaRow : public QWidget {
public:
    SchemaRow(ExplorerWorkspace *screen, ExplorerOverview *overview, const QString &name, bool active, QWidget *parent)
        : QWidget(parent), m_screen(screen), m_overview(overview), m_name(name) {
        const auto &c = AppTheme::colors();
        setObjectName(QStringLiteral("schemaCardRow"));
        setProperty("schema", name);
        setAttribute(Qt::WA_StyledBackground);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(38);
        setStyleSheet(
            active
                ? QStringLiteral("#schemaCardRow { background: %1; border-radius: 8px; }").arg(css(withOpacity(c.primary, 0.12)))
                : QStringLiteral("#schemaCardRow { background: transparent; border-radius: 8px; }"
                                 "#schemaCardRow:hover { background: %1; }")
                      .arg(css(withOpacity(c.onSurface, 0.05))));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 0, 2, 0);
        row->setSpacing(10);
        row->addWidget(Kit::iconLabel(QStringLiteral("storage"), active ? c.primary : c.onSurfaceVariant, 16, this));
        auto *text = Kit::label(name, c.onSurface, Kit::pt(9.5), active ? 700 : 400, this);
        text->setMinimumWidth(10);
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(text, 1);
        auto *menu = Kit::iconButton(QStringLiteral("more_vert"), c.onSurfaceVariant, QString(), 16, this);
        menu->setObjectName(QStringLiteral("schemaCardRowMenu"));
        QObject::connect(menu, &QPushButton::clicked, screen,
                         [this, menu] { m_screen->showSchemaCardMenu(menu->mapToGlobal(menu->rect().bottomLeft()), m_name); });
        row->addWidget(menu);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_overview->chooseSchema(m_name);
    }

private:
    ExplorerWorkspace *m_screen;
    ExplorerOverview *m_overview;
    QString m_name;
};

} // namespace

ExplorerOverview::ExplorerOverview(ExplorerWorkspace *screen, QWidget *parent) : QWidget(parent), m_screen(screen) {
    setObjectName(QStringLiteral("explorerOverview"));
    const auto &c = AppTheme::colors();
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *dot = new QWidget(this);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px; border: 2px solid %2;")
                           .arg(css(c.secondary), css(withOpacity(c.secondary, 0.3))));
    header->addWidget(dot);
    m_context = Kit::label(QString(), c.onSurface, Kit::pt(11), 700, this);
    m_context->setObjectName(QStringLiteral("explorerContextHeader"));
    m_context->setMinimumWidth(10);
    m_context->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(m_context, 1);
    column->addLayout(header);
    column->addSpacing(24);

    auto *gridHost = new QWidget(this);
    m_outerBox = new QBoxLayout(QBoxLayout::LeftToRight, gridHost);
    m_outerBox->setContentsMargins(0, 0, 0, 0);
    buildSchemasCard();
    buildTablesCard();
    m_viewsCard = card(QStringLiteral("viewsCard"), this);
    m_functionsCard = card(QStringLiteral("functionsCard"), this);
    auto info = [&](QWidget *cardWidget, const QString &title, const QString &icon, const QColor &color) {
        auto *l = new QVBoxLayout(cardWidget);
        l->setContentsMargins(16, 14, 16, 14);
        l->setSpacing(8);
        auto *h = new QHBoxLayout;
        h->setSpacing(8);
        h->addWidget(Kit::iconLabel(icon, color, 16, cardWidget));
        h->addWidget(Kit::caption(title, color, Kit::pt(7.5), 800, 1.2, cardWidget));
        h->addStretch();
        l->addLayout(h);
        auto *list = new QVBoxLayout;
        list->setSpacing(6);
        l->addLayout(list);
        l->addStretch();
        return list;
    };
    m_viewsList = info(m_viewsCard, QStringLiteral("VIEWS"), QStringLiteral("visibility"), c.tertiary);
    m_functionsList = info(m_functionsCard, QStringLiteral("FUNCTIONS"), QStringLiteral("functions"), c.secondary);
    auto *left = new QWidget(gridHost);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->addWidget(m_schemasCard);
    leftColumn->addStretch();
    auto *right = new QWidget(gridHost);
    m_rightColumn = new QVBoxLayout(right);
    m_rightColumn->setContentsMargins(0, 0, 0, 0);
    m_rightColumn->addWidget(m_tablesCard);
    auto *infoRow = new QWidget(right);
    m_infoBox = new QBoxLayout(QBoxLayout::LeftToRight, infoRow);
    m_infoBox->setContentsMargins(0, 0, 0, 0);
    m_infoBox->addWidget(m_viewsCard, 1, Qt::AlignTop);
    m_infoBox->addWidget(m_functionsCard, 1, Qt::AlignTop);
    m_rightColumn->addWidget(infoRow);
    m_rightColumn->addStretch();
    m_outerBox->addWidget(left, 4);
    m_outerBox->addWidget(right, 8);
    column->addWidget(gridHost);
    column->addSpacing(16);

    m_metrics = card(QStringLiteral("latencyCard"), this);
    {
        auto *row = new QHBoxLayout(m_metrics);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(12);
        auto *tile = new QLabel(m_metrics);
        tile->setFixedSize(40, 40);
        tile->setAlignment(Qt::AlignCenter);
        Kit::setIcon(tile, QStringLiteral("bolt"), c.secondary, 22);
        tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(css(withOpacity(c.secondary, 0.14))));
        row->addWidget(tile);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        m_latencyValue = Kit::label(QString(), c.onSurface, Kit::pt(16), 900, m_metrics);
        m_latencyValue->setObjectName(QStringLiteral("latencyValue"));
        texts->addWidget(m_latencyValue);
        texts->addWidget(Kit::caption(QStringLiteral("LATENCY"), c.onSurfaceVariant, Kit::pt(7.5), 800, 1.2, m_metrics));
        row->addLayout(texts, 1);
    }
    column->addWidget(m_metrics);
    column->addStretch();

    connect(screen, &ExplorerWorkspace::stateChanged, this, &ExplorerOverview::refresh);
    arrange();
    refresh();
}

void ExplorerOverview::buildSchemasCard() {
    const auto &c = AppTheme::colors();
    m_schemasCard = card(QStringLiteral("schemasCard"), this);
    auto *l = new QVBoxLayout(m_schemasCard);
    l->setContentsMargins(14, 14, 14, 12);
    l->setSpacing(10);
    auto *h = new QHBoxLayout;
    m_schemasTitle = Kit::caption(QString(), c.onSurfaceVariant, Kit::pt(7.5), 800, 1.2, m_schemasCard);
    m_schemasTitle->setObjectName(QStringLiteral("schemasCardTitle"));
    h->addWidget(m_schemasTitle, 1);
    auto *create = Kit::pill(c.primary, QStringLiteral("add"), QStringLiteral("NEW"), 0.12, 0.30, m_schemasCard);
    create->setObjectName(QStringLiteral("schemasCardNew"));
    connect(create, &QPushButton::clicked, m_screen, &ExplorerWorkspace::showCreateDatabaseDialog);
    h->addWidget(create);
    l->addLayout(h);
    m_schemaSearch = new QLineEdit(m_schemasCard);
    m_schemaSearch->setObjectName(QStringLiteral("schemasCardSearch"));
    m_schemaSearch->setPlaceholderText(tr_("dbx_search_database_hint"));
    m_schemaSearch->setClearButtonEnabled(true);
    m_schemaSearch->addAction(MaterialIcons::icon(QStringLiteral("search"), c.onSurfaceVariant, 16), QLineEdit::LeadingPosition);
    m_schemaSearch->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 8px;"
                                                 " padding: 4px 6px; color: %3; }")
                                      .arg(css(c.surfaceContainer), css(withOpacity(c.outlineVariant, 0.7)), css(c.onSurface)));
    connect(m_schemaSearch, &QLineEdit::textChanged, m_screen, &ExplorerWorkspace::setSchemaSearch);
    l->addWidget(m_schemaSearch);
    m_schemaList = new QVBoxLayout;
    m_schemaList->setSpacing(2);
    l->addLayout(m_schemaList);
    l->addStretch();
}

void ExplorerOverview::buildTablesCard() {
    const auto &c = AppTheme::colors();
    m_tablesCard = card(QStringLiteral("tablesCard"), this);
    auto *l = new QVBoxLayout(m_tablesCard);
    l->setContentsMargins(0, 0, 0, 6);
    l->setSpacing(0);
    auto *strip = new QWidget(m_tablesCard);
    strip->setObjectName(QStringLiteral("tablesCardHeader"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(QStringLiteral("#tablesCardHeader { background: %1; border-top-left-radius: 14px;"
                                        " border-top-right-radius: 14px; }")
                             .arg(css(withOpacity(c.primary, 0.05))));
    auto *h = new QHBoxLayout(strip);
    h->setContentsMargins(14, 10, 14, 10);
    h->setSpacing(8);
    m_selectAllBox = new QPushButton(strip);
    m_selectAllBox->setObjectName(QStringLiteral("tablesCardSelectAll"));
    m_selectAllBox->setFixedSize(24, 24);
    m_selectAllBox->setCursor(Qt::PointingHandCursor);
    m_selectAllBox->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    connect(m_selectAllBox, &QPushButton::clicked, m_screen, [this] {
        QStringList names;
        for (const Row &r : m_screen->tables()) names << r.text(QStringLiteral("name"));
        m_screen->toggleSelectAll(names);
    });
    h->addWidget(m_selectAllBox);
    m_tablesTitle = Kit::styled(new ElidedLabel(QString(), strip), c.onSurface, Kit::pt(10), 800);
    m_tablesTitle->setObjectName(QStringLiteral("tablesCardTitle"));
    m_tablesTitle->setMinimumVisibleWidth(10);
    m_tablesTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(m_tablesTitle, 1);
    m_export = Kit::pill(kGreen, QStringLiteral("upload"), QStringLiteral("EXPORT"), 0.12, 0.30, strip);
    m_export->setObjectName(QStringLiteral("tablesCardExport"));
    connect(m_export, &QPushButton::clicked, m_screen, [this] {
        if (auto s = m_screen->activeSchema()) m_screen->showExportWizard(*s);
    });
    h->addWidget(m_export);
    m_import = Kit::pill(kBlue, QStringLiteral("download"), QStringLiteral("IMPORT"), 0.12, 0.30, strip);
    m_import->setObjectName(QStringLiteral("tablesCardImport"));
    connect(m_import, &QPushButton::clicked, m_screen, [this] {
        if (auto s = m_screen->activeSchema()) m_screen->showImportWizard(*s);
    });
    h->addWidget(m_import);
    m_selectChip = Kit::pill(c.primary, QString(), QStringLiteral("SELECT"), 0.12, 0.30, strip);
    m_selectChip->setObjectName(QStringLiteral("tablesCardSelectMode"));
    connect(m_selectChip, &QPushButton::clicked, m_screen, [this] { m_screen->setSelectionMode(!m_screen->selectionMode()); });
    h->addWidget(m_selectChip);
    h->addWidget(Kit::caption(QStringLiteral("TABLES"), c.onSurfaceVariant, Kit::pt(7.5), 800, 1.2, strip));
    l->addWidget(strip);

    m_bulkBar = new QWidget(m_tablesCard);
    m_bulkBar->setObjectName(QStringLiteral("bulkActionBar"));
    {
        auto *b = new QHBoxLayout(m_bulkBar);
        b->setContentsMargins(14, 8, 14, 8);
        b->setSpacing(8);
        m_bulkCount = Kit::badge(QString(), c.primary, Kit::pt(7.5), QFont::Bold, {}, m_bulkBar);
        m_bulkCount->setObjectName(QStringLiteral("bulkSelectedCount"));
        b->addWidget(m_bulkCount);
        auto *truncate = Kit::pill(kAmber, QStringLiteral("cleaning_services"), tr_("dbx_truncate"), 0.10, 0.35, m_bulkBar);
        truncate->setObjectName(QStringLiteral("bulkTruncate"));
        connect(truncate, &QPushButton::clicked, m_screen, &ExplorerWorkspace::bulkTruncate);
        auto *del = Kit::pill(kRed, QStringLiteral("delete_sweep"), tr_("dbx_delete_rows"), 0.10, 0.35, m_bulkBar);
        del->setObjectName(QStringLiteral("bulkDeleteRows"));
        connect(del, &QPushButton::clicked, m_screen, &ExplorerWorkspace::bulkDeleteRows);
        auto *drop = Kit::pill(c.error, QStringLiteral("delete_forever"), tr_("dbx_drop_tables"), 0.10, 0.35, m_bulkBar);
        drop->setObjectName(QStringLiteral("bulkDrop"));
        connect(drop, &QPushButton::clicked, m_screen, &ExplorerWorkspace::bulkDropTables);
        b->addWidget(truncate);
        b->addWidget(del);
        b->addWidget(drop);
        b->addStretch();
        auto *clear = Kit::textButton(tr_("dbx_clear"), m_bulkBar);
        clear->setObjectName(QStringLiteral("bulkClear"));
        Kit::setButtonIcon(clear, QStringLiteral("deselect"), c.primary, 16);
        connect(clear, &QPushButton::clicked, m_screen, &ExplorerWorkspace::clearSelection);
        b->addWidget(clear);
    }
    l->addWidget(m_bulkBar);

    m_tablesLoading = new QWidget(m_tablesCard);
    {
        auto *sp = new QVBoxLayout(m_tablesLoading);
        sp->setContentsMargins(0, 20, 0, 20);
        sp->addWidget(new BusySpinner(28, c.primary, m_tablesLoading), 0, Qt::AlignCenter);
    }
    l->addWidget(m_tablesLoading);
    m_noTables = new QWidget(m_tablesCard);
    {
        auto *sp = new QVBoxLayout(m_noTables);
        sp->setContentsMargins(0, 20, 0, 20);
        auto *t = Kit::label(tr_("dbx_no_tables_found"), c.onSurfaceVariant, Kit::pt(10), 500, m_noTables);
        t->setObjectName(QStringLiteral("tablesCardEmpty"));
        t->setAlignment(Qt::AlignCenter);
        sp->addWidget(t);
    }
    l->addWidget(m_noTables);
    m_tableRows = new ExplorerTableList(m_screen, ExplorerTableList::Look::card, m_tablesCard);
    // The card grows with its rows; it never takes the height of the column beside it.
    m_tableRows->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    l->addWidget(m_tableRows);
    m_tablesCard->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

QWidget *ExplorerOverview::schemaRow(const QString &name) const {
    for (QWidget *w : m_schemasCard->findChildren<QWidget *>(QStringLiteral("schemaCardRow")))
        if (w->property("schema").toString() == name) return w;
    return nullptr;
}

void ExplorerOverview::chooseSchema(const QString &name) {
    m_screen->loadTables(name);
    QPointer<ExplorerOverview> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_tablesCard->isVisible()) return;
        auto *scroll = qobject_cast<QScrollArea *>(self->parentWidget() ? self->parentWidget()->parentWidget() : nullptr);
        if (!scroll) return;
        QScrollBar *bar = scroll->verticalScrollBar();
        const int target = qBound(bar->minimum(), self->m_tablesCard->mapTo(self, QPoint(0, 0)).y() - 16, bar->maximum());
        auto *anim = new QPropertyAnimation(bar, "value", bar);
        anim->setDuration(300);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        anim->setStartValue(bar->value());
        anim->setEndValue(target);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void ExplorerOverview::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if ((width() > 600) != m_twoColumns) arrange();
}

void ExplorerOverview::arrange() {
    const bool two = width() > 600;
    if (m_arranged && two == m_twoColumns) return;
    m_arranged = true;
    m_twoColumns = two;
    // Two columns of 4 to 8 shares 20 px apart, or everything stacked 16 px apart.
    m_outerBox->setDirection(two ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_outerBox->setSpacing(two ? 20 : 16);
    m_outerBox->setStretch(0, two ? 4 : 0);
    m_outerBox->setStretch(1, two ? 8 : 0);
    m_rightColumn->setSpacing(two ? 20 : 16);
    m_infoBox->setDirection(two ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_infoBox->setSpacing(two ? 20 : 16);
}

void ExplorerOverview::rebuildSchemaRows() {
    const QStringList matching = m_screen->filteredSchemas();
    const QString signature = matching.join(QLatin1Char('\n')) + QLatin1Char('|') + m_screen->activeSchema().value_or(QString()) +
                              QLatin1Char('|') + m_screen->schemaSearch() + QString::number(m_screen->databases().size());
    if (signature == m_schemaSignature) return;
    m_schemaSignature = signature;
    Kit::clearLayout(m_schemaList);
    const auto &c = AppTheme::colors();
    if (!m_screen->schemaSearch().isEmpty() && matching.isEmpty()) {
        auto *box = new QWidget(m_schemasCard);
        box->setObjectName(QStringLiteral("schemasCardNoMatch"));
        auto *l = new QVBoxLayout(box);
        l->addWidget(Kit::iconLabel(QStringLiteral("search_off"), c.onSurfaceVariant, 28, box), 0, Qt::AlignCenter);
        auto *t = Kit::label(tr_("dbx_no_database_match") + QStringLiteral("\n\"") + m_screen->schemaSearch() + QLatin1Char('"'),
                             c.onSurfaceVariant, Kit::pt(9), 500, box);
        t->setObjectName(QStringLiteral("schemasCardNoMatchText"));
        t->setAlignment(Qt::AlignCenter);
        l->addWidget(t);
        m_schemaList->addWidget(box);
        return;
    }
    for (const QString &name : matching)
        m_schemaList->addWidget(new SchemaRow(m_screen, this, name, m_screen->activeSchema() == name, m_schemasCard));
    if (!m_screen->databases().isEmpty()) {
        m_schemaList->addWidget(Kit::divider(m_schemasCard, withOpacity(c.outlineVariant, 0.5)));
        auto *create = new QPushButton(Kit::buttonText(tr_("dbx_create_new_database")), m_schemasCard);
        create->setObjectName(QStringLiteral("schemasCardCreateRow"));
        create->setCursor(Qt::PointingHandCursor);
        Kit::setButtonIcon(create, QStringLiteral("add"), c.primary, 16);
        create->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; text-align: left;"
                                             " padding: 8px 10px; font-weight: 600; }")
                                  .arg(css(c.primary)));
        connect(create, &QPushButton::clicked, m_screen, &ExplorerWorkspace::showCreateDatabaseDialog);
        m_schemaList->addWidget(create);
    }
}

void ExplorerOverview::rebuildInfo(QVBoxLayout *list, const QStringList &items, QString &signature) {
    const QString sig = items.join(QLatin1Char('\n')) + QString::number(items.size());
    if (sig == signature) return;
    signature = sig;
    Kit::clearLayout(list);
    const auto &c = AppTheme::colors();
    if (items.isEmpty()) {
        list->addWidget(Kit::label(QStringLiteral("—"), withOpacity(c.onSurfaceVariant, 0.6), Kit::pt(9)));
        return;
    }
    for (const QString &name : items) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(Kit::iconLabel(QStringLiteral("code"), c.onSurfaceVariant, 14));
        auto *t = Kit::label(name, c.onSurface, Kit::pt(9));
        t->setObjectName(QStringLiteral("infoItem"));
        row->addWidget(t, 1);
        auto *holder = new QWidget;
        holder->setLayout(row);
        row->setContentsMargins(0, 0, 0, 0);
        list->addWidget(holder);
    }
}

void ExplorerOverview::refresh() {
    const auto &c = AppTheme::colors();
    const auto &p = m_screen->profile();
    const auto schema = m_screen->activeSchema();
    m_context->setText(schema ? p.host + QStringLiteral(" / ") + *schema : (p.alias.isEmpty() ? p.host : p.alias));

    // Schemas card.
    const int total = int(m_screen->databases().size());
    const QString search = m_screen->schemaSearch();
    m_schemasTitle->setText(search.isEmpty()
                                ? QStringLiteral("SCHEMAS (%1)").arg(total)
                                : QStringLiteral("SCHEMAS (%1/%2)").arg(m_screen->filteredSchemas().size()).arg(total));
    if (m_schemaSearch->text().toLower() != search) {
        const QSignalBlocker block(m_schemaSearch);
        m_schemaSearch->setText(search);
    }
    rebuildSchemaRows();

    // Tables card.
    const Rows &tables = m_screen->tables();
    const QStringList &selected = m_screen->selectedTables();
    bool all = !tables.isEmpty();
    for (const Row &r : tables)
        if (!selected.contains(r.text(QStringLiteral("name")))) all = false;
    const bool some = !selected.isEmpty() && !all;
    const bool mode = m_screen->selectionMode();
    m_selectAllBox->setVisible(mode);
    m_selectAllBox->setProperty("state", all ? QStringLiteral("all") : some ? QStringLiteral("some") : QStringLiteral("none"));
    Kit::setButtonIcon(m_selectAllBox,
                       all    ? QStringLiteral("check_box")
                       : some ? QStringLiteral("indeterminate_check_box")
                              : QStringLiteral("check_box_outline_blank"),
                       c.primary, 18);
    m_tablesTitle->setFullText(schema ? schema->toUpper() : tr_("dbx_select_a_schema"));
    m_export->setVisible(schema && !mode);
    m_import->setVisible(schema && !mode);
    m_selectChip->setVisible(schema.has_value());
    m_selectChip->setText(mode ? QStringLiteral("DONE") : QStringLiteral("SELECT"));
    Kit::setButtonIcon(m_selectChip, mode ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"), c.primary,
                       13);
    m_bulkBar->setVisible(mode && !selected.isEmpty());
    m_bulkCount->setText(QString::number(selected.size()) + QLatin1Char(' ') + tr_("dbx_selected"));
    const bool loading = m_screen->loadingTables();
    m_tablesLoading->setVisible(loading);
    m_noTables->setVisible(!loading && tables.isEmpty() && schema);
    m_tableRows->setVisible(!loading && !tables.isEmpty());
    m_tableRows->setTables(tables);

    // What the schema holds: the sidebar's caches, loaded once per schema.
    QStringList views, functions;
    if (schema && isVisible()) {
        if (!m_screen->categoryRows(*schema, QStringLiteral("views")))
            m_screen->loadSchemaCategory(*schema, QStringLiteral("views"));
        if (!m_screen->categoryRows(*schema, QStringLiteral("functions")))
            m_screen->loadSchemaCategory(*schema, QStringLiteral("functions"));
    }
    if (schema) {
        for (const Row &r : m_screen->categoryRows(*schema, QStringLiteral("views")).value_or(Rows{}))
            views << r.text(QStringLiteral("name"));
        for (const Row &r : m_screen->categoryRows(*schema, QStringLiteral("functions")).value_or(Rows{}))
            functions << r.text(QStringLiteral("name"));
    }
    rebuildInfo(m_viewsList, views, m_viewsSignature);
    rebuildInfo(m_functionsList, functions, m_functionsSignature);

    const auto latency = m_screen->lastLatencyMs();
    m_metrics->setVisible(latency.has_value());
    if (latency) m_latencyValue->setText(QString::number(*latency) + QStringLiteral(" ms"));
}
