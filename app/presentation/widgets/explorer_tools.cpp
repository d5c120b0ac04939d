#include "presentation/widgets/explorer_tools.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/models/connection_profile.h"
#include "domain/services/base_session.h"
#include "presentation/widgets/modal_overlay.h"

namespace ExplorerTools {

namespace {

// Centred card of a wizard that is not available yet.
class PlaceholderDialog : public ModalOverlay {
public:
    PlaceholderDialog(QWidget *host, const QString &tool, const QString &subtitle) : ModalOverlay(host) {
        auto *panel = placeholder(tool, subtitle, true);
        panel->setAttribute(Qt::WA_StyledBackground);
        panel->setStyleSheet(QStringLiteral("#explorerToolPlaceholder { background: %1; border-radius: 14px; }")
                                 .arg(AppTheme::css(AppTheme::colors().surfaceContainerHigh)));
        setPanel(panel);
    }

protected:
    QRect panelGeometry(const QRect &area) const override {
        const QSize size(qMin(420, area.width() - 32), 220);
        return QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size);
    }
};

} // namespace

QWidget *placeholder(const QString &tool, const QString &subtitle, bool embedded) {
    return new ExplorerToolPlaceholder(tool, subtitle, embedded);
}

// Placeholders: the tools below are built by their own issues, which replace these bodies.

QWidget *tableDataScreen(const SessionPtr &, const QString &database, const QString &table, bool embedded,
                         std::function<void()> onClose) {
    QWidget *page = placeholder(QStringLiteral("Table Data"), database + QStringLiteral(" · ") + table, embedded);
    if (embedded && onClose) {
        auto *close = new QToolButton(page);
        close->setObjectName(QStringLiteral("placeholderClose"));
        close->setIcon(MaterialIcons::icon(QStringLiteral("close"), AppTheme::colors().onSurfaceVariant, 18));
        close->setAutoRaise(true);
        close->move(8, 8);
        QObject::connect(close, &QToolButton::clicked, page, [onClose] { onClose(); });
    }
    return page;
}

QWidget *tableDesignerScreen(const SessionPtr &, const QString &database, const QString &table,
                             const QString &engineLabel) {
    return placeholder(QStringLiteral("Table Designer"),
                       database + QStringLiteral(" · ") + table + QStringLiteral(" (") + engineLabel + QLatin1Char(')'),
                       false);
}

QWidget *tableSchemaScreen(const SessionPtr &, const QString &database, const QString &table) {
    return placeholder(QStringLiteral("Table Schema"), database + QStringLiteral(" · ") + table, false);
}

QWidget *customQueryScreen(const SessionPtr &, const std::optional<QString> &database, bool embedded,
                           const std::optional<QString> &initialSql, SaveQueryHandler,
                           const std::optional<QString> &) {
    QWidget *page = placeholder(QStringLiteral("SQL Editor"), database.value_or(QString()), embedded);
    page->setProperty("initialSql", initialSql.value_or(QString()));
    return page;
}

QWidget *dbiScreen(const SessionPtr &, const QString &database, const std::optional<QString> &table,
                   const QString &, const QString &) {
    return placeholder(QStringLiteral("DBI"), database + (table ? QStringLiteral(" · ") + *table : QString()), false);
}

QWidget *sqlNotebookScreen(const SessionPtr &, const QString &database, const QString &, const QString &) {
    return placeholder(QStringLiteral("SQL Notebook"), database, false);
}

QWidget *schemaDiffScreen(const ConnectionProfile &, const QString &database) {
    return placeholder(QStringLiteral("Schema Compare"), database, false);
}

QWidget *dataDiffScreen(const ConnectionProfile &, const QString &database) {
    return placeholder(QStringLiteral("Data Compare"), database, false);
}

QWidget *tableTransferScreen(const SessionPtr &, const QString &, const QString &database, const QString &table) {
    return placeholder(QStringLiteral("Table Transfer"), database + QStringLiteral(" · ") + table, true);
}

QWidget *dbCodegenScreen(const SessionPtr &, const QString &database, const QString &table) {
    return placeholder(QStringLiteral("Code Generator"), database + QStringLiteral(" · ") + table, true);
}

QWidget *dbChatScreen(const SessionPtr &, const QString &database, const QString &) {
    return placeholder(QStringLiteral("DB Chat"), database, true);
}

void showExportWizard(QWidget *explorer, const SessionPtr &, const ConnectionProfile &, const QString &database,
                      bool) {
    auto *dialog = new PlaceholderDialog(explorer, QStringLiteral("Export"), database);
    dialog->setObjectName(QStringLiteral("explorerExportPlaceholder"));
    dialog->open();
}

void showImportWizard(QWidget *explorer, const SessionPtr &, const ConnectionProfile &, const QString &database,
                      bool) {
    auto *dialog = new PlaceholderDialog(explorer, QStringLiteral("Import"), database);
    dialog->setObjectName(QStringLiteral("explorerImportPlaceholder"));
    dialog->open();
}

} // namespace ExplorerTools

ExplorerToolPlaceholder::ExplorerToolPlaceholder(const QString &tool, const QString &subtitle, bool embedded) {
    const auto &c = AppTheme::colors();
    setObjectName(QStringLiteral("explorerToolPlaceholder"));
    setProperty("tool", tool);
    setWindowTitle(tool);
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (!embedded) {
        auto *bar = new QWidget(this);
        bar->setFixedHeight(48);
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(8, 0, 12, 0);
        auto *back = new QToolButton(bar);
        back->setObjectName(QStringLiteral("placeholderBack"));
        back->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), c.onSurface, 20));
        back->setAutoRaise(true);
        connect(back, &QToolButton::clicked, this, &ExplorerToolPlaceholder::backRequested);
        row->addWidget(back);
        auto *title = new QLabel(tool, bar);
        title->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(AppTheme::css(c.onSurface)));
        row->addWidget(title, 1);
        column->addWidget(bar);
    }
    column->addStretch();
    auto *icon = new QLabel(this);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("construction"), c.onSurfaceVariant, 40, 2.0));
    column->addWidget(icon);
    auto *name = new QLabel(tool, this);
    name->setAlignment(Qt::AlignCenter);
    name->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px; color: %1;").arg(AppTheme::css(c.onSurface)));
    column->addWidget(name);
    auto *sub = new QLabel(subtitle.isEmpty() ? QStringLiteral("Belum tersedia di versi ini.")
                                              : subtitle + QStringLiteral("\nBelum tersedia di versi ini."),
                           this);
    sub->setAlignment(Qt::AlignCenter);
    sub->setWordWrap(true);
    sub->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurfaceVariant)));
    column->addWidget(sub);
    column->addStretch();
}
