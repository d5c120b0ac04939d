#include "presentation/screens/cloud_sync/cloud_sync_screen.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "platform/app_paths.h"
#include "presentation/providers/cloud_sync_provider.h"
#include "presentation/providers/sync_sources.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/card_frame.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

QString cloudSyncText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

// A future that ends when `done` is called, for actions whose last step is a continuation.
struct CloudSyncDone {
    std::shared_ptr<QPromise<void>> promise = std::make_shared<QPromise<void>>();
    CloudSyncDone() { promise->start(); }
    QFuture<void> future() const { return promise->future(); }
    void operator()() const {
        if (!promise->future().isFinished()) promise->finish();
    }
};

QLabel *cloudSyncCaption(const QString &text, QWidget *parent) {
    const auto &c = AppTheme::colors();
    return Kit::caption(text, c.onSurfaceVariant, Kit::pt(8.5), 700, 1.2, parent);
}

QLabel *cloudSyncFieldLabel(const QString &text, QWidget *parent) {
    const auto &c = AppTheme::colors();
    return Kit::label(text, c.onSurfaceVariant, Kit::pt(9), 600, parent);
}

QHBoxLayout *cloudSyncHeading(const QString &icon, const QString &text, QWidget *card, QColor iconColor = {}) {
    const auto &c = AppTheme::colors();
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(Kit::iconLabel(icon, iconColor.isValid() ? iconColor : c.primary, 18, card));
    row->addWidget(cloudSyncCaption(text, card), 1);
    return row;
}

QLineEdit *cloudSyncField(const QString &name) {
    auto *field = new QLineEdit;
    field->setObjectName(name);
    // One line, no correction or suggestions: addresses, names and secrets are taken as typed.
    field->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    field->setMinimumHeight(34);
    return field;
}

} // namespace

const QList<QPair<QString, QString>> &CloudSyncScreen::recordTypes() {
    static const QList<QPair<QString, QString>> types = {
        {QStringLiteral("snippet"), QStringLiteral("Snippets (SQL & SSH)")},
        {QStringLiteral("note"), QStringLiteral("Notes")},
        {QStringLiteral("connection_profile"), QStringLiteral("Koneksi Database & SSH")},
        {QStringLiteral("query_bookmark"), QStringLiteral("Query Bookmarks")},
        {QStringLiteral("query_history"), QStringLiteral("Query History")},
        {QStringLiteral("rest_collection"), QStringLiteral("REST Collections")},
        {QStringLiteral("quick_command"), QStringLiteral("Quick Commands")},
    };
    return types;
}

QString CloudSyncScreen::lastSyncText(qint64 ms) {
    if (ms == 0) return cloudSyncText("cloudsync_never");
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool CloudSyncScreen::isPlainHttpOffMachine(const QString &address) {
    const QUrl url(address.trimmed());
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) return false;
    const QString host = url.host();
    if (host.isEmpty()) return false;
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return false;
    const QHostAddress ip(host);
    return !(!ip.isNull() && ip.isLoopback());
}

CloudSyncScreen::CloudSyncScreen(std::function<void()> onBack, QWidget *parent)
    : CloudSyncScreen(stores<CloudSyncProvider>(), {}, std::move(onBack), parent) {}

CloudSyncScreen::CloudSyncScreen(CloudSyncProvider &store, SourcesMaker sources, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_store(store), m_sources(std::move(sources)), m_onBack(std::move(onBack)) {
    setObjectName(QStringLiteral("cloudSyncScreen"));
    if (!m_sources) m_sources = [] { return buildSyncSources(*StoreRegistry::current()); };
    // Read once, without following the store: what the user types stays theirs.
    m_state.serverUrl = cloudSyncField(QStringLiteral("cloudSyncServerUrl"));
    m_state.serverUrl->setText(m_store.serverUrl());
    m_state.serverUrl->setPlaceholderText(QStringLiteral("https://sync.example.com/api/v1"));
    m_state.serverUrl->setInputMethodHints(m_state.serverUrl->inputMethodHints() | Qt::ImhUrlCharactersOnly);
    m_state.username = cloudSyncField(QStringLiteral("cloudSyncUsername"));
    m_state.username->setText(m_store.username());
    m_state.password = cloudSyncField(QStringLiteral("cloudSyncPassword"));
    m_state.passphrase = cloudSyncField(QStringLiteral("cloudSyncPassphrase"));
    for (QLineEdit *field : {m_state.password, m_state.passphrase}) {
        auto *eye = field->addAction(QIcon(), QLineEdit::TrailingPosition);
        eye->setObjectName(field == m_state.password ? QStringLiteral("cloudSyncPasswordEye") : QStringLiteral("cloudSyncPassphraseEye"));
        connect(eye, &QAction::triggered, this, field == m_state.password ? &CloudSyncScreen::_togglePasswordHidden
                                                                          : &CloudSyncScreen::_togglePassphraseHidden);
    }
    connect(m_state.serverUrl, &QLineEdit::textChanged, this, &CloudSyncScreen::updateHttpWarning);
    build();
    connect(&m_store, &Store::changed, this, &CloudSyncScreen::rebuild);
}

CloudSyncScreen::~CloudSyncScreen() {
    // The fields are the page's own; they go with it whether or not a card holds them now.
    for (QLineEdit *field : {m_state.serverUrl, m_state.username, m_state.password, m_state.passphrase})
        if (field && !field->parent()) delete field;
}

void CloudSyncScreen::build() {
    const auto &c = AppTheme::colors();
    m_shownDark = AppTheme::isDark();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("cloudSyncBar"));
    auto *br = new QHBoxLayout(bar);
    br->setContentsMargins(8, 8, 12, 8);
    br->setSpacing(8);
    m_back = new QToolButton(bar);
    m_back->setObjectName(QStringLiteral("cloudSyncBack"));
    m_back->setAutoRaise(true);
    connect(m_back, &QToolButton::clicked, this, &CloudSyncScreen::goBack);
    br->addWidget(m_back);
    m_title = Kit::label(QStringLiteral("CLOUD SYNC"), c.onSurface, Kit::pt(13), 700, bar);
    m_title->setObjectName(QStringLiteral("cloudSyncTitle"));
    br->addWidget(m_title, 1);
    outer->addWidget(bar);

    const Kit::ScrollPage scroll = Kit::scrollPage(this, QStringLiteral("cloudSyncScroll"));
    m_column = Kit::centredColumn(scroll.page, 720, QMargins(16, 8, 16, 24), 12);
    outer->addWidget(scroll.area, 1);
    applyHidden();
    rebuild();
}

void CloudSyncScreen::rebuild() {
    const auto &colors = AppTheme::colors();
    m_back->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), colors.onSurface, 20));
    Kit::setTextColor(m_title, colors.onSurface);
    QWidget *focused = focusWidget();
    // The fields leave the old cards first: a card that is not built again must not take them.
    for (QLineEdit *field : {m_state.serverUrl, m_state.username, m_state.password, m_state.passphrase}) {
        field->hide();
        field->setParent(nullptr);
    }
    auto *cards = new QWidget;
    cards->setObjectName(QStringLiteral("cloudSyncCards"));
    auto *v = new QVBoxLayout(cards);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);

    const auto &c = AppTheme::colors();
    auto *intro = Kit::cardFrame(cards, QStringLiteral("cloudSyncIntroCard"));
    auto *il = new QHBoxLayout(intro);
    il->setContentsMargins(16, 14, 16, 14);
    il->setSpacing(12);
    il->addWidget(Kit::iconLabel(QStringLiteral("lock"), c.primary, 26, intro), 0, Qt::AlignTop);
    auto *it = new QVBoxLayout;
    it->setSpacing(4);
    it->addWidget(Kit::label(cloudSyncText("cloudsync_e2ee_title"), c.onSurface, Kit::pt(10.5), 700, intro));
    it->addWidget(Kit::paragraph(cloudSyncText("cloudsync_e2ee_desc"), c.onSurfaceVariant, Kit::pt(9.5), 400, intro));
    il->addLayout(it, 1);
    v->addWidget(intro);

    v->addWidget(serverCard());
    if (m_store.isLoggedIn()) {
        v->addWidget(loggedInCard());
        v->addWidget(autoSyncCard());
    } else {
        v->addWidget(accountFormCard());
    }
    if (m_store.lastError() || !m_store.status().isEmpty()) v->addWidget(statusCard());
    v->addWidget(setupCard());

    QWidget *old = m_cards;
    m_cards = cards;
    m_column->addWidget(cards);
    cards->show();
    if (old) {
        m_column->removeWidget(old);
        // Off the page at once (a search for a card finds the new one), deleted once the event
        // that led here has finished with its sender.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    updateHttpWarning();
    if (focused && (focused == m_state.serverUrl || focused == m_state.username || focused == m_state.password ||
                    focused == m_state.passphrase))
        focused->setFocus();
}

QWidget *CloudSyncScreen::serverCard() {
    const auto &c = AppTheme::colors();
    const bool busy = m_store.busy();
    auto *card = Kit::cardFrame(nullptr, QStringLiteral("cloudSyncServerCard"));
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(16, 14, 16, 16);
    v->setSpacing(8);
    v->addLayout(cloudSyncHeading(QStringLiteral("dns"), QStringLiteral("SERVER"), card));
    v->addWidget(cloudSyncFieldLabel(QStringLiteral("Server URL"), card));
    v->addWidget(m_state.serverUrl);
    m_state.serverUrl->show();
    auto *warning = Kit::paragraph(cloudSyncText("cloudsync_http_warning"), c.error, Kit::pt(9), 500, card);
    warning->setObjectName(QStringLiteral("cloudSyncHttpWarning"));
    m_httpWarning = warning;
    v->addWidget(warning);
    auto *test = Kit::outlinedButton(c.primary, QStringLiteral("wifi_tethering"), cloudSyncText("cloudsync_test_connection"), card);
    test->setObjectName(QStringLiteral("cloudSyncTestButton"));
    test->setEnabled(!busy);
    connect(test, &QPushButton::clicked, this, [this] { _testConnection(); });
    v->addWidget(test, 0, Qt::AlignLeft);
    return card;
}

QWidget *CloudSyncScreen::accountFormCard() {
    const auto &c = AppTheme::colors();
    const bool busy = m_store.busy();
    auto *card = Kit::cardFrame(nullptr, QStringLiteral("cloudSyncAccountCard"));
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(16, 14, 16, 16);
    v->setSpacing(8);
    v->addLayout(cloudSyncHeading(QStringLiteral("person"), cloudSyncText("cloudsync_account"), card));
    v->addWidget(cloudSyncFieldLabel(QStringLiteral("Username"), card));
    v->addWidget(m_state.username);
    v->addWidget(cloudSyncFieldLabel(QStringLiteral("Password"), card));
    v->addWidget(m_state.password);
    v->addWidget(cloudSyncFieldLabel(cloudSyncText("cloudsync_passphrase_label"), card));
    v->addWidget(m_state.passphrase);
    for (QLineEdit *field : {m_state.username, m_state.password, m_state.passphrase}) field->show();
    v->addWidget(Kit::paragraph(cloudSyncText("cloudsync_passphrase_hint"), c.onSurfaceVariant, Kit::pt(9), 400, card));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *login = Kit::filledButton(c.primary, QStringLiteral("login"), QStringLiteral("Login & Sync"), card);
    login->setObjectName(QStringLiteral("cloudSyncLoginButton"));
    login->setEnabled(!busy);
    connect(login, &QPushButton::clicked, this, [this] { _loginAndSync(); });
    auto *reg = Kit::outlinedButton(c.primary, QStringLiteral("person_add"), cloudSyncText("cloudsync_register"), card);
    reg->setObjectName(QStringLiteral("cloudSyncRegisterButton"));
    reg->setEnabled(!busy);
    connect(reg, &QPushButton::clicked, this, [this] { _register(); });
    row->addWidget(login, 1);
    row->addWidget(reg, 1);
    v->addLayout(row);
    return card;
}

QWidget *CloudSyncScreen::loggedInCard() {
    const auto &c = AppTheme::colors();
    const bool busy = m_store.busy();
    auto *card = Kit::cardFrame(nullptr, QStringLiteral("cloudSyncLoggedInCard"));
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(16, 14, 16, 16);
    v->setSpacing(10);
    auto *who = new QHBoxLayout;
    who->setSpacing(12);
    who->addWidget(Kit::iconLabel(QStringLiteral("check_circle"), c.secondary, 28, card), 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *user = Kit::label(m_store.username(), c.onSurface, Kit::pt(11), 700, card);
    user->setObjectName(QStringLiteral("cloudSyncAccountName"));
    names->addWidget(user);
    auto *last = Kit::label(cloudSyncText("cloudsync_last_sync") + QStringLiteral(": ") + lastSyncText(m_store.lastSyncAt()),
                            c.onSurfaceVariant, Kit::pt(9), 400, card);
    last->setObjectName(QStringLiteral("cloudSyncLastSync"));
    names->addWidget(last);
    who->addLayout(names, 1);
    v->addLayout(who);

    auto *sync = Kit::filledButton(c.primary, busy ? QString() : QStringLiteral("sync"),
                                   busy ? cloudSyncText("cloudsync_syncing") : QStringLiteral("Sync Now"), card);
    sync->setObjectName(QStringLiteral("cloudSyncSyncButton"));
    sync->setEnabled(!busy);
    if (busy) {
        auto *ring = new BusySpinner(14, c.onSurfaceVariant, sync);
        ring->setObjectName(QStringLiteral("cloudSyncSyncRing"));
        auto *inner = new QHBoxLayout(sync);
        inner->setContentsMargins(12, 0, 0, 0);
        inner->addWidget(ring, 0, Qt::AlignVCenter);
        inner->addStretch();
    }
    connect(sync, &QPushButton::clicked, this, [this] { _syncNow(); });
    v->addWidget(sync);
    auto *logout = Kit::outlinedButton(c.error, QStringLiteral("logout"), QStringLiteral("Logout"), card);
    logout->setObjectName(QStringLiteral("cloudSyncLogoutButton"));
    logout->setEnabled(!busy);
    connect(logout, &QPushButton::clicked, this, [this] { m_store.logout(); });
    v->addWidget(logout, 0, Qt::AlignLeft);
    return card;
}

QWidget *CloudSyncScreen::autoSyncCard() {
    const auto &c = AppTheme::colors();
    const bool busy = m_store.busy();
    auto *card = Kit::cardFrame(nullptr, QStringLiteral("cloudSyncAutoCard"));
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(16, 14, 16, 16);
    v->setSpacing(8);
    auto *head = cloudSyncHeading(QStringLiteral("schedule"), QStringLiteral("AUTO SYNC"), card);
    auto *toggle = new ToggleSwitch(m_store.autoSyncOn(), card);
    toggle->setObjectName(QStringLiteral("cloudSyncAutoSwitch"));
    toggle->setEnabled(!busy);
    connect(toggle, &ToggleSwitch::clicked, this, [this](bool on) { m_store.setAutoSyncEnabled(on); });
    head->addWidget(toggle);
    v->addLayout(head);
    auto *line = Kit::paragraph(cloudSyncText("cloudsync_autosync_running") + QLatin1Char(' ') + cloudSyncText("cloudsync_last_sync") +
                                    QStringLiteral(": ") + lastSyncText(m_store.lastSyncAt()) + QLatin1Char('.'),
                                c.onSurfaceVariant, Kit::pt(9), 400, card);
    line->setObjectName(QStringLiteral("cloudSyncAutoLine"));
    v->addWidget(line);

    auto *chips = new QWidget(card);
    auto *flow = new FlowLayout(chips);
    const bool chipsOn = m_store.autoSyncOn() && !busy;
    for (const int minutes : {5, 15, 30, 60}) {
        auto *chip = new QPushButton(QString::number(minutes) + QLatin1Char(' ') + cloudSyncText("cloudsync_min_abbr"), chips);
        chip->setObjectName(QStringLiteral("cloudSyncChip%1").arg(minutes));
        chip->setCheckable(true);
        chip->setChecked(m_store.autoSyncMinutes() == minutes);
        chip->setEnabled(chipsOn);
        chip->setCursor(Qt::PointingHandCursor);
        const bool selected = chip->isChecked();
        chip->setStyleSheet(QStringLiteral("QPushButton { padding: 5px 14px; border-radius: 14px; border: 1px solid %1; background: %2; color: %3; }"
                                           "QPushButton:disabled { color: %4; border-color: %5; }")
                                .arg(AppTheme::css(selected ? c.primary : c.outlineVariant),
                                     AppTheme::css(selected ? c.secondaryContainer : QColor(Qt::transparent)),
                                     AppTheme::css(selected ? c.onSecondaryContainer : c.onSurface),
                                     AppTheme::css(AppTheme::withOpacity(selected ? c.onSecondaryContainer : c.onSurface, 0.55)),
                                     AppTheme::css(AppTheme::withOpacity(selected ? c.primary : c.outlineVariant, 0.6))));
        connect(chip, &QPushButton::clicked, this, [this, minutes, chip] {
            chip->setChecked(m_store.autoSyncMinutes() == minutes); // the store's notification redraws them
            m_store.setAutoSyncInterval(minutes);
        });
        flow->addWidget(chip);
    }
    v->addWidget(chips);

    v->addSpacing(4);
    v->addWidget(cloudSyncCaption(cloudSyncText("cloudsync_data_synced"), card));
    v->addWidget(Kit::paragraph(cloudSyncText("cloudsync_disabled_type_hint"), c.onSurfaceVariant, Kit::pt(9), 400, card));
    for (const auto &[type, label] : recordTypes()) {
        auto *box = new QCheckBox(Kit::buttonText(label), card); // "&" is text, not a mnemonic
        box->setObjectName(QStringLiteral("cloudSyncType_") + type);
        box->setChecked(m_store.isTypeEnabled(type));
        box->setEnabled(!busy);
        const QString t = type;
        connect(box, &QCheckBox::clicked, this, [this, t](bool on) { m_store.setTypeEnabled(t, on); });
        v->addWidget(box);
    }
    return card;
}

QWidget *CloudSyncScreen::statusCard() {
    const auto &c = AppTheme::colors();
    const bool error = m_store.lastError().has_value();
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("cloudSyncStatusCard"));
    card->setProperty("errorLook", error);
    const QColor fg = error ? c.onErrorContainer : c.onSurface;
    card->setStyleSheet(QStringLiteral("#cloudSyncStatusCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                            .arg(AppTheme::css(error ? c.errorContainer : c.surfaceContainerHigh),
                                 AppTheme::css(error ? AppTheme::withOpacity(c.error, 0.45) : c.outlineVariant)));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    row->addWidget(Kit::iconLabel(error ? QStringLiteral("error") : QStringLiteral("info_outline"), error ? c.error : c.primary, 20, card),
                   0, Qt::AlignTop);
    auto *text = Kit::paragraph(error ? *m_store.lastError() : m_store.status(), fg, Kit::pt(9.5), error ? 500 : 400, card);
    text->setObjectName(QStringLiteral("cloudSyncStatusText"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(text, 1);
    return card;
}

QWidget *CloudSyncScreen::setupCard() {
    const auto &c = AppTheme::colors();
    auto *card = Kit::cardFrame(nullptr, QStringLiteral("cloudSyncSetupCard"));
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(16, 14, 16, 16);
    v->setSpacing(8);
    v->addLayout(cloudSyncHeading(QStringLiteral("storage"), cloudSyncText("cloudsync_need_server"), card));
    v->addWidget(Kit::paragraph(cloudSyncText("cloudsync_selfhost_desc"), c.onSurfaceVariant, Kit::pt(9.5), 400, card));
    const QPair<QString, QString> commands[] = {{QStringLiteral("PHP"), QStringLiteral("php -S 0.0.0.0:8080 -t .")},
                                                {QStringLiteral("Node.js"), QStringLiteral("npm install && npm start")},
                                                {QStringLiteral("Go"), QStringLiteral("go mod tidy && go run .")}};
    for (const auto &[lang, command] : commands) {
        auto *line = new QFrame(card);
        line->setObjectName(QStringLiteral("cloudSyncCommandRow"));
        line->setStyleSheet(QStringLiteral("#cloudSyncCommandRow { background: %1; border-radius: 8px; }").arg(AppTheme::css(c.surfaceContainerHigh)));
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(12, 6, 12, 6);
        auto *name = Kit::label(lang, c.primary, Kit::pt(9), 700, line);
        name->setMinimumWidth(64);
        h->addWidget(name);
        auto *cmd = new QLabel(command, line);
        cmd->setObjectName(QStringLiteral("cloudSyncCommand"));
        cmd->setFont(AppTheme::monospaceFont(9.5));
        Kit::setTextColor(cmd, c.onSurface);
        cmd->setTextInteractionFlags(Qt::TextSelectableByMouse);
        h->addWidget(cmd, 1);
        v->addWidget(line);
    }
    auto *hint = Kit::paragraph(cloudSyncText("cloudsync_fill_url_hint"), c.onSurfaceVariant, Kit::pt(9), 400, card);
    hint->setObjectName(QStringLiteral("cloudSyncFillUrlHint"));
    v->addWidget(hint);
    auto *download = Kit::outlinedButton(c.secondary, QStringLiteral("file_download"), cloudSyncText("cloudsync_download_example"), card);
    download->setObjectName(QStringLiteral("cloudSyncDownloadButton"));
    connect(download, &QPushButton::clicked, this, [this] { _downloadServerExample(); });
    v->addWidget(download);
    return card;
}

void CloudSyncScreen::updateHttpWarning() {
    if (m_httpWarning) m_httpWarning->setVisible(isPlainHttpOffMachine(m_state.serverUrl->text()));
}

void CloudSyncScreen::applyHidden() {
    const auto &c = AppTheme::colors();
    const QPair<QLineEdit *, bool> fields[] = {{m_state.password, m_state.passwordHidden}, {m_state.passphrase, m_state.passphraseHidden}};
    for (const auto &[field, hidden] : fields) {
        field->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
        if (auto *eye = field->findChild<QAction *>(field == m_state.password ? QStringLiteral("cloudSyncPasswordEye")
                                                                              : QStringLiteral("cloudSyncPassphraseEye"))) {
            eye->setIcon(MaterialIcons::icon(hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"), c.onSurfaceVariant, 18));
        }
    }
}

void CloudSyncScreen::_togglePasswordHidden() {
    m_state.passwordHidden = !m_state.passwordHidden;
    applyHidden();
}

void CloudSyncScreen::_togglePassphraseHidden() {
    m_state.passphraseHidden = !m_state.passphraseHidden;
    applyHidden();
}

void CloudSyncScreen::snack(const QString &text, bool error) {
    const auto &c = AppTheme::colors();
    FloatingMessage::show(this, text, 4000, error ? c.errorContainer : c.secondaryContainer);
}

QFuture<void> CloudSyncScreen::_testConnection() {
    CloudSyncDone done;
    const QString address = m_state.serverUrl->text();
    table_tools::onSettled(
        this, m_store.setServerUrl(address),
        [this, done] {
            table_tools::onSettled(
                this, m_store.testConnection(),
                [this, done](bool reachable) {
                    if (reachable)
                        snack(cloudSyncText("cloudsync_server_reachable"), false);
                    else
                        snack(cloudSyncText("cloudsync_server_no_response"), true);
                    done();
                },
                [done](const QString &) { done(); });
        },
        [done](const QString &) { done(); });
    return done.future();
}

QFuture<void> CloudSyncScreen::_loginAndSync() {
    CloudSyncDone done;
    const QString address = m_state.serverUrl->text();
    const QString username = m_state.username->text();
    const QString password = m_state.password->text();
    const QString passphrase = m_state.passphrase->text();
    table_tools::onSettled(
        this, m_store.setServerUrl(address),
        [this, done, username, password, passphrase] {
            if (passphrase.toUcs4().size() < kMinPassphrase) {
                snack(cloudSyncText("cloudsync_passphrase_min"), true);
                return done();
            }
            // A failed login or run shows on the status card, from the store.
            table_tools::onSettled(
                this, m_store.login(username, password, passphrase),
                [this, done] { table_tools::onSettled(this, _syncNow(), [done] { done(); }, [done](const QString &) { done(); }); },
                [done](const QString &) { done(); });
        },
        [done](const QString &) { done(); });
    return done.future();
}

QFuture<void> CloudSyncScreen::_register() {
    CloudSyncDone done;
    const QString address = m_state.serverUrl->text();
    const QString username = m_state.username->text();
    const QString password = m_state.password->text();
    table_tools::onSettled(
        this, m_store.setServerUrl(address),
        [this, done, username, password] {
            table_tools::onSettled(
                this, m_store.registerAccount(username, password),
                [this, done] {
                    snack(cloudSyncText("cloudsync_registered"), false);
                    done();
                },
                [done](const QString &) { done(); });
        },
        [done](const QString &) { done(); });
    return done.future();
}

QFuture<void> CloudSyncScreen::_syncNow() {
    CloudSyncDone done;
    table_tools::onSettled(
        this, m_store.syncNow(m_sources()),
        [this, done] {
            snack(cloudSyncText("cloudsync_sync_done"), false);
            done();
        },
        [done](const QString &) { done(); });
    return done.future();
}

QFuture<void> CloudSyncScreen::_downloadServerExample() {
    CloudSyncDone done;
    auto failed = [this, done](const QString &why) {
        snack(cloudSyncText("cloudsync_save_failed") + QStringLiteral(": ") + why, true);
        done();
    };
    QFile asset(QString::fromLatin1(kAsset));
    if (!asset.open(QIODevice::ReadOnly)) {
        failed(asset.errorString());
        return done.future();
    }
    const QByteArray bytes = asset.readAll();
    FilePicker::Options options;
    const QString folder = AppPaths::documents();
    const QString name = QString::fromLatin1(kSuggestedName);
    options.startIn = folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
    options.filter = QStringLiteral("ZIP (*.zip)");
    table_tools::onSettled(
        this, FilePicker::saveFile(this, cloudSyncText("cloudsync_save_dialog_title"), options),
        [this, done, failed, bytes](const std::optional<QString> &chosen) {
            if (!chosen || chosen->isEmpty()) return done();
            const QString path = *chosen;
            const QFileInfo info(path);
            if (info.exists() && !info.isDir() && info.size() > 0) {
                // A file of the user's own is never replaced, and never reported as saved.
                snack(cloudSyncText("cloudsync_exists_not_replaced") + QStringLiteral(": ") + path, true);
                return done();
            }
            QSaveFile out(path);
            // Written in place of an empty file too, so no stray copy is left beside it.
            out.setDirectWriteFallback(false);
            if (!out.open(QIODevice::WriteOnly)) return failed(out.errorString());
            if (out.write(bytes) != bytes.size()) {
                const QString why = out.errorString();
                out.cancelWriting();
                return failed(why);
            }
            if (!out.commit()) return failed(out.errorString());
            snack(cloudSyncText("cloudsync_saved") + QStringLiteral(": ") + path, false);
            done();
        },
        failed);
    return done.future();
}

void CloudSyncScreen::goBack() {
    Unsaved::leaveAsking(this, [this] {
        if (m_onBack)
            m_onBack();
        else
            Q_EMIT backRequested();
    });
}

bool CloudSyncScreen::hasUnsavedChanges() const {
    return m_state.serverUrl && m_state.serverUrl->text().trimmed() != m_store.serverUrl();
}

QString CloudSyncScreen::unsavedSummary() const {
    return cloudSyncText("cloudsync_unsaved_summary").arg(m_state.serverUrl->text().trimmed());
}

QFuture<bool> CloudSyncScreen::saveUnsavedChanges() {
    auto promise = async::startedPromise<bool>();
    table_tools::onSettled(
        this, m_store.setServerUrl(m_state.serverUrl->text()), [promise] { async::settleOnce(promise, true); },
        [this, promise](const QString &error) {
            snack(error, true);
            async::settleOnce(promise, false);
        });
    return promise->future();
}

void CloudSyncScreen::discardUnsavedChanges() { m_state.serverUrl->setText(m_store.serverUrl()); }

void CloudSyncScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (m_column && AppTheme::asksRestyle(event, m_shownDark)) {
        m_shownDark = AppTheme::isDark();
        applyHidden();
        QMetaObject::invokeMethod(this, &CloudSyncScreen::rebuild, Qt::QueuedConnection);
    }
}

WF_TOOL_SCREEN(cloud_sync, [](const ToolScreenContext &) -> QWidget * { return new CloudSyncScreen(); });
