#include "presentation/screens/db_monitor/db_monitor_screen.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/store_registry.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/session_pool.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/screens/table_data/table_data_screen.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/card_frame.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/kit/tap_row.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

const QString kDbMonitorNewMonitor = QStringLiteral("New Monitor");

QString dbMonitorTileIcon(const QString &label) {
    static const QHash<QString, QString> icons{
        {QStringLiteral("Version"), QStringLiteral("info")},
        {QStringLiteral("Uptime"), QStringLiteral("timer")},
        {QStringLiteral("Connections"), QStringLiteral("people")},
        {QStringLiteral("Total Queries"), QStringLiteral("bar_chart")},
        {QStringLiteral("Charset"), QStringLiteral("text_fields")},
        {QStringLiteral("Buffer Pool"), QStringLiteral("memory")},
        {QStringLiteral("DB Size"), QStringLiteral("storage")},
        {QStringLiteral("Engine"), QStringLiteral("settings")},
        {QStringLiteral("Host"), QStringLiteral("dns")},
        {QStringLiteral("Database"), QStringLiteral("folder")},
    };
    return icons.value(label, QStringLiteral("info"));
}

QColor dbMonitorTileColor(const QString &label) {
    static const QHash<QString, QColor> colors{
        {QStringLiteral("Version"), AccentColors::kBlue},      {QStringLiteral("Uptime"), AccentColors::kGreen},
        {QStringLiteral("Connections"), AccentColors::kViolet}, {QStringLiteral("Total Queries"), AccentColors::kAmber},
        {QStringLiteral("Charset"), AccentColors::kPink},      {QStringLiteral("Buffer Pool"), AccentColors::kCyan},
        {QStringLiteral("DB Size"), AccentColors::kCyan},
    };
    return colors.value(label, QColor(0x8E, 0x8E, 0x93));
}

QColor dbMonitorEngineTint(const QString &engine) {
    if (engine == QLatin1String("PostgreSQL")) return QColor::fromRgba(0xFF336791);
    if (engine == QLatin1String("MongoDB")) return QColor::fromRgba(0xFF47A248);
    return QColor::fromRgba(0xFF00758F);
}

QString dbMonitorCellText(const QVariant &value) {
    if (value.isNull()) return QStringLiteral("NULL");
    if (value.metaType().id() == QMetaType::QByteArray) return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

// Out of the screen's tree at once (finders see only what is shown), into a holder that is never
// shown, and deleted on a later turn: the button whose click asked for new views may be inside.
void dbMonitorDrop(QWidget *w, QWidget *holder) {
    w->hide();
    w->setParent(holder);
    w->deleteLater();
}

QString dbMonitorAlias(const ConnectionProfile &profile) { return profile.alias.isEmpty() ? profile.host : profile.alias; }

} // namespace

DbMonitorScreen::DbMonitorScreen(DbMonitorParams params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)), m_timers(m_params.timers ? m_params.timers : defaultMonitorTimerFactory()) {
    setObjectName(QStringLiteral("dbMonitorScreen"));
    m_holder = std::make_unique<QWidget>();
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_shownDark = AppTheme::isDark();
    m_wide = isWide();
    m_wider = width() > 800;

    if (StoreRegistry::current()) {
        connect(&stores<ConnectionProvider>(), &Store::changed, this, [this] {
            if (m_pickerList) fillPickerList();
        });
    }

    if (m_params.session && m_params.profile) {
        auto tab = std::make_shared<_MonitorSession>();
        tab->profile = m_params.profile;
        tab->session = m_params.session;
        m_sessions.append(tab);
        m_activeIndex = 0;
        const std::weak_ptr<_MonitorSession> weak = tab;
        const std::optional<QString> wanted = m_params.database;
        // After the first frame: the listing, then the preselected schema when it is listed.
        QTimer::singleShot(0, this, [this, weak, wanted] {
            const auto t = weak.lock();
            if (!t || !t->session) return;
            table_tools::onSettled(
                this, t->session->getDatabases(),
                [this, weak, wanted](const QStringList &databases) {
                    const auto t = weak.lock();
                    if (!t || m_disposed || indexOf(t.get()) < 0) return;
                    t->databases = databases;
                    refresh();
                    if (wanted && databases.contains(*wanted)) _selectSchema(indexOf(t.get()), *wanted);
                },
                [](const QString &) {});
        });
    }
    refresh();
}

DbMonitorScreen::~DbMonitorScreen() {
    m_disposed = true;
    for (const auto &tab : m_sessions) {
        tab->cancelTimer();
        giveBack(*tab);
    }
}

SessionPool &DbMonitorScreen::pool() const { return m_params.pool ? *m_params.pool : SessionPool::instance(); }

ActiveSessionProvider *DbMonitorScreen::registry() const {
    if (m_params.registry) return m_params.registry;
    return StoreRegistry::current() ? &stores<ActiveSessionProvider>() : nullptr;
}

QList<ConnectionProfile> DbMonitorScreen::allProfiles() const {
    QList<ConnectionProfile> out;
    if (!StoreRegistry::current()) return out;
    for (const auto &p : stores<ConnectionProvider>().profiles())
        if (p.engine != QLatin1String("SSH Only")) out.append(p);
    return out;
}

bool DbMonitorScreen::hasPickableProfiles() const { return !allProfiles().isEmpty(); }

QList<ConnectionProfile> DbMonitorScreen::pickerProfiles() const {
    const QString needle = m_search.toLower();
    QList<ConnectionProfile> out;
    for (const auto &p : allProfiles()) {
        if (needle.isEmpty() || p.alias.toLower().contains(needle) || p.host.toLower().contains(needle) ||
            p.engine.toLower().contains(needle))
            out.append(p);
    }
    return out;
}

int DbMonitorScreen::indexOf(const _MonitorSession *tab) const {
    for (int i = 0; i < m_sessions.size(); ++i)
        if (m_sessions[i].get() == tab) return i;
    return -1;
}

void DbMonitorScreen::giveBack(_MonitorSession &tab) {
    if (!tab.lease.isNull()) pool().release(tab.lease);
    tab.lease = SessionLease();
    tab.pooledProfileId.reset();
}

QColor DbMonitorScreen::tabColor(int position) {
    static const QRgb colors[] = {0xFF10B981, 0xFF3B82F6, 0xFFF59E0B, 0xFF8B5CF6, 0xFFEC4899, 0xFF06B6D4, 0xFFEF4444, 0xFF14B8A6};
    return QColor::fromRgba(colors[((position % 8) + 8) % 8]);
}

QString DbMonitorScreen::tabLabel(const _MonitorSession &tab) {
    if (!tab.profile) return kDbMonitorNewMonitor;
    const QString alias = dbMonitorAlias(*tab.profile);
    if (!tab.database) return alias;
    return alias + QStringLiteral(" • ") + *tab.database;
}

QString DbMonitorScreen::contentState() const {
    if (m_activeIndex < 0 || m_activeIndex >= m_sessions.size()) return QStringLiteral("empty");
    const auto &tab = *m_sessions[m_activeIndex];
    if (!tab.profile) return QStringLiteral("picker");
    if (tab.loading && !tab.lastUpdated && !tab.database) return QStringLiteral("connecting");
    if (tab.error && !tab.lastUpdated) return QStringLiteral("error");
    if (tab.ended) return QStringLiteral("ended");
    return tab.lastUpdated ? QStringLiteral("body") : QStringLiteral("hint");
}

// --- operations ---

void DbMonitorScreen::_addSession() {
    m_sessions.append(std::make_shared<_MonitorSession>());
    m_activeIndex = int(m_sessions.size()) - 1;
    m_search.clear();
    refresh();
}

void DbMonitorScreen::_closeSession(int index) {
    if (index < 0 || index >= m_sessions.size()) return;
    const auto tab = m_sessions[index];
    tab->cancelTimer();
    giveBack(*tab);
    ++tab->connectRequest; // a connect under way lands nowhere
    m_sessions.removeAt(index);
    const int count = int(m_sessions.size());
    if (count == 0) m_activeIndex = -1;
    else if (index < m_activeIndex) --m_activeIndex;
    else if (index == m_activeIndex) m_activeIndex = std::min(index, count - 1);
    refresh();
}

void DbMonitorScreen::setActiveIndex(int index) {
    if (index < 0 || index >= m_sessions.size() || index == m_activeIndex) return;
    m_activeIndex = index;
    refresh();
}

void DbMonitorScreen::setSearch(const QString &text) {
    m_search = text;
    if (m_searchField && m_searchField->text() != text) m_searchField->setText(text);
    if (m_pickerList) fillPickerList();
}

QFuture<void> DbMonitorScreen::_connectSession(int index, const ConnectionProfile &profile) {
    if (index < 0 || index >= m_sessions.size()) return async::ready();
    const auto tab = m_sessions[index];
    tab->cancelTimer();
    tab->loading = true;
    tab->profile = profile;
    tab->error.reset();
    tab->lastUpdated.reset();
    const std::shared_ptr<BaseSession> dead = tab->ended ? tab->session : nullptr;
    tab->ended.reset();
    const quint64 request = ++tab->connectRequest;
    refresh();

    std::shared_ptr<BaseSession> registered;
    if (auto *r = registry())
        if (auto entry = r->getByProfileId(profile.id))
            if (entry->session != dead) registered = entry->session;
    if (tab->pooledProfileId && *tab->pooledProfileId != profile.id) giveBack(*tab);

    auto promise = async::startedPromise<void>();
    const std::weak_ptr<_MonitorSession> weak = tab;
    QPointer<DbMonitorScreen> self(this);
    const auto current = [self, weak, request]() -> std::shared_ptr<_MonitorSession> {
        auto t = weak.lock();
        if (!self || self->m_disposed || !t || t->connectRequest != request || self->indexOf(t.get()) < 0) return nullptr;
        return t;
    };
    const auto failed = [self, current, promise](const QString &message) {
        if (const auto t = current()) {
            t->loading = false;
            t->error = message;
            self->refresh();
        }
        if (!promise->future().isFinished()) promise->finish();
    };
    const auto listWith = [self, current, promise, failed](const std::shared_ptr<BaseSession> &chosen) {
        table_tools::onSettled(
            self.data(), chosen->getDatabases(),
            [self, current, promise, chosen](const QStringList &databases) {
                if (const auto t = current()) {
                    t->session = chosen;
                    t->databases = databases;
                    t->database.reset();
                    t->loading = false;
                    self->refresh();
                }
                if (!promise->future().isFinished()) promise->finish();
            },
            failed);
    };

    if (registered) {
        listWith(registered);
    } else if (tab->pooledProfileId == profile.id && !tab->lease.isNull() && tab->session && tab->session != dead) {
        listWith(tab->session);
    } else {
        giveBack(*tab);
        QPointer<SessionPool> from(&pool());
        table_tools::onSettled(
            from.data(), from->acquire(profile),
            [from, current, listWith, promise, profile](const SessionLease &lease) {
                const auto t = current();
                if (!t) {
                    // The tab or the screen went, or a later connect took over.
                    if (from) from->release(lease);
                    if (!promise->future().isFinished()) promise->finish();
                    return;
                }
                t->lease = lease;
                t->pooledProfileId = profile.id;
                listWith(lease.session());
            },
            [self, failed, promise](const QString &message) {
                if (self) failed(message);
                else if (!promise->future().isFinished()) promise->finish();
            });
    }
    return promise->future();
}

QFuture<void> DbMonitorScreen::_reconnect(int index) {
    if (index < 0 || index >= m_sessions.size() || !m_sessions[index]->profile) return async::ready();
    const auto tab = m_sessions[index];
    const ConnectionProfile profile = *tab->profile;
    const std::optional<QString> database = tab->database;
    const std::shared_ptr<BaseSession> dead = tab->session;
    const bool pooled = dead && pool().holds(dead.get());
    giveBack(*tab);
    auto promise = async::startedPromise<void>();
    const std::weak_ptr<_MonitorSession> weak = tab;
    QPointer<DbMonitorScreen> self(this);
    const auto connectAgain = [self, weak, profile, database, promise] {
        const auto t = weak.lock();
        const int at = self && t ? self->indexOf(t.get()) : -1;
        if (at < 0 || self->m_disposed) return promise->finish();
        table_tools::onSettled(
            self.data(), self->_connectSession(at, profile),
            [self, weak, database, promise] {
                const auto t = weak.lock();
                const int at = t ? self->indexOf(t.get()) : -1;
                if (at >= 0 && t->session && database && t->databases.contains(*database)) self->_selectSchema(at, *database);
                promise->finish();
            },
            [promise](const QString &) { promise->finish(); });
    };
    // The pool's session of the profile is the one that ended: close it so the acquire
    // connects anew (its other holders had the same dead connection).
    if (pooled) table_tools::onSettled(this, pool().evict(profile.id), connectAgain, [connectAgain](const QString &) { connectAgain(); });
    else connectAgain();
    return promise->future();
}

void DbMonitorScreen::_selectSchema(int index, const QString &name) {
    if (index < 0 || index >= m_sessions.size()) return;
    m_sessions[index]->database = name;
    refresh();
    fetch(index, false);
}

QFuture<void> DbMonitorScreen::fetch(int index, bool fromTick) {
    if (index < 0 || index >= m_sessions.size()) return async::ready();
    const auto tab = m_sessions[index];
    if (!tab->session || !tab->database) return async::ready();
    if (fromTick && tab->refreshesRunning > 0) return async::ready();
    const bool loading = !tab->lastUpdated;
    if (tab->loading != loading) {
        tab->loading = loading;
        refresh();
    }
    ++tab->refreshesRunning;
    auto promise = async::startedPromise<void>();
    const std::weak_ptr<_MonitorSession> weak = tab;
    collectMonitorReadings(this, tab->session, tab->profile, *tab->database, [this, weak, promise](MonitorReadings readings) {
        if (const auto t = weak.lock()) {
            --t->refreshesRunning;
            publish(t, std::move(readings));
        }
        promise->finish();
    });
    return promise->future();
}

void DbMonitorScreen::publish(const std::shared_ptr<_MonitorSession> &tab, MonitorReadings readings) {
    if (m_disposed || indexOf(tab.get()) < 0) return;
    tab->info = std::move(readings.info);
    tab->tables = std::move(readings.tables);
    tab->processes = std::move(readings.processes);
    tab->status = std::move(readings.status);
    tab->loading = false;
    tab->lastUpdated = QDateTime::currentDateTime();
    if (readings.connectionEnded()) {
        // Nothing answers any more: ticking on would only repeat the failure.
        tab->ended = readings.firstError;
        tab->cancelTimer();
        refresh();
        return;
    }
    tab->ended.reset();
    refresh();
    if (tab->autoRefresh) startTimer(tab);
}

void DbMonitorScreen::startTimer(const std::shared_ptr<_MonitorSession> &tab) {
    tab->cancelTimer();
    const std::weak_ptr<_MonitorSession> weak = tab;
    QPointer<DbMonitorScreen> self(this);
    tab->timer = m_timers(std::chrono::seconds(tab->intervalSeconds), [self, weak] {
        const auto t = weak.lock();
        if (!self || !t || self->m_disposed) return;
        const int at = self->indexOf(t.get());
        if (at >= 0) self->fetch(at, true);
    });
}

void DbMonitorScreen::_toggleAutoRefresh(int index) {
    if (index < 0 || index >= m_sessions.size()) return;
    const auto tab = m_sessions[index];
    tab->autoRefresh = !tab->autoRefresh;
    refresh();
    if (tab->autoRefresh) fetch(index, false);
    else tab->cancelTimer();
}

void DbMonitorScreen::_changeConnection(int index) {
    if (index < 0 || index >= m_sessions.size()) return;
    const auto tab = m_sessions[index];
    tab->cancelTimer();
    ++tab->connectRequest;
    tab->profile.reset();
    tab->session.reset();
    tab->database.reset();
    tab->lastUpdated.reset();
    tab->databases.clear();
    tab->ended.reset();
    tab->error.reset();
    tab->loading = false;
    refresh();
}

void DbMonitorScreen::openTable(const std::shared_ptr<_MonitorSession> &tab, const QString &name) {
    if (!tab->session || !tab->database) return;
    const auto family = MonitorSql::family(tab->session->dialect());
    // A session that browses every database takes "schema.table" itself, on the chosen database.
    const auto [database, table] = tab->session->capabilities().browsesAllDatabases
                                       ? QPair<QString, QString>(*tab->database, name)
                                       : MonitorFigures::tableTarget(name, *tab->database, family);
    auto *page = new TableDataScreen(tab->session, database, table, false);
    page->setObjectName(QStringLiteral("dbmonTablePage"));
    table_tools::pushPage(this, page);
}

// --- views ---

void DbMonitorScreen::refresh() {
    if (m_disposed) return;
    if (auto *old = m_content ? m_content->findChild<QScrollArea *>(QStringLiteral("dbmonOverviewScroll")) : nullptr)
        m_keptScroll = old->verticalScrollBar()->value();
    for (QWidget *w : {m_header, m_tabBar, m_content}) {
        if (!w) continue;
        m_root->removeWidget(w);
        dbMonitorDrop(w, m_holder.get());
    }
    m_searchField = nullptr;
    m_pickerList = nullptr;
    m_header = _buildHeader();
    m_root->addWidget(m_header);
    m_tabBar = m_sessions.isEmpty() ? nullptr : _buildSessionTabBar();
    if (m_tabBar) m_root->addWidget(m_tabBar);
    if (m_activeIndex < 0 || m_activeIndex >= m_sessions.size()) m_content = _buildEmptyState();
    else m_content = _buildSessionContent(m_sessions[m_activeIndex]);
    m_root->addWidget(m_content, 1);
    if (auto *area = m_content->findChild<QScrollArea *>(QStringLiteral("dbmonOverviewScroll"))) {
        const int keep = m_keptScroll;
        QTimer::singleShot(0, area, [area, keep] { area->verticalScrollBar()->setValue(keep); });
    }
}

QWidget *DbMonitorScreen::_buildHeader() {
    const auto &c = AppTheme::colors();
    const bool wide = isWide();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("dbmonHeader"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 10, 16, 10);
    row->setSpacing(10);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.mainText, QString(), 20, bar);
    back->setObjectName(QStringLiteral("dbmonBack"));
    connect(back, &QPushButton::clicked, this, [this] {
        if (m_params.onBack) m_params.onBack();
        else Q_EMIT backRequested();
    });
    row->addWidget(back);
    row->addWidget(Kit::iconTile(QStringLiteral("monitor_heart"), AccentColors::kGreen, 20, 34, 8, bar));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *title = Kit::label(wide ? QStringLiteral("DATABASE MONITOR") : QStringLiteral("DB MONITOR"), c.mainText, 15, QFont::Bold, bar);
    title->setObjectName(QStringLiteral("dbmonTitle"));
    titles->addWidget(title);
    if (wide) titles->addWidget(Kit::label(QStringLiteral("Multi-database monitoring realtime"), c.secondaryText, 12, QFont::Normal, bar));
    row->addLayout(titles);
    if (wide && !m_sessions.isEmpty()) {
        auto *count = Kit::badge(QString::number(m_sessions.size()) + QStringLiteral(" active"), AccentColors::kGreen, 11, QFont::DemiBold, {}, bar);
        count->setObjectName(QStringLiteral("dbmonActiveBadge"));
        row->addWidget(count);
    }
    row->addStretch(1);
    QPushButton *add = wide ? Kit::filledButton(c.primary, QStringLiteral("add"), kDbMonitorNewMonitor, bar)
                            : Kit::iconButton(QStringLiteral("add"), c.primary, kDbMonitorNewMonitor, 22, bar);
    add->setObjectName(QStringLiteral("dbmonNewMonitor"));
    connect(add, &QPushButton::clicked, this, [this] { _addSession(); });
    row->addWidget(add);
    auto *box = new QWidget(this);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(bar);
    v->addWidget(Kit::divider(box));
    return box;
}

QWidget *DbMonitorScreen::_buildSessionTabBar() {
    const auto &c = AppTheme::colors();
    const auto scroll = Kit::scrollPage(this, QStringLiteral("dbmonTabBar"), Qt::Horizontal);
    scroll.area->setFixedHeight(46);
    auto *row = new QHBoxLayout(scroll.page);
    row->setContentsMargins(8, 4, 8, 0);
    row->setSpacing(4);
    for (int i = 0; i < m_sessions.size(); ++i) {
        const auto &tab = *m_sessions[i];
        const bool active = i == m_activeIndex;
        const QColor color = tabColor(i);
        auto *chip = new Kit::TapRow([this, i] { setActiveIndex(i); }, scroll.page);
        chip->setObjectName(QStringLiteral("dbmonTab%1").arg(i));
        chip->setAttribute(Qt::WA_StyledBackground, true);
        chip->setStyleSheet(active ? QStringLiteral("#%1 { background: %2; border-bottom: 2px solid %3; border-radius: 0px; }")
                                         .arg(chip->objectName(), AppTheme::withOpacity(color, 0.12).name(QColor::HexArgb), color.name())
                                   : QStringLiteral("#%1 { background: transparent; border-bottom: 2px solid transparent; }")
                                         .arg(chip->objectName()));
        auto *h = new QHBoxLayout(chip);
        h->setContentsMargins(10, 6, 6, 6);
        h->setSpacing(6);
        auto *dot = new QLabel(chip);
        dot->setObjectName(QStringLiteral("dbmonTabDot"));
        dot->setFixedSize(8, 8);
        dot->setProperty("dotColor", tab.lastUpdated ? color : QColor(Qt::gray));
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg((tab.lastUpdated ? color : QColor(0x9E, 0x9E, 0x9E)).name()));
        h->addWidget(dot);
        auto *label = Kit::styled(new ElidedLabel(tabLabel(tab), chip), active ? c.mainText : c.secondaryText, 13,
                                  active ? QFont::Bold : QFont::Normal);
        label->setObjectName(QStringLiteral("dbmonTabLabel"));
        label->setMaximumWidth(180);
        h->addWidget(label);
        auto *close = Kit::iconButton(QStringLiteral("close"), c.secondaryText, QString(), 14, chip);
        close->setObjectName(QStringLiteral("dbmonTabClose"));
        connect(close, &QPushButton::clicked, this, [this, i] { _closeSession(i); });
        h->addWidget(close);
        row->addWidget(chip);
    }
    row->addStretch(1);
    auto *box = new QWidget(this);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(scroll.area);
    v->addWidget(Kit::divider(box));
    return box;
}

QWidget *DbMonitorScreen::errorView(const QString &text, const QString &buttonText, std::function<void()> onPress) {
    const auto &c = AppTheme::colors();
    auto *message = Kit::paragraph(text, c.mainText, 13);
    message->setObjectName(QStringLiteral("dbmonErrorText"));
    message->setAlignment(Qt::AlignCenter);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setMaximumWidth(520);
    auto *button = Kit::outlinedButton(c.primary, QStringLiteral("refresh"), buttonText);
    button->setObjectName(QStringLiteral("dbmonRetry"));
    connect(button, &QPushButton::clicked, this, std::move(onPress));
    return table_tools::statusView(this, QStringLiteral("error_outline"), c.error, message, button);
}

QWidget *DbMonitorScreen::_buildSessionContent(const std::shared_ptr<_MonitorSession> &tab) {
    const QString state = contentState();
    const std::weak_ptr<_MonitorSession> weak = tab;
    if (state == QLatin1String("picker")) return _buildConnectionPicker();
    if (state == QLatin1String("connecting")) {
        auto *w = table_tools::loadingView(this);
        w->setObjectName(QStringLiteral("dbmonConnecting"));
        return w;
    }
    if (state == QLatin1String("error")) {
        auto *w = errorView(*tab->error, tr_("dbmon_try_again"), [this, weak] {
            const auto t = weak.lock();
            if (t && t->profile) _connectSession(indexOf(t.get()), *t->profile);
        });
        w->setObjectName(QStringLiteral("dbmonError"));
        return w;
    }
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(_buildSessionToolbar(tab));
    v->addWidget(Kit::divider(page));
    if (state == QLatin1String("ended")) {
        auto *w = errorView(*tab->ended, tr_("dbx_reconnect"), [this, weak] {
            if (const auto t = weak.lock()) _reconnect(indexOf(t.get()));
        });
        w->setObjectName(QStringLiteral("dbmonEnded"));
        v->addWidget(w, 1);
    } else if (state == QLatin1String("hint")) {
        v->addWidget(_buildSelectSchemaHint(), 1);
    } else {
        v->addWidget(_buildMonitorBody(tab), 1);
    }
    return page;
}

QWidget *DbMonitorScreen::_buildConnectionPicker() {
    const auto &c = AppTheme::colors();
    const auto scroll = Kit::scrollPage(this, QStringLiteral("dbmonPicker"));
    auto *col = Kit::centredColumn(scroll.page, 500, QMargins(16, 32, 16, 24), 10);
    auto *icon = Kit::iconTile(QStringLiteral("storage"), c.primary, 30, 60, 16, scroll.page);
    col->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = Kit::label(tr_("dbmon_pick_db_title"), c.mainText, 18, QFont::Bold, scroll.page);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto *subtitle = Kit::paragraph(tr_("dbmon_pick_db_subtitle"), c.secondaryText, 13, QFont::Normal, scroll.page);
    subtitle->setAlignment(Qt::AlignCenter);
    col->addWidget(subtitle);
    m_searchField = new QLineEdit(m_search, scroll.page);
    m_searchField->setObjectName(QStringLiteral("dbmonSearch"));
    m_searchField->setPlaceholderText(tr_("dbmon_search_conn_hint"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setMinimumHeight(38);
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text == m_search) return;
        m_search = text;
        fillPickerList();
    });
    col->addWidget(m_searchField);
    auto *list = new QWidget(scroll.page);
    list->setObjectName(QStringLiteral("dbmonPickerList"));
    m_pickerList = new QVBoxLayout(list);
    m_pickerList->setContentsMargins(0, 4, 0, 0);
    m_pickerList->setSpacing(6);
    col->addWidget(list);
    col->addStretch(1);
    fillPickerList();
    return scroll.area;
}

void DbMonitorScreen::fillPickerList() {
    if (!m_pickerList) return;
    const auto &c = AppTheme::colors();
    QWidget *list = m_pickerList->parentWidget();
    while (QLayoutItem *item = m_pickerList->takeAt(0)) {
        if (QWidget *w = item->widget()) dbMonitorDrop(w, m_holder.get());
        delete item;
    }
    const auto matching = pickerProfiles();
    if (matching.isEmpty()) {
        const QString text = hasPickableProfiles() ? tr_("dbmon_no_matching_conn") + QStringLiteral(" \"") + m_search + QLatin1Char('"')
                                                   : tr_("dbmon_no_db_conn");
        auto *none = Kit::paragraph(text, c.secondaryText, 13, QFont::Normal, list);
        none->setObjectName(QStringLiteral("dbmonPickerNone"));
        none->setAlignment(Qt::AlignCenter);
        m_pickerList->addWidget(none);
        return;
    }
    for (const auto &profile : matching) {
        auto *entry = new Kit::TapRow(
            [this, profile] {
                if (m_activeIndex >= 0) _connectSession(m_activeIndex, profile);
            },
            list);
        entry->setObjectName(QStringLiteral("dbmonPickerEntry"));
        entry->setProperty("profileId", profile.id);
        entry->setAttribute(Qt::WA_StyledBackground, true);
        entry->setStyleSheet(QStringLiteral("#dbmonPickerEntry { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                 .arg(c.surfaceContainerLow.name(), c.outlineVariant.name()));
        entry->setCursor(Qt::PointingHandCursor);
        auto *h = new QHBoxLayout(entry);
        h->setContentsMargins(12, 10, 12, 10);
        h->setSpacing(12);
        const QColor tint = dbMonitorEngineTint(profile.engine);
        auto *engineIcon = Kit::iconTile(QStringLiteral("storage"), tint, 20, 36, 8, entry);
        engineIcon->setObjectName(QStringLiteral("dbmonEngineIcon"));
        engineIcon->setProperty("tint", tint);
        h->addWidget(engineIcon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(Kit::styled(new ElidedLabel(dbMonitorAlias(profile), entry), c.mainText, 14, QFont::DemiBold));
        texts->addWidget(Kit::styled(new ElidedLabel(profile.host + QLatin1Char(':') + QString::number(profile.port) +
                                                         QStringLiteral(" • ") + profile.engine,
                                                     entry),
                                     c.secondaryText, 12));
        h->addLayout(texts, 1);
        h->addWidget(Kit::iconLabel(QStringLiteral("chevron_right"), c.secondaryText, 20, entry));
        m_pickerList->addWidget(entry);
    }
}

QWidget *DbMonitorScreen::_buildSessionToolbar(const std::shared_ptr<_MonitorSession> &tab) {
    const auto &c = AppTheme::colors();
    const bool wide = isWide();
    const int index = indexOf(tab.get());
    const auto scroll = Kit::scrollPage(this, QStringLiteral("dbmonToolbar"), Qt::Horizontal);
    scroll.area->setFixedHeight(52);
    auto *row = new QHBoxLayout(scroll.page);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    const QString aliasText = tab->profile ? dbMonitorAlias(*tab->profile) : QString();
    auto *alias = Kit::pill(c.primary, QStringLiteral("storage"), aliasText, 0.12, 0.30, scroll.page);
    alias->setObjectName(QStringLiteral("dbmonAliasChip"));
    const int aliasWidth = wide ? 160 : 80;
    alias->ensurePolished();
    // The icon and the padding take about 34 pixels of the chip.
    alias->setText(alias->fontMetrics().elidedText(aliasText, Qt::ElideRight, aliasWidth - 34));
    alias->setToolTip(aliasText);
    alias->setMaximumWidth(aliasWidth);
    row->addWidget(alias);
    auto *schema = new QComboBox(scroll.page);
    schema->setObjectName(QStringLiteral("dbmonSchema"));
    schema->setPlaceholderText(QStringLiteral("Database..."));
    schema->addItems(tab->databases);
    schema->setCurrentIndex(tab->database ? int(tab->databases.indexOf(*tab->database)) : -1);
    schema->setMaximumWidth(wide ? 180 : 140);
    schema->setMinimumWidth(std::min(wide ? 180 : 140, 120));
    connect(schema, &QComboBox::activated, this, [this, schema, index](int i) {
        if (i >= 0) _selectSchema(index, schema->itemText(i));
    });
    row->addWidget(schema);
    if (tab->lastUpdated) {
        const QString seconds = QString::number(tab->intervalSeconds);
        auto *chip = tab->autoRefresh ? Kit::pill(AccentColors::kGreen, QStringLiteral("sync"), seconds + QStringLiteral("s"), 0.12, 0.30, scroll.page)
                                      : Kit::pill(c.secondaryText, QStringLiteral("sync_disabled"), QStringLiteral("OFF"), 0.10, 0.30, scroll.page);
        chip->setObjectName(QStringLiteral("dbmonAutoRefresh"));
        chip->setToolTip(tab->autoRefresh ? QStringLiteral("Auto-refresh ON (") + seconds + QStringLiteral("s)") : QStringLiteral("Auto-refresh OFF"));
        connect(chip, &QPushButton::clicked, this, [this, index] { _toggleAutoRefresh(index); });
        row->addWidget(chip);
        auto *now = Kit::iconButton(QStringLiteral("refresh"), c.primary, QStringLiteral("Refresh Now"), 20, scroll.page);
        now->setObjectName(QStringLiteral("dbmonRefreshNow"));
        connect(now, &QPushButton::clicked, this, [this, index] { fetch(index, false); });
        row->addWidget(now);
        auto *change = Kit::iconButton(QStringLiteral("swap_horiz"), c.secondaryText, tr_("dbmon_change_conn"), 20, scroll.page);
        change->setObjectName(QStringLiteral("dbmonChangeConn"));
        connect(change, &QPushButton::clicked, this, [this, index] { _changeConnection(index); });
        row->addWidget(change);
    }
    row->addStretch(1);
    return scroll.area;
}

QWidget *DbMonitorScreen::_buildSelectSchemaHint() {
    const auto &c = AppTheme::colors();
    auto *text = Kit::paragraph(tr_("dbmon_select_db_hint"), c.secondaryText, 14);
    text->setAlignment(Qt::AlignCenter);
    auto *w = table_tools::statusView(this, QStringLiteral("folder_open"), c.secondaryText, text);
    w->setObjectName(QStringLiteral("dbmonSelectHint"));
    return w;
}

QWidget *DbMonitorScreen::_buildMonitorBody(const std::shared_ptr<_MonitorSession> &tab) {
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("dbmonBody"));
    tabs->setDocumentMode(true);
    tabs->addTab(_buildOverviewTab(tab), QStringLiteral("Overview"));
    tabs->addTab(_buildProcessTab(*tab), QStringLiteral("Processes"));
    tabs->addTab(_buildVariablesTab(*tab), QStringLiteral("Variables"));
    tabs->setCurrentIndex(tab->innerTab);
    const std::weak_ptr<_MonitorSession> weak = tab;
    connect(tabs, &QTabWidget::currentChanged, this, [weak](int i) {
        if (const auto t = weak.lock()) t->innerTab = i;
    });
    return tabs;
}

QWidget *DbMonitorScreen::_buildOverviewTab(const std::shared_ptr<_MonitorSession> &tab) {
    const auto &c = AppTheme::colors();
    const bool wider = width() > 800;
    const auto scroll = Kit::scrollPage(this, QStringLiteral("dbmonOverviewScroll"));
    auto *v = new QVBoxLayout(scroll.page);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(14);
    auto *tiles = new QWidget(scroll.page);
    tiles->setObjectName(QStringLiteral("dbmonTiles"));
    auto *flow = new FlowLayout(tiles, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    const int tileWidth = wider ? 200 : std::max(120, (width() - 56) / 2);
    for (const auto &[label, value] : tab->info) {
        auto *tile = Kit::cardFrame(tiles, QStringLiteral("dbmonTile"));
        tile->setProperty("label", label);
        tile->setFixedWidth(tileWidth);
        auto *tv = new QVBoxLayout(tile);
        tv->setContentsMargins(12, 10, 12, 10);
        tv->setSpacing(4);
        auto *top = new QHBoxLayout;
        const QColor accent = dbMonitorTileColor(label);
        top->addWidget(Kit::iconLabel(dbMonitorTileIcon(label), accent, 18, tile));
        top->addStretch(1);
        if (tab->autoRefresh) {
            auto *dot = new QLabel(tile);
            dot->setObjectName(QStringLiteral("dbmonLiveDot"));
            dot->setFixedSize(6, 6);
            dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(AccentColors::kGreen.name()));
            top->addWidget(dot);
        }
        tv->addLayout(top);
        tv->addWidget(Kit::label(label, c.secondaryText, 12, QFont::Normal, tile));
        auto *shown = Kit::styled(new ElidedLabel(value, tile), c.mainText, 15, QFont::Bold);
        shown->setObjectName(QStringLiteral("dbmonTileValue"));
        tv->addWidget(shown);
        flow->addWidget(tile);
    }
    v->addWidget(tiles);

    if (!tab->tables.isEmpty()) {
        const auto family = MonitorSql::family(tab->session ? tab->session->dialect() : SqlDialect::generic);
        v->addWidget(Kit::caption(QStringLiteral("TOP TABLES BY SIZE"), c.secondaryText, 12, QFont::Bold, 1.0, scroll.page));
        static const QColor rowColors[] = {AccentColors::kBlue, AccentColors::kGreen, AccentColors::kAmber, AccentColors::kViolet,
                                           AccentColors::kPink};
        const int shown = std::min<int>(5, int(tab->tables.size()));
        const std::weak_ptr<_MonitorSession> weak = tab;
        for (int i = 0; i < shown; ++i) {
            const Row &table = tab->tables[i];
            const QString name = dbMonitorCellText(table.value(QStringLiteral("name")));
            const QColor color = rowColors[i];
            auto *entry = new Kit::TapRow(
                [this, weak, name] {
                    if (const auto t = weak.lock()) openTable(t, name);
                },
                scroll.page);
            entry->setObjectName(QStringLiteral("dbmonTableRow"));
            entry->setCursor(Qt::PointingHandCursor);
            auto *h = new QHBoxLayout(entry);
            h->setContentsMargins(4, 4, 4, 4);
            h->setSpacing(10);
            h->addWidget(Kit::iconLabel(QStringLiteral("table_chart"), color, 18, entry));
            auto *nameLabel = Kit::styled(new ElidedLabel(name, entry), c.mainText, 13, QFont::DemiBold);
            QFont f = nameLabel->font();
            f.setUnderline(true);
            nameLabel->setFont(f);
            nameLabel->setFixedWidth(wider ? 170 : 100);
            h->addWidget(nameLabel);
            auto *bar = new QProgressBar(entry);
            bar->setObjectName(QStringLiteral("dbmonBar"));
            bar->setRange(0, 1000);
            bar->setValue(int(MonitorFigures::barFraction(tab->tables, i, family) * 1000.0 + 0.5));
            bar->setTextVisible(false);
            bar->setFixedHeight(8);
            bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                                              "QProgressBar::chunk { background: %2; border-radius: 4px; }")
                                   .arg(AppTheme::withOpacity(color, 0.15).name(QColor::HexArgb), color.name()));
            h->addWidget(bar, 1);
            auto *size = Kit::label(MonitorFigures::tableSizeText(table, family), c.mainText, 12, QFont::DemiBold, entry);
            size->setObjectName(QStringLiteral("dbmonTableSize"));
            h->addWidget(size);
            const QVariant rows = table.value(QStringLiteral("rows_count"));
            h->addWidget(Kit::label((rows.isNull() ? QStringLiteral("0") : dbMonitorCellText(rows)) + QStringLiteral(" rows"),
                                    c.secondaryText, 12, QFont::Normal, entry));
            h->addWidget(Kit::iconLabel(QStringLiteral("open_in_new"), c.secondaryText, 16, entry));
            v->addWidget(entry);
        }
    }
    v->addStretch(1);
    return scroll.area;
}

QWidget *DbMonitorScreen::_buildProcessTab(const _MonitorSession &tab) {
    const auto &c = AppTheme::colors();
    if (tab.processes.isEmpty()) {
        auto *text = Kit::label(tr_("dbmon_no_active_process"), c.secondaryText, 14);
        text->setObjectName(QStringLiteral("dbmonNoProcess"));
        text->setAlignment(Qt::AlignCenter);
        return text;
    }
    const QStringList keys = tab.processes.first().columns();
    auto *grid = new QTableWidget(int(tab.processes.size()), int(keys.size()), this);
    grid->setObjectName(QStringLiteral("dbmonProcesses"));
    QStringList headers;
    for (const QString &k : keys) headers << k.toUpper();
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(true);
    grid->setTextElideMode(Qt::ElideRight);
    const int lineHeight = grid->fontMetrics().lineSpacing();
    grid->verticalHeader()->setDefaultSectionSize(lineHeight * 2 + 8);
    for (int r = 0; r < tab.processes.size(); ++r) {
        const Row &row = tab.processes[r];
        for (int k = 0; k < keys.size(); ++k) {
            auto *item = new QTableWidgetItem(dbMonitorCellText(row.value(keys[k])));
            item->setToolTip(item->text());
            grid->setItem(r, k, item);
        }
    }
    grid->resizeColumnsToContents();
    for (int k = 0; k < keys.size(); ++k) grid->setColumnWidth(k, std::min(180, grid->columnWidth(k)));
    return grid;
}

QWidget *DbMonitorScreen::_buildVariablesTab(const _MonitorSession &tab) {
    const auto &c = AppTheme::colors();
    if (tab.status.isEmpty()) {
        auto *text = Kit::paragraph(tr_("dbmon_vars_mysql_only"), c.secondaryText, 14);
        text->setObjectName(QStringLiteral("dbmonVarsMysqlOnly"));
        text->setAlignment(Qt::AlignCenter);
        return table_tools::statusView(this, QStringLiteral("settings"), c.secondaryText, text);
    }
    const auto rows = MonitorFigures::variableRows(tab.status);
    auto *grid = new QTableWidget(int(rows.size()), 2, this);
    grid->setObjectName(QStringLiteral("dbmonVariables"));
    grid->setHorizontalHeaderLabels({QStringLiteral("VARIABLE"), QStringLiteral("VALUE")});
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setColumnWidth(0, 280);
    for (int r = 0; r < rows.size(); ++r) {
        auto *name = new QTableWidgetItem(rows[r].name);
        auto *value = new QTableWidgetItem(rows[r].value);
        if (rows[r].highlighted) {
            QFont f = grid->font();
            f.setBold(true);
            name->setFont(f);
            name->setForeground(c.primary);
        }
        grid->setItem(r, 0, name);
        grid->setItem(r, 1, value);
    }
    return grid;
}

QWidget *DbMonitorScreen::_buildEmptyState() {
    const auto &c = AppTheme::colors();
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("dbmonEmpty"));
    auto *v = new QVBoxLayout(page);
    v->setSpacing(12);
    v->addStretch(1);
    v->addWidget(Kit::iconLabel(QStringLiteral("monitor_heart"), AppTheme::withOpacity(c.secondaryText, 0.6), 72, page), 0, Qt::AlignHCenter);
    auto *title = Kit::label(QStringLiteral("Database Monitor"), c.mainText, 20, QFont::Bold, page);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    auto *hint = Kit::paragraph(tr_("dbmon_empty_hint"), c.secondaryText, 14, QFont::Normal, page);
    hint->setAlignment(Qt::AlignCenter);
    v->addWidget(hint);
    auto *add = Kit::filledButton(c.primary, QStringLiteral("add"), kDbMonitorNewMonitor, page);
    add->setObjectName(QStringLiteral("dbmonEmptyNewMonitor"));
    connect(add, &QPushButton::clicked, this, [this] { _addSession(); });
    v->addWidget(add, 0, Qt::AlignHCenter);
    v->addStretch(1);
    return page;
}

void DbMonitorScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const bool wide = isWide();
    const bool wider = width() > 800;
    // The header follows the 700 line; the tiles and table names the 800 line and, below it,
    // the width itself. One repaint per turn of the event loop however many resizes came.
    const bool tilesFollow = contentState() == QLatin1String("body") && (!wider || wider != m_wider);
    if (wide == m_wide && !tilesFollow) return;
    m_wide = wide;
    m_wider = wider;
    if (m_resizeQueued) return;
    m_resizeQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_resizeQueued = false;
        refresh();
    });
}

void DbMonitorScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (m_header && AppTheme::asksRestyle(event, m_shownDark)) {
        m_shownDark = AppTheme::isDark();
        QTimer::singleShot(0, this, [this] { refresh(); });
    }
}

WF_TOOL_SCREEN(db_monitor, [](const ToolScreenContext &ctx) -> QWidget * {
    DbMonitorParams params;
    if (ctx.host == ToolScreenContext::Host::desktopTab) params.onBack = ctx.showDbClient; // back to the DB Client tab
    return new DbMonitorScreen(std::move(params));
});
