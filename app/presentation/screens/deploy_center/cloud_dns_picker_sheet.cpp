#include "presentation/screens/deploy_center/cloud_dns_picker_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "domain/services/cloud_dns/cloud_account_store.h"
#include "domain/services/security/secure_store.h"
#include "presentation/screens/deploy_center/deploy_center_rules.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/kit/tap_row.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

constexpr qreal kCloudPickHeight = 0.7;

// Why a stored element was not readable: the store keeps it aside without saying, and the
// picker names the reason (not JSON, a field of the wrong kind, or a key that does not open).
QFuture<QString> cloudPickUnreadableReason(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    Json j;
    try {
        j = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const std::exception &e) {
        return async::ready(QString::fromUtf8(e.what()));
    }
    CloudProviderModel account;
    try {
        account = CloudProviderModel::fromJson(j);
    } catch (const std::exception &e) {
        return async::ready(displayMessage(e));
    }
    auto promise = async::startedPromise<QString>();
    const QFuture<QString> opened = SecureStore::reveal(account.apiKey);
    async::ended(opened).then(QCoreApplication::instance(), [promise, opened] {
        const auto error = async::errorOf(opened);
        promise->addResult(error ? displayMessage(error) : QStringLiteral("unreadable entry"));
        promise->finish();
    });
    return promise->future();
}

} // namespace

_CloudDnsPickerSheet::_CloudDnsPickerSheet(QWidget *host, CloudApiEndpoints endpoints)
    : OverlayPanel(host, Placement::bottomSheet, QSize(760, 4000), kCloudPickHeight, 20), m_api(std::move(endpoints)) {
    setObjectName(QStringLiteral("cloudDnsPicker"));
    setFitContent(true);
    const auto &c = AppTheme::colors();
    QVBoxLayout *outer = bodyLayout();
    outer->setContentsMargins(20, 8, 20, 20);
    outer->setSpacing(8);
    outer->addWidget(new SheetHandle(this, 0.3, kCloudPickHeight), 0, Qt::AlignHCenter);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_backButton = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, QString(), 20);
    m_backButton->setObjectName(QStringLiteral("cloudPickBack"));
    connect(m_backButton, &QPushButton::clicked, this, &_CloudDnsPickerSheet::_back);
    header->addWidget(m_backButton);
    header->addWidget(Kit::iconLabel(QStringLiteral("cloud"), c.primary, 22));
    m_title = Kit::label(QString(), c.onSurface, Kit::pt(13), QFont::Bold);
    m_title->setObjectName(QStringLiteral("cloudPickTitle"));
    header->addWidget(m_title, 1);
    outer->addLayout(header);
    m_errorLine = Kit::label(QString(), c.error, Kit::pt(9.5));
    m_errorLine->setObjectName(QStringLiteral("cloudPickError"));
    m_errorLine->setWordWrap(true);
    outer->addWidget(m_errorLine);

    const Kit::ScrollPage scroll = Kit::scrollPage(this, QStringLiteral("cloudPickScroll"));
    m_scroll = scroll.area;
    m_body = new QVBoxLayout(scroll.page);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(2);
    outer->addWidget(m_scroll);
    outer->addStretch(1);

    connect(this, &ModalOverlay::closed, this, [this] { m_done = true; });
    _loadProviders();
}

QString _CloudDnsPickerSheet::title() const {
    switch (m_step) {
    case _PickStep::providers: return tr_("dc_pick_cloud_account");
    case _PickStep::domains: return tr_("dc_pick_domain") + QStringLiteral(" · ") + (m_account ? m_account->name : QString());
    case _PickStep::records: return tr_("dc_pick_host") + QStringLiteral(" · ") + (m_domain ? m_domain->name : QString());
    }
    return {};
}

DeployPicker::StepGuard _CloudDnsPickerSheet::stepGuard() {
    return {this, m_generation, m_done, m_loading, m_error, [this] { rebuild(); }};
}

void _CloudDnsPickerSheet::_loadProviders() {
    const int gen = ++m_generation;
    m_loading = true;
    m_error.clear();
    rebuild();
    table_tools::onSettled(
        this, CloudAccountStore::load(),
        [this, gen](const CloudStoredAccounts &stored) {
            if (gen != m_generation || m_done) return;
            for (const CloudStoredAccounts::Element &e : stored.elements) {
                if (e.account) continue;
                // Any unreadable entry fails the read as a whole: no account is offered.
                table_tools::onSettled(
                    this, cloudPickUnreadableReason(e.kept),
                    [this, gen](const QString &reason) {
                        if (gen != m_generation || m_done) return;
                        m_providers.clear();
                        m_error = tr_("dc_err_read_cloud") + QStringLiteral(": ") + reason;
                        m_loading = false;
                        rebuild();
                    },
                    [](const QString &) {});
                return;
            }
            m_providers = stored.accounts();
            m_loading = false;
            rebuild();
        },
        [this, gen](const QString &message) {
            if (gen != m_generation || m_done) return;
            m_error = tr_("dc_err_read_cloud") + QStringLiteral(": ") + message;
            m_loading = false;
            rebuild();
        });
}

void _CloudDnsPickerSheet::_pickProvider(const CloudProviderModel &account) {
    ++m_generation;
    m_account = account;
    m_step = _PickStep::domains;
    m_loading = true;
    m_error.clear();
    m_domains.clear();
    rebuild();
    DeployPicker::loadStep(
        stepGuard(), m_api.domains(account), [this](const QList<DomainItem> &domains) { m_domains = domains; },
        [](const QString &message) { return tr_("dc_err_fetch_domain") + QStringLiteral(": ") + message; });
}

void _CloudDnsPickerSheet::_pickDomain(const DomainItem &domain) {
    if (!m_account) return;
    ++m_generation;
    m_domain = domain;
    m_step = _PickStep::records;
    m_loading = true;
    m_error.clear();
    m_records.clear();
    rebuild();
    DeployPicker::loadStep(
        stepGuard(), m_api.records(*m_account, domain), [this](const QList<DnsEntry> &records) { m_records = DeployCenterRules::hostRecords(records); },
        [](const QString &message) { return tr_("dc_err_dns_prefix") + QStringLiteral(" (") + message + QStringLiteral("). ") + tr_("dc_err_dns_suffix"); });
}

void _CloudDnsPickerSheet::_returnUrl(const QString &host) {
    if (m_done) return;
    m_done = true;
    Q_EMIT picked(QStringLiteral("https://") + host);
    close();
}

void _CloudDnsPickerSheet::_back() {
    if (m_step == _PickStep::providers) return;
    ++m_generation; // a listing still running for the step we leave is dropped
    m_step = m_step == _PickStep::records ? _PickStep::domains : _PickStep::providers;
    m_error.clear();
    m_loading = false;
    rebuild();
}

QWidget *_CloudDnsPickerSheet::row(const QString &icon, const QString &title, const QString &subtitle, bool mono, bool bold,
                                   std::function<void()> tap, bool chevron) {
    const auto &c = AppTheme::colors();
    auto *r = new Kit::TapRow(std::move(tap));
    r->setCursor(Qt::PointingHandCursor);
    auto *h = new QHBoxLayout(r);
    h->setContentsMargins(8, 6, 8, 6);
    h->setSpacing(12);
    h->addWidget(Kit::iconLabel(icon, c.primary, 20));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    QLabel *t = Kit::label(title, c.onSurface, Kit::pt(10.5), bold ? QFont::Bold : QFont::DemiBold);
    t->setObjectName(QStringLiteral("cloudPickRowTitle"));
    texts->addWidget(t);
    QLabel *s = mono ? Kit::label(subtitle, c.secondaryText, AppTheme::monospaceFont(9)) : Kit::label(subtitle, c.secondaryText, Kit::pt(9));
    s->setObjectName(QStringLiteral("cloudPickRowSubtitle"));
    texts->addWidget(s);
    h->addLayout(texts, 1);
    if (chevron) h->addWidget(Kit::iconLabel(QStringLiteral("chevron_right"), c.secondaryText, 18));
    return r;
}

void _CloudDnsPickerSheet::rebuild() {
    rebuildBody();
    deployFitScroll(m_scroll, this, kCloudPickHeight);
}

void _CloudDnsPickerSheet::rebuildBody() {
    const auto &c = AppTheme::colors();
    m_backButton->setVisible(m_step != _PickStep::providers);
    m_title->setText(title());
    m_errorLine->setText(m_error);
    m_errorLine->setVisible(!m_error.isEmpty());
    Kit::clearLayout(m_body, Kit::ClearMode::Later);
    auto muted = [&](const QString &text) {
        QLabel *l = Kit::label(text, c.secondaryText, Kit::pt(10));
        l->setObjectName(QStringLiteral("cloudPickEmpty"));
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignCenter);
        m_body->addSpacing(12);
        m_body->addWidget(l);
        m_body->addSpacing(12);
    };
    if (m_loading) {
        auto *spin = new BusySpinner(28, c.primary);
        spin->setObjectName(QStringLiteral("cloudPickLoading"));
        m_body->addWidget(spin, 0, Qt::AlignCenter);
        return;
    }
    switch (m_step) {
    case _PickStep::providers:
        if (m_providers.isEmpty()) return muted(tr_("dc_no_cloud_account"));
        for (const CloudProviderModel &a : m_providers)
            m_body->addWidget(row(QStringLiteral("cloud"), a.name, a.type, false, false, [this, a] { _pickProvider(a); }, true));
        return;
    case _PickStep::domains:
        if (m_domains.isEmpty()) return muted(tr_("dc_no_domain"));
        for (const DomainItem &d : m_domains)
            m_body->addWidget(row(QStringLiteral("language"), d.name, d.status, false, false, [this, d] { _pickDomain(d); }, true));
        return;
    case _PickStep::records: {
        const QString domain = m_domain ? m_domain->name : QString();
        QWidget *main = row(QStringLiteral("public"), domain, tr_("dc_main_domain") + QStringLiteral(" → https://") + domain, false,
                            true, [this, domain] { _returnUrl(domain); }, false);
        main->setObjectName(QStringLiteral("cloudPickMainDomain"));
        m_body->addWidget(main);
        if (m_records.isEmpty()) return;
        QWidget *line = Kit::divider();
        line->setObjectName(QStringLiteral("cloudPickDivider"));
        m_body->addWidget(line);
        for (const DnsEntry &r : m_records) {
            const QString host = DeployCenterRules::hostFor(r, domain);
            QWidget *w = row(r.type == QLatin1String("CNAME") ? QStringLiteral("alt_route") : QStringLiteral("dns"), host,
                             r.type + QStringLiteral(" → ") + r.content, true, false, [this, host] { _returnUrl(host); }, false);
            w->setObjectName(QStringLiteral("cloudPickRecord"));
            m_body->addWidget(w);
        }
        return;
    }
    }
}
