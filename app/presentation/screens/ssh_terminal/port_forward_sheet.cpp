#include "presentation/screens/ssh_terminal/port_forward_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/ssh/ssh_exception.h"
#include "domain/services/ssh/ssh_port_forward.h"
#include "domain/services/ssh/ssh_terminal_session.h"
#include "presentation/screens/ssh_terminal/port_forward_dialog.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {
const QColor kForwardGreen = QColor::fromRgba(0xFF10B981);

// A listener that could not be set up reads as its own message; anything else as its text form.
QString openFailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SshException &e) {
        if (e.stage() == SshException::Stage::Channel) return e.message();
    } catch (...) {
    }
    return exceptionText(failure);
}
} // namespace

PortForwardSheet::PortForwardSheet(QWidget *host, std::shared_ptr<SshTerminalSession> session, Toast toast)
    : OverlayPanel(host, Placement::bottomSheet, QSize(900, 4000), kHeight, 20), m_session(std::move(session)),
      m_toast(std::move(toast)) {
    setObjectName(QStringLiteral("portForwardSheet"));
    const auto &c = AppTheme::colors();
    QVBoxLayout *col = bodyLayout();
    col->setContentsMargins(16, 6, 16, 12);
    col->setSpacing(10);
    col->addWidget(new SheetHandle(this, 0.3, 0.9), 0, Qt::AlignHCenter);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(Kit::iconLabel(QStringLiteral("swap_horiz"), c.primary, 22, body()));
    head->addWidget(Kit::label(tr_("sshterm_pf_title"), c.onSurface, Kit::labelFont(16, QFont::Bold), body()), 1);
    auto *add = Kit::iconButton(QStringLiteral("add"), c.primary, tr_("sshterm_pf_add"), 22, body());
    add->setObjectName(QStringLiteral("pfAdd"));
    connect(add, &QPushButton::clicked, this, [this] { (void)addForward(); });
    head->addWidget(add);
    col->addLayout(head);

    auto *scroll = new QScrollArea(body());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *list = new QWidget;
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(6);
    scroll->setWidget(list);
    col->addWidget(scroll, 1);
    rebuild();
}

QString PortForwardSheet::rowText(const SshPortForward &forward) {
    return QStringLiteral("127.0.0.1:") + QString::number(forward.actualPort()) + QStringLiteral("  →  ") + forward.remoteHost() +
           QLatin1Char(':') + QString::number(forward.remotePort());
}

void PortForwardSheet::rebuild() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_list);
    QWidget *list = m_list->parentWidget();
    const auto forwards = m_session->forwards();
    if (forwards.isEmpty()) {
        auto *none = Kit::label(tr_("sshterm_pf_none"), c.onSurfaceVariant, 14, QFont::Normal, list);
        none->setObjectName(QStringLiteral("pfNone"));
        none->setAlignment(Qt::AlignCenter);
        m_list->addStretch(1);
        m_list->addWidget(none);
    }
    for (const auto &f : forwards) {
        auto *row = new QWidget(list);
        row->setObjectName(QStringLiteral("pfRow"));
        row->setAttribute(Qt::WA_StyledBackground);
        row->setStyleSheet(QStringLiteral("#pfRow { background: %1; border-radius: 10px; }")
                               .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.05))));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 6, 6, 6);
        line->setSpacing(10);
        line->addWidget(Kit::iconLabel(QStringLiteral("lan"), kForwardGreen, 18, row));
        auto *text = Kit::label(rowText(*f), c.onSurface, QFont(AppTheme::monospaceFont(11)), row);
        text->setObjectName(QStringLiteral("pfRowText"));
        line->addWidget(text, 1);
        auto *remove = Kit::iconButton(QStringLiteral("close"), c.error, QString(), 18, row);
        remove->setObjectName(QStringLiteral("pfRowRemove"));
        connect(remove, &QPushButton::clicked, this, [this, f] { (void)removeForward(f); });
        line->addWidget(remove);
        m_list->addWidget(row);
    }
    m_list->addStretch(1);
    Q_EMIT rebuilt();
}

QFuture<void> PortForwardSheet::addForward() {
    auto done = async::startedPromise<void>();
    showPortForwardDialog(this).then(this, [this, done](const std::optional<PortForwardSpec> &spec) {
        if (!spec) {
            done->finish();
            return;
        }
        const auto opening = SshPortForward::open(m_session->client(), spec->localPort, spec->remoteHost, spec->remotePort);
        // The forward belongs to the session: it is kept even when the sheet has closed meanwhile.
        std::shared_ptr<SshTerminalSession> session = m_session;
        async::ended(opening).then(session.get(), [session, sheet = QPointer<PortForwardSheet>(this), toast = m_toast, done, opening] {
            try {
                const std::shared_ptr<SshPortForward> forward = QFuture<std::shared_ptr<SshPortForward>>(opening).result();
                session->addForward(forward);
                if (sheet) sheet->rebuild();
                toast(tr_("sshterm_pf_opened") + QStringLiteral("127.0.0.1:") + QString::number(forward->actualPort()) +
                      QStringLiteral(" → ") + forward->remoteHost() + QLatin1Char(':') + QString::number(forward->remotePort()));
            } catch (...) {
                toast(tr_("sshterm_pf_bind_failed") + openFailureText(std::current_exception()));
            }
            done->finish();
        });
    });
    return done->future();
}

QFuture<void> PortForwardSheet::removeForward(const std::shared_ptr<SshPortForward> &forward) {
    auto done = async::startedPromise<void>();
    async::ended(forward->close()).then(this, [this, done, forward] {
        m_session->removeForward(forward);
        rebuild();
        done->finish();
    });
    return done->future();
}
