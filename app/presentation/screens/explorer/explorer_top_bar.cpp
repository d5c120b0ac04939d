#include "presentation/screens/explorer/explorer_top_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/explorer/explorer_overflow_row.h"
#include "presentation/screens/explorer/explorer_ui.h"
#include "presentation/screens/explorer/explorer_workspace.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

using namespace ExplorerUi;

namespace {} // namespace

ExplorerTopBar::ExplorerTopBar(ExplorerWorkspace *screen, QWidget *parent) : QWidget(parent), m_screen(screen) {
    setObjectName(QStringLiteral("explorerTopBar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(56);
    build();
    connect(screen, &ExplorerWorkspace::stateChanged, this, &ExplorerTopBar::refresh);
    refresh();
}

void ExplorerTopBar::build() {
    const auto &c = AppTheme::colors();
    setStyleSheet(QStringLiteral("#explorerTopBar { background: %1; border-bottom: 1px solid %2; }")
                      .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.5))));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 12, 0);
    row->setSpacing(6);

    m_menu = Kit::iconButton(QStringLiteral("menu"), c.onSurface, QString(), 20, this);
    m_menu->setObjectName(QStringLiteral("topBarMenu"));
    connect(m_menu, &QPushButton::clicked, m_screen, &ExplorerWorkspace::openDrawer);
    row->addWidget(m_menu);

    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, QString(), 20, this);
    back->setObjectName(QStringLiteral("topBarBack"));
    connect(back, &QPushButton::clicked, m_screen, &ExplorerWorkspace::safeBack);
    row->addWidget(back);

    auto *pop = Kit::iconButton(QStringLiteral("open_in_new"), c.onSurfaceVariant, tr_("dbx_pop_out_tooltip"), 18, this);
    pop->setObjectName(QStringLiteral("topBarPopOut"));
    connect(pop, &QPushButton::clicked, m_screen, [this] { m_screen->popOut(); });
    row->addWidget(pop);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    const auto &p = m_screen->profile();
    // A file path names a file: its case is part of the name.
    const QString address = m_screen->dialect() == SqlDialect::sqlite ? p.address() : p.address().toUpper();
    auto *title = Kit::styled(new ElidedLabel(QStringLiteral("EXPLORER · ") + address, this), c.onSurface, Kit::pt(10), 800);
    title->setObjectName(QStringLiteral("topBarTitle"));
    QFont f = title->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    title->setFont(f);
    title->setMinimumVisibleWidth(40);
    titles->addWidget(title);
    m_sessionActive = new QWidget(this);
    m_sessionActive->setObjectName(QStringLiteral("topBarSessionActive"));
    {
        auto *r = new QHBoxLayout(m_sessionActive);
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(5);
        auto *dot = new QWidget(m_sessionActive);
        dot->setFixedSize(7, 7);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(AppTheme::css(kGreen)));
        r->addWidget(dot);
        r->addWidget(Kit::label(QStringLiteral("SESSION ACTIVE"), kGreen, Kit::pt(7), 700, m_sessionActive));
        r->addStretch();
    }
    titles->addWidget(m_sessionActive);
    row->addLayout(titles, 2);
    m_chips = new ExplorerOverflowRow(this);
    m_chips->setObjectName(QStringLiteral("topBarChips"));
    m_chips->setFixedHeight(40);
    row->addWidget(m_chips, 3);

    auto chip = [&](const QColor &color, const QString &icon, const QString &text, const QString &tooltip, const QString &name) {
        auto *b = Kit::pill(color, icon, text, 0.12, 0.30, this);
        b->setObjectName(name);
        b->setToolTip(tooltip);
        m_chips->addButton(b);
        return b;
    };
    auto *newDb =
        chip(c.primary, QString(), QStringLiteral("+ DB"), tr_("dbx_create_new_database"), QStringLiteral("topBarNewDb"));
    connect(newDb, &QPushButton::clicked, m_screen, &ExplorerWorkspace::showCreateDatabaseDialog);
    m_query = chip(kAmber, QStringLiteral("terminal"), QStringLiteral("QUERY"), tr_("dbx_new_query_tab"),
                   QStringLiteral("topBarQuery"));
    connect(m_query, &QPushButton::clicked, m_screen, [this] { m_screen->openQueryTab(); });
    auto active = [this] { return m_screen->activeSchema().value_or(QString()); };
    auto *exp = chip(kGreen, QStringLiteral("upload"), QStringLiteral("EXPORT"), tr_("dbx_export_database"),
                     QStringLiteral("topBarExport"));
    connect(exp, &QPushButton::clicked, m_screen, [this, active] { m_screen->showExportWizard(active()); });
    auto *imp = chip(kBlue, QStringLiteral("download"), QStringLiteral("IMPORT"), tr_("dbx_import_to_database"),
                     QStringLiteral("topBarImport"));
    connect(imp, &QPushButton::clicked, m_screen, [this, active] { m_screen->showImportWizard(active()); });
    auto *dbi = chip(kViolet, QString(), QStringLiteral("DBI"), QStringLiteral("DBI · Visualisasi & Dashboard"),
                     QStringLiteral("topBarDbi"));
    connect(dbi, &QPushButton::clicked, m_screen, [this, active] { m_screen->openDbiForDatabase(active()); });
    auto *nb = chip(kPink, QString(), QStringLiteral("NOTEBOOK"), QStringLiteral("SQL Notebook · Markdown + SQL + Chart"),
                    QStringLiteral("topBarNotebook"));
    connect(nb, &QPushButton::clicked, m_screen, [this, active] { m_screen->openNotebookForDatabase(active()); });
    auto *refresh = Kit::iconButton(QStringLiteral("refresh"), c.onSurfaceVariant, tr_("dbx_refresh"), 18, this);
    refresh->setObjectName(QStringLiteral("topBarRefresh"));
    connect(refresh, &QPushButton::clicked, m_screen, [this, active] { m_screen->loadTables(active()); });
    m_chips->addButton(refresh);
    m_schemaOnly = {exp, imp, dbi, nb, refresh};

    auto *power = Kit::iconButton(QStringLiteral("power_settings_new"), c.error, tr_("dbx_disconnect"), 18, this);
    power->setObjectName(QStringLiteral("topBarDisconnect"));
    connect(power, &QPushButton::clicked, m_screen, &ExplorerWorkspace::disconnectSession);
    row->addWidget(power);

    auto *avatar = new QLabel(this);
    avatar->setFixedSize(30, 30);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setPixmap(MaterialIcons::pixmap(QStringLiteral("person"), c.onPrimaryContainer, 18, 2.0));
    avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: 15px;").arg(AppTheme::css(c.primaryContainer)));
    row->addWidget(avatar);
}

void ExplorerTopBar::refresh() {
    m_menu->setVisible(!m_screen->isWide());
    m_sessionActive->setVisible(m_screen->fromExistingSession());
    m_chips->setWanted(m_query, m_screen->capabilities().queryEditor);
    const bool schema = m_screen->activeSchema().has_value();
    for (QAbstractButton *w : m_schemaOnly) m_chips->setWanted(w, schema);
}
