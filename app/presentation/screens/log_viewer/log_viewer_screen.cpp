#include "presentation/screens/log_viewer/log_viewer_screen.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMutex>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/ssh/ssh_client.h"
#include "domain/services/ssh/ssh_connector.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/screens/ai_assistant/ai_assistant_screen.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

const QColor kLogOrange(0xFF, 0x98, 0x00);
// How long after its command ended a connection may still fail and count as lost.
constexpr int kLogLossWindowMs = 500;

QColor logLevelColor(_LogLevel level) {
    const auto &c = AppTheme::colors();
    switch (level) {
    case _LogLevel::error: return AccentColors::kRed;
    case _LogLevel::warn: return kLogOrange;
    case _LogLevel::info: return AccentColors::kGreen;
    case _LogLevel::normal: break;
    }
    return AppTheme::withOpacity(c.mainText, 0.7);
}

QString logFieldCss() {
    const auto &c = AppTheme::colors();
    return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; padding: 6px 8px; }"
                          "QLineEdit:focus { border-color: %4; }")
        .arg(AppTheme::css(c.inputFill), AppTheme::css(c.mainText), AppTheme::css(c.inputBorderEnabled),
             AppTheme::css(c.inputBorderFocused));
}

// The chunks the connection's worker received and the UI thread has not taken yet. Only the
// first chunk into an empty inbox posts a take, so a busy stream costs one screen update per
// turn of the event loop, not one per chunk, and never floods the event queue.
class LogChunkInbox {
public:
    // True when the inbox was empty: the caller posts a take.
    bool put(const QByteArray &chunk, bool isErr) {
        const QMutexLocker lock(&m_mutex);
        m_chunks.append({chunk, isErr});
        return m_chunks.size() == 1;
    }
    QList<std::pair<QByteArray, bool>> takeAll() {
        const QMutexLocker lock(&m_mutex);
        return std::exchange(m_chunks, {});
    }

private:
    QMutex m_mutex;
    QList<std::pair<QByteArray, bool>> m_chunks;
};

} // namespace

// The shown (filtered) lines, for a list view that builds only the rows on screen.
class LogLineModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void setLines(QList<_LogLine> lines, const QString &filter) {
        beginResetModel();
        m_lines = std::move(lines);
        m_filter = filter;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_lines.size()); }
    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid() || index.row() >= m_lines.size()) return {};
        if (role == Qt::DisplayRole) return m_lines.at(index.row()).text;
        if (role == Qt::UserRole) return int(m_lines.at(index.row()).level);
        return {};
    }
    const QString &filter() const { return m_filter; }

private:
    QList<_LogLine> m_lines;
    QString m_filter;
};

namespace {

// One line: its level colour, a faint red under error lines, the filter's first match marked.
class LogLineDelegate : public QStyledItemDelegate {
public:
    LogLineDelegate(LogLineModel *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const QString text = index.data(Qt::DisplayRole).toString();
        const auto level = _LogLevel(index.data(Qt::UserRole).toInt());
        p->save();
        const QRect r = option.rect;
        if (level == _LogLevel::error) p->fillRect(r, AppTheme::withAlpha(AccentColors::kRed, 0.08));
        QFont font = AppTheme::monospaceFont(9);
        p->setFont(font);
        const QFontMetrics fm(font);
        const int y = r.top() + (r.height() - fm.height()) / 2 + fm.ascent();
        int x = r.left() + 8;
        const qsizetype at = LogStream::firstMatch(text, m_model->filter());
        auto draw = [&](const QString &piece, const QColor &color, const QFont &f) {
            p->setFont(f);
            p->setPen(color);
            p->drawText(x, y, piece);
            x += QFontMetrics(f).horizontalAdvance(piece);
        };
        const QColor color = logLevelColor(level);
        if (at < 0) {
            draw(text, color, font);
        } else {
            const qsizetype n = m_model->filter().size();
            draw(text.left(at), color, font);
            QFont bold = font;
            bold.setBold(true);
            const QString match = text.mid(at, n);
            const int w = QFontMetrics(bold).horizontalAdvance(match);
            p->fillRect(QRect(x, r.top() + 1, w, r.height() - 2), AppTheme::withAlpha(QColor(0xFF, 0xEB, 0x3B), 0.4));
            draw(match, Qt::black, bold);
            draw(text.mid(at + n), color, font);
        }
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override {
        return {100, QFontMetrics(AppTheme::monospaceFont(9)).height() + 4};
    }

private:
    LogLineModel *m_model;
};

} // namespace

LogViewerScreen::LogViewerScreen(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_alive(std::make_shared<int>(0)) {
    setObjectName(QStringLiteral("logViewerScreen"));
    if (!m_options.connect) m_options.connect = &SshConnector::connectFromProfile;
    if (!m_options.pushAi) m_options.pushAi = [this](AiAssistantScreen *ai) { table_tools::pushPage(this, ai); };
    m_model = new LogLineModel(this);
    buildUi();
    connect(&stores<SshProfileProvider>(), &Store::changed, this, [this] { rebuildServers(); });
    connect(&stores<ConnectionProvider>(), &Store::changed, this, [this] { rebuildServers(); });
}

LogViewerScreen::~LogViewerScreen() {
    // Cancels the subscription without waiting and lets the client close on its worker.
    ++m_generation;
    m_alive.reset();
    if (m_client) m_client->close().onCanceled([] {});
    m_client.reset();
}

// ---- servers ----

QList<ConnectionProfile> LogViewerScreen::_getSshProfiles() const {
    QList<ConnectionProfile> out;
    for (const SshProfile &p : stores<SshProfileProvider>().profiles()) out.append(p.toConnectionProfile());
    for (const ConnectionProfile &p : stores<ConnectionProvider>().profiles())
        if (p.isSshOnly() || p.useSsh) out.append(p);
    return out;
}

QString LogViewerScreen::serverHost(const ConnectionProfile &server) {
    if (!server.isSshOnly() && server.sshHost && !server.sshHost->isEmpty()) return *server.sshHost;
    return server.host;
}

QString LogViewerScreen::serverName(const ConnectionProfile &server) {
    return server.alias.isEmpty() ? serverHost(server) : server.alias;
}

void LogViewerScreen::chooseServer(const QString &id) {
    for (const ConnectionProfile &p : _getSshProfiles())
        if (p.id == id) m_server = p;
    rebuildServers();
    refresh();
}

void LogViewerScreen::setPathText(const QString &text) {
    m_pathText = text;
    if (m_pathField && m_pathField->text() != text) m_pathField->setText(text);
    rebuildPresets();
}

void LogViewerScreen::setFilterText(const QString &text) {
    m_filter = text;
    if (m_filterField && m_filterField->text() != text) m_filterField->setText(text);
    refresh();
}

void LogViewerScreen::setPaused(bool paused) {
    m_paused = paused;
    refresh();
}

void LogViewerScreen::setAutoScroll(bool on) {
    m_autoScroll = on;
    refresh();
}

// ---- streaming ----

QFuture<void> LogViewerScreen::_connect() {
    if (!m_server || m_connecting) return async::ready();
    m_connecting = true;
    m_buffer.clear();
    m_buffer.resetDecoders();
    refresh();
    const int generation = ++m_generation;
    const ConnectionProfile server = *m_server;
    const QString path = m_pathText;
    m_streamedPath = path;
    auto promise = async::startedPromise<void>();
    QFuture<std::shared_ptr<SshClient>> opening;
    try {
        opening = m_options.connect(server);
    } catch (...) {
        failConnect(displayMessage(std::current_exception()));
        promise->finish();
        return promise->future();
    }
    async::ended(opening).then(this, [this, generation, server, path, opening, promise] {
        promise->finish();
        std::shared_ptr<SshClient> client;
        try {
            client = async::take(opening);
        } catch (...) {
            if (generation == m_generation) failConnect(displayMessage(std::current_exception()));
            return;
        }
        if (generation != m_generation || !client) { // stopped or left meanwhile
            if (client) client->close().onCanceled([] {});
            return;
        }
        m_client = client;
        // The chunks come on the connection's worker; the generation and the screen's token
        // decide on the UI thread whether they still belong to a live subscription.
        QPointer<LogViewerScreen> self(this);
        std::weak_ptr<int> alive = m_alive;
        auto inbox = std::make_shared<LogChunkInbox>();
        auto post = [self, alive, generation, inbox](const QByteArray &chunk, bool isErr) {
            if (alive.expired() || !inbox->put(chunk, isErr)) return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, generation, inbox] {
                    const auto chunks = inbox->takeAll();
                    if (self && self->m_generation == generation) self->onChunks(chunks);
                },
                Qt::QueuedConnection);
        };
        SshExecOptions options;
        options.onStdOut = [post](const QByteArray &b) { post(b, false); };
        options.onStdErr = [post](const QByteArray &b) { post(b, true); };
        QFuture<SshExecResult> running = client->exec(LogStream::remoteCommand(path), options);
        m_connected = true;
        m_connecting = false;
        _addLine(QStringLiteral("[Connected to ") + serverHost(server) + QStringLiteral(" — Streaming: ") + path +
                     QStringLiteral("]"),
                 _LogLevel::info);
        async::ended(running).then(this, [this, generation, running, client] { streamEnded(generation, running, client); });
    });
    return promise->future();
}

void LogViewerScreen::streamEnded(int generation, QFuture<SshExecResult> done, const std::shared_ptr<SshClient> &client) {
    if (generation != m_generation) return; // cancelled: Stop adds no line
    const int ended = ++m_generation;
    try {
        (void)async::take(done);
    } catch (...) {
        // A channel error on a live connection; a lost one is told below with its reason.
        if (client->isConnected())
            _addLine(QStringLiteral("[Error: ") + displayMessage(std::current_exception()) + QStringLiteral("]"), _LogLevel::error, false);
    }
    _onDisconnect();
    if (m_client == client) m_client.reset();
    // The command's end and the connection's can arrive in either order: a connection that
    // fails shortly after its command ended was lost; one still up is closed by us.
    QFuture<void> connection = client->ended();
    async::ended(connection).then(this, [this, ended, connection] {
        if (ended != m_generation) return;
        try {
            async::take(connection);
        } catch (...) {
            _addLine(QStringLiteral("[") + tr_("logview_connection_lost") + QLatin1Char(' ') + displayMessage(std::current_exception()) +
                         QStringLiteral("]"),
                     _LogLevel::error);
        }
    });
    QTimer::singleShot(kLogLossWindowMs, this, [client] { client->close().onCanceled([] {}); });
}

void LogViewerScreen::failConnect(const QString &message) {
    m_connecting = false;
    m_connected = false;
    _addLine(QStringLiteral("[Connection failed: ") + message + QStringLiteral("]"), _LogLevel::error);
}

void LogViewerScreen::_onData(const QByteArray &chunk, bool isErr) { onChunks({{chunk, isErr}}); }

void LogViewerScreen::onChunks(const QList<std::pair<QByteArray, bool>> &chunks) {
    int added = 0;
    for (const auto &[chunk, isErr] : chunks) added += m_buffer.onData(chunk, isErr);
    if (added == 0) return;
    refresh();
    if (m_autoScroll && !m_paused) scrollToEndLater();
}

void LogViewerScreen::_addLine(const QString &text, _LogLevel level, bool rebuild) {
    m_buffer.addLine(text, level);
    if (rebuild) refresh();
}

void LogViewerScreen::_onDisconnect() {
    m_connected = false;
    _addLine(QStringLiteral("[Stream ended / disconnected]"), _LogLevel::info);
}

QFuture<void> LogViewerScreen::_disconnect() {
    ++m_generation; // the subscription first, so no stream-end line follows
    QFuture<void> closing = async::ready();
    if (m_client) closing = async::ended(m_client->close());
    m_client.reset();
    m_connected = false;
    m_connecting = false;
    m_paused = false;
    refresh();
    return closing;
}

void LogViewerScreen::_clear() {
    m_buffer.clear();
    refresh();
}

QList<_LogLine> LogViewerScreen::_filteredLines() const { return LogStream::filtered(m_buffer.lines(), m_filter); }
int LogViewerScreen::_errorCount() const { return LogStream::countOf(m_buffer.lines(), _LogLevel::error); }
int LogViewerScreen::_warnCount() const { return LogStream::countOf(m_buffer.lines(), _LogLevel::warn); }

AiAssistantScreen *LogViewerScreen::_askAi() {
    auto *ai = new AiAssistantScreen(LogStream::aiContext(m_buffer.lines()), tr_("logview_ai_prompt"));
    m_options.pushAi(ai);
    return ai;
}

void LogViewerScreen::_copy() {
    QStringList texts;
    for (const _LogLine &l : _filteredLines()) texts.append(l.text);
    QApplication::clipboard()->setText(texts.join(QLatin1Char('\n')));
}

QString LogViewerScreen::statusText() const {
    return QString::number(_filteredLines().size()) + QStringLiteral(" lines") +
           (m_filter.isEmpty() ? QString() : QStringLiteral(" (filtered)"));
}

QString LogViewerScreen::emptyText() const {
    if (!_filteredLines().isEmpty()) return {};
    return m_connected ? tr_("logview_waiting_logs") : tr_("logview_not_connected");
}

void LogViewerScreen::goBack() {
    (void)_disconnect();
    QPointer<LogViewerScreen> self(this);
    Unsaved::leaveAsking(this, [self] {
        if (self) emit self->backRequested();
    });
}

// ---- unsaved work ----

bool LogViewerScreen::hasUnsavedChanges() const {
    if (m_connected || m_connecting || m_pathText.trimmed().isEmpty() || m_pathText == m_streamedPath ||
        m_pathText == LogStream::kDefaultPath)
        return false;
    for (const _LogPreset &p : LogStream::presets())
        if (p.command == m_pathText) return false;
    return true;
}

QString LogViewerScreen::unsavedSummary() const { return QStringLiteral("Log Viewer: ") + m_pathText; }

QFuture<bool> LogViewerScreen::saveUnsavedChanges() {
    if (!m_server) return async::ready(false);
    return _connect().then(this, [this] { return !hasUnsavedChanges(); });
}

void LogViewerScreen::discardUnsavedChanges() { setPathText(m_streamedPath.isEmpty() ? LogStream::kDefaultPath : m_streamedPath); }

// ---- view ----

void LogViewerScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_shownDark)) QTimer::singleShot(0, this, [this] { buildUi(); });
}

void LogViewerScreen::buildUi() {
    m_shownDark = AppTheme::isDark();
    if (!layout()) {
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
    }
    auto *col = static_cast<QVBoxLayout *>(layout());
    Kit::clearLayout(col, Kit::ClearMode::Now);
    m_presetButtons.clear();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppTheme::colors().pageBackground);
    setPalette(pal);
    col->addWidget(buildTopBar());
    col->addWidget(buildConfigPanel());
    col->addWidget(buildFilterBar());
    col->addWidget(buildStatusBar());
    m_output = new QStackedWidget(this);
    m_output->setObjectName(QStringLiteral("logOutput"));
    auto *empty = new QWidget(m_output);
    auto *emptyCol = new QVBoxLayout(empty);
    emptyCol->addStretch();
    m_emptyIcon = Kit::iconLabel(QStringLiteral("description"), AppTheme::colors().secondaryText, 48, empty);
    emptyCol->addWidget(m_emptyIcon, 0, Qt::AlignHCenter);
    m_emptyLabel = Kit::label(QString(), AppTheme::colors().secondaryText, 13, QFont::Normal, empty);
    m_emptyLabel->setObjectName(QStringLiteral("logEmptyText"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(m_emptyLabel);
    emptyCol->addStretch();
    m_output->addWidget(empty);
    m_list = new QListView(m_output);
    m_list->setObjectName(QStringLiteral("logLines"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new LogLineDelegate(m_model, m_list));
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setStyleSheet(QStringLiteral("QListView { background: %1; }").arg(AppTheme::css(AppTheme::colors().surfaceContainerLowest)));
    m_output->addWidget(m_list);
    col->addWidget(m_output, 1);
    col->addWidget(Kit::divider(this));
    col->addWidget(buildBottomBar());
    rebuildServers();
    refresh();
}

QWidget *LogViewerScreen::buildTopBar() {
    const auto &c = AppTheme::colors();
    m_topBar = new QWidget(this);
    m_topBar->setObjectName(QStringLiteral("logTopBar"));
    auto *row = table_tools::appBar(m_topBar, 52, QStringLiteral("logBack"), [this] { goBack(); });
    m_dot = new QLabel(m_topBar);
    m_dot->setObjectName(QStringLiteral("logStatusDot"));
    m_dot->setFixedSize(10, 10);
    row->addWidget(m_dot);
    m_title = Kit::label(QStringLiteral("LOG VIEWER"), c.topBarTitle, Kit::labelFont(15, QFont::Bold, 1.2), m_topBar);
    row->addWidget(m_title);
    row->addStretch();
    m_errorBadge = Kit::badge(QString(), AccentColors::kRed, 12, QFont::Bold, {}, m_topBar);
    m_errorBadge->setObjectName(QStringLiteral("logErrorBadge"));
    m_warnBadge = Kit::badge(QString(), kLogOrange, 12, QFont::Bold, {}, m_topBar);
    m_warnBadge->setObjectName(QStringLiteral("logWarnBadge"));
    row->addWidget(m_errorBadge);
    row->addWidget(m_warnBadge);
    m_pauseButton = Kit::iconButton(QStringLiteral("pause"), c.topBarIcon, QStringLiteral("Pause"), 20, m_topBar);
    m_pauseButton->setObjectName(QStringLiteral("logPause"));
    connect(m_pauseButton, &QPushButton::clicked, this, [this] { setPaused(!m_paused); });
    m_clearButton = Kit::iconButton(QStringLiteral("delete_sweep"), c.topBarIcon, QStringLiteral("Clear"), 20, m_topBar);
    m_clearButton->setObjectName(QStringLiteral("logClear"));
    connect(m_clearButton, &QPushButton::clicked, this, [this] { _clear(); });
    m_aiButton = Kit::iconButton(QStringLiteral("auto_awesome"), AccentColors::kViolet, tr_("logview_analyze_with_ai"), 20, m_topBar);
    m_aiButton->setObjectName(QStringLiteral("logAskAi"));
    connect(m_aiButton, &QPushButton::clicked, this, [this] { (void)_askAi(); });
    row->addWidget(m_pauseButton);
    row->addWidget(m_clearButton);
    row->addWidget(m_aiButton);
    return m_topBar;
}

QWidget *LogViewerScreen::buildConfigPanel() {
    const auto &c = AppTheme::colors();
    m_config = new QWidget(this);
    m_config->setObjectName(QStringLiteral("logConfig"));
    auto *col = new QVBoxLayout(m_config);
    col->setContentsMargins(16, 12, 16, 8);
    col->setSpacing(6);
    auto caption = [&](const QString &text) { col->addWidget(Kit::label(text, c.secondaryText, 11, QFont::DemiBold, m_config)); };
    caption(QStringLiteral("Server"));
    m_serverBox = new QComboBox(m_config);
    m_serverBox->setObjectName(QStringLiteral("logServer"));
    m_serverBox->setPlaceholderText(tr_("logview_select_ssh_server"));
    connect(m_serverBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) chooseServer(m_serverBox->itemData(index).toString());
    });
    col->addWidget(m_serverBox);
    caption(QStringLiteral("Log Preset"));
    m_presetRow = new QHBoxLayout;
    m_presetRow->setSpacing(6);
    for (const _LogPreset &p : LogStream::presets()) {
        auto *b = Kit::pill(c.primary, p.icon, p.label, 0.12, 0.30, m_config);
        b->setObjectName(QStringLiteral("logPreset"));
        b->setCheckable(true);
        // The preset whose command is in the field is marked.
        b->setStyleSheet(b->styleSheet() + QStringLiteral(" QPushButton:checked { background: %1; border: 1px solid %2; }")
                                               .arg(AppTheme::css(AppTheme::withAlpha(c.primary, 0.32)), AppTheme::css(c.primary)));
        const QString command = p.command;
        connect(b, &QPushButton::clicked, this, [this, command] { setPathText(command); });
        m_presetButtons.append(b);
        m_presetRow->addWidget(b);
    }
    m_presetRow->addStretch();
    col->addLayout(m_presetRow);
    caption(QStringLiteral("Path / Command"));
    m_pathField = new QLineEdit(m_pathText, m_config);
    m_pathField->setObjectName(QStringLiteral("logPath"));
    m_pathField->setPlaceholderText(QStringLiteral("/var/log/syslog"));
    m_pathField->setFont(AppTheme::monospaceFont(10));
    m_pathField->setStyleSheet(logFieldCss());
    m_pathField->addAction(MaterialIcons::icon(QStringLiteral("terminal"), c.inputIcon, 18), QLineEdit::LeadingPosition);
    connect(m_pathField, &QLineEdit::textEdited, this, [this](const QString &t) { setPathText(t); });
    col->addWidget(m_pathField);
    rebuildPresets();
    return m_config;
}

QWidget *LogViewerScreen::buildFilterBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 6, 16, 6);
    m_filterField = new QLineEdit(m_filter, bar);
    m_filterField->setObjectName(QStringLiteral("logFilter"));
    m_filterField->setPlaceholderText(QStringLiteral("Filter log..."));
    m_filterField->setStyleSheet(logFieldCss());
    m_filterField->addAction(MaterialIcons::icon(QStringLiteral("filter_list"), c.inputIcon, 18), QLineEdit::LeadingPosition);
    m_filterField->setClearButtonEnabled(true);
    connect(m_filterField, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (t != m_filter) setFilterText(t);
    });
    row->addWidget(m_filterField, 1);
    m_copyButton = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, QStringLiteral("Copy"), 18, bar);
    m_copyButton->setObjectName(QStringLiteral("logCopy"));
    connect(m_copyButton, &QPushButton::clicked, this, [this] { _copy(); });
    row->addWidget(m_copyButton);
    return bar;
}

QWidget *LogViewerScreen::buildStatusBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 2, 16, 4);
    m_countLabel = Kit::label(QString(), c.secondaryText, 11, QFont::Medium, bar);
    m_countLabel->setObjectName(QStringLiteral("logCount"));
    row->addWidget(m_countLabel);
    row->addStretch();
    m_autoScrollButton = Kit::textButton(QString(), bar);
    m_autoScrollButton->setObjectName(QStringLiteral("logAutoScroll"));
    connect(m_autoScrollButton, &QPushButton::clicked, this, [this] { setAutoScroll(!m_autoScroll); });
    row->addWidget(m_autoScrollButton);
    return bar;
}

QWidget *LogViewerScreen::buildBottomBar() {
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 10);
    m_serverLabel = Kit::label(QString(), AppTheme::colors().secondaryText, 12, QFont::Medium, bar);
    m_serverLabel->setObjectName(QStringLiteral("logServerName"));
    row->addWidget(m_serverLabel);
    row->addStretch();
    m_spinner = new BusySpinner(14, Qt::white, bar);
    row->addWidget(m_spinner);
    m_mainButton = Kit::filledButton(AccentColors::kGreen, QStringLiteral("play_arrow"), QStringLiteral("Start Streaming"), bar);
    m_mainButton->setObjectName(QStringLiteral("logMain"));
    connect(m_mainButton, &QPushButton::clicked, this, [this] {
        if (m_connected)
            (void)_disconnect();
        else
            (void)_connect();
    });
    row->addWidget(m_mainButton);
    return bar;
}

void LogViewerScreen::rebuildServers() {
    if (!m_serverBox) return;
    const QSignalBlocker block(m_serverBox);
    m_serverBox->clear();
    int chosen = -1;
    for (const ConnectionProfile &p : _getSshProfiles()) {
        if (m_server && p.id == m_server->id) chosen = m_serverBox->count();
        m_serverBox->addItem(serverName(p), p.id);
    }
    m_serverBox->setCurrentIndex(chosen);
}

void LogViewerScreen::rebuildPresets() {
    const auto &presets = LogStream::presets();
    for (qsizetype i = 0; i < m_presetButtons.size() && i < presets.size(); ++i)
        m_presetButtons[i]->setChecked(presets[i].command == m_pathText);
}

void LogViewerScreen::refresh() {
    if (!m_list) return;
    const auto &c = AppTheme::colors();
    const QList<_LogLine> shown = _filteredLines();
    m_model->setLines(shown, m_filter);
    m_output->setCurrentIndex(shown.isEmpty() ? 0 : 1);
    m_emptyLabel->setText(emptyText());

    const QColor dot = m_connected ? AccentColors::kGreen : m_connecting ? kLogOrange : c.outline;
    m_dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(AppTheme::css(dot)));
    const int errors = _errorCount(), warns = _warnCount();
    m_errorBadge->setText(QStringLiteral("● %1").arg(errors));
    m_errorBadge->setVisible(errors > 0);
    m_warnBadge->setText(QStringLiteral("▲ %1").arg(warns));
    m_warnBadge->setVisible(warns > 0);
    m_pauseButton->setVisible(m_connected);
    m_pauseButton->setToolTip(m_paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    Kit::setButtonIcon(m_pauseButton, m_paused ? QStringLiteral("play_arrow") : QStringLiteral("pause"), c.topBarIcon, 20);
    m_aiButton->setVisible(!m_buffer.lines().isEmpty());
    m_config->setVisible(!m_connected);

    m_countLabel->setText(statusText());
    m_autoScrollButton->setText(m_autoScroll ? QStringLiteral("Auto-scroll ON") : QStringLiteral("Auto-scroll OFF"));
    const QColor scrollColor = m_autoScroll ? AccentColors::kGreen : c.secondaryText;
    Kit::setButtonIcon(m_autoScrollButton, m_autoScroll ? QStringLiteral("vertical_align_bottom") : QStringLiteral("pause"), scrollColor, 16);
    m_autoScrollButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 2px 6px; }").arg(AppTheme::css(scrollColor)));

    m_serverLabel->setText(!m_server ? QString() : (m_connected ? QStringLiteral("● ") : QString()) + (m_server->alias.isEmpty() ? m_server->host : m_server->alias));
    Kit::setTextColor(m_serverLabel, m_connected ? AccentColors::kGreen : c.secondaryText);
    m_spinner->setVisible(m_connecting);
    m_mainButton->setEnabled(!m_connecting);
    const QColor mainColor = m_connected ? c.error : AccentColors::kGreen;
    m_mainButton->setText(m_connecting ? QStringLiteral("Connecting...") : m_connected ? QStringLiteral("Stop") : QStringLiteral("Start Streaming"));
    Kit::setButtonIcon(m_mainButton, m_connected ? QStringLiteral("stop") : QStringLiteral("play_arrow"), Qt::white, 18);
    m_mainButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px; padding: 8px 16px; }"
                                               "QPushButton:disabled { background: %2; }")
                                    .arg(AppTheme::css(mainColor), AppTheme::css(AppTheme::withOpacity(mainColor, 0.6))));
}

void LogViewerScreen::scrollToEndLater() {
    if (m_scrollQueued) return;
    m_scrollQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_scrollQueued = false;
        if (m_list && m_list->isVisible()) m_list->scrollToBottom();
    });
}

WF_TOOL_SCREEN(log_viewer, [](const ToolScreenContext &) -> QWidget * { return new LogViewerScreen; });
