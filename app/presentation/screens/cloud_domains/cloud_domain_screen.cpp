#include "presentation/screens/cloud_domains/cloud_domain_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/cloud_domains/cloud_domain_parts.h"
#include "presentation/screens/cloud_domains/cloud_provider_kinds.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

QColor cdsAlpha(QColor c, qreal a) {
    c.setAlphaF(a);
    return c;
}

const QColor kCloudIndigo(0x6366F1);

QWidget *cdsSlot(const QString &name) {
    auto *w = new QWidget;
    w->setObjectName(name);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return w;
}

void cdsFill(QWidget *slot, QWidget *content) {
    Kit::clearLayout(slot->layout(), Kit::ClearMode::Detach);
    slot->layout()->addWidget(content);
}

QScrollArea *cdsScroll(QWidget *inner) {
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    return scroll;
}

QLineEdit *cdsSearch(const QString &name, const QString &hint, const QString &text) {
    auto *field = new QLineEdit(text);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setClearButtonEnabled(true);
    field->addAction(MaterialIcons::icon(QStringLiteral("search"), AppTheme::colors().secondaryText, 16), QLineEdit::LeadingPosition);
    return field;
}

} // namespace

CloudDomainScreen::CloudDomainScreen(std::function<void()> onBack, std::optional<CloudApiService> api, QWidget *parent)
    : QWidget(parent), m_onBack(std::move(onBack)), m_api(api ? *api : CloudApiService()), m_root(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("cloudDomainScreen"));
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_shownDark = AppTheme::isDark();
    rebuild();
    _load();
}

void CloudDomainScreen::_load() {
    table_tools::onSettled(
        this, CloudAccountStore::load(),
        [this](const CloudStoredAccounts &stored) {
            m_stored = stored;
            m_providers = stored.accounts();
            m_loading = false;
            rebuild();
        },
        [this](const QString &) {
            m_loading = false;
            rebuild();
        });
}

QList<DnsEntry> CloudDomainScreen::shownDnsEntries() const {
    const QString q = m_dnsQuery.toLower();
    QList<DnsEntry> out;
    for (const DnsEntry &e : m_dnsEntries)
        if (q.isEmpty() || e.name.toLower().contains(q) || e.content.toLower().contains(q) || e.type.toLower().contains(q)) out << e;
    return out;
}

void CloudDomainScreen::chooseProvider(const CloudProviderModel &account) {
    m_selectedProvider = account;
    m_selectedDomain.reset();
    for (const auto &tile : m_tiles)
        if (tile) tile->setChosen(tile->property("accountId").toString() == account.id);
    _loadDomains();
}

void CloudDomainScreen::chooseDomain(const DomainItem &domain) {
    m_selectedDomain = domain;
    _loadDns();
}

void CloudDomainScreen::_loadDomains() {
    if (!m_selectedProvider) return;
    m_loadingDomains = true;
    m_domainError.reset();
    m_domains.clear();
    m_dnsEntries.clear();
    m_selectedDomain.reset();
    const quint64 generation = ++m_domainGeneration;
    ++m_dnsGeneration; // a record load of the domain left behind is dropped too
    m_loadingDns = false;
    rebuildPanels();
    table_tools::onSettled(
        this, m_api.domains(*m_selectedProvider),
        [this, generation](const QList<DomainItem> &domains) {
            if (generation != m_domainGeneration) return;
            m_domains = domains;
            m_loadingDomains = false;
            rebuildPanels();
        },
        [this, generation](const QString &message) {
            if (generation != m_domainGeneration) return;
            m_domainError = QStringLiteral("Exception: ") + message;
            m_loadingDomains = false;
            rebuildPanels();
        });
}

void CloudDomainScreen::_loadDns() {
    if (!m_selectedProvider || !m_selectedDomain) return;
    m_loadingDns = true;
    m_dnsError.reset();
    m_dnsEntries.clear();
    const quint64 generation = ++m_dnsGeneration;
    rebuildPanels();
    table_tools::onSettled(
        this, m_api.records(*m_selectedProvider, *m_selectedDomain),
        [this, generation](const QList<DnsEntry> &entries) {
            if (generation != m_dnsGeneration) return;
            m_dnsEntries = entries;
            m_loadingDns = false;
            rebuildPanels();
        },
        [this, generation](const QString &message) {
            if (generation != m_dnsGeneration) return;
            m_dnsError = QStringLiteral("Exception: ") + message;
            m_loadingDns = false;
            rebuildPanels();
        });
}

void CloudDomainScreen::rebuild() {
    Kit::clearLayout(m_root, Kit::ClearMode::Detach);
    m_sidebarSlot = m_domainSlot = m_dnsSlot = nullptr;
    m_domainBody = m_dnsBody = nullptr;
    m_tiles.clear();
    if (m_loading) {
        m_root->addWidget(spinnerView());
        return;
    }
    if (m_wide) {
        m_sidebarSlot = cdsSlot(QStringLiteral("cloudSidebarSlot"));
        m_sidebarSlot->setFixedWidth(240);
        cdsFill(m_sidebarSlot, _buildSidebar());
        m_domainSlot = cdsSlot(QStringLiteral("cloudDomainSlot"));
        m_domainSlot->setFixedWidth(300);
        m_dnsSlot = cdsSlot(QStringLiteral("cloudDnsSlot"));
        m_root->addWidget(m_sidebarSlot);
        m_root->addWidget(Kit::divider(nullptr, QColor(), Qt::Vertical));
        m_root->addWidget(m_domainSlot);
        m_root->addWidget(Kit::divider(nullptr, QColor(), Qt::Vertical));
        m_root->addWidget(m_dnsSlot, 1);
        cdsFill(m_domainSlot, buildDomainPanel());
        cdsFill(m_dnsSlot, buildDnsPanel());
        return;
    }
    QWidget *one = m_selectedDomain ? buildDnsPanel() : m_selectedProvider ? buildDomainPanel() : _buildSidebar();
    m_root->addWidget(one, 1);
}

void CloudDomainScreen::rebuildPanels() {
    if (m_loading) return;
    if (!m_wide || !m_domainSlot) return rebuild();
    m_domainBody = m_dnsBody = nullptr;
    cdsFill(m_domainSlot, buildDomainPanel());
    cdsFill(m_dnsSlot, buildDnsPanel());
}

QWidget *CloudDomainScreen::spinnerView() {
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("cloudSpinner"));
    auto *l = new QVBoxLayout(w);
    l->addStretch();
    l->addWidget(new BusySpinner(28, AppTheme::colors().primary), 0, Qt::AlignCenter);
    l->addStretch();
    return w;
}

QWidget *CloudDomainScreen::hint(const QString &icon, const QString &text) {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("cloudHint"));
    auto *l = new QVBoxLayout(w);
    l->setSpacing(10);
    l->addStretch();
    l->addWidget(Kit::iconLabel(icon, cdsAlpha(c.secondaryText, 0.3), 48), 0, Qt::AlignCenter);
    auto *label = Kit::paragraph(text, c.secondaryText, 12);
    label->setObjectName(QStringLiteral("cloudHintText"));
    label->setAlignment(Qt::AlignCenter);
    l->addWidget(label);
    l->addStretch();
    return w;
}

QWidget *CloudDomainScreen::errorView(const QString &text, std::function<void()> retry) {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("cloudErrorView"));
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(20, 20, 20, 20);
    l->setSpacing(10);
    l->addStretch();
    l->addWidget(Kit::iconLabel(QStringLiteral("error_outline"), c.error, 40), 0, Qt::AlignCenter);
    auto *label = Kit::label(text, c.error, AppTheme::monospaceFont(9));
    label->setObjectName(QStringLiteral("cloudErrorText"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(label);
    auto *again = Kit::outlinedButton(c.primary, QStringLiteral("refresh"), tr_("clouddom_retry"));
    again->setObjectName(QStringLiteral("cloudRetry"));
    connect(again, &QPushButton::clicked, this, [retry = std::move(retry)] { retry(); });
    l->addWidget(again, 0, Qt::AlignCenter);
    l->addStretch();
    return w;
}

QWidget *CloudDomainScreen::_buildSidebar() {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("cloudSidebar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#cloudSidebar { background: %1; }").arg(AppTheme::css(c.dark ? QColor(0x161B22) : c.surfaceContainerLowest)));
    auto *col = new QVBoxLayout(bar);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *header = new QHBoxLayout;
    // The column is narrow: tight gaps keep the title whole beside the back and add buttons.
    header->setContentsMargins(12, 16, 8, 12);
    header->setSpacing(0);
    if (m_onBack) {
        auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.mainText, QString(), 20);
        back->setObjectName(QStringLiteral("cloudScreenBack"));
        connect(back, &QPushButton::clicked, this, [this] { m_onBack(); });
        header->addWidget(back);
        header->addSpacing(6);
    }
    auto *sync = Kit::iconTile(QStringLiteral("cloud_sync"), kCloudIndigo, 18, 30, 8, nullptr, cdsAlpha(kCloudIndigo, 0.15));
    header->addWidget(sync);
    header->addSpacing(8);
    header->addWidget(Kit::label(QStringLiteral("Cloud Accounts"), c.mainText, Kit::labelFont(13, QFont::Bold)), 1);
    auto *add = cloudIconBtn(QStringLiteral("add"), kCloudIndigo, tr_("clouddom_add_cloud_account"), [this] { _showAddProvider(); });
    add->setObjectName(QStringLiteral("cloudAddAccount"));
    header->addWidget(add);
    col->addLayout(header);
    col->addWidget(Kit::divider(nullptr, cdsAlpha(c.outline, 0.3)));

    if (m_providers.isEmpty()) {
        col->addWidget(hint(QStringLiteral("cloud_off"), tr_("clouddom_no_cloud_accounts")), 1);
        return bar;
    }
    auto *inner = new QWidget;
    auto *list = new QVBoxLayout(inner);
    list->setContentsMargins(10, 10, 10, 10);
    list->setSpacing(6);
    for (const CloudProviderModel &account : m_providers) {
        const bool chosen = m_selectedProvider && m_selectedProvider->id == account.id;
        auto *tile = new CloudAccountTile(account.name, account.type, chosen);
        tile->setProperty("accountId", account.id);
        connect(tile, &CloudAccountTile::tapped, this, [this, account] { chooseProvider(account); });
        connect(tile, &CloudAccountTile::longPressed, this, [this, account] { _deleteProvider(account); });
        m_tiles << tile;
        list->addWidget(tile);
    }
    list->addStretch();
    col->addWidget(cdsScroll(inner), 1);
    return bar;
}

QWidget *CloudDomainScreen::buildDomainPanel() {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("cloudDomainPanel"));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 12, 12);
    header->setSpacing(8);
    if (!m_wide) {
        auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.mainText, QString(), 20);
        back->setObjectName(QStringLiteral("cloudDomainBack"));
        connect(back, &QPushButton::clicked, this, [this] {
            m_selectedProvider.reset();
            rebuild();
        });
        header->addWidget(back);
    }
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(Kit::label(QStringLiteral("Domains & Sites"), c.mainText, Kit::labelFont(14, QFont::Bold)));
    if (m_selectedProvider) {
        auto *name = Kit::styled(new ElidedLabel(m_selectedProvider->name), CloudKinds::color(m_selectedProvider->type), 11, QFont::Medium);
        name->setObjectName(QStringLiteral("cloudDomainAccount"));
        titles->addWidget(name);
    }
    header->addLayout(titles, 1);
    if (m_selectedProvider) {
        auto *refresh = cloudIconBtn(QStringLiteral("refresh"), c.primary, QString(), [this] { _loadDomains(); });
        refresh->setObjectName(QStringLiteral("cloudDomainRefresh"));
        header->addWidget(refresh);
    }
    col->addLayout(header);

    if (m_selectedProvider && !m_loadingDomains && !m_domainError && !m_domains.isEmpty()) {
        auto *search = cdsSearch(QStringLiteral("cloudDomainSearch"), tr_("clouddom_search_domain_hint"), m_domainQuery);
        connect(search, &QLineEdit::textChanged, this, [this](const QString &t) {
            m_domainQuery = t;
            fillDomainBody();
        });
        auto *pad = new QHBoxLayout;
        pad->setContentsMargins(12, 0, 12, 8);
        pad->addWidget(search);
        col->addLayout(pad);
    }
    auto *body = new QWidget;
    m_domainBody = new QVBoxLayout(body);
    m_domainBody->setContentsMargins(0, 0, 0, 0);
    col->addWidget(body, 1);
    fillDomainBody();
    return panel;
}

void CloudDomainScreen::fillDomainBody() {
    if (!m_domainBody) return;
    Kit::clearLayout(m_domainBody, Kit::ClearMode::Detach);
    const AppTheme::ColorScheme &c = AppTheme::colors();
    if (!m_selectedProvider) return m_domainBody->addWidget(hint(QStringLiteral("cloud_queue"), tr_("clouddom_select_account_hint")));
    if (m_loadingDomains) return m_domainBody->addWidget(spinnerView());
    if (m_domainError) return m_domainBody->addWidget(errorView(*m_domainError, [this] { _loadDomains(); }));
    if (m_domains.isEmpty()) return m_domainBody->addWidget(hint(QStringLiteral("domain_disabled"), tr_("clouddom_no_domains")));
    const QString q = m_domainQuery.toLower();
    QList<DomainItem> shown;
    for (const DomainItem &d : m_domains)
        if (d.name.toLower().contains(q)) shown << d;
    if (shown.isEmpty()) return m_domainBody->addWidget(hint(QStringLiteral("search_off"), tr_("clouddom_no_domain_match")));

    auto *inner = new QWidget;
    auto *list = new QVBoxLayout(inner);
    list->setContentsMargins(8, 0, 8, 8);
    list->setSpacing(2);
    for (const DomainItem &d : shown) {
        const bool chosen = m_selectedDomain && m_selectedDomain->name == d.name;
        auto *row = new QPushButton;
        row->setObjectName(QStringLiteral("cloudDomainRow"));
        row->setProperty("domainName", d.name);
        row->setProperty("chosen", chosen);
        row->setCursor(Qt::PointingHandCursor);
        row->setMinimumHeight(52);
        row->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 8px; text-align: left; padding: 0; min-height: 50px; }"
                                          "QPushButton:hover { background: %2; }")
                               .arg(AppTheme::css(chosen ? cdsAlpha(c.primary, 0.12) : QColor(Qt::transparent)),
                                    AppTheme::css(cdsAlpha(c.primary, chosen ? 0.16 : 0.06))));
        auto *r = new QHBoxLayout(row);
        r->setContentsMargins(10, 6, 10, 6);
        r->setSpacing(10);
        auto *dot = new QLabel;
        dot->setFixedSize(8, 8);
        const QColor dotColor = d.status.toLower() == QLatin1String("active") ? QColor(0x22C55E) : QColor(0xEF4444);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(AppTheme::css(dotColor)));
        dot->setObjectName(QStringLiteral("cloudDomainDot"));
        dot->setProperty("active", dotColor == QColor(0x22C55E));
        r->addWidget(dot);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *name = Kit::styled(new ElidedLabel(d.name), c.mainText, 12, chosen ? QFont::Bold : QFont::Medium);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(name);
        auto *sub = Kit::label(d.status + QStringLiteral(" · exp ") + d.expires, c.secondaryText, AppTheme::monospaceFont(8));
        sub->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(sub);
        r->addLayout(texts, 1);
        r->addWidget(Kit::iconLabel(QStringLiteral("chevron_right"), cdsAlpha(c.secondaryText, 0.5), 18));
        connect(row, &QPushButton::clicked, this, [this, d] { chooseDomain(d); });
        list->addWidget(row);
    }
    list->addStretch();
    m_domainBody->addWidget(cdsScroll(inner));
}

QWidget *CloudDomainScreen::buildDnsPanel() {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("cloudDnsPanel"));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (!m_selectedDomain) {
        col->addWidget(hint(QStringLiteral("dns"), tr_("clouddom_select_domain_hint")));
        return panel;
    }
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 12);
    header->setSpacing(10);
    if (!m_wide) {
        auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.mainText, QString(), 20);
        back->setObjectName(QStringLiteral("cloudDnsBack"));
        connect(back, &QPushButton::clicked, this, [this] {
            m_selectedDomain.reset();
            ++m_dnsGeneration;
            m_loadingDns = false;
            rebuild();
        });
        header->addWidget(back);
    }
    header->addWidget(Kit::iconLabel(QStringLiteral("dns"), c.primary, 22));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *domainName = Kit::styled(new ElidedLabel(m_selectedDomain->name), c.mainText, 14, QFont::Bold);
    domainName->setObjectName(QStringLiteral("cloudDnsDomain"));
    titles->addWidget(domainName);
    const QString kind = m_selectedProvider ? CloudKinds::label(m_selectedProvider->type) : QString();
    titles->addWidget(Kit::label(QStringLiteral("DNS Records · ") + kind, c.secondaryText, 11));
    header->addLayout(titles, 1);
    auto *refresh = cloudIconBtn(QStringLiteral("refresh"), c.primary, QString(), [this] { _loadDns(); });
    refresh->setObjectName(QStringLiteral("cloudDnsRefresh"));
    header->addWidget(refresh);
    auto *add = Kit::filledButton(c.primary, QStringLiteral("add"), QStringLiteral("Add Record"));
    add->setObjectName(QStringLiteral("cloudAddRecordButton"));
    connect(add, &QPushButton::clicked, this, [this] { _showAddRecordDialog(); });
    header->addWidget(add);
    col->addLayout(header);

    if (!m_loadingDns && !m_dnsError && !m_dnsEntries.isEmpty()) {
        auto *search = cdsSearch(QStringLiteral("cloudDnsSearch"), tr_("clouddom_search_record_hint"), m_dnsQuery);
        connect(search, &QLineEdit::textChanged, this, [this](const QString &t) {
            m_dnsQuery = t;
            fillDnsBody();
        });
        auto *pad = new QHBoxLayout;
        pad->setContentsMargins(16, 0, 16, 8);
        pad->addWidget(search);
        col->addLayout(pad);
    }
    auto *body = new QWidget;
    m_dnsBody = new QVBoxLayout(body);
    m_dnsBody->setContentsMargins(0, 0, 0, 0);
    col->addWidget(body, 1);
    fillDnsBody();
    return panel;
}

namespace {
// The record table's columns: TYPE 70, NAME 2 shares, CONTENT 3 shares, TTL 60, menu 36.
void cdsColumns(QHBoxLayout *row, QWidget *type, QWidget *name, QWidget *content, QWidget *ttl, QWidget *menu) {
    type->setFixedWidth(70);
    ttl->setFixedWidth(60);
    menu->setFixedWidth(36);
    name->setMinimumWidth(0);
    content->setMinimumWidth(0);
    row->addWidget(type);
    row->addWidget(name, 2);
    row->addWidget(content, 3);
    row->addWidget(ttl);
    row->addWidget(menu);
}
} // namespace

void CloudDomainScreen::fillDnsBody() {
    if (!m_dnsBody) return;
    Kit::clearLayout(m_dnsBody, Kit::ClearMode::Detach);
    const AppTheme::ColorScheme &c = AppTheme::colors();
    if (m_loadingDns) return m_dnsBody->addWidget(spinnerView());
    if (m_dnsError) return m_dnsBody->addWidget(errorView(*m_dnsError, [this] { _loadDns(); }));
    if (m_dnsEntries.isEmpty()) return m_dnsBody->addWidget(hint(QStringLiteral("dns"), tr_("clouddom_no_dns")));
    const QList<DnsEntry> shown = shownDnsEntries();
    if (shown.isEmpty()) return m_dnsBody->addWidget(hint(QStringLiteral("search_off"), tr_("clouddom_no_record_match")));

    auto *table = new QWidget;
    table->setObjectName(QStringLiteral("cloudRecordTable"));
    auto *rows = new QVBoxLayout(table);
    rows->setContentsMargins(16, 0, 16, 12);
    rows->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(8, 6, 0, 6);
    head->setSpacing(8);
    auto heading = [&c](const QString &t) { return Kit::caption(t, c.secondaryText, 10, QFont::Bold, 0.6); };
    cdsColumns(head, heading(QStringLiteral("TYPE")), heading(QStringLiteral("NAME")), heading(QStringLiteral("CONTENT")),
               heading(QStringLiteral("TTL")), new QWidget);
    rows->addLayout(head);
    rows->addWidget(Kit::divider());
    for (const DnsEntry &e : shown) {
        rows->addWidget(recordRow(e));
        rows->addWidget(Kit::divider(nullptr, cdsAlpha(c.outlineVariant, 0.5)));
    }
    rows->addStretch();
    m_dnsBody->addWidget(cdsScroll(table));
}

QWidget *CloudDomainScreen::recordRow(const DnsEntry &entry) {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("cloudRecordRow"));
    row->setProperty("recordText", entry.type + QLatin1Char(' ') + entry.name + QLatin1Char(' ') + entry.content);
    auto *r = new QHBoxLayout(row);
    r->setContentsMargins(8, 8, 0, 8);
    r->setSpacing(8);
    auto *typeCell = new QWidget;
    auto *typeBox = new QHBoxLayout(typeCell);
    typeBox->setContentsMargins(0, 0, 0, 0);
    const QColor badgeColor = CloudKinds::recordTypeColor(entry.type);
    auto *badge = Kit::badge(entry.type, badgeColor, 10, QFont::Bold);
    badge->setObjectName(QStringLiteral("cloudRecordBadge"));
    typeBox->addWidget(badge);
    typeBox->addStretch();
    auto *name = Kit::styled(new ElidedLabel(entry.name), c.mainText, 12, QFont::Medium);
    auto *content = new ElidedLabel(entry.content);
    content->setFont(AppTheme::monospaceFont(9));
    Kit::setTextColor(content, c.mainText);
    auto *ttl = Kit::label(QString::number(entry.ttl) + QLatin1Char('s'), c.secondaryText, 11);
    auto *menuButton = new QToolButton;
    menuButton->setObjectName(QStringLiteral("cloudRecordMenu"));
    menuButton->setIcon(MaterialIcons::icon(QStringLiteral("more_vert"), c.secondaryText, 18));
    menuButton->setAutoRaise(true);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto *menu = new QMenu(menuButton);
    QAction *edit = menu->addAction(MaterialIcons::icon(QStringLiteral("edit"), c.mainText, 16), QStringLiteral("Edit Record"));
    edit->setObjectName(QStringLiteral("cloudRecordEdit"));
    QAction *remove = menu->addAction(MaterialIcons::icon(QStringLiteral("delete"), QColor(0xEF4444), 16), tr_("clouddom_delete_record_menu"));
    remove->setObjectName(QStringLiteral("cloudRecordDelete"));
    connect(edit, &QAction::triggered, this, [this, entry] { _showEditRecordDialog(entry); });
    connect(remove, &QAction::triggered, this, [this, entry] { _confirmDeleteRecord(entry); });
    menuButton->setMenu(menu);
    cdsColumns(r, typeCell, name, content, ttl, menuButton);
    return row;
}

void CloudDomainScreen::showMessage(const QString &text, const QColor &color) { FloatingMessage::show(this, text, 4000, color); }

void CloudDomainScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= kWideFrom;
    if (wide == m_wide) return;
    m_wide = wide;
    rebuild();
}

void CloudDomainScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (!AppTheme::asksRestyle(event, m_shownDark)) return;
    m_shownDark = AppTheme::isDark();
    rebuild();
}

bool CloudDomainScreen::hasUnsavedChanges() const { return m_pending.dialog && m_pending.typed && m_pending.typed(); }

QString CloudDomainScreen::unsavedSummary() const { return hasUnsavedChanges() ? m_pending.summary : QString(); }

QFuture<bool> CloudDomainScreen::saveUnsavedChanges() {
    if (!hasUnsavedChanges()) return async::ready(true);
    return m_pending.confirm();
}

void CloudDomainScreen::discardUnsavedChanges() {
    if (m_pending.dialog) m_pending.dialog->close();
    m_pending = {};
}

void CloudDomainScreen::trackDialog(CardDialog *dialog, QString summary, std::function<bool()> typed, std::function<QFuture<bool>()> confirm) {
    m_pending = {dialog, std::move(summary), std::move(typed), std::move(confirm)};
    // A closed dialog holds nothing, even before it is deleted.
    connect(dialog, &ModalOverlay::closed, this, [this, dialog] {
        if (m_pending.dialog == dialog) m_pending = {};
    });
}

WF_TOOL_SCREEN(cloud_domain, [](const ToolScreenContext &ctx) -> QWidget * {
    return new CloudDomainScreen(ctx.host == ToolScreenContext::Host::desktopTab ? ctx.showHome : std::function<void()>());
});
