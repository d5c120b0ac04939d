#include "presentation/screens/vibe_session/vibe_terminal_pane.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/vibe_session/vibe_special_key_bar.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/terminal/terminal_view.h"

VibeTerminalPane::VibeTerminalPane(VibeRuntimeSession *session, std::function<void()> onRetry, QWidget *parent)
    : TerminalPane(session, parent), m_session(session), m_onRetry(std::move(onRetry)) {
    setObjectName(QStringLiteral("vibeTerminalPane"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#vibeTerminalPane { background: black; }"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_stack = new QStackedWidget(this);
    col->addWidget(m_stack, 1);

    m_terminalPage = new QWidget(m_stack);
    auto *tl = new QVBoxLayout(m_terminalPage);
    tl->setContentsMargins(0, 0, 0, 0);
    TerminalView *view = makeTerminalView(m_terminalPage);
    view->setObjectName(QStringLiteral("vibeTerminalView"));
    view->setTerminalFont(QStringLiteral("Source Code Pro"), 13);
    tl->addWidget(view);
    m_stack->addWidget(m_terminalPage);

    const auto &c = AppTheme::colors();
    m_errorPage = new QWidget(m_stack);
    m_errorPage->setObjectName(QStringLiteral("vibeErrorState"));
    m_errorPage->setAttribute(Qt::WA_StyledBackground);
    m_errorPage->setStyleSheet(QStringLiteral("#vibeErrorState { background: black; }"));
    auto *el = new QVBoxLayout(m_errorPage);
    el->setContentsMargins(32, 24, 32, 24);
    el->setSpacing(12);
    el->addStretch(1);
    el->addWidget(Kit::iconLabel(QStringLiteral("error_outline"), c.error, 48, m_errorPage), 0, Qt::AlignHCenter);
    m_errorTitle = Kit::label(tr_("vibe_connection_failed"), Qt::white, 16, QFont::Bold, m_errorPage);
    m_errorTitle->setObjectName(QStringLiteral("vibeErrorTitle"));
    el->addWidget(m_errorTitle, 0, Qt::AlignHCenter);
    m_errorText = new QLabel(m_errorPage);
    m_errorText->setObjectName(QStringLiteral("vibeErrorText"));
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSizeF(10);
    m_errorText->setFont(mono);
    m_errorText->setStyleSheet(QStringLiteral("color: #F87171;"));
    el->addWidget(m_errorText);
    auto *retry = Kit::pill(QColor(0x93C5FD), QStringLiteral("refresh"), QStringLiteral("Retry connect"), 0.22, 0.0, m_errorPage);
    retry->setObjectName(QStringLiteral("vibeRetryButton"));
    connect(retry, &QPushButton::clicked, this, [this] {
        if (m_onRetry) m_onRetry();
    });
    el->addWidget(retry, 0, Qt::AlignHCenter);
    el->addStretch(2);
    m_stack->addWidget(m_errorPage);

    m_keyBar = new VibeSpecialKeyBar([this](const QByteArray &bytes) { sendRaw(bytes); }, view, this);
    col->addWidget(m_keyBar);
    refresh();
}

bool VibeTerminalPane::showsErrorState() const { return m_stack->currentWidget() == m_errorPage; }

void VibeTerminalPane::refresh() {
    if (!m_session) return;
    const bool connected = m_session->isConnected();
    const bool failed = !m_session->error().isEmpty() && !connected;
    const bool closed = m_session->isClosedByHost();
    if (failed || closed) {
        m_errorTitle->setText(failed ? tr_("vibe_connection_failed") : tr_("vibe_session_closed"));
        // At most four lines of the reason, then an ellipsis.
        QStringList lines = (failed ? m_session->error() : m_session->endReason()).split(QLatin1Char('\n'));
        if (lines.size() > 4) {
            lines = lines.mid(0, 4);
            lines.last() += QStringLiteral("…");
        }
        m_errorText->setText(lines.join(QLatin1Char('\n')));
        m_stack->setCurrentWidget(m_errorPage);
    } else {
        m_stack->setCurrentWidget(m_terminalPage);
    }
    m_keyBar->setVisible(connected);
}

void VibeTerminalPane::sendRaw(const QByteArray &bytes) {
    if (m_session) m_session->sendBytes(bytes);
    focusTerminal(Qt::OtherFocusReason);
}

QByteArray VibeTerminalPane::directKey(const QKeyEvent &event) const {
    const bool plain = (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain || !m_session || !m_session->isConnected()) return {};
    if (event.key() == Qt::Key_Backspace) return QByteArray(1, '\x7f');
    if (event.key() == Qt::Key_Delete) return QByteArrayLiteral("\x1b[3~");
    return {};
}
