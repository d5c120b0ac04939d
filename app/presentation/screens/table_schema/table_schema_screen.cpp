#include "presentation/screens/table_schema/table_schema_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPromise>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/services/db/base_session.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

QString lookup(const Row &r, const char *a, const char *b, const QString &fallback) {
    for (const char *k : {a, b}) {
        const QString key = QString::fromLatin1(k);
        if (r.contains(key) && !r.isNull(key)) return BaseSession::valueText(r.value(key));
    }
    return fallback;
}

QWidget *card(QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("schemaCard"));
    w->setAttribute(Qt::WA_StyledBackground);
    w->setStyleSheet(QStringLiteral("#schemaCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                         .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    return w;
}

namespace SchemaPage {
enum { loading = 0, empty = 1, list = 2, error = 3 };
}

} // namespace

TableSchemaScreen::Column TableSchemaScreen::columnOf(const Row &row) {
    Column c;
    c.name = lookup(row, "Field", "column_name", QStringLiteral("-"));
    c.type = lookup(row, "Type", "data_type", QStringLiteral("-"));
    c.notNull = lookup(row, "Null", "is_nullable", QStringLiteral("YES")).toUpper() == QLatin1String("NO");
    const bool hasKey = (row.contains(QStringLiteral("Key")) && !row.isNull(QStringLiteral("Key"))) ||
                        (row.contains(QStringLiteral("column_key")) && !row.isNull(QStringLiteral("column_key")));
    c.key = lookup(row, "Key", "column_key", QStringLiteral("-"));
    c.isKey = hasKey && c.key.toUpper() == QLatin1String("PRI");
    return c;
}

TableSchemaScreen::TableSchemaScreen(std::shared_ptr<BaseSession> session, QString database, QString table, QWidget *parent)
    : QWidget(parent), m_session(std::move(session)), m_database(std::move(database)), m_table(std::move(table)) {
    setObjectName(QStringLiteral("tableSchemaScreen"));
    setAutoFillBackground(true);
    const auto &c = AppTheme::colors();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("schemaAppBar"));
    QHBoxLayout *row = table_tools::appBar(bar, 56, QStringLiteral("schemaBack"), [this] { Q_EMIT backRequested(); });
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(Kit::label(m_table.toUpper(), c.onSurface, Kit::pt(12), 700, bar));
    titles->addWidget(Kit::label(QStringLiteral("SCHEMA VIEWER · ") + m_database, c.primary, Kit::pt(8), 600, bar));
    row->addLayout(titles);
    row->addStretch(1);
    auto *refreshButton = new QToolButton(bar);
    refreshButton->setObjectName(QStringLiteral("schemaRefresh"));
    refreshButton->setAutoRaise(true);
    refreshButton->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), c.onSurface, 20));
    connect(refreshButton, &QToolButton::clicked, this, [this] { refresh(); });
    row->addWidget(refreshButton);
    root->addWidget(bar);

    m_body = new QStackedWidget(this);
    m_body->addWidget(table_tools::loadingView(m_body));
    auto *emptyText = Kit::label(tr_("tschema_no_schema_info"), c.onSurfaceVariant, Kit::pt(10.5), 500, nullptr);
    emptyText->setObjectName(QStringLiteral("schemaEmptyText"));
    m_body->addWidget(table_tools::statusView(m_body, QStringLiteral("schema"), c.outline, emptyText));

    auto *scroll = new QScrollArea(m_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget(scroll);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(16, 16, 16, 16);
    m_listLayout->setSpacing(12);
    scroll->setWidget(m_list);
    m_body->addWidget(scroll);

    m_errorText = new QLabel;
    m_errorText->setObjectName(QStringLiteral("schemaErrorText"));
    m_body->addWidget(table_tools::statusView(m_body, QStringLiteral("error_outline"), c.error, m_errorText));
    root->addWidget(m_body, 1);

    refreshBody();
    fetchSchema();
}

QFuture<void> TableSchemaScreen::fetchSchema() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    table_tools::onSettled(
        this, m_session->getTableSchema(m_database, m_table),
        [this, promise](const Rows &rows) {
            m_schema = rows;
            m_error.reset();
            m_loading = false;
            refreshBody();
            Q_EMIT loaded();
            promise->finish();
        },
        [this, promise](const QString &error) {
            m_error = error;
            m_loading = false;
            refreshBody();
            Q_EMIT loaded();
            promise->finish();
        });
    return done;
}

QFuture<void> TableSchemaScreen::refresh() {
    m_loading = true;
    m_schema.clear();
    m_error.reset();
    refreshBody();
    return fetchSchema();
}

void TableSchemaScreen::refreshBody() {
    if (m_loading) {
        m_body->setCurrentIndex(SchemaPage::loading);
        return;
    }
    if (m_error) {
        m_errorText->setText(*m_error);
        m_body->setCurrentIndex(SchemaPage::error);
        return;
    }
    if (m_schema.isEmpty()) {
        m_body->setCurrentIndex(SchemaPage::empty);
        return;
    }
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_listLayout);
    auto *summary = card(m_list);
    auto *sl = new QHBoxLayout(summary);
    sl->setContentsMargins(14, 12, 14, 12);
    auto *icon = new QLabel(summary);
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("table_chart"), c.primary, 26, devicePixelRatioF()));
    sl->addWidget(icon);
    auto *st = new QVBoxLayout;
    st->addWidget(Kit::label(m_table, c.onSurface, Kit::pt(11), 700, summary));
    auto *count = Kit::label(trCount_(m_schema.size(), "tschema_columns_found"), c.onSurfaceVariant, Kit::pt(9), 500, summary);
    count->setObjectName(QStringLiteral("schemaCount"));
    st->addWidget(count);
    sl->addLayout(st, 1);
    m_listLayout->addWidget(summary);

    auto *table = card(m_list);
    auto *tl = new QVBoxLayout(table);
    tl->setContentsMargins(0, 4, 0, 4);
    tl->setSpacing(0);
    auto line = [&](QWidget *a, QWidget *b, QWidget *cc, QWidget *d) {
        auto *w = new QWidget(table);
        auto *l = new QHBoxLayout(w);
        l->setContentsMargins(14, 8, 14, 8);
        l->addWidget(a, 3);
        l->addWidget(b, 3);
        l->addWidget(cc, 2);
        l->addWidget(d, 2);
        return w;
    };
    auto heading = [&](const QString &t, const QColor &color) { return Kit::caption(t, color, Kit::pt(8), 700, 1, table); };
    tl->addWidget(line(heading(tr_("tschema_col_column"), c.primary), heading(tr_("tschema_col_datatype"), c.onSurfaceVariant),
                       heading(QStringLiteral("NULLABLE"), c.onSurfaceVariant),
                       heading(QStringLiteral("KEY"), c.onSurfaceVariant)));
    for (const Row &r : m_schema) {
        const Column col = columnOf(r);
        tl->addWidget(Kit::divider(table, AppTheme::withOpacity(c.outlineVariant, 0.6)));
        auto *nameBox = new QWidget(table);
        auto *nl = new QHBoxLayout(nameBox);
        nl->setContentsMargins(0, 0, 0, 0);
        if (col.isKey) {
            auto *key = new QLabel(nameBox);
            key->setPixmap(MaterialIcons::pixmap(QStringLiteral("vpn_key"), QColor(0xF59E0B), 14, devicePixelRatioF()));
            nl->addWidget(key);
        }
        auto *name = new QLabel(nameBox);
        QFont mono = AppTheme::monospaceFont(9.5);
        mono.setBold(col.isKey);
        name->setFont(mono);
        name->setText(QFontMetrics(mono).elidedText(col.name, Qt::ElideRight, 220));
        name->setObjectName(QStringLiteral("schemaColumnName"));
        nl->addWidget(name, 1);
        auto *type = Kit::label(col.type, c.primary, Kit::pt(9), 500, table);
        auto *nullBox = new QWidget(table);
        auto *nbl = new QHBoxLayout(nullBox);
        nbl->setContentsMargins(0, 0, 0, 0);
        const QColor nullColor = col.notNull ? c.error : c.secondary;
        auto *badge = new QLabel(col.notNull ? QStringLiteral("NOT NULL") : QStringLiteral("NULL"), nullBox);
        badge->setObjectName(QStringLiteral("schemaNullBadge"));
        badge->setStyleSheet(
            QStringLiteral(
                "QLabel { color: %1; background: %2; border-radius: 5px; padding: 2px 6px; font-size: 7.5pt; font-weight: 700; }")
                .arg(AppTheme::css(nullColor), AppTheme::css(AppTheme::withOpacity(nullColor, 0.12))));
        nbl->addWidget(badge);
        nbl->addStretch(1);
        auto *key = Kit::label(col.key, col.isKey ? c.secondary : AppTheme::withOpacity(c.onSurfaceVariant, 0.6), Kit::pt(9),
                               col.isKey ? 700 : 400, table);
        tl->addWidget(line(nameBox, type, nullBox, key));
    }
    m_listLayout->addWidget(table);
    m_listLayout->addStretch(1);
    m_body->setCurrentIndex(SchemaPage::list);
}
