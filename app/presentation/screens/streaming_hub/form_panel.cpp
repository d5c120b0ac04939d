#include "presentation/screens/streaming_hub/form_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/scroll_page.h"

namespace StreamingHub {

int portOr(const QString &text, int fallback) {
    bool ok = false;
    const int port = text.trimmed().toInt(&ok, 10);
    return ok ? port : fallback;
}

FormPanel::FormPanel(const QString &objectName, TunnelMixin::ProfileSource profiles, QWidget *parent)
    : BrokerPanel(std::move(profiles), parent) {
    setObjectName(objectName);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Kit::ScrollPage scroll = Kit::scrollPage(this, objectName + QStringLiteral("Scroll"));
    outer->addWidget(scroll.area);
    m_rows = new QVBoxLayout(scroll.page);
    m_rows->setContentsMargins(16, 16, 16, 16);
    m_rows->setSpacing(12);
    auto *status = new QHBoxLayout;
    status->setSpacing(8);
    m_dot = statusDot(false);
    status->addWidget(m_dot);
    m_statusText = Kit::label(tr_("stream_disconnected"), AppTheme::colors().onSurface, 13, QFont::DemiBold);
    status->addWidget(m_statusText);
    status->addStretch(1);
    m_rows->addLayout(status);
    connect(&tunnelChoice(), &TunnelMixin::changed, this, &FormPanel::changed);
}

void FormPanel::finishForm(std::function<void()> connectAction, std::function<void()> disconnectAction, QWidget *section) {
    m_rows->addWidget(tunnelChoice().sshDropdown());
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_connectBtn = btn(QStringLiteral("Connect"), QStringLiteral("power"), std::move(connectAction));
    m_disconnectBtn = btn(QStringLiteral("Disconnect"), QStringLiteral("power_off"), std::move(disconnectAction),
                          ButtonOptions{AppTheme::colors().error, false});
    buttons->addWidget(m_connectBtn);
    buttons->addWidget(m_disconnectBtn);
    buttons->addStretch(1);
    m_rows->addLayout(buttons);
    m_section = section;
    m_rows->addWidget(section);
    m_console = new Console(log());
    m_console->setFixedHeight(kConsoleHeight);
    m_rows->addWidget(m_console);
    m_rows->addStretch(1);
}

void FormPanel::redrawFrame(bool connected, bool busy, bool disconnectWhileBusy) {
    setStatusDot(m_dot, connected);
    m_statusText->setText(connected ? tr_("stream_connected") : tr_("stream_disconnected"));
    tunnelChoice().setEnabled(!connected);
    m_connectBtn->setVisible(!connected);
    m_connectBtn->setEnabled(!busy);
    m_connectBtn->setText(busy ? tr_("stream_connecting") : QStringLiteral("Connect"));
    m_disconnectBtn->setVisible(connected);
    m_disconnectBtn->setEnabled(disconnectWhileBusy || !busy);
    m_section->setVisible(connected);
    emit changed();
}

void FormPanel::changeEvent(QEvent *event) {
    BrokerPanel::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_shownDark)) {
        m_shownDark = AppTheme::isDark();
        Kit::setTextColor(m_statusText, AppTheme::colors().onSurface);
        tunnelChoice().setEnabled(tunnelChoice().enabled());
    }
}

void FormPanel::redraw() { redrawFrame(m_connected, m_connecting); }

QFuture<void> FormPanel::connectOnce(const std::function<QFuture<void>()> &attempt) {
    if (m_connecting || m_connected) return async::ready();
    m_connecting = true;
    redraw();
    QFuture<void> work = attempt();
    auto finished = async::startedPromise<void>();
    async::ended(work).then(this, [this, work, finished] {
        if (std::exception_ptr e = async::errorOf(work)) {
            add(QStringLiteral("✖ ") + displayMessage(e));
            (void)tunnelChoice().closeTunnel();
        }
        if (attached()) {
            m_connecting = false;
            redraw();
        }
        finished->finish();
    });
    return finished->future();
}

void FormPanel::runLogged(bool open, const std::function<void()> &command) {
    try {
        if (!open) throw AppException(tr_("stream_not_connected"));
        command();
    } catch (...) {
        add(QStringLiteral("✖ ") + displayMessage(std::current_exception()));
    }
}

void FormPanel::keepDraft(FieldBox *draft, FieldBox *target, const QString &summaryPrefix) {
    m_draft = draft;
    m_draftTarget = target;
    m_summaryPrefix = summaryPrefix;
    m_sent = draft->edit()->text();
}

void FormPanel::messageSent(const QString &target, const QString &text) {
    m_sent = text;
    add(QStringLiteral("→ [") + target + QStringLiteral("] ") + text);
}

void FormPanel::messageReceived(const QString &source, const QString &text) {
    add(QStringLiteral("← [") + source + QStringLiteral("] ") + text);
}

bool FormPanel::hasUnsavedChanges() const { return m_connected && m_draft && m_draft->edit()->text() != m_sent; }
QString FormPanel::unsavedSummary() const {
    return m_draftTarget ? m_summaryPrefix + m_draftTarget->edit()->text().trimmed() : QString();
}
void FormPanel::discardUnsavedChanges() {
    if (m_draft) m_draft->edit()->setText(m_sent);
}

} // namespace StreamingHub
