#include "presentation/screens/vibe_session/vibe_session_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/log.h"
#include "core/utils/store_registry.h"
#include "domain/services/vibe_session/vibe_runtime_session.h"
#include "platform/url_launcher.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/screens/vibe_session/vibe_preview_address.h"
#include "presentation/screens/vibe_session/vibe_terminal_pane.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/web_view/web_view.h"

namespace {
QFont vibeMono(qreal points) {
    QFont f(QStringLiteral("monospace"));
    f.setStyleHint(QFont::Monospace);
    f.setPointSizeF(points);
    return f;
}

QWidget *vibeDialogHost(QWidget *w) { return w->window() ? w->window() : w; }

// The dot of the status bar.
void vibeSetDot(QLabel *dot, const QColor &color) {
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(AppTheme::css(color)));
}
} // namespace

VibeSessionScreen::VibeSessionScreen(VibeProfileRef profile, SshProfile sshProfile, QWidget *parent)
    : QWidget(parent), m_profile(std::move(profile)), m_sshProfile(std::move(sshProfile)) {
    setObjectName(QStringLiteral("vibeSessionScreen"));
    if (!m_profile) m_profile = std::make_shared<VibeSessionProfile>();
    m_runtime = stores<ActiveSessionProvider>().ensureVibeSession(m_profile, m_sshProfile);
    attach();
    m_previewActive = m_profile->useEmbeddedPreview && m_profile->autoOpenPreview;

    setAttribute(Qt::WA_StyledBackground);
    const auto &c = AppTheme::colors();
    setStyleSheet(QStringLiteral("#vibeSessionScreen { background: %1; }").arg(AppTheme::css(c.surface)));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildAppBar());
    m_errorBand = new QLabel(this);
    m_errorBand->setObjectName(QStringLiteral("vibeErrorBand"));
    m_errorBand->setTextFormat(Qt::PlainText);
    m_errorBand->setWordWrap(true);
    m_errorBand->setStyleSheet(QStringLiteral("background: %1; color: %2; padding: 8px 16px;")
                                   .arg(AppTheme::css(c.errorContainer), AppTheme::css(c.onErrorContainer)));
    col->addWidget(m_errorBand);
    col->addWidget(buildStatusBar());

    m_bodyHost = new QWidget(this);
    m_body = new QHBoxLayout(m_bodyHost);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    m_terminalPane = new VibeTerminalPane(m_runtime.get(), [this] { retry(); }, m_bodyHost);
    m_divider = Kit::divider(m_bodyHost, c.outlineVariant, Qt::Vertical);
    m_divider->setFixedWidth(1);
    m_body->addWidget(m_terminalPane, 1);
    m_body->addWidget(m_divider);
    if (m_profile->useEmbeddedPreview) initWebView();
    m_previewPane = buildPreviewPane();
    m_body->addWidget(m_previewPane, 1);
    col->addWidget(m_bodyHost, 1);
    refresh();
    m_terminalPane->focusTerminal(Qt::OtherFocusReason);
}

VibeSessionScreen::~VibeSessionScreen() {
    if (m_runtime) m_runtime->clearCallbacks(this);
}

void VibeSessionScreen::attach() {
    QPointer<VibeSessionScreen> self(this);
    m_runtime->setCallbacks(
        this,
        [self] {
            if (self) self->refresh();
        },
        [self](const QString &address) {
            if (self) self->openPreview(address);
        });
}

QWidget *VibeSessionScreen::buildAppBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("vibeAppBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#vibeAppBar { background: %1; }").arg(AppTheme::css(c.topBarBackground)));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.topBarIcon, tr_("vibe_back_tooltip"), 20, bar);
    back->setObjectName(QStringLiteral("vibeBack"));
    connect(back, &QPushButton::clicked, this, [this] { emit backRequested(); });
    row->addWidget(back);
    auto *tile = Kit::iconTile(QStringLiteral("auto_awesome_motion"), Qt::white, 16, 28, 8, bar, QColor(0x8B5CF6));
    tile->setObjectName(QStringLiteral("vibeTile"));
    tile->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #8B5CF6, stop:1 #EC4899);"
                                       " border-radius: 8px;"));
    row->addWidget(tile);
    auto *alias = new ElidedLabel(m_profile->alias, bar);
    alias->setObjectName(QStringLiteral("vibeAlias"));
    Kit::applyStyle(alias, c.topBarTitle, 15, QFont::DemiBold);
    alias->setMinimumWidth(40);
    row->addWidget(alias);
    auto *chip = Kit::badge(VibeAi::label(m_profile->aiProvider), QColor(0xA78BFA), 11, QFont::DemiBold, {}, bar);
    chip->setObjectName(QStringLiteral("vibeProviderChip"));
    row->addWidget(chip);
    row->addStretch(1);

    m_openPreview = Kit::iconButton(QStringLiteral("open_in_browser"), c.topBarIcon,
                                    tr_("vibe_open_preview") + QStringLiteral(" (") + m_profile->previewUrl() + QLatin1Char(')'), 20, bar);
    m_openPreview->setObjectName(QStringLiteral("vibeOpenPreview"));
    connect(m_openPreview, &QPushButton::clicked, this, [this] { openPreview(m_profile->previewUrl()); });
    row->addWidget(m_openPreview);
    if (m_profile->useEmbeddedPreview) {
        m_paneToggle = Kit::iconButton(QStringLiteral("vertical_split"), c.topBarIcon, tr_("vibe_hide_preview"), 20, bar);
        m_paneToggle->setObjectName(QStringLiteral("vibePaneToggle"));
        connect(m_paneToggle, &QPushButton::clicked, this, [this] {
            m_paneShown = !m_paneShown;
            refresh();
        });
        row->addWidget(m_paneToggle);
    }
    m_restart = Kit::iconButton(QStringLiteral("restart_alt"), c.topBarIcon, QStringLiteral("Restart AI (cd + run command)"), 20, bar);
    m_restart->setObjectName(QStringLiteral("vibeRestart"));
    connect(m_restart, &QPushButton::clicked, this, [this] {
        if (m_runtime) m_runtime->restartCommand();
    });
    row->addWidget(m_restart);
    m_disconnect = Kit::iconButton(QStringLiteral("power_settings_new"), c.error, tr_("vibe_disconnect_tooltip"), 20, bar);
    m_disconnect->setObjectName(QStringLiteral("vibeDisconnect"));
    connect(m_disconnect, &QPushButton::clicked, this, [this] { confirmDisconnect(); });
    row->addWidget(m_disconnect);
    return bar;
}

QWidget *VibeSessionScreen::buildStatusBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("vibeStatusBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#vibeStatusBar { background: %1; }").arg(AppTheme::css(c.surfaceContainerLow)));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 4, 16, 4);
    row->setSpacing(8);
    m_statusDot = new QLabel(bar);
    m_statusDot->setObjectName(QStringLiteral("vibeStatusDot"));
    m_statusDot->setFixedSize(8, 8);
    row->addWidget(m_statusDot);
    m_statusText = Kit::label(QString(), c.mainText, 12, QFont::Medium, bar);
    m_statusText->setObjectName(QStringLiteral("vibeStatusText"));
    row->addWidget(m_statusText);
    row->addSpacing(12);
    m_portsIcon = Kit::iconLabel(QStringLiteral("cable"), c.secondaryText, 14, bar);
    row->addWidget(m_portsIcon);
    m_portsText = Kit::label(QString(), c.secondaryText, vibeMono(9), bar);
    m_portsText->setObjectName(QStringLiteral("vibePorts"));
    row->addWidget(m_portsText);
    row->addStretch(1);
    return bar;
}

QWidget *VibeSessionScreen::buildPreviewPane() {
    const auto &c = AppTheme::colors();
    auto *pane = new QWidget(m_bodyHost);
    pane->setObjectName(QStringLiteral("vibePreviewPane"));
    auto *col = new QVBoxLayout(pane);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *toolbar = new QWidget(pane);
    toolbar->setObjectName(QStringLiteral("vibePreviewToolbar"));
    toolbar->setAttribute(Qt::WA_StyledBackground);
    toolbar->setStyleSheet(QStringLiteral("#vibePreviewToolbar { background: %1; }").arg(AppTheme::css(c.surfaceContainer)));
    auto *row = new QHBoxLayout(toolbar);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    auto *reload = Kit::iconButton(QStringLiteral("refresh"), c.onSurfaceVariant, QStringLiteral("Reload"), 18, toolbar);
    reload->setObjectName(QStringLiteral("vibeReload"));
    connect(reload, &QPushButton::clicked, this, [this] {
        if (m_webView) m_webView->reload();
    });
    row->addWidget(reload);
    auto *box = new QWidget(toolbar);
    box->setObjectName(QStringLiteral("vibeAddressBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#vibeAddressBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(AppTheme::css(c.surfaceContainerHighest), AppTheme::css(c.outlineVariant)));
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(8, 2, 4, 2);
    boxRow->setSpacing(6);
    boxRow->addWidget(Kit::iconLabel(QStringLiteral("lock_open"), c.secondaryText, 14, box));
    m_address = new ElidedLabel(QString(), box);
    m_address->setObjectName(QStringLiteral("vibeAddress"));
    m_address->setFont(vibeMono(9));
    Kit::setTextColor(m_address, c.mainText);
    boxRow->addWidget(m_address, 1);
    auto *copy = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, QStringLiteral("Copy"), 16, box);
    copy->setObjectName(QStringLiteral("vibeCopyAddress"));
    connect(copy, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(m_runtime ? m_runtime->previewUrl() : QString());
        showSnack(tr_("vibe_url_copied"));
    });
    boxRow->addWidget(copy);
    auto *external = Kit::iconButton(QStringLiteral("open_in_new"), c.onSurfaceVariant, tr_("vibe_open_in_system_browser"), 16, box);
    external->setObjectName(QStringLiteral("vibeOpenExternal"));
    connect(external, &QPushButton::clicked, this, [this] {
        if (m_runtime) openInSystemBrowser(m_runtime->previewUrl());
    });
    boxRow->addWidget(external);
    row->addWidget(box, 1);
    col->addWidget(toolbar);

    m_webHost = new QWidget(pane);
    m_webHost->setObjectName(QStringLiteral("vibeWebHost"));
    m_webHost->installEventFilter(this);
    auto *webCol = new QVBoxLayout(m_webHost);
    webCol->setContentsMargins(0, 0, 0, 0);
    if (m_webView) {
        m_webView->setParent(m_webHost);
        webCol->addWidget(m_webView);
    }
    m_loadingLayer = new QWidget(m_webHost);
    m_loadingLayer->setObjectName(QStringLiteral("vibeLoadingLayer"));
    m_loadingLayer->setAttribute(Qt::WA_StyledBackground);
    m_loadingLayer->setStyleSheet(QStringLiteral("#vibeLoadingLayer { background: %1; }").arg(AppTheme::css(AppTheme::withOpacity(c.surface, 0.7))));
    auto *layerCol = new QVBoxLayout(m_loadingLayer);
    layerCol->addStretch(1);
    layerCol->addWidget(new BusySpinner(28, c.primary, m_loadingLayer), 0, Qt::AlignHCenter);
    layerCol->addStretch(1);
    col->addWidget(m_webHost, 1);
    return pane;
}

void VibeSessionScreen::initWebView() {
    if (m_webView) return;
    WebViewOptions options;
    options.webAddresses = true;
    m_webView = WebViews::create(options, m_webHost ? m_webHost : this);
    m_webView->setObjectName(QStringLiteral("vibeWebView"));
    QPointer<VibeSessionScreen> self(this);
    connect(m_webView, &WebView::loadFinished, this, [self](bool) {
        if (!self) return;
        self->m_pageLoaded = true;
        self->refresh();
    });
    if (m_webHost) {
        if (auto *l = qobject_cast<QVBoxLayout *>(m_webHost->layout())) l->insertWidget(0, m_webView);
        if (m_loadingLayer) m_loadingLayer->raise();
    }
}

bool VibeSessionScreen::previewPaneVisible() const { return m_previewPane && m_previewPane->isVisible(); }

void VibeSessionScreen::layoutBody() {
    const bool split = m_webView && m_previewActive && m_profile->useEmbeddedPreview && m_paneShown && width() >= kSplitWidth;
    m_previewPane->setVisible(split);
    m_divider->setVisible(split);
    if (m_loadingLayer) {
        m_loadingLayer->setGeometry(m_webHost->rect());
        m_loadingLayer->setVisible(!m_pageLoaded);
        m_loadingLayer->raise();
    }
}

void VibeSessionScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutBody();
    if (m_loadingLayer) m_loadingLayer->setGeometry(m_webHost->rect());
}

bool VibeSessionScreen::eventFilter(QObject *watched, QEvent *event) {
    // The spinner layer covers the page whatever size the pane takes.
    if (watched == m_webHost && event->type() == QEvent::Resize && m_loadingLayer) m_loadingLayer->setGeometry(m_webHost->rect());
    return QWidget::eventFilter(watched, event);
}

void VibeSessionScreen::refresh() {
    if (!m_runtime) return;
    const auto &c = AppTheme::colors();
    const VibeRuntimeSession &s = *m_runtime;
    const bool connected = s.isConnected();
    m_openPreview->setEnabled(connected);
    m_restart->setEnabled(connected);
    if (m_paneToggle) {
        m_paneToggle->setEnabled(connected);
        Kit::setButtonIcon(m_paneToggle, m_paneShown ? QStringLiteral("vertical_split") : QStringLiteral("view_compact"), c.topBarIcon, 20);
        m_paneToggle->setToolTip(m_paneShown ? tr_("vibe_hide_preview") : tr_("vibe_show_preview"));
    }
    m_errorBand->setText(s.error());
    m_errorBand->setVisible(!s.error().isEmpty());

    if (s.isConnecting()) {
        vibeSetDot(m_statusDot, QColor(0xF59E0B));
        m_statusText->setText(QStringLiteral("Connecting..."));
    } else if (connected) {
        vibeSetDot(m_statusDot, QColor(0x22C55E));
        m_statusText->setText(QStringLiteral("Connected · ") + m_sshProfile.username + QLatin1Char('@') + m_sshProfile.host);
    } else {
        vibeSetDot(m_statusDot, c.error);
        m_statusText->setText(QStringLiteral("Disconnected"));
    }
    QStringList ports;
    for (const auto &[port, status] : s.portStatus())
        ports << QLatin1Char(':') + QString::number(port) + (status == QLatin1String("ok") ? QString() : QStringLiteral("✗"));
    m_portsText->setText(ports.join(QLatin1Char(' ')));
    m_portsIcon->setVisible(!ports.isEmpty());
    m_portsText->setVisible(!ports.isEmpty());
    m_address->setFullText(s.previewUrl());
    m_terminalPane->refresh();
    layoutBody();
}

void VibeSessionScreen::openPreview(const QString &address) {
    if (!m_runtime) return;
    m_runtime->setPreviewUrl(address);
    refresh();
    if (!m_profile->useEmbeddedPreview) {
        openInSystemBrowser(address);
        return;
    }
    initWebView();
    m_previewActive = true;
    refresh();
    m_webView->loadUrl(QUrl(address));
}

void VibeSessionScreen::openInSystemBrowser(const QString &address) {
    if (address.trimmed().isEmpty()) {
        showUrlDialog(address, tr_("vibe_preview_url_empty"));
        return;
    }
    const QString fixed = VibePreviewAddress::normalize(address);
    if (fixed != address)
        wfLog("VibeSession") << QStringLiteral("URL auto-fixed: \"%1\" → \"%2\"").arg(address, fixed);
    const VibePreviewAddress::Parsed parsed = VibePreviewAddress::parse(fixed);
    if (!parsed.problem.isEmpty()) {
        showUrlDialog(fixed, tr_("vibe_url_invalid") + QStringLiteral(": ") + parsed.problem);
        return;
    }
    wfLog("VibeSession") << QStringLiteral("Open browser: %1 (scheme=%2, host=%3)").arg(fixed, parsed.url.scheme(), parsed.url.host());
    QString reason;
    try {
        if (!UrlLauncher::open(parsed.url)) reason = tr_("vibe_browser_open_refused");
    } catch (const AppException &e) {
        reason = e.message();
    } catch (const std::exception &e) {
        reason = QString::fromUtf8(e.what());
    }
    if (reason.isEmpty()) return;
    QGuiApplication::clipboard()->setText(fixed);
    showSnack(tr_("vibe_browser_open_failed") + QStringLiteral(" (") + reason + QStringLiteral("). ") + tr_("vibe_url_copied_dot"));
}

void VibeSessionScreen::showSnack(const QString &text) {
    if (!isVisible()) return;
    FloatingMessage::show(this, text, 3000);
}

void VibeSessionScreen::showUrlDialog(const QString &address, const QString &message) {
    if (!isVisible()) return;
    const auto &c = AppTheme::colors();
    auto *dialog = new CardDialog(vibeDialogHost(this), 460, QStringLiteral("vibeUrlDialog"));
    dialog->setTitle(QStringLiteral("open_in_browser"), QStringLiteral("Preview URL"));
    auto *msg = Kit::paragraph(message, c.mainText, 13);
    msg->setObjectName(QStringLiteral("vibeUrlDialogMessage"));
    dialog->content()->addWidget(msg);
    // A blank address reads as empty rather than as invisible blanks.
    auto *box = new QLabel(address.trimmed().isEmpty() ? tr_("vibe_empty") : address);
    box->setObjectName(QStringLiteral("vibeUrlDialogAddress"));
    box->setTextFormat(Qt::PlainText);
    box->setWordWrap(true);
    box->setFont(vibeMono(10));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 10px; color: %2;")
                           .arg(AppTheme::css(c.surfaceContainerHighest), AppTheme::css(c.mainText)));
    dialog->content()->addWidget(box);
    QPushButton *copy = Kit::outlinedButton(c.primary, QStringLiteral("content_copy"), QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("vibeUrlDialogCopy"));
    QPushButton *close = Kit::textButton(tr_("vibe_close"));
    close->setObjectName(QStringLiteral("vibeUrlDialogClose"));
    dialog->actions()->addStretch();
    dialog->actions()->addWidget(copy);
    dialog->actions()->addWidget(close);
    QPointer<VibeSessionScreen> self(this);
    QObject::connect(copy, &QPushButton::clicked, dialog, [dialog, address, self] {
        QGuiApplication::clipboard()->setText(address);
        dialog->close();
        if (self) self->showSnack(tr_("vibe_url_copied_clipboard_short"));
    });
    QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    dialog->open();
}

void VibeSessionScreen::confirmDisconnect() {
    const auto &c = AppTheme::colors();
    auto *dialog = new CardDialog(vibeDialogHost(this), 420, QStringLiteral("vibeDisconnectDialog"));
    dialog->setTitle(QStringLiteral("power_settings_new"), tr_("vibe_disconnect_confirm_title"), c.error);
    dialog->content()->addWidget(Kit::paragraph(tr_("vibe_disconnect_confirm_body"), c.mainText, 13));
    QPushButton *cancel = Kit::textButton(tr_("vibe_cancel"));
    cancel->setObjectName(QStringLiteral("vibeDisconnectCancel"));
    QPushButton *yes = Kit::filledButton(c.error, QString(), QStringLiteral("Disconnect"));
    yes->setObjectName(QStringLiteral("vibeDisconnectConfirm"));
    dialog->actions()->addStretch();
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(yes);
    QPointer<VibeSessionScreen> self(this);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    QObject::connect(yes, &QPushButton::clicked, dialog, [dialog, self] {
        dialog->close();
        if (!self || !self->isVisible()) return;
        const QString id = self->m_profile->id;
        stores<ActiveSessionProvider>().removeVibeSession(id).then(self, [self] {
            if (self && self->isVisible()) emit self->backRequested();
        });
    });
    dialog->open();
}

void VibeSessionScreen::retry() {
    QPointer<VibeSessionScreen> self(this);
    if (m_runtime) m_runtime->clearCallbacks(this);
    stores<ActiveSessionProvider>().removeVibeSession(m_profile->id).then(this, [self] {
        if (!self || !self->isVisible()) return;
        self->m_runtime = stores<ActiveSessionProvider>().ensureVibeSession(self->m_profile, self->m_sshProfile);
        self->attach();
        auto *old = self->m_terminalPane;
        self->m_terminalPane = new VibeTerminalPane(self->m_runtime.get(), [p = self.data()] { p->retry(); }, self->m_bodyHost);
        self->m_body->replaceWidget(old, self->m_terminalPane);
        self->m_body->setStretchFactor(self->m_terminalPane, 1);
        old->deleteLater();
        self->m_terminalPane->show();
        self->refresh();
        self->m_terminalPane->focusTerminal(Qt::OtherFocusReason);
    });
}
