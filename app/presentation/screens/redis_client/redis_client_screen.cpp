#include "presentation/screens/redis_client/redis_client_screen.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/scroll_page.h"

namespace {

const QColor kRedisRed(0xFFDC382D);
constexpr int kWideFrom = 720;

QString redisFieldCss() {
    const auto &c = AppTheme::colors();
    return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; padding: 6px 8px; }"
                          "QLineEdit:focus { border-color: %4; }")
        .arg(AppTheme::css(c.inputFill), AppTheme::css(c.mainText), AppTheme::css(c.inputBorderEnabled),
             AppTheme::css(c.inputBorderFocused));
}

// A dense, filled, single-line monospace field with its label above it.
QWidget *field(const QString &label, QLineEdit **edit, const QString &objectName, bool obscure, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto *caption = Kit::label(label, AppTheme::colors().inputFloatingLabel, 11, QFont::Medium, box);
    caption->setObjectName(objectName + QStringLiteral("Label"));
    col->addWidget(caption);
    *edit = new QLineEdit(box);
    (*edit)->setObjectName(objectName);
    (*edit)->setFont(AppTheme::monospaceFont(10));
    if (obscure) (*edit)->setEchoMode(QLineEdit::Password);
    col->addWidget(*edit);
    return box;
}

} // namespace

// The key names of the last listing, for a list view: a million rows scroll as smoothly as ten.
class RedisKeyListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void setKeys(const QStringList &keys) {
        beginResetModel();
        m_keys = keys;
        endResetModel();
    }
    void setIcon(const QIcon &icon) {
        m_icon = icon;
        if (!m_keys.isEmpty()) emit dataChanged(index(0), index(int(m_keys.size()) - 1), {Qt::DecorationRole});
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_keys.size()); }
    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid() || index.row() >= m_keys.size()) return {};
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return m_keys.at(index.row());
        if (role == Qt::DecorationRole) return m_icon;
        return {};
    }

private:
    QStringList m_keys;
    QIcon m_icon;
};


RedisClientScreen::RedisClientScreen(Options options, QWidget *parent) : QWidget(parent), m_options(options) {
    setObjectName(QStringLiteral("redisClientScreen"));
    buildUi();
    applyColors();
    showState();
}

RedisClientScreen::~RedisClientScreen() {
    // Closes the connection without waiting; the fields go with their widgets.
    m_client.reset();
}

bool RedisClientScreen::refreshesKeys(const QString &line) {
    static const QStringList prefixes{QStringLiteral("SET"),    QStringLiteral("DEL"),   QStringLiteral("FLUSH"),
                                      QStringLiteral("RENAME"), QStringLiteral("EXPIRE"), QStringLiteral("HSET"),
                                      QStringLiteral("LPUSH"),  QStringLiteral("RPUSH"), QStringLiteral("SADD")};
    const QString upper = line.toUpper();
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const QString &p) { return upper.startsWith(p); });
}

QStringList RedisClientScreen::quickCommands() {
    return {QStringLiteral("PING"), QStringLiteral("INFO server"), QStringLiteral("DBSIZE"), QStringLiteral("CLIENT LIST"),
            QStringLiteral("CONFIG GET maxmemory")};
}

// ---- operations ----

QFuture<void> RedisClientScreen::_connect() {
    if (m_connecting || m_connected) return async::ready();
    m_connecting = true;
    m_error.reset();
    showState();
    bool ok = false;
    int port = m_portCtrl->text().trimmed().toInt(&ok);
    if (!ok) port = 6379;
    int index = m_dbCtrl->text().trimmed().toInt(&ok);
    if (!ok) index = 0;
    auto attempt = std::make_shared<std::unique_ptr<RedisClient>>(std::make_unique<RedisClient>(m_options.limits));
    QFuture<void> opened = (*attempt)->open(m_hostCtrl->text().trimmed(), port, m_passCtrl->text(), index);
    // The attempt's client lives in the continuation: the screen's closing drops it with it.
    return opened.then(this, [this, attempt](QFuture<void> f) {
        m_connecting = false;
        try {
            f.waitForFinished();
        } catch (const AppException &e) {
            m_error = e.message();
            attempt->reset();
            showState();
            return;
        }
        m_client = std::move(*attempt);
        connect(m_client.get(), &RedisClient::ended, this, &RedisClientScreen::onEnded);
        m_connected = true;
        showState();
        _addEntry(QStringLiteral("PING"), QStringLiteral("PONG"), false);
        (void)_refreshKeys();
    });
}

void RedisClientScreen::onEnded(const QString &reason) {
    // Called from inside the client: it goes on the next turn of the event loop.
    if (m_client) m_client.release()->deleteLater();
    m_connected = false;
    m_error = reason;
    m_keys.clear();
    m_history.clear();
    ++m_keysGeneration;
    showState();
}

QFuture<std::optional<RedisValue>> RedisClientScreen::_run(const QString &line, bool record) {
    QList<QByteArray> args;
    for (const QString &t : _tokenize(line)) args << t.toUtf8();
    return runArgs(args, line, record);
}

QFuture<std::optional<RedisValue>> RedisClientScreen::runArgs(const QList<QByteArray> &args, const QString &shown, bool record) {
    if (args.isEmpty() || !m_client) return async::ready(std::optional<RedisValue>());
    return m_client->command(args).then(this, [this, shown, record](QFuture<RedisValue> f) -> std::optional<RedisValue> {
        try {
            RedisValue reply = f.result();
            if (record) _addEntry(shown, _format(reply), false);
            return reply;
        } catch (const AppException &e) {
            if (record) _addEntry(shown, e.message(), true);
        }
        return std::nullopt;
    });
}

void RedisClientScreen::_addEntry(const QString &command, const QString &output, bool isError) {
    m_history.append({command, output, isError});
    if (m_history.size() == 1) {
        showHistory();
    } else {
        m_historyColumn->insertWidget(m_historyColumn->count() - 1, entryWidget(m_history.last()));
    }
    // After the next frame, and again when the list's height catches up with the new entry.
    m_scrollPending = true;
    QTimer::singleShot(0, this, [this] { scrollToEnd(); });
    QTimer::singleShot(300, this, [this] { m_scrollPending = false; });
}

void RedisClientScreen::scrollToEnd() {
    if (!m_consoleScroll->isVisible()) return;
    QScrollBar *bar = m_consoleScroll->verticalScrollBar();
    auto *anim = new QPropertyAnimation(bar, "value", bar);
    anim->setDuration(150);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setStartValue(bar->value());
    anim->setEndValue(bar->maximum());
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

QFuture<void> RedisClientScreen::_submitCmd() {
    const QString line = m_cmdCtrl->text().trimmed();
    if (line.isEmpty()) return async::ready();
    m_cmdCtrl->clear();
    return async::ended(_run(line)).then(this, [this, line] {
        if (refreshesKeys(line)) return _refreshKeys();
        return async::ready();
    }).unwrap();
}

QFuture<void> RedisClientScreen::_refreshKeys() {
    const int generation = ++m_keysGeneration;
    QString pattern = m_patternCtrl->text().trimmed();
    if (pattern.isEmpty()) pattern = QStringLiteral("*");
    // The pattern is read like a console line: one token, quoted when it holds blanks.
    const QStringList tokens = _tokenize(pattern);
    auto done = async::startedPromise<void>();
    const auto finish = [this, done, generation](QStringList keys) {
        if (generation == m_keysGeneration) {
            std::sort(keys.begin(), keys.end());
            keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
            m_keys = std::move(keys);
            showKeys();
        }
        done->finish();
    };
    if (!m_client || tokens.size() != 1) {
        finish({});
        return done->future();
    }
    const QByteArray match = tokens.first().toUtf8();
    auto found = std::make_shared<QStringList>();
    // Each page's continuation keeps the loop alive; nothing holds it once the loop ends.
    auto step = std::make_shared<std::function<void(QByteArray)>>();
    *step = [this, match, found, finish, generation, weak = std::weak_ptr(step)](const QByteArray &cursor) {
        runArgs({"SCAN", cursor, "MATCH", match, "COUNT", "1000"}, QString(), false)
            .then(this, [found, finish, generation, step = weak.lock(), this](const std::optional<RedisValue> &reply) {
                if (generation != m_keysGeneration) {
                    finish({});
                    return;
                }
                if (!reply || !reply->isList() || reply->items.size() != 2 || !reply->items.at(1).isList()) {
                    finish({});
                    return;
                }
                for (const RedisValue &k : reply->items.at(1).items) found->append(k.textForm());
                const QByteArray next = reply->items.at(0).textForm().toUtf8();
                if (next == "0" || next.isEmpty()) {
                    finish(std::move(*found));
                    return;
                }
                (*step)(next);
            });
    };
    (*step)("0");
    return done->future();
}

QFuture<void> RedisClientScreen::_inspectKey(const QString &key) {
    const QByteArray k = key.toUtf8();
    const QString quoted = QLatin1Char('"') + key + QLatin1Char('"');
    return runArgs({"TYPE", k}, QString(), false)
        .then(this,
              [this, k, quoted](const std::optional<RedisValue> &typeReply) {
                  const QString type = typeReply && !typeReply->isNil() ? typeReply->textForm() : QStringLiteral("string");
                  QList<QByteArray> value;
                  QString shown;
                  if (type == QLatin1String("list")) {
                      value = {"LRANGE", k, "0", "-1"};
                      shown = QStringLiteral("LRANGE ") + quoted + QStringLiteral(" 0 -1");
                  } else if (type == QLatin1String("set")) {
                      value = {"SMEMBERS", k};
                      shown = QStringLiteral("SMEMBERS ") + quoted;
                  } else if (type == QLatin1String("zset")) {
                      value = {"ZRANGE", k, "0", "-1", "WITHSCORES"};
                      shown = QStringLiteral("ZRANGE ") + quoted + QStringLiteral(" 0 -1 WITHSCORES");
                  } else if (type == QLatin1String("hash")) {
                      value = {"HGETALL", k};
                      shown = QStringLiteral("HGETALL ") + quoted;
                  } else {
                      value = {"GET", k};
                      shown = QStringLiteral("GET ") + quoted;
                  }
                  return async::ended(runArgs({"TYPE", k}, QStringLiteral("TYPE ") + quoted, true))
                      .then(this, [this, k, quoted] { return async::ended(runArgs({"TTL", k}, QStringLiteral("TTL ") + quoted, true)); })
                      .unwrap()
                      .then(this, [this, value, shown] { return async::ended(runArgs(value, shown, true)); })
                      .unwrap();
              })
        .unwrap();
}

QFuture<void> RedisClientScreen::_disconnect() {
    QFuture<void> closed = m_client ? m_client->close() : async::ready();
    return async::ended(closed).then(this, [this] {
        m_client.reset();
        m_connected = false;
        m_keys.clear();
        m_history.clear();
        ++m_keysGeneration;
        showState();
    });
}

// ---- unsaved work ----

bool RedisClientScreen::hasUnsavedChanges() const { return m_connected && !m_cmdCtrl->text().trimmed().isEmpty(); }

QString RedisClientScreen::unsavedSummary() const {
    return QStringLiteral("Redis Client: ") + m_cmdCtrl->text().trimmed();
}

QFuture<bool> RedisClientScreen::saveUnsavedChanges() {
    return _submitCmd().then(this, [] { return true; });
}

void RedisClientScreen::discardUnsavedChanges() { m_cmdCtrl->clear(); }

// ---- building ----

void RedisClientScreen::buildUi() {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("redisAppBar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 8, 8, 8);
    barRow->addStretch(1);
    m_rBadge = Kit::badge(QStringLiteral("R"), Qt::white, 12, QFont::Bold, {.background = kRedisRed, .radius = 4, .padY = 1, .padX = 5}, bar);
    m_rBadge->setObjectName(QStringLiteral("redisBadge"));
    barRow->addWidget(m_rBadge, 0, Qt::AlignVCenter);
    barRow->addSpacing(8);
    m_title = Kit::label(QStringLiteral("Redis Client"), AppTheme::colors().mainText, Kit::pt(14), QFont::Bold, bar);
    m_title->setObjectName(QStringLiteral("redisTitle"));
    barRow->addWidget(m_title);
    barRow->addStretch(1);
    m_disconnectButton = Kit::textButton(QStringLiteral("Disconnect"), bar);
    m_disconnectButton->setObjectName(QStringLiteral("redisDisconnect"));
    connect(m_disconnectButton, &QPushButton::clicked, this, [this] { (void)_disconnect(); });
    barRow->addWidget(m_disconnectButton);
    outer->addWidget(bar);
    outer->addWidget(Kit::divider(this));

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildForm());
    m_pages->addWidget(buildPanels());
    outer->addWidget(m_pages, 1);
}

QWidget *RedisClientScreen::buildForm() {
    auto *area = new QScrollArea;
    area->setObjectName(QStringLiteral("redisConnectForm"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("redisFormPage"));
    auto *center = new QHBoxLayout(page);
    center->setContentsMargins(24, 24, 24, 24);
    auto *form = new QWidget(page);
    form->setMaximumWidth(380);
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    center->addStretch(1);
    center->addWidget(form, 100);
    center->addStretch(1);

    col->addStretch(1);
    m_formIcon = Kit::iconLabel(QStringLiteral("dns"), kRedisRed, 48, form);
    col->addWidget(m_formIcon, 0, Qt::AlignHCenter);
    m_formTitle = Kit::label(tr_("redis_connect_title"), AppTheme::colors().mainText, Kit::pt(14), QFont::Bold, form);
    m_formTitle->setAlignment(Qt::AlignCenter);
    col->addWidget(m_formTitle);
    auto *hostRow = new QHBoxLayout;
    hostRow->setSpacing(8);
    hostRow->addWidget(field(QStringLiteral("Host"), &m_hostCtrl, QStringLiteral("redisHost"), false, form), 3);
    hostRow->addWidget(field(QStringLiteral("Port"), &m_portCtrl, QStringLiteral("redisPort"), false, form), 1);
    col->addLayout(hostRow);
    col->addWidget(field(tr_("redis_password_optional"), &m_passCtrl, QStringLiteral("redisPassword"), true, form));
    col->addWidget(field(QStringLiteral("DB index"), &m_dbCtrl, QStringLiteral("redisDbIndex"), false, form));
    m_hostCtrl->setText(QStringLiteral("127.0.0.1"));
    m_portCtrl->setText(QStringLiteral("6379"));
    m_dbCtrl->setText(QStringLiteral("0"));
    for (QLineEdit *e : {m_hostCtrl, m_portCtrl, m_passCtrl, m_dbCtrl})
        connect(e, &QLineEdit::returnPressed, this, [this] { (void)_connect(); });

    m_errorBox = Kit::paragraph(QString(), AppTheme::colors().error, 12, QFont::Normal, form);
    m_errorBox->setObjectName(QStringLiteral("redisError"));
    m_errorBox->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(m_errorBox);

    m_connectButton = Kit::filledButton(kRedisRed, QStringLiteral("bolt"), QStringLiteral("Connect"), form);
    m_connectButton->setObjectName(QStringLiteral("redisConnect"));
    m_connectButton->setMinimumHeight(36);
    auto *buttonRow = new QHBoxLayout(m_connectButton);
    buttonRow->setContentsMargins(12, 0, 0, 0);
    m_connectSpinner = new BusySpinner(16, Qt::white, m_connectButton);
    buttonRow->addWidget(m_connectSpinner);
    buttonRow->addStretch(1);
    connect(m_connectButton, &QPushButton::clicked, this, [this] { (void)_connect(); });
    col->addWidget(m_connectButton);
    col->addStretch(1);
    area->setWidget(page);
    return area;
}

QWidget *RedisClientScreen::buildPanels() {
    auto *panels = new QWidget;
    panels->setObjectName(QStringLiteral("redisPanels"));
    m_panelsLayout = new QBoxLayout(QBoxLayout::LeftToRight, panels);
    m_panelsLayout->setContentsMargins(0, 0, 0, 0);
    m_panelsLayout->setSpacing(0);
    m_keysPanel = buildKeysPanel();
    m_consolePanel = buildConsolePanel();
    m_dividerV = Kit::divider(panels, QColor(), Qt::Vertical);
    m_dividerH = Kit::divider(panels);
    m_panelsLayout->addWidget(m_keysPanel);
    m_panelsLayout->addWidget(m_dividerV);
    m_panelsLayout->addWidget(m_dividerH);
    m_panelsLayout->addWidget(m_consolePanel, 1);
    placePanels();
    return panels;
}

QWidget *RedisClientScreen::buildKeysPanel() {
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("redisKeysPanel"));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(6);
    auto *row = new QHBoxLayout;
    m_patternCtrl = new QLineEdit(panel);
    m_patternCtrl->setObjectName(QStringLiteral("redisPattern"));
    m_patternCtrl->setFont(AppTheme::monospaceFont(10));
    m_patternCtrl->setPlaceholderText(tr_("redis_pattern_hint"));
    m_patternCtrl->setText(QStringLiteral("*"));
    m_patternCtrl->addAction(MaterialIcons::icon(QStringLiteral("search"), AppTheme::colors().inputIcon, 18), QLineEdit::LeadingPosition);
    connect(m_patternCtrl, &QLineEdit::returnPressed, this, [this] { (void)_refreshKeys(); });
    row->addWidget(m_patternCtrl, 1);
    m_refreshButton = Kit::iconButton(QStringLiteral("refresh"), AppTheme::colors().onSurfaceVariant, QStringLiteral("Refresh keys"), 18, panel);
    m_refreshButton->setObjectName(QStringLiteral("redisRefreshKeys"));
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { (void)_refreshKeys(); });
    row->addWidget(m_refreshButton);
    col->addLayout(row);
    m_keyCount = Kit::label(QStringLiteral("0 keys"), AppTheme::colors().secondaryText, 11, QFont::Normal, panel);
    m_keyCount->setObjectName(QStringLiteral("redisKeyCount"));
    col->addWidget(m_keyCount);
    m_keyModel = new RedisKeyListModel(panel);
    m_keyList = new QListView(panel);
    m_keyList->setObjectName(QStringLiteral("redisKeyList"));
    m_keyList->setModel(m_keyModel);
    m_keyList->setUniformItemSizes(true);
    m_keyList->setTextElideMode(Qt::ElideRight);
    m_keyList->setWordWrap(false);
    m_keyList->setFont(AppTheme::monospaceFont(10));
    m_keyList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_keyList->setFrameShape(QFrame::NoFrame);
    m_keyList->setIconSize(QSize(16, 16));
    connect(m_keyList, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.row() < m_keys.size()) (void)_inspectKey(m_keys.at(index.row()));
    });
    col->addWidget(m_keyList, 1);
    m_noKeys = Kit::label(tr_("redis_no_key"), AppTheme::colors().secondaryText, 12, QFont::Normal, panel);
    m_noKeys->setObjectName(QStringLiteral("redisNoKeys"));
    m_noKeys->setAlignment(Qt::AlignCenter);
    col->addWidget(m_noKeys, 1);
    return panel;
}

QWidget *RedisClientScreen::buildConsolePanel() {
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("redisConsolePanel"));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto chips = Kit::scrollPage(panel, QStringLiteral("redisChips"), Qt::Horizontal);
    auto *chipRow = new QHBoxLayout(chips.page);
    chipRow->setContentsMargins(8, 8, 8, 8);
    chipRow->setSpacing(6);
    for (const QString &command : quickCommands()) {
        QPushButton *chip = Kit::pill(kRedisRed, QString(), command, 0.10, 0.35, chips.page);
        chip->setObjectName(QStringLiteral("redisChip"));
        connect(chip, &QPushButton::clicked, this, [this, command] { (void)_run(command); });
        chipRow->addWidget(chip);
        m_chips << chip;
    }
    chipRow->addStretch(1);
    chips.area->setFixedHeight(chips.page->sizeHint().height() + 4);
    col->addWidget(chips.area);
    col->addWidget(Kit::divider(panel));

    m_consoleScroll = new QScrollArea(panel);
    m_consoleScroll->setObjectName(QStringLiteral("redisHistory"));
    m_consoleScroll->setWidgetResizable(true);
    m_consoleScroll->setFrameShape(QFrame::NoFrame);
    m_historyPage = new QWidget;
    m_historyPage->setObjectName(QStringLiteral("redisHistoryPage"));
    m_historyColumn = new QVBoxLayout(m_historyPage);
    m_historyColumn->setContentsMargins(12, 8, 12, 8);
    m_historyColumn->setSpacing(10);
    m_consoleScroll->setWidget(m_historyPage);
    connect(m_consoleScroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (m_scrollPending) scrollToEnd();
    });
    col->addWidget(m_consoleScroll, 1);
    col->addWidget(Kit::divider(panel));

    auto *input = new QHBoxLayout;
    input->setContentsMargins(8, 8, 8, 8);
    m_cmdCtrl = new QLineEdit(panel);
    m_cmdCtrl->setObjectName(QStringLiteral("redisCommand"));
    m_cmdCtrl->setFont(AppTheme::monospaceFont(10));
    m_cmdCtrl->setPlaceholderText(tr_("redis_cmd_input_hint"));
    connect(m_cmdCtrl, &QLineEdit::returnPressed, this, [this] { (void)_submitCmd(); });
    input->addWidget(m_cmdCtrl, 1);
    m_sendButton = Kit::iconButton(QStringLiteral("send"), kRedisRed, QString(), 20, panel);
    m_sendButton->setObjectName(QStringLiteral("redisSend"));
    connect(m_sendButton, &QPushButton::clicked, this, [this] { (void)_submitCmd(); });
    input->addWidget(m_sendButton);
    col->addLayout(input);
    return panel;
}

QWidget *RedisClientScreen::entryWidget(const _RedisEntry &entry) {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("redisEntry"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto *head = new QHBoxLayout;
    head->setSpacing(0);
    head->addWidget(Kit::label(QStringLiteral("> "), kRedisRed, 12, QFont::Bold, box));
    auto *command = Kit::label(entry.command, c.mainText, 12, QFont::Bold, box);
    command->setObjectName(QStringLiteral("redisEntryCommand"));
    command->setFont(AppTheme::monospaceFont(10));
    command->setStyleSheet(command->styleSheet() + QStringLiteral("font-weight: bold;"));
    command->setTextInteractionFlags(Qt::TextSelectableByMouse);
    head->addWidget(command, 1);
    auto *copy = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, QString(), 14, box);
    copy->setObjectName(QStringLiteral("redisEntryCopy"));
    const QString output = entry.output;
    connect(copy, &QPushButton::clicked, box, [output] { QApplication::clipboard()->setText(output); });
    head->addWidget(copy);
    col->addLayout(head);
    auto *out = Kit::paragraph(entry.output, entry.isError ? c.error : c.mainText, 12, QFont::Normal, box);
    out->setObjectName(QStringLiteral("redisEntryOutput"));
    out->setFont(AppTheme::monospaceFont(10));
    out->setTextInteractionFlags(Qt::TextSelectableByMouse);
    out->setTextFormat(Qt::PlainText);
    col->addWidget(out);
    return box;
}

// ---- showing the state ----

void RedisClientScreen::showState() {
    m_pages->setCurrentIndex(m_connected ? 1 : 0);
    m_disconnectButton->setVisible(m_connected);
    m_errorBox->setVisible(m_error.has_value());
    m_errorBox->setText(m_error.value_or(QString()));
    m_connectButton->setEnabled(!m_connecting);
    m_connectButton->setText(m_connecting ? QStringLiteral("     ") + tr_("redis_connecting") : QStringLiteral("Connect"));
    if (m_connecting)
        m_connectButton->setIcon(QIcon());
    else
        Kit::setButtonIcon(m_connectButton, QStringLiteral("bolt"), Qt::white);
    m_connectSpinner->setVisible(m_connecting);
    showHistory();
    showKeys();
}

void RedisClientScreen::showHistory() {
    while (QLayoutItem *item = m_historyColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_historyHint = nullptr;
    if (m_history.isEmpty()) {
        m_historyHint = Kit::label(tr_("redis_run_command_hint"), AppTheme::colors().secondaryText, 12, QFont::Normal, m_historyPage);
        m_historyHint->setObjectName(QStringLiteral("redisHistoryHint"));
        m_historyHint->setAlignment(Qt::AlignCenter);
        m_historyColumn->addWidget(m_historyHint, 1);
        return;
    }
    for (const _RedisEntry &e : m_history) m_historyColumn->addWidget(entryWidget(e));
    m_historyColumn->addStretch(1);
}

void RedisClientScreen::showKeys() {
    m_keyModel->setKeys(m_keys);
    m_keyCount->setText(QString::number(m_keys.size()) + QStringLiteral(" keys"));
    m_keyList->setVisible(!m_keys.isEmpty());
    m_noKeys->setVisible(m_keys.isEmpty());
}

void RedisClientScreen::placePanels() {
    m_wide = width() >= kWideFrom;
    m_panelsLayout->setDirection(m_wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (m_wide) {
        m_keysPanel->setMinimumHeight(0);
        m_keysPanel->setMaximumHeight(QWIDGETSIZE_MAX);
        m_keysPanel->setFixedWidth(260);
    } else {
        m_keysPanel->setMinimumWidth(0);
        m_keysPanel->setMaximumWidth(QWIDGETSIZE_MAX);
        m_keysPanel->setFixedHeight(200);
    }
    m_dividerV->setVisible(m_wide);
    m_dividerH->setVisible(!m_wide);
}

void RedisClientScreen::applyColors() {
    // Setting style sheets sends palette changes back here.
    if (m_applyingColors) return;
    m_applyingColors = true;
    const auto &c = AppTheme::colors();
    setStyleSheet(QStringLiteral("#redisClientScreen, #redisFormPage, #redisHistoryPage, #redisKeysPanel, #redisConsolePanel "
                                 "{ background: %1; }"
                                 "QListView#redisKeyList { background: transparent; color: %2; }"
                                 "QListView#redisKeyList::item { padding: 3px 2px; }"
                                 "QListView#redisKeyList::item:hover { background: %3; }")
                      .arg(AppTheme::css(c.surface), AppTheme::css(c.mainText), AppTheme::css(AppTheme::withOpacity(kRedisRed, 0.08))));
    const QString css = redisFieldCss();
    for (QLineEdit *e : {m_hostCtrl, m_portCtrl, m_passCtrl, m_dbCtrl, m_cmdCtrl, m_patternCtrl}) e->setStyleSheet(css);
    Kit::setTextColor(m_title, c.mainText);
    Kit::setTextColor(m_formTitle, c.mainText);
    Kit::setTextColor(m_errorBox, c.error);
    Kit::setTextColor(m_keyCount, c.secondaryText);
    Kit::setTextColor(m_noKeys, c.secondaryText);
    m_errorBox->setStyleSheet(m_errorBox->styleSheet() +
                              QStringLiteral("background: %1; border: 1px solid %2; border-radius: 6px; padding: 8px;")
                                  .arg(AppTheme::css(AppTheme::withOpacity(c.error, 0.08)), AppTheme::css(AppTheme::withOpacity(c.error, 0.4))));
    m_disconnectButton->setStyleSheet(m_disconnectButton->styleSheet() + QStringLiteral("QPushButton { color: %1; }").arg(AppTheme::css(c.error)));
    Kit::setButtonIcon(m_disconnectButton, QStringLiteral("link_off"), c.error);
    Kit::setButtonIcon(m_refreshButton, QStringLiteral("refresh"), c.onSurfaceVariant, 18);
    m_keyModel->setIcon(MaterialIcons::icon(QStringLiteral("key"), c.onSurfaceVariant, 16));
    m_applyingColors = false;
}

void RedisClientScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if ((width() >= kWideFrom) != m_wide) placePanels();
}

void RedisClientScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The theme changed: restyled on the next turn, never while Qt walks the children.
    if (event->type() == QEvent::PaletteChange && m_title && !m_applyingColors && !m_restyleQueued) {
        m_restyleQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_restyleQueued = false;
            applyColors();
            showHistory();
        });
    }
}

WF_TOOL_SCREEN(redis, [](const ToolScreenContext &) -> QWidget * { return new RedisClientScreen; });
