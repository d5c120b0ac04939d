#include "presentation/screens/ssh/add_ssh_profile_screen.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/ssh/ssh_key_resolver.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/widgets/coach_mark_overlay.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/group_dialogs.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/toggle_switch.h"

namespace {

QLabel *sectionHeading(const QString &text) {
    const auto &c = AppTheme::colors();
    return Kit::caption(text, c.primary, 11, QFont::Bold, 1.4);
}

// An outlined frame with a leading symbol, the label above the editor and a message below.
QWidget *fieldBox(const QString &name, const QString &icon, const QString &label, QWidget *editor, QLabel **error,
                  QWidget *trailing = nullptr) {
    const auto &c = AppTheme::colors();
    auto *outer = new QWidget;
    auto *oc = new QVBoxLayout(outer);
    oc->setContentsMargins(0, 0, 0, 0);
    oc->setSpacing(3);
    auto *box = new QWidget;
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 6, 8, 6);
    row->setSpacing(10);
    row->addWidget(Kit::iconLabel(icon, c.onSurfaceVariant, 18), 0, Qt::AlignTop | Qt::AlignLeft);
    auto *col = new QVBoxLayout;
    col->setSpacing(1);
    col->addWidget(Kit::label(label, c.onSurfaceVariant, 11));
    col->addWidget(editor);
    row->addLayout(col, 1);
    if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
    oc->addWidget(box);
    if (error) {
        *error = Kit::label(QString(), c.error, 11);
        (*error)->setObjectName(name + QStringLiteral("Error"));
        (*error)->setContentsMargins(12, 0, 0, 0);
        (*error)->hide();
        oc->addWidget(*error);
    }
    return outer;
}

void styleBox(QWidget *outer, bool invalid) {
    const auto &c = AppTheme::colors();
    auto *box = outer->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).value(0);
    if (!box) return;
    box->setStyleSheet(QStringLiteral("#%1 { border: %2px solid %3; border-radius: 12px; background: %4; }")
                           .arg(box->objectName(), invalid ? QStringLiteral("2") : QStringLiteral("1"),
                                AppTheme::css(invalid ? c.error : c.outlineVariant), AppTheme::css(c.surfaceContainerLow)));
}

QLineEdit *lineEdit(const QString &name, const QString &hint) {
    auto *e = new QLineEdit;
    e->setObjectName(name);
    e->setPlaceholderText(hint);
    e->setFrame(false);
    e->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; padding: 2px 0; }")
                         .arg(AppTheme::css(AppTheme::colors().onSurface)));
    return e;
}

QToolButton *eyeButton(const QString &name) {
    auto *b = new QToolButton;
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(30, 30);
    b->setIconSize(QSize(18, 18));
    return b;
}

void setEye(QToolButton *b, bool hidden) {
    b->setIcon(MaterialIcons::icon(hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                                   AppTheme::colors().onSurfaceVariant, 18));
}

// The chooser's symbol for a group: its depth as blank space, a branch arrow below the top, the colour square.
QIcon groupIcon(int depth, int maxDepth, const QColor &color) {
    const int w = maxDepth * 16 + 16;
    QPixmap pm(QSize(w, 16) * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    int x = depth * 16;
    if (depth > 0) MaterialIcons::paint(p, QRectF(x - 14, 1, 14, 14), QStringLiteral("subdirectory_arrow_right"),
                                        AppTheme::colors().onSurfaceVariant);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(x + 2, 3, 10, 10), 3, 3);
    return QIcon(pm);
}

} // namespace

AddSshProfileScreen::AddSshProfileScreen(std::optional<SshProfile> profile, QWidget *parent)
    : QWidget(parent), m_profile(std::move(profile)), m_store(stores<SshProfileProvider>()) {
    setObjectName(QStringLiteral("addSshProfileScreen"));
    if (m_profile) m_selectedGroupId = m_profile->groupId;
    buildUi();
    connect(&m_store, &Store::changed, this, &AddSshProfileScreen::fillGroups);
    if (!m_profile) CoachMarkOverlay::startWhenReady(this, TutorialId::addSsh);
}

AddSshProfileScreen::~AddSshProfileScreen() = default;

void AddSshProfileScreen::buildUi() {
    m_dark = AppTheme::isDark();
    const auto &c = AppTheme::colors();
    const SshProfileForm start = m_profile ? SshProfileForm::from(*m_profile) : SshProfileForm{};
    setStyleSheet(QStringLiteral("#addSshProfileScreen, #addSshContent { background: %1; }").arg(AppTheme::css(c.surface)));
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 4);
    auto *back = new QToolButton;
    back->setObjectName(QStringLiteral("addSshBack"));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setFixedSize(36, 36);
    back->setFocusPolicy(Qt::NoFocus);
    back->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), c.onSurface, 20));
    connect(back, &QToolButton::clicked, this, &AddSshProfileScreen::leave);
    bar->addWidget(back);
    QFont tf = AppTheme::font(AppTheme::TextRole::titleMedium);
    tf.setBold(true);
    tf.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    auto *title = Kit::label(m_profile ? QStringLiteral("EDIT SSH PROFILE") : QStringLiteral("NEW SSH PROFILE"), c.onSurface, tf);
    title->setObjectName(QStringLiteral("addSshTitle"));
    bar->addWidget(title, 1);
    outer->addLayout(bar);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("addSshContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(20, 8, 20, 32);
    col->setSpacing(12);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    col->addWidget(sectionHeading(QStringLiteral("PROFILE")));
    m_alias = lineEdit(QStringLiteral("aliasEdit"), tr_("addssh_alias_hint"));
    m_alias->setText(start.alias);
    QWidget *aliasBox = fieldBox(QStringLiteral("aliasBox"), QStringLiteral("label"), tr_("addssh_alias_label"), m_alias, nullptr);
    styleBox(aliasBox, false);
    TutorialKeys::addSshAlias().attach(aliasBox);
    col->addWidget(aliasBox);

    // Group chooser and its "+".
    auto *groupRow = new QHBoxLayout;
    groupRow->setSpacing(8);
    m_group = new QComboBox;
    m_group->setObjectName(QStringLiteral("groupChooser"));
    m_group->setStyleSheet(QStringLiteral("QComboBox { background: transparent; border: none; color: %1; padding: 2px 0; }")
                               .arg(AppTheme::css(c.onSurface)));
    connect(m_group, &QComboBox::activated, this, [this](int index) {
        const QVariant v = m_group->itemData(index);
        m_selectedGroupId = v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
    });
    QWidget *groupBox = fieldBox(QStringLiteral("groupBox"), QStringLiteral("folder"), tr_("addssh_group_label"), m_group, nullptr);
    styleBox(groupBox, false);
    groupRow->addWidget(groupBox, 1);
    auto *addGroup = Kit::iconButton(QStringLiteral("add"), c.primary, tr_("addssh_create_group_tooltip"), 20);
    addGroup->setObjectName(QStringLiteral("createGroupButton"));
    connect(addGroup, &QPushButton::clicked, this, [this] { showCreateGroupDialog(); });
    groupRow->addWidget(addGroup);
    col->addLayout(groupRow);
    fillGroups();

    col->addWidget(sectionHeading(QStringLiteral("HOST")));
    auto *hostRowW = new QWidget;
    auto *hostRow = new QHBoxLayout(hostRowW);
    hostRow->setContentsMargins(0, 0, 0, 0);
    hostRow->setSpacing(10);
    m_host = lineEdit(QStringLiteral("hostEdit"), QStringLiteral("192.168.1.1"));
    m_host->setText(start.host);
    m_host->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    m_hostBox = fieldBox(QStringLiteral("hostBox"), QStringLiteral("dns"), QStringLiteral("Host / IP"), m_host, &m_hostError);
    m_port = lineEdit(QStringLiteral("portEdit"), QStringLiteral("22"));
    m_port->setText(start.port);
    m_port->setInputMethodHints(Qt::ImhDigitsOnly);
    m_portBox = fieldBox(QStringLiteral("portBox"), QStringLiteral("numbers"), QStringLiteral("Port"), m_port, &m_portError);
    hostRow->addWidget(m_hostBox, 5, Qt::AlignTop);
    hostRow->addWidget(m_portBox, 2, Qt::AlignTop);
    TutorialKeys::addSshHost().attach(hostRowW);
    col->addWidget(hostRowW);

    col->addWidget(sectionHeading(tr_("addssh_auth_section")));
    m_user = lineEdit(QStringLiteral("userEdit"), QStringLiteral("root"));
    m_user->setText(start.username);
    m_userBox = fieldBox(QStringLiteral("userBox"), QStringLiteral("person"), QStringLiteral("Username"), m_user, &m_userError);
    col->addWidget(m_userBox);

    auto *auth = new QWidget;
    auth->setObjectName(QStringLiteral("authBox"));
    auth->setAttribute(Qt::WA_StyledBackground);
    auth->setStyleSheet(QStringLiteral("#authBox { border: 1px solid %1; border-radius: 12px; background: %2; }")
                            .arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.3)), AppTheme::css(AppTheme::withOpacity(c.primary, 0.05))));
    auto *authRow = new QHBoxLayout(auth);
    authRow->setContentsMargins(12, 10, 12, 10);
    m_authIcon = Kit::iconLabel(QStringLiteral("lock"), c.primary, 20);
    authRow->addWidget(m_authIcon);
    auto *authTexts = new QVBoxLayout;
    authTexts->setSpacing(1);
    m_authTitle = Kit::label(QString(), c.onSurface, 14, QFont::Bold);
    m_authSub = Kit::label(QString(), c.onSurfaceVariant, 11);
    authTexts->addWidget(m_authTitle);
    authTexts->addWidget(m_authSub);
    authRow->addLayout(authTexts, 1);
    m_useKey = new ToggleSwitch(start.useKey);
    m_useKey->setObjectName(QStringLiteral("useKeySwitch"));
    connect(m_useKey, &QAbstractButton::toggled, this, &AddSshProfileScreen::setUseKey);
    authRow->addWidget(m_useKey);
    TutorialKeys::addSshAuth().attach(auth);
    col->addWidget(auth);

    m_authBlocks = new QStackedWidget;
    // Password block.
    m_pass = lineEdit(QStringLiteral("passwordEdit"), QStringLiteral("••••••••"));
    m_pass->setText(start.password);
    m_pass->setEchoMode(QLineEdit::Password);
    m_passEye = eyeButton(QStringLiteral("passwordEye"));
    setEye(m_passEye, true);
    connect(m_passEye, &QToolButton::clicked, this, [this] {
        const bool hidden = m_pass->echoMode() == QLineEdit::Password;
        m_pass->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        setEye(m_passEye, !hidden);
    });
    QWidget *passBox = fieldBox(QStringLiteral("passwordBox"), QStringLiteral("key"), QStringLiteral("Password"), m_pass, nullptr, m_passEye);
    styleBox(passBox, false);
    auto *passPage = new QWidget;
    auto *pp = new QVBoxLayout(passPage);
    pp->setContentsMargins(0, 0, 0, 0);
    pp->addWidget(passBox);
    pp->addStretch(1);
    m_authBlocks->addWidget(passPage);
    // Key block.
    auto *keyPage = new QWidget;
    auto *kp = new QVBoxLayout(keyPage);
    kp->setContentsMargins(0, 0, 0, 0);
    kp->setSpacing(8);
    auto *keyHolder = new QWidget;
    auto *kg = new QGridLayout(keyHolder);
    kg->setContentsMargins(0, 0, 0, 0);
    m_key = new QPlainTextEdit;
    m_key->setObjectName(QStringLiteral("keyEdit"));
    m_key->setPlaceholderText(tr_("addssh_key_path_hint"));
    m_key->setFont(AppTheme::monospaceFont(10));
    m_key->setFrameShape(QFrame::NoFrame);
    m_key->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; color: %1; }").arg(AppTheme::css(c.onSurface)));
    m_key->setFixedHeight(QFontMetrics(m_key->font()).lineSpacing() * 4 + 14);
    m_key->setPlainText(start.privateKey);
    kg->addWidget(m_key, 0, 0);
    auto *pick = new QPushButton(MaterialIcons::icon(QStringLiteral("folder_open"), c.primary, 14), Kit::buttonText(tr_("addssh_pick_file")));
    pick->setObjectName(QStringLiteral("pickKeyFile"));
    pick->setToolTip(tr_("addssh_pick_file_tooltip"));
    pick->setCursor(Qt::PointingHandCursor);
    pick->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 3px 8px; color: %2; "
                                       "background: %3; font-size: 11px; }")
                            .arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.4)), AppTheme::css(c.primary),
                                 AppTheme::css(c.surfaceContainerLow)));
    connect(pick, &QPushButton::clicked, this, &AddSshProfileScreen::pickKeyFile);
    kg->addWidget(pick, 0, 0, Qt::AlignRight | Qt::AlignBottom);
    QWidget *keyBox = fieldBox(QStringLiteral("keyBox"), QStringLiteral("vpn_key"), tr_("addssh_private_key_label"), keyHolder, nullptr);
    styleBox(keyBox, false);
    kp->addWidget(keyBox);
    m_modeHint = Kit::label(QString(), c.primary, 11);
    m_modeHint->setObjectName(QStringLiteral("keyModeHint"));
    m_modeHint->setContentsMargins(12, 0, 0, 0);
    kp->addWidget(m_modeHint);
    connect(m_key, &QPlainTextEdit::textChanged, this, &AddSshProfileScreen::updateModeHint);
    m_passphrase = lineEdit(QStringLiteral("passphraseEdit"), tr_("addssh_passphrase_hint"));
    m_passphrase->setText(start.passphrase);
    m_passphrase->setEchoMode(QLineEdit::Password);
    m_phraseEye = eyeButton(QStringLiteral("passphraseEye"));
    setEye(m_phraseEye, true);
    connect(m_phraseEye, &QToolButton::clicked, this, [this] {
        const bool hidden = m_passphrase->echoMode() == QLineEdit::Password;
        m_passphrase->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        setEye(m_phraseEye, !hidden);
    });
    QWidget *phraseBox = fieldBox(QStringLiteral("passphraseBox"), QStringLiteral("password"), tr_("addssh_passphrase_label"),
                                  m_passphrase, nullptr, m_phraseEye);
    styleBox(phraseBox, false);
    kp->addWidget(phraseBox);
    m_authBlocks->addWidget(keyPage);
    col->addWidget(m_authBlocks);

    m_save = new QPushButton;
    m_save->setObjectName(QStringLiteral("saveSshProfile"));
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setMinimumHeight(48);
    m_save->setText(Kit::buttonText(m_profile ? tr_("addssh_save_changes") : tr_("addssh_save_profile")));
    m_save->setIcon(MaterialIcons::icon(QStringLiteral("save"), c.onPrimary, 18));
    m_save->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 14px; font-weight: bold; "
                                         "padding: 12px; } QPushButton:disabled { background: %3; }")
                              .arg(AppTheme::css(c.primary), AppTheme::css(c.onPrimary), AppTheme::css(AppTheme::withOpacity(c.primary, 0.5))));
    auto *saveRow = new QHBoxLayout(m_save);
    saveRow->setContentsMargins(16, 0, 0, 0);
    m_spinner = new BusySpinner(16, c.onPrimary);
    m_spinner->hide();
    saveRow->addWidget(m_spinner, 0, Qt::AlignLeft | Qt::AlignVCenter);
    saveRow->addStretch(1);
    connect(m_save, &QPushButton::clicked, this, &AddSshProfileScreen::save);
    TutorialKeys::addSshSave().attach(m_save);
    col->addSpacing(8);
    col->addWidget(m_save);
    col->addStretch(1);

    for (QWidget *b : {m_hostBox, m_portBox, m_userBox}) styleBox(b, false);
    setUseKey(start.useKey);
    updateModeHint();
    m_opened = form();
}

void AddSshProfileScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The form keeps the look it opened with; a theme switch restyles the fields' frames.
    if (AppTheme::asksRestyle(event, m_dark)) {
        m_dark = AppTheme::isDark();
        if (m_validated) showErrors();
        else for (QWidget *b : {m_hostBox, m_portBox, m_userBox}) styleBox(b, false);
    }
}

void AddSshProfileScreen::fillGroups() {
    if (!m_group) return;
    const auto flat = m_store.flattenedGroups();
    int maxDepth = 0;
    for (const auto &f : flat) maxDepth = std::max(maxDepth, f.depth);
    m_group->clear();
    m_group->setIconSize(QSize(maxDepth * 16 + 16, 16));
    m_group->addItem(groupIcon(0, maxDepth, Qt::transparent), tr_("addssh_no_group"), QVariant());
    int current = 0;
    for (const auto &f : flat) {
        m_group->addItem(groupIcon(f.depth, maxDepth, QColor::fromRgba(QRgb(f.group.colorValue))), f.group.name, f.group.id);
        if (m_selectedGroupId && *m_selectedGroupId == f.group.id) current = m_group->count() - 1;
    }
    m_group->setCurrentIndex(current);
}

void AddSshProfileScreen::selectGroup(const std::optional<QString> &groupId) {
    m_selectedGroupId = groupId;
    fillGroups();
}

GroupNameDialog *AddSshProfileScreen::showCreateGroupDialog() {
    GroupNameDialog::Texts t{tr_("addssh_create_group_title"), tr_("addssh_group_name_label"), tr_("addssh_group_name_hint"),
                             tr_("addssh_color"), tr_("addssh_cancel"), tr_("addssh_create"), QString()};
    QPointer<AddSshProfileScreen> self(this);
    return new GroupNameDialog(this, t, QString(), qint64(GroupSwatches::palette().first()), [self](const QString &name, qint64 color) {
        if (!self) return;
        const SshGroup g = SshGroup::create(name, color);
        (void)self->m_store.addGroup(g);
        self->selectGroup(g.id);
    });
}

void AddSshProfileScreen::setUseKey(bool on) {
    if (m_useKey->isChecked() != on) m_useKey->setChecked(on);
    const auto &c = AppTheme::colors();
    m_authTitle->setText(on ? QStringLiteral("Private Key") : QStringLiteral("Password"));
    m_authSub->setText(on ? tr_("addssh_use_rsa_key") : tr_("addssh_use_password"));
    Kit::setIcon(m_authIcon, on ? QStringLiteral("vpn_key") : QStringLiteral("lock"), c.primary, 20);
    const bool changed = m_authBlocks->currentIndex() != (on ? 1 : 0);
    m_authBlocks->setCurrentIndex(on ? 1 : 0);
    if (changed && isVisible()) {
        // The block that comes in fades in over 250 ms; the effect goes once it is whole.
        QWidget *shown = m_authBlocks->currentWidget();
        auto *effect = new QGraphicsOpacityEffect(shown);
        shown->setGraphicsEffect(effect);
        auto *fade = new QPropertyAnimation(effect, "opacity", effect);
        fade->setDuration(250);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        QPointer<QWidget> guard(shown);
        connect(fade, &QPropertyAnimation::finished, shown, [guard] {
            if (guard) guard->setGraphicsEffect(nullptr);
        });
        fade->start();
    }
    // The hidden block takes no room.
    for (int i = 0; i < m_authBlocks->count(); ++i)
        m_authBlocks->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == m_authBlocks->currentIndex() ? QSizePolicy::Preferred
                                                                                                        : QSizePolicy::Ignored);
    m_authBlocks->adjustSize();
    m_authBlocks->updateGeometry();
}

void AddSshProfileScreen::updateModeHint() {
    const QString text = m_key->toPlainText();
    if (text.trimmed().isEmpty()) m_modeHint->clear();
    else if (SshKeyResolver::isFilePath(text)) m_modeHint->setText(QStringLiteral("📁 ") + tr_("addssh_mode_path"));
    else if (text.contains(QStringLiteral("BEGIN"))) m_modeHint->setText(QStringLiteral("📋 ") + tr_("addssh_mode_content"));
    else m_modeHint->clear();
    m_modeHint->setVisible(!m_modeHint->text().isEmpty());
}

SshProfileForm AddSshProfileScreen::form() const {
    SshProfileForm f;
    f.alias = m_alias->text();
    f.host = m_host->text();
    f.port = m_port->text();
    f.username = m_user->text();
    f.password = m_pass->text();
    f.privateKey = m_key->toPlainText();
    f.passphrase = m_passphrase->text();
    f.useKey = m_useKey->isChecked();
    f.groupId = m_selectedGroupId;
    return f;
}

QString AddSshProfileScreen::errorOf(const QString &field) const {
    const QLabel *l = field == QLatin1String("host") ? m_hostError : field == QLatin1String("port") ? m_portError : m_userError;
    return l && !l->isHidden() ? l->text() : QString();
}

void AddSshProfileScreen::showErrors() {
    const SshProfileForm f = form();
    const struct {
        QWidget *box;
        QLabel *label;
        QString error;
    } fields[] = {
        {m_hostBox, m_hostError, SshProfileForm::requiredError(QStringLiteral("Host / IP"), f.host)},
        {m_portBox, m_portError, SshProfileForm::portError(f.port)},
        {m_userBox, m_userError, SshProfileForm::requiredError(QStringLiteral("Username"), f.username)},
    };
    for (const auto &x : fields) {
        x.label->setText(x.error);
        x.label->setVisible(!x.error.isEmpty());
        styleBox(x.box, !x.error.isEmpty());
    }
}

void AddSshProfileScreen::setSaving(bool on) {
    m_saving = on;
    m_save->setEnabled(!on);
    m_spinner->setVisible(on);
    m_save->setIcon(on ? QIcon() : MaterialIcons::icon(QStringLiteral("save"), AppTheme::colors().onPrimary, 18));
}

void AddSshProfileScreen::save() {
    write().then(this, [this](bool stored) {
        if (stored) Q_EMIT closed();
    });
}

QFuture<bool> AddSshProfileScreen::write() {
    if (m_saving) return async::ready(false);
    m_validated = true;
    showErrors();
    const SshProfileForm f = form();
    if (!f.isValid()) return async::ready(false);
    setSaving(true);
    const SshProfile built = f.build(m_profile);
    const bool edit = m_profile.has_value();
    const QPointer<AddSshProfileScreen> self(this);
    QFuture<void> stored = edit ? m_store.update(built) : m_store.add(built);
    return async::ended(stored).then(qApp, [self, stored, edit, built, f] {
        if (const auto error = async::errorOf(stored)) {
            // The host was not stored: the user may try again.
            if (self) {
                self->setSaving(false);
                FloatingMessage::show(self, displayMessage(error), 4000, AppTheme::colors().error);
            }
            return false;
        }
        if (edit) {
            auto &sessions = stores<ActiveSessionProvider>();
            sessions.removeSshSession(built.id);
            sessions.removeSshSession(QStringLiteral("ssh_") + built.id);
        }
        if (self) {
            // A form kept open after its save (the window's question) saves the same host again.
            self->m_profile = built;
            self->m_opened = f;
            self->setSaving(false);
            Q_EMIT self->saved();
        }
        return true;
    });
}

void AddSshProfileScreen::leave() {
    Unsaved::leaveAsking(this, [this] { Q_EMIT closed(); });
}

bool AddSshProfileScreen::hasUnsavedChanges() const { return m_alias && form() != m_opened; }

QString AddSshProfileScreen::unsavedSummary() const {
    const QString alias = m_alias->text().trimmed();
    const QString name = alias.isEmpty() ? m_host->text().trimmed() : alias;
    return name.isEmpty() ? tr_("unsaved_ssh_profile_form") : tr_("unsaved_ssh_profile_form") + QStringLiteral(": ") + name;
}

QFuture<bool> AddSshProfileScreen::saveUnsavedChanges() { return write(); }

void AddSshProfileScreen::discardUnsavedChanges() { m_opened = form(); }

void AddSshProfileScreen::pickKeyFile() {
    QPointer<AddSshProfileScreen> self(this);
    FilePicker::openFile(this, tr_("addssh_pick_key_dialog_title"))
        .then(this,
              [this](const std::optional<QString> &path) {
                  if (!path || path->isEmpty()) return;
                  m_key->setPlainText(*path);
                  FloatingMessage::show(this, QStringLiteral("✅ ") + tr_("addssh_key_selected") + QStringLiteral(": ") + QFileInfo(*path).fileName(),
                                        2000, AppTheme::colors().primary);
              })
        .onFailed(this, [this](const QException &e) {
            FloatingMessage::show(this, tr_("addssh_read_file_failed") + QStringLiteral(": ") + displayMessage(e), 4000,
                                  AppTheme::colors().error);
        });
}
