#include "presentation/screens/deploy_center/cloud_dns_picker_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "domain/services/cloud_dns/cloud_account_store.h"
#include "domain/services/security/secure_store.h"
#include "presentation/screens/deploy_center/deploy_center_rules.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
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
    : _DeployPickerSheet(host, QStringLiteral("cloudDnsPicker"), QStringLiteral("cloudPick"), QStringLiteral("cloud"),
                         kCloudPickHeight),
      m_api(std::move(endpoints)) {
    addList();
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

void _CloudDnsPickerSheet::_loadProviders() {
    const int gen = startLoading();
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
    startLoading();
    m_account = account;
    m_step = _PickStep::domains;
    m_domains.clear();
    rebuild();
    loadStep(
        m_api.domains(account), [this](const QList<DomainItem> &domains) { m_domains = domains; },
        [](const QString &message) { return tr_("dc_err_fetch_domain") + QStringLiteral(": ") + message; });
}

void _CloudDnsPickerSheet::_pickDomain(const DomainItem &domain) {
    if (!m_account) return;
    startLoading();
    m_domain = domain;
    m_step = _PickStep::records;
    m_records.clear();
    rebuild();
    loadStep(
        m_api.records(*m_account, domain),
        [this](const QList<DnsEntry> &records) { m_records = DeployCenterRules::hostRecords(records); },
        [](const QString &message) {
            return tr_("dc_err_dns_prefix") + QStringLiteral(" (") + message + QStringLiteral("). ") + tr_("dc_err_dns_suffix");
        });
}

void _CloudDnsPickerSheet::_returnUrl(const QString &host) {
    if (m_done) return;
    m_done = true;
    Q_EMIT picked(QStringLiteral("https://") + host);
    close();
}

void _CloudDnsPickerSheet::stepBack() { m_step = m_step == _PickStep::records ? _PickStep::domains : _PickStep::providers; }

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

void _CloudDnsPickerSheet::showStep() { m_title->setText(title()); }

void _CloudDnsPickerSheet::fillBody() {
    auto muted = [this](const QString &text) {
        addMuted(text);
        m_body->addSpacing(12);
    };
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
