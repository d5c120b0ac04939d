#include "presentation/screens/ssh_terminal/port_forward_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <limits>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/terminal/terminal_tool_style.h"

namespace PortForwardInput {

std::optional<int> parsePort(const QString &text) {
    QStringView t = QStringView(text).trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) {
        negative = t.front() == QLatin1Char('-');
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(QLatin1String("0x"))) {
        base = 16;
        t = t.mid(2);
    }
    if (t.isEmpty()) return std::nullopt;
    for (QChar ch : t) {
        const bool digit = ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
        const bool hex = (ch >= QLatin1Char('a') && ch <= QLatin1Char('f')) || (ch >= QLatin1Char('A') && ch <= QLatin1Char('F'));
        if (!digit && !(base == 16 && hex)) return std::nullopt;
    }
    bool ok = false;
    const qint64 magnitude = t.toLongLong(&ok, base);
    if (!ok) return std::nullopt;
    const qint64 value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
    return int(value);
}

std::optional<PortForwardSpec> read(const QString &local, const QString &host, const QString &remote) {
    const auto localPort = parsePort(local);
    const auto remotePort = parsePort(remote);
    const QString remoteHost = host.trimmed();
    if (!localPort || !remotePort || remoteHost.isEmpty()) return std::nullopt;
    return PortForwardSpec{*localPort, remoteHost, *remotePort};
}

} // namespace PortForwardInput

QFuture<std::optional<PortForwardSpec>> showPortForwardDialog(QWidget *host) {
    const auto &c = AppTheme::colors();
    auto *card = new CardDialog(host, 380, QStringLiteral("portForwardDialog"));
    card->setTitle(QString(), tr_("sshterm_pf_add"));
    auto field = [&](const char *label, const QString &objectName, const QString &text, bool numeric) {
        card->content()->addWidget(Kit::label(tr_(label), c.onSurfaceVariant, Kit::pt(9), QFont::DemiBold));
        auto *edit = new QLineEdit(text);
        edit->setObjectName(objectName);
        edit->setStyleSheet(TerminalToolStyle::field());
        if (numeric) edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        card->content()->addWidget(edit);
        return edit;
    };
    QLineEdit *local = field("sshterm_pf_local", QStringLiteral("pfLocalPort"), QString(), true);
    QLineEdit *remoteHost = field("sshterm_pf_remote_host", QStringLiteral("pfRemoteHost"), QStringLiteral("127.0.0.1"), false);
    QLineEdit *remotePort = field("sshterm_pf_remote_port", QStringLiteral("pfRemotePort"), QString(), true);

    auto promise = async::startedPromise<std::optional<PortForwardSpec>>();
    auto answer = [promise, given = std::make_shared<bool>(false)](std::optional<PortForwardSpec> spec) {
        if (std::exchange(*given, true)) return;
        promise->addResult(std::move(spec));
        promise->finish();
    };
    QObject::connect(card, &ModalOverlay::closed, [answer] { answer(std::nullopt); });
    QObject::connect(card, &QObject::destroyed, [answer] { answer(std::nullopt); });
    auto *cancel = Kit::textButton(tr_("sshterm_cancel"));
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    QObject::connect(cancel, &QPushButton::clicked, card, [card, answer] {
        answer(std::nullopt);
        card->close();
    });
    auto *open = Kit::filledButton(c.primary, QString(), tr_("sshterm_pf_open"));
    open->setObjectName(QStringLiteral("dialogConfirm"));
    QObject::connect(open, &QPushButton::clicked, card, [card, answer, local, remoteHost, remotePort] {
        const auto spec = PortForwardInput::read(local->text(), remoteHost->text(), remotePort->text());
        if (!spec) return; // stays open, no message
        answer(spec);
        card->close();
    });
    card->actions()->addWidget(cancel);
    card->actions()->addWidget(open);
    card->open();
    local->setFocus();
    QTimer::singleShot(0, local, [local] { local->setFocus(); });
    return promise->future();
}
