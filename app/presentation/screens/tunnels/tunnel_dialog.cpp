#include "presentation/screens/tunnels/tunnel_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/services/tunnels/reverse_tunnel_service.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/toggle_switch.h"

namespace {
const QString kTunnelLocalBind = QStringLiteral("127.0.0.1");
const QString kTunnelPublicBind = QStringLiteral("0.0.0.0");

int tunnelPortOr(const QString &text, int fallback) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : fallback;
}
} // namespace

TunnelDialog::TunnelDialog(QWidget *host, std::optional<TunnelConfig> config, QList<SshProfile> profiles, int suggestedRemotePort)
    : CardDialog(host, kWidth, QStringLiteral("tunnelDialog")), m_new(!config), m_profiles(std::move(profiles)) {
    if (config) {
        m_c = *config;
    } else {
        m_c = TunnelConfig::create();
        m_c.remotePort = suggestedRemotePort;
    }
    if (m_c.sshProfileId.isEmpty() && !m_profiles.isEmpty()) m_c.sshProfileId = m_profiles.first().id;

    const auto &c = AppTheme::colors();
    setTitle(QStringLiteral("swap_calls"), tr_(m_new ? "tun_add" : "tun_edit"));
    QVBoxLayout *body = content();
    body->setSpacing(10);

    m_label = field(QStringLiteral("tun_field_label"), QStringLiteral("Webhook Midtrans"), false);
    m_label->setObjectName(QStringLiteral("tunnelLabelField"));
    m_label->setText(m_c.label);

    body->addWidget(Kit::label(tr_("tun_field_ssh"), c.secondaryText, Kit::pt(10)));
    m_profile = new QComboBox;
    m_profile->setObjectName(QStringLiteral("tunnelProfileField"));
    for (const SshProfile &p : m_profiles)
        m_profile->addItem(p.alias + QStringLiteral("  —  ") + p.username + QLatin1Char('@') + p.host, p.id);
    m_profile->setCurrentIndex(m_profile->findData(m_c.sshProfileId));
    connect(m_profile, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_c.sshProfileId = i < 0 ? QString() : m_profile->itemData(i).toString();
    });
    body->addWidget(m_profile);

    auto *ports = new QHBoxLayout;
    ports->setSpacing(10);
    auto *localBox = new QVBoxLayout;
    auto *remoteBox = new QVBoxLayout;
    ports->addLayout(localBox, 1);
    ports->addLayout(remoteBox, 1);
    body->addLayout(ports);
    auto portField = [this, &c](QVBoxLayout *box, const char *key, const QString &hint) {
        box->addWidget(Kit::label(tr_(key), c.secondaryText, Kit::pt(10)));
        auto *edit = new QLineEdit;
        edit->setPlaceholderText(hint);
        edit->setFont(Kit::bodyFont(Kit::pt(13)));
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        connect(edit, &QLineEdit::textChanged, edit, [edit](const QString &text) {
            const QString digits = digitsOnly(text);
            if (digits == text) return;
            const int cursor = int(digitsOnly(text.left(edit->cursorPosition())).size());
            edit->setText(digits);
            edit->setCursorPosition(cursor);
        });
        box->addWidget(edit);
        return edit;
    };
    m_localPort = portField(localBox, "tun_field_local_port", QStringLiteral("8000"));
    m_localPort->setObjectName(QStringLiteral("tunnelLocalPortField"));
    m_localPort->setText(QString::number(m_c.localPort));
    m_remotePort = portField(remoteBox, "tun_field_remote_port", QStringLiteral("9000"));
    m_remotePort->setObjectName(QStringLiteral("tunnelRemotePortField"));
    m_remotePort->setText(QString::number(m_c.remotePort));

    m_publicUrl = field(QStringLiteral("tun_field_public_url"), QStringLiteral("https://") + TunnelRecipes::kExampleHost, false);
    m_publicUrl->setObjectName(QStringLiteral("tunnelPublicUrlField"));
    m_publicUrl->setText(m_c.publicUrl);

    // The bind choice: two segments; "localhost" shows as the public one.
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_bind = new QButtonGroup(this);
    m_bind->setExclusive(true);
    const struct {
        const char *key;
        QString value;
        const char *name;
    } choices[] = {{"tun_bind_local", kTunnelLocalBind, "tunnelBindLocal"}, {"tun_bind_public", kTunnelPublicBind, "tunnelBindPublic"}};
    for (const auto &choice : choices) {
        auto *b = new QPushButton(Kit::buttonText(tr_(choice.key)));
        b->setObjectName(QString::fromLatin1(choice.name));
        b->setCheckable(true);
        b->setProperty("bindValue", choice.value);
        b->setStyleSheet(QStringLiteral("QPushButton{padding:6px 12px;border:1px solid %1;background:transparent;color:%2;}"
                                        "QPushButton:checked{background:%3;color:%4;}")
                             .arg(AppTheme::css(c.outline), AppTheme::css(c.onSurface), AppTheme::css(c.secondaryContainer),
                                  AppTheme::css(c.onSecondaryContainer)));
        m_bind->addButton(b);
        segments->addWidget(b, 1);
    }
    (m_c.remoteBind == kTunnelLocalBind ? m_bind->buttons()[0] : m_bind->buttons()[1])->setChecked(true);
    connect(m_bind, &QButtonGroup::buttonClicked, this, [this](QAbstractButton *b) {
        m_c.remoteBind = b->property("bindValue").toString();
        updateHint();
    });
    body->addLayout(segments);
    m_bindHint = Kit::paragraph(QString(), c.secondaryText, Kit::pt(9.5));
    m_bindHint->setObjectName(QStringLiteral("tunnelBindHint"));
    body->addWidget(m_bindHint);
    updateHint();

    auto *inspectRow = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(Kit::label(tr_("tun_inspect"), c.onSurface, Kit::pt(11), QFont::DemiBold));
    texts->addWidget(Kit::paragraph(tr_("tun_inspect_hint"), c.secondaryText, Kit::pt(9.5)));
    inspectRow->addLayout(texts, 1);
    m_inspect = new ToggleSwitch(m_c.inspect);
    m_inspect->setObjectName(QStringLiteral("tunnelInspectSwitch"));
    connect(m_inspect, &QAbstractButton::clicked, this, [this](bool on) { m_c.inspect = on; });
    inspectRow->addWidget(m_inspect, 0, Qt::AlignVCenter);
    body->addLayout(inspectRow);

    auto *cancel = Kit::textButton(tr_("btn_cancel"));
    cancel->setObjectName(QStringLiteral("tunnelDialogCancel"));
    auto *ok = Kit::filledButton(c.primary, QString(), tr_("os_save"));
    ok->setObjectName(QStringLiteral("tunnelDialogSave"));
    actions()->addWidget(cancel);
    actions()->addWidget(ok);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(ok, &QPushButton::clicked, this, &TunnelDialog::save);
    m_opened = state();
}

QLineEdit *TunnelDialog::field(const QString &labelKey, const QString &hint, bool number) {
    content()->addWidget(Kit::label(AppStrings::of(labelKey), AppTheme::colors().secondaryText, Kit::pt(10)));
    auto *edit = new QLineEdit;
    if (!hint.isEmpty()) edit->setPlaceholderText(hint);
    edit->setFont(Kit::bodyFont(Kit::pt(13)));
    if (number) edit->setInputMethodHints(Qt::ImhDigitsOnly);
    content()->addWidget(edit);
    return edit;
}

QString TunnelDialog::digitsOnly(const QString &text) {
    QString out;
    for (QChar ch : text)
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) out += ch;
    return out;
}

void TunnelDialog::updateHint() {
    m_bindHint->setText(tr_(m_c.needsGatewayPorts() ? "tun_bind_public_hint" : "tun_bind_local_hint"));
}

QStringList TunnelDialog::state() const {
    return {m_label->text(), m_localPort->text(), m_remotePort->text(), m_publicUrl->text(), m_c.sshProfileId, m_c.remoteBind,
            m_c.inspect ? QStringLiteral("1") : QStringLiteral("0")};
}

void TunnelDialog::save() {
    const QString label = m_label->text().trimmed();
    m_c.label = label.isEmpty() ? QStringLiteral("Tunnel") : label;
    m_c.localPort = tunnelPortOr(m_localPort->text(), 8000);
    m_c.remotePort = tunnelPortOr(m_remotePort->text(), 9000);
    m_c.publicUrl = m_publicUrl->text().trimmed();
    m_opened = state(); // nothing left to ask about
    auto saved = std::move(m_saved);
    const TunnelConfig result = m_c;
    close();
    if (saved) saved(result);
}

bool TunnelDialog::hasUnsavedChanges() const { return state() != m_opened; }

QString TunnelDialog::unsavedSummary() const {
    return tr_(m_new ? "tun_add" : "tun_edit") + QStringLiteral(": ") + m_label->text().trimmed();
}

QFuture<bool> TunnelDialog::saveUnsavedChanges() {
    save();
    return async::ready(true);
}

void TunnelDialog::discardUnsavedChanges() {
    m_opened = state();
    close();
}

// ---------------------------------------------------------------------------------------------

namespace TunnelRecipeSheet {

namespace {
QWidget *tunnelCodeBox(const QString &text, const QString &name, const std::function<void()> &copied) {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget;
    box->setObjectName(name);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *code = new QPlainTextEdit(text);
    code->setObjectName(QStringLiteral("tunnelRecipeText"));
    code->setReadOnly(true);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    code->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono = AppTheme::monospaceFont(11.5);
    code->setFont(mono);
    code->setStyleSheet(QStringLiteral("QPlainTextEdit{background:%1;color:%2;border-radius:10px;border:none;padding:10px;}")
                            .arg(AppTheme::css(AppTheme::withOpacity(c.surfaceContainerHighest, 0.9)), AppTheme::css(c.onSurface)));
    // A line height of 1.5.
    QTextBlockFormat spacing;
    spacing.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    QTextCursor all(code->document());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(spacing);
    grid->addWidget(code, 0, 0);
    auto *copy = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, tr_("tun_copy"));
    copy->setObjectName(QStringLiteral("tunnelRecipeCopy"));
    QObject::connect(copy, &QPushButton::clicked, box, [text, copied] {
        QApplication::clipboard()->setText(text);
        if (copied) copied();
    });
    grid->addWidget(copy, 0, 0, Qt::AlignTop | Qt::AlignRight);
    return box;
}
} // namespace

CardDialog *show(QWidget *host, const TunnelConfig &config, std::function<void()> copied) {
    const QString nginx = TunnelRecipes::nginx(config);
    const QString sshd = TunnelRecipes::sshd(config);
    auto *sheet = new CardDialog(host, 640 + 48, QStringLiteral("tunnelRecipesSheet"));
    sheet->setTitle(QStringLiteral("dns"), tr_("tun_recipes"));
    auto *tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("tunnelRecipeTabs"));
    tabs->setFixedSize(640, 460);
    tabs->addTab(tunnelCodeBox(nginx, QStringLiteral("tunnelRecipeNginx"), copied), QStringLiteral("nginx"));
    tabs->addTab(tunnelCodeBox(sshd, QStringLiteral("tunnelRecipeSshd"), copied), QStringLiteral("sshd"));
    sheet->content()->addWidget(tabs);
    auto *close = Kit::textButton(tr_("btn_close"));
    close->setObjectName(QStringLiteral("tunnelRecipesClose"));
    QObject::connect(close, &QPushButton::clicked, sheet, &QWidget::close);
    sheet->actions()->addWidget(close);
    sheet->open();
    return sheet;
}

} // namespace TunnelRecipeSheet
