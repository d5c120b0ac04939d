#include "presentation/screens/streaming_hub/ssh_choice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/ssh/ssh_tunnel.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/streaming_hub/hub_parts.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

namespace StreamingHub {

namespace {
const QColor kChosenGreen = QColor::fromRgba(kDotConnected);

// A box that reacts to a press (the control itself; the clear button takes its own presses).
class PressBox : public QFrame {
public:
    std::function<void()> onPress;

protected:
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && onPress) onPress();
        QFrame::mousePressEvent(event);
    }
};
} // namespace

QString profileEndpoint(const ConnectionProfile &profile) {
    if (profile.isSshOnly()) return profile.host + QLatin1Char(':') + QString::number(profile.port);
    const QString host = profile.sshHost && !profile.sshHost->isEmpty() ? *profile.sshHost : profile.host;
    return host + QLatin1Char(':') + QString::number(profile.sshPort);
}

QList<ConnectionProfile> eligibleProfiles(const QList<ConnectionProfile> &profiles) {
    QList<ConnectionProfile> out;
    for (const ConnectionProfile &p : profiles)
        if (p.isSshOnly() || p.useSsh || (p.sshHost && !p.sshHost->isEmpty())) out.append(p);
    return out;
}

bool matchesQuery(const ConnectionProfile &profile, const QString &query) {
    if (query.isEmpty()) return true;
    const QString text = profile.alias + QLatin1Char(' ') + profileEndpoint(profile) + QLatin1Char(' ') + profile.engine;
    return text.toLower().contains(query.toLower());
}

// ---- the picker ----

SshPickerDialog::SshPickerDialog(QWidget *host, QList<ConnectionProfile> eligible, std::optional<QString> chosenId, Closed closed)
    : CardDialog(host, 520, QStringLiteral("sshPickerDialog")), m_eligible(std::move(eligible)), m_chosenId(std::move(chosenId)),
      m_closed(std::move(closed)) {
    setSteadyHeight(560);
    const auto &c = AppTheme::colors();
    QHBoxLayout *title = setTitle(QStringLiteral("vpn_lock"), tr_("stream_pick_ssh_connection"));
    QPushButton *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString());
    close->setObjectName(QStringLiteral("sshPickerClose"));
    title->addWidget(close);
    connect(close, &QPushButton::clicked, this, &SshPickerDialog::dismiss);

    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("sshPickerSearch"));
    m_search->setPlaceholderText(tr_("stream_search_hint"));
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), c.onSurfaceVariant, 18), QLineEdit::LeadingPosition);
    content()->addWidget(m_search);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("sshPickerList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMinimumHeight(360);
    m_list->setIconSize(QSize(20, 20));
    content()->addWidget(m_list, 1);
    connect(m_search, &QLineEdit::textChanged, this, &SshPickerDialog::refilter);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { choose(m_list->row(item)); });
    connect(this, &ModalOverlay::closed, this, [this] {
        if (m_closed) m_closed(m_result);
    });
    refilter();
    open();
    m_search->setFocus();
}

void SshPickerDialog::refilter() {
    const auto &c = AppTheme::colors();
    m_list->clear();
    m_listed.clear();
    for (const ConnectionProfile &p : m_eligible)
        if (matchesQuery(p, m_search->text())) m_listed.append(p);
    const QIcon check = MaterialIcons::icon(QStringLiteral("check"), QColor::fromRgba(kAccent), 18);
    auto *direct = new QListWidgetItem(MaterialIcons::icon(QStringLiteral("link_off"), c.onSurfaceVariant, 20),
                                       tr_("stream_direct_no_ssh"), m_list);
    direct->setData(Qt::UserRole + 1, !m_chosenId.has_value());
    if (!m_chosenId) direct->setData(Qt::DecorationRole, QVariant()), direct->setIcon(check);
    for (const ConnectionProfile &p : m_listed) {
        const bool chosen = m_chosenId && *m_chosenId == p.id;
        auto *item = new QListWidgetItem(m_list);
        item->setIcon(chosen ? check
                             : MaterialIcons::icon(p.isSshOnly() ? QStringLiteral("terminal") : QStringLiteral("storage"),
                                                   c.onSurfaceVariant, 20));
        item->setText(p.alias + QLatin1Char('\n') + profileEndpoint(p));
        item->setData(Qt::UserRole + 1, chosen);
        item->setToolTip(p.engine);
    }
    if (m_listed.isEmpty()) {
        auto *none = new QListWidgetItem(tr_("stream_no_results"), m_list);
        none->setTextAlignment(Qt::AlignCenter);
        none->setFlags(Qt::ItemIsEnabled);
        none->setForeground(c.onSurfaceVariant);
    }
}

QStringList SshPickerDialog::rowTexts() const {
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i) out << m_list->item(i)->text().section(QLatin1Char('\n'), 0, 0);
    return out;
}

void SshPickerDialog::choose(int row) {
    if (row == 0) {
        m_result = SshPick{std::nullopt, kDirectMarker};
    } else if (row - 1 < m_listed.size()) {
        m_result = SshPick{m_listed.at(row - 1), QString()};
    } else {
        return; // the no-results line
    }
    close();
}

void SshPickerDialog::dismiss() {
    m_result.reset();
    close();
}

// ---- the choice and the tunnel ----

TunnelMixin::TunnelMixin(QWidget *panel, ProfileSource profiles) : QObject(panel), m_panel(panel), m_profiles(std::move(profiles)) {
    if (!m_profiles) m_profiles = [] { return stores<ConnectionProvider>().profiles(); };
}

TunnelMixin::~TunnelMixin() = default; // the tunnel closes without waiting

void TunnelMixin::setSshProfile(std::optional<ConnectionProfile> profile) {
    m_profile = std::move(profile);
    restyle();
    emit changed();
}

QWidget *TunnelMixin::sshDropdown() {
    if (m_box) return m_box;
    auto *box = new PressBox;
    box->setObjectName(QStringLiteral("sshDropdown"));
    box->onPress = [this] { pickSsh(); };
    box->setCursor(Qt::PointingHandCursor);
    m_box = box;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(10, 6, 6, 6);
    row->setSpacing(8);
    m_icon = Kit::iconLabel(QStringLiteral("vpn_lock"), AppTheme::colors().onSurfaceVariant, 18);
    row->addWidget(m_icon);
    row->addWidget(Kit::label(QStringLiteral("Via SSH"), AppTheme::colors().onSurfaceVariant, 12, QFont::DemiBold));
    m_choice = Kit::styled(new ElidedLabel(QString()), AppTheme::colors().onSurface, 12);
    m_choice->setObjectName(QStringLiteral("sshChoice"));
    row->addWidget(m_choice, 1);
    m_clear = Kit::iconButton(QStringLiteral("close"), AppTheme::colors().onSurfaceVariant, QString(), 16);
    m_clear->setObjectName(QStringLiteral("sshClear"));
    connect(m_clear, &QPushButton::clicked, this, [this] { setSshProfile(std::nullopt); });
    row->addWidget(m_clear);
    m_chevron = Kit::iconLabel(QStringLiteral("arrow_drop_down"), AppTheme::colors().onSurfaceVariant, 20);
    row->addWidget(m_chevron);
    restyle();
    return m_box;
}

void TunnelMixin::setEnabled(bool enabled) {
    m_enabled = enabled;
    restyle();
}

QString TunnelMixin::choiceText() const {
    return m_profile ? m_profile->alias + QStringLiteral(" — ") + profileEndpoint(*m_profile) : tr_("stream_direct_no_ssh");
}

bool TunnelMixin::clearShown() const { return m_profile.has_value() && m_enabled; }

void TunnelMixin::restyle() {
    if (!m_box) return;
    const auto &c = AppTheme::colors();
    const QColor tone = m_profile ? kChosenGreen : c.onSurfaceVariant;
    const QColor border = m_profile ? AppTheme::withOpacity(kChosenGreen, 0.5) : c.outlineVariant;
    m_box->setStyleSheet(QStringLiteral("#sshDropdown { border: 1px solid %1; border-radius: 8px; }").arg(AppTheme::css(border)));
    Kit::setIcon(m_icon, QStringLiteral("vpn_lock"), tone, 18);
    m_choice->setFullText(choiceText());
    m_clear->setVisible(clearShown());
    m_chevron->setVisible(!clearShown());
    m_box->setCursor(m_enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TunnelMixin::pickSsh() {
    if (!m_enabled || m_picker) return;
    QPointer<TunnelMixin> self(this);
    std::optional<QString> chosen = m_profile ? std::optional<QString>(m_profile->id) : std::nullopt;
    m_picker = new SshPickerDialog(m_panel, eligibleProfiles(m_profiles()), chosen, [self](const std::optional<SshPick> &pick) {
        if (!self) return; // the panel went meanwhile
        self->m_picker = nullptr;
        if (pick) self->setSshProfile(pick->profile); // a dismissal changes nothing
    });
}

QFuture<QPair<QString, int>> TunnelMixin::resolveEndpoint(const QString &host, int port) {
    if (!m_profile) return async::ready(qMakePair(host, port));
    // One tunnel per panel: one left from an earlier, failed or dropped connection goes first.
    (void)closeTunnel();
    m_tunnel = std::make_unique<SshTunnel>();
    return m_tunnel->open(*m_profile, host, port).then(this, [](int local) { return qMakePair(SshTunnel::host(), local); });
}

QFuture<void> TunnelMixin::closeTunnel() {
    std::shared_ptr<SshTunnel> tunnel = releaseTunnel();
    if (!tunnel) return async::ready();
    return tunnel->close().then([tunnel] {});
}

std::shared_ptr<SshTunnel> TunnelMixin::releaseTunnel() { return std::shared_ptr<SshTunnel>(m_tunnel.release()); }

QString TunnelMixin::sshSuffix() const { return m_profile ? QStringLiteral(" (via SSH ") + m_profile->alias + QLatin1Char(')') : QString(); }

} // namespace StreamingHub
