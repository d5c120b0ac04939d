#include "presentation/screens/db_backup/db_backup_screen.h"

#include <QCheckBox>
#include <QEasingCurve>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/row.h"
#include "core/utils/store_registry.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/io/db_cli_runner.h"
#include "domain/services/db/io/db_io_files.h"
#include "domain/services/db/io/db_io_job.h"
#include "domain/services/db/io/mongo_json_backup.h"
#include "domain/services/db/io/native_backup_format.h"
#include "domain/services/db/io/sql_restore.h"
#include "domain/services/db/io/sqlite_file_backup.h"
#include "domain/services/db/engine_dialect.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/db/session_factory.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/db_backup/db_backup_parts.h"
#include "presentation/screens/scheduled_tasks/scheduled_tasks_screen.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/backup_method_picker.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_button.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/route_stack.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

constexpr int kBackupFormWidth = 320;

QWidget *backupRow(std::initializer_list<QWidget *> widgets, int spacing = 8) {
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    for (QWidget *x : widgets) h->addWidget(x);
    h->addStretch(1);
    return w;
}

// Connects a fresh session of the profile's engine, runs `use` on it and disposes it, on the
// import/export pool (the session's calls block there, never on the UI thread).
template <typename T> QFuture<T> backupWithSession(const ConnectionProfile &profile, std::function<T(BaseSession &)> use) {
    return db_io::runTask([profile, use = std::move(use)]() -> T {
        std::unique_ptr<BaseSession> session = SessionFactory::create(profile.engine);
        struct Disposer {
            BaseSession &s;
            ~Disposer() { db_io::disposeQuietly(s); }
        } disposer{*session};
        async::take(session->connect(profile));
        return use(*session);
    });
}

} // namespace

DbBackupScreen::DbBackupScreen(std::function<void()> onBack, QWidget *parent) : QWidget(parent), m_onBack(std::move(onBack)) {
    setObjectName(QStringLiteral("dbBackupScreen"));
    m_settings = &BackupSettings::instance();
    m_state._outputDir = db_backup::defaultOutputPath();
    buildUi();
    connect(&stores<ConnectionProvider>(), &Store::changed, this, [this] {
        refreshConnPicker();
        refreshSchemaDiffForm();
    });
    _initSettings();
}

DbBackupScreen::~DbBackupScreen() {
    // A run still going is told to stop; its lines no longer reach this screen.
    if (m_cancel) m_cancel->store(true);
    // The state's controllers, in their order; the rest goes with the widget tree.
    delete _tabController;
    delete _logScroll;
    delete _connSearchCtrl;
    delete _dbSearchCtrl;
    delete _restoreDbSearchCtrl;
}

void DbBackupScreen::_initSettings() {
    BackupSettings &settings = BackupSettings::instance();
    settings.init().then(this, [this, &settings] {
        m_state._method = settings.method();
        refresh();
    });
}

// --- frame ---

void DbBackupScreen::buildUi() {
    m_dark = AppTheme::isDark();
    const auto &c = AppTheme::colors();
    const int shownTab = _tabController ? _tabController->currentIndex() : 0;
    if (m_root) {
        // A new theme or language: everything is drawn again from the state, on the same tab.
        delete _tabController;
        delete _logScroll;
        delete _connSearchCtrl;
        delete _dbSearchCtrl;
        delete _restoreDbSearchCtrl;
        delete m_root;
    }
    if (!layout()) {
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
    }
    m_root = new QWidget(this);
    m_root->setObjectName(QStringLiteral("dbBackupRoot"));
    m_root->setAutoFillBackground(true);
    QPalette pal = m_root->palette();
    pal.setColor(QPalette::Window, c.pageBackground);
    m_root->setPalette(pal);
    layout()->addWidget(m_root);
    auto *column = new QVBoxLayout(m_root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    _tabController = new QTabBar(m_root);
    _tabController->setObjectName(QStringLiteral("dbBackupTabs"));
    _tabController->setDrawBase(false);
    _tabController->setExpanding(false);
    _tabController->addTab(MaterialIcons::icon(QStringLiteral("upload"), c.primary, 18), AppStrings::of("dbbackup_tab_backup"));
    _tabController->addTab(MaterialIcons::icon(QStringLiteral("download"), c.primary, 18), AppStrings::of("dbbackup_tab_restore"));
    _tabController->addTab(MaterialIcons::icon(QStringLiteral("compare_arrows"), c.primary, 18),
                           AppStrings::of("dbbackup_tab_schema_diff"));
    _tabController->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 8px 18px; color: %1; background: transparent; border: none;"
                                                 " border-bottom: 2px solid transparent; }"
                                                 "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; font-weight: 600; }")
                                      .arg(css(c.onSurfaceVariant), css(c.primary)));
    column->addWidget(_tabController);
    column->addWidget(Kit::divider(m_root));

    m_progress = new QProgressBar(m_root);
    m_progress->setObjectName(QStringLiteral("dbBackupProgress"));
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: %1; }"
                                             "QProgressBar::chunk { background: %2; }")
                                  .arg(css(withOpacity(c.primary, 0.15)), css(c.primary)));
    column->addWidget(m_progress);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_forms = new QStackedWidget(m_root);
    m_forms->setObjectName(QStringLiteral("dbBackupForms"));
    m_forms->setFixedWidth(kBackupFormWidth);
    m_forms->addWidget(_buildBackupForm());
    m_forms->addWidget(_buildRestoreForm());
    m_forms->addWidget(_buildSchemaDiffForm());
    connect(_tabController, &QTabBar::currentChanged, this, [this](int tab) {
        m_forms->setCurrentIndex(tab);
        placeConnPicker(tab);
    });
    body->addWidget(m_forms);
    body->addWidget(Kit::divider(m_root, QColor(), Qt::Vertical));
    body->addWidget(buildLogPanel(), 1);
    column->addLayout(body, 1);

    for (const db_backup::LogEntry &e : std::as_const(m_state._logs)) appendLogLine(e);
    _tabController->setCurrentIndex(shownTab);
    refresh();
}

QWidget *DbBackupScreen::buildHeader() {
    const auto &c = AppTheme::colors();
    auto *header = new QWidget(m_root);
    header->setObjectName(QStringLiteral("dbBackupHeader"));
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(12, 10, 16, 10);
    h->setSpacing(10);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, AppStrings::of("dbbackup_back"), 20, header);
    back->setObjectName(QStringLiteral("dbBackupBack"));
    connect(back, &QPushButton::clicked, this, &DbBackupScreen::goBack);
    h->addWidget(back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(Kit::label(AppStrings::of("dbbackup_title"), c.onSurface, 17, QFont::Bold, header));
    m_subtitle = Kit::label(QString(), c.onSurfaceVariant, 12, QFont::Normal, header);
    m_subtitle->setObjectName(QStringLiteral("dbBackupSubtitle"));
    titles->addWidget(m_subtitle);
    h->addLayout(titles, 1);
    auto *schedule = Kit::outlinedButton(c.primary, QStringLiteral("schedule"), QStringLiteral("Jadwal / Schedule"), header);
    schedule->setObjectName(QStringLiteral("dbBackupSchedule"));
    connect(schedule, &QPushButton::clicked, this, [this] { RouteStack::pushFrom(this, new ScheduledTasksScreen); });
    h->addWidget(schedule);
    return header;
}

QWidget *DbBackupScreen::buildLogPanel() {
    const auto &c = AppTheme::colors();
    auto *panel = new QWidget(m_root);
    panel->setObjectName(QStringLiteral("dbBackupLogPanel"));
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(16, 12, 16, 16);
    v->setSpacing(8);
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(Kit::iconLabel(QStringLiteral("terminal"), c.onSurfaceVariant, 18, panel));
    title->addWidget(Kit::label(AppStrings::of("dbbackup_output_log"), c.onSurface, 14, QFont::DemiBold, panel));
    title->addStretch(1);
    m_clearLog = Kit::textButton(AppStrings::of("dbbackup_clear"), panel);
    m_clearLog->setObjectName(QStringLiteral("dbBackupClearLog"));
    connect(m_clearLog, &QPushButton::clicked, this, [this] {
        m_state._logs.clear();
        _logScroll->clear();
        refresh();
    });
    title->addWidget(m_clearLog);
    v->addLayout(title);

    m_logStack = new QStackedWidget(panel);
    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("dbBackupLogEmpty"));
    auto *ev = new QVBoxLayout(empty);
    ev->addStretch(1);
    ev->addWidget(Kit::iconLabel(QStringLiteral("terminal"), withOpacity(c.onSurfaceVariant, 0.5), 56), 0, Qt::AlignHCenter);
    ev->addWidget(Kit::label(AppStrings::of("dbbackup_log_empty"), c.onSurfaceVariant, 13), 0, Qt::AlignHCenter);
    ev->addStretch(1);
    m_logStack->addWidget(empty);
    _logScroll = new QPlainTextEdit;
    _logScroll->setObjectName(QStringLiteral("dbBackupLog"));
    _logScroll->setReadOnly(true);
    _logScroll->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    _logScroll->setFont(AppTheme::monospaceFont(9.5));
    _logScroll->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                                             " padding: 6px; }")
                                  .arg(css(c.surfaceContainerLowest), css(c.onSurface), css(c.outlineVariant)));
    m_logStack->addWidget(_logScroll);
    v->addWidget(m_logStack, 1);
    return panel;
}

// --- the Backup tab ---

QWidget *DbBackupScreen::_buildBackupForm() {
    const auto &c = AppTheme::colors();
    const Kit::ScrollPage page = Kit::scrollPage(nullptr, QStringLiteral("dbBackupForm"));
    // The column is 320 wide: what is wider wraps or elides, it never scrolls sideways.
    page.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *v = new QVBoxLayout(page.page);
    v->setContentsMargins(16, 14, 16, 20);
    v->setSpacing(8);
    const auto section = [&](const char *key) {
        if (v->count() > 0) v->addSpacing(8);
        v->addWidget(db_backup::sectionTitle(AppStrings::of(key), c));
    };

    m_backupColumn = v;
    section("dbbackup_connection");
    _connSelectButton();
    v->addWidget(m_connPicker);

    section("dbbackup_database");
    m_dbPicker = makeDatabasePicker(false);
    v->addWidget(m_dbPicker);

    section("dbbackup_table");
    m_tableButton = new Kit::LayoutButton;
    m_tableButton->setObjectName(QStringLiteral("tableFilterButton"));
    m_tableButton->setCursor(Qt::PointingHandCursor);
    m_tableButton->setStyleSheet(QStringLiteral("QPushButton { padding: 0; min-height: 0; background: %1; border: 1px solid %2;"
                                                " border-radius: 10px; }"
                                                "QPushButton:hover { border-color: %3; }")
                                     .arg(css(c.surfaceContainerLow), css(c.outlineVariant), css(c.primary)));
    new QHBoxLayout(m_tableButton);
    connect(m_tableButton, &QPushButton::clicked, this, [this] { _showTablePicker(); });
    v->addWidget(m_tableButton);

    section("dbbackup_format");
    m_sqlChip = db_backup::optionChip(QStringLiteral("SQL (.sql)"), !m_state._compress, c, [this] {
        m_state._compress = false;
        refresh();
    });
    m_gzChip = db_backup::optionChip(QStringLiteral("Compressed (.gz)"), m_state._compress, c, [this] {
        m_state._compress = true;
        refresh();
    });
    m_gzChip->setObjectName(QStringLiteral("optionChipGz"));
    v->addWidget(backupRow({m_sqlChip, m_gzChip}));
    m_methodPicker = new BackupMethodPicker(
        m_state._method,
        [this](BackupMethod method) {
            m_state._method = method;
            refresh();
        },
        c);
    m_methodPicker->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    v->addWidget(m_methodPicker);

    section("dbbackup_options");
    const auto option = [&](const char *key, bool db_backup::DbBackupState::*field) {
        v->addWidget(db_backup::labelledSwitch(
            AppStrings::of(key), m_state.*field, [this, field](bool on) { m_state.*field = on; }, c));
    };
    option("dbbackup_include_structure", &db_backup::DbBackupState::_includeStructure);
    option("dbbackup_include_data", &db_backup::DbBackupState::_includeData);
    option("dbbackup_include_views", &db_backup::DbBackupState::_includeViews);
    option("dbbackup_emit_create_db", &db_backup::DbBackupState::_emitCreateDatabase);
    option("dbbackup_drop_before_insert", &db_backup::DbBackupState::_dropBeforeInsert);

    section("dbbackup_output_folder");
    v->addWidget(db_backup::pathRow(m_state._outputDir, c, [this] { _browseOutputFolder(); }, &m_outputPath));

    addRunControls(v, c.primary, QStringLiteral("backup"), "dbbackup_run_backup", QStringLiteral("Backup"), [this] { _runBackup(); },
                   m_runButton, m_cancelButton);
    return page.area;
}

void DbBackupScreen::addRunControls(QVBoxLayout *column, const QColor &color, const QString &icon, const char *key,
                                    const QString &name, const std::function<void()> &run, QPushButton *&runButton,
                                    QPushButton *&cancelButton) {
    column->addSpacing(12);
    runButton = Kit::filledButton(color, icon, AppStrings::of(key));
    runButton->setObjectName(QStringLiteral("run") + name);
    connect(runButton, &QPushButton::clicked, this, run);
    column->addWidget(runButton);
    cancelButton = Kit::textButton(AppStrings::of("dbbackup_cancel"));
    cancelButton->setObjectName(QStringLiteral("cancel") + name);
    connect(cancelButton, &QPushButton::clicked, this, &DbBackupScreen::cancelBackup);
    column->addWidget(cancelButton);
    column->addStretch(1);
}

bool DbBackupScreen::backupInputsChosen() {
    if (!m_state._profile) {
        _log(QStringLiteral("Pilih koneksi terlebih dahulu"), db_backup::LogType::error);
        return false;
    }
    if (m_state._outputDir.isEmpty()) {
        _log(QStringLiteral("Pilih folder output terlebih dahulu"), db_backup::LogType::error);
        return false;
    }
    return true;
}

db_backup::PickerBox *DbBackupScreen::makeDatabasePicker(bool restore) {
    using State = db_backup::DbBackupState;
    const auto &c = AppTheme::colors();
    const QString base = restore ? QStringLiteral("restoreDb") : QStringLiteral("db");
    QLineEdit *&search = restore ? _restoreDbSearchCtrl : _dbSearchCtrl;
    QString State::*query = restore ? &State::_restoreDbQuery : &State::_dbQuery;
    search = new QLineEdit;
    search->setObjectName(base + QStringLiteral("Search"));
    search->setPlaceholderText(AppStrings::of("dbbackup_search_database"));
    search->setText(m_state.*query);
    auto *picker = new db_backup::PickerBox(base + QStringLiteral("Picker"), search, c);
    connect(search, &QLineEdit::textChanged, this, [this, query, restore](const QString &t) {
        m_state.*query = t.toLower();
        if (restore) refreshRestoreDbPicker();
        else refreshDbPicker();
    });
    connect(picker->header(), &QPushButton::clicked, this, [this, restore] {
        const QStringList &names = restore ? m_state._restoreDatabases : m_state._databases;
        if (names.isEmpty() && m_state._profile) _loadDatabases(*m_state._profile);
        if (restore) m_state.toggleRestoreDbList();
        else m_state.toggleDbList();
        QLineEdit *own = restore ? _restoreDbSearchCtrl : _dbSearchCtrl;
        QLineEdit *other = restore ? _dbSearchCtrl : _restoreDbSearchCtrl;
        // Opening one list closes the others, whose searches clear; closing clears its own.
        if (!(restore ? m_state._restoreDbListOpen : m_state._dbListOpen)) {
            own->clear();
        } else {
            _connSearchCtrl->clear();
            other->clear();
        }
        refresh();
    });
    return picker;
}

void DbBackupScreen::_connSelectButton() {
    const auto &c = AppTheme::colors();
    _connSearchCtrl = new QLineEdit;
    _connSearchCtrl->setObjectName(QStringLiteral("connSearch"));
    _connSearchCtrl->setPlaceholderText(AppStrings::of("dbbackup_search_connection"));
    _connSearchCtrl->setText(m_state._connQuery);
    m_connPicker = new db_backup::PickerBox(QStringLiteral("connPicker"), _connSearchCtrl, c);
    connect(_connSearchCtrl, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_state._connQuery = t.toLower();
        refreshConnPicker();
    });
    connect(m_connPicker->header(), &QPushButton::clicked, this, [this] {
        m_state.toggleConnList();
        if (m_state._connListOpen) {
            _dbSearchCtrl->clear();
            m_state._dbQuery.clear();
        } else {
            _connSearchCtrl->clear();
        }
        refresh();
        if (m_state._connListOpen) _connSearchCtrl->setFocus();
    });
}

// --- drawing the state ---

void DbBackupScreen::refresh() {
    if (!m_root) return;
    const auto &c = AppTheme::colors();
    m_subtitle->setText(m_state._method == BackupMethod::cliTool ? QStringLiteral("CLI Tool — mysqldump / pg_dump")
                                                                 : AppStrings::of("dbbackup_method_native_sub"));
    const bool running = m_state._backupRunning || m_state._restoreRunning;
    m_progress->setVisible(running);
    m_progress->setValue(int(m_state._progress * 1000));
    refreshConnPicker();
    refreshDbPicker();
    refreshTableButton();
    refreshRestoreForm();
    refreshSchemaDiffForm();
    db_backup::setChipSelected(m_sqlChip, !m_state._compress, c);
    db_backup::setChipSelected(m_gzChip, m_state._compress, c);
    if (m_methodPicker->method() != m_state._method) m_methodPicker->setMethod(m_state._method);
    static_cast<ElidedLabel *>(m_outputPath)->setFullText(m_state._outputDir.isEmpty() ? QStringLiteral("-") : m_state._outputDir);
    m_runButton->setEnabled(!m_state._backupRunning && !m_state._restoreRunning);
    m_runButton->setText(Kit::buttonText(AppStrings::of(m_state._backupRunning ? "dbbackup_running" : "dbbackup_run_backup")));
    Kit::setButtonIcon(m_runButton, m_state._backupRunning ? QStringLiteral("hourglass_top") : QStringLiteral("backup"),
                       withOpacity(c.onPrimary, m_state._backupRunning ? 0.6 : 1.0));
    m_cancelButton->setVisible(m_state._backupRunning);
    m_clearLog->setVisible(!m_state._logs.isEmpty());
    m_logStack->setCurrentIndex(m_state._logs.isEmpty() ? 0 : 1);
    Q_EMIT stateChanged();
}

void DbBackupScreen::refreshConnPicker() {
    if (!m_connPicker) return;
    const auto &c = AppTheme::colors();
    auto *content = new QWidget;
    auto *h = new QHBoxLayout(content);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    if (!m_state._profile) {
        h->addWidget(Kit::iconLabel(QStringLiteral("dns"), c.onSurfaceVariant, 18));
        h->addWidget(Kit::label(AppStrings::of("dbbackup_pick_connection"), c.onSurfaceVariant, 13), 1);
    } else {
        const ConnectionProfile &p = *m_state._profile;
        h->addWidget(db_backup::engineBadge(p.engine));
        auto *lines = new QVBoxLayout;
        lines->setSpacing(1);
        lines->addWidget(Kit::styled(new ElidedLabel(p.alias), c.onSurface, 13, QFont::Bold));
        auto *host = new ElidedLabel(db_backup::hostPort(p));
        Kit::applyStyle(host, c.onSurfaceVariant, 11);
        host->setFont(AppTheme::monospaceFont(8.5));
        lines->addWidget(host);
        h->addLayout(lines, 1);
    }
    m_connPicker->setHeaderContent(content);
    m_connPicker->setOpen(m_state._connListOpen);
    if (!m_state._connListOpen) return;
    const QList<ConnectionProfile> offered = db_backup::offeredConnections(stores<ConnectionProvider>().profiles());
    QList<QWidget *> rows;
    for (const ConnectionProfile &p : db_backup::matchingConnections(offered, m_state._connQuery)) {
        const bool selected = m_state._profile && m_state._profile->id == p.id;
        auto *r = db_backup::pickerRow(db_backup::engineBadge(p.engine), p.alias, db_backup::hostPort(p), selected, c);
        r->setObjectName(QStringLiteral("connRow"));
        r->setProperty("profileId", p.id);
        connect(r, &QPushButton::clicked, this, [this, p] { chooseConnection(p); });
        rows << r;
    }
    if (rows.isEmpty()) rows << db_backup::emptyRow(db_backup::noMatchText(_connSearchCtrl->text(), "dbbackup_no_connection"), c);
    m_connPicker->setRows(rows);
}

void DbBackupScreen::drawDatabasePicker(db_backup::PickerBox *picker, const QStringList &names, const QString &chosen,
                                        const QString &query, bool open, QLineEdit *search, const QString &rowName,
                                        const std::function<void(const QString &)> &choose, const char *promptName) {
    const auto &c = AppTheme::colors();
    auto *content = new QWidget;
    auto *h = new QHBoxLayout(content);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    picker->header()->setEnabled(!m_state._loadingDatabases);
    if (m_state._loadingDatabases) {
        h->addWidget(new BusySpinner(16, c.primary));
        h->addWidget(Kit::label(AppStrings::of("dbbackup_loading_databases"), c.onSurfaceVariant, 13), 1);
    } else if (!chosen.isEmpty()) {
        h->addWidget(Kit::iconLabel(QStringLiteral("storage"), c.primary, 18));
        h->addWidget(Kit::styled(new ElidedLabel(chosen), c.onSurface, 13, QFont::Bold), 1);
    } else {
        const char *key = !m_state._profile   ? "dbbackup_pick_connection_first"
                          : !names.isEmpty() ? "dbbackup_pick_database"
                                              : "dbbackup_tap_load_db";
        h->addWidget(Kit::iconLabel(QStringLiteral("storage"), c.onSurfaceVariant, 18));
        auto *text = Kit::label(AppStrings::of(key), c.onSurfaceVariant, 13);
        text->setObjectName(QLatin1String(promptName));
        h->addWidget(text, 1);
    }
    picker->setHeaderContent(content);
    picker->setOpen(open);
    if (!open) return;
    picker->setSearchShown(names.size() > 5);
    QList<QWidget *> rows;
    for (const QString &name : db_backup::matchingNames(names, query)) {
        auto *r = db_backup::pickerRow(Kit::iconLabel(QStringLiteral("storage"), c.onSurfaceVariant, 16), name, QString(),
                                       name == chosen, c);
        r->setObjectName(rowName);
        r->setProperty("name", name);
        connect(r, &QPushButton::clicked, this, [choose, name] { choose(name); });
        rows << r;
    }
    if (rows.isEmpty()) rows << db_backup::emptyRow(db_backup::noMatchText(search->text(), "dbbackup_no_database"), c);
    picker->setRows(rows);
}

void DbBackupScreen::refreshDbPicker() {
    if (!m_dbPicker) return;
    const auto &c = AppTheme::colors();
    drawDatabasePicker(m_dbPicker, m_state._databases, m_state._database, m_state._dbQuery, m_state._dbListOpen, _dbSearchCtrl,
                       QStringLiteral("dbRow"), [this](const QString &name) { chooseDatabase(name); }, "dbPickerPrompt");
    if (!m_state._dbListOpen) return;
    QWidget *footer = nullptr;
    if (m_state._profile) {
        auto *refreshRow = db_backup::pickerRow(Kit::iconLabel(QStringLiteral("refresh"), c.primary, 16),
                                     AppStrings::of("dbbackup_refresh_databases"), QString(), false, c);
        refreshRow->setObjectName(QStringLiteral("dbRefresh"));
        connect(refreshRow, &QPushButton::clicked, this, [this] {
            if (m_state._profile) _loadDatabases(*m_state._profile);
        });
        footer = refreshRow;
    }
    m_dbPicker->setFooter(footer);
}

void DbBackupScreen::refreshTableButton() {
    const auto &c = AppTheme::colors();
    auto *h = static_cast<QHBoxLayout *>(m_tableButton->layout());
    Kit::clearLayout(h);
    h->setContentsMargins(12, 10, 10, 10);
    h->setSpacing(8);
    const bool none = m_state._database.isEmpty();
    m_tableButton->setEnabled(!none);
    if (none) {
        h->addWidget(Kit::iconLabel(QStringLiteral("table_chart"), withOpacity(c.onSurfaceVariant, 0.45), 18));
        h->addWidget(Kit::label(AppStrings::of("dbbackup_pick_db_first"), withOpacity(c.onSurfaceVariant, 0.7), 13), 1);
        return;
    }
    h->addWidget(Kit::iconLabel(QStringLiteral("table_chart"), c.primary, 18));
    auto *text = Kit::label(db_backup::tableFilterText(m_state._selectedTables), c.onSurface, 13);
    text->setObjectName(QStringLiteral("tableFilterText"));
    h->addWidget(text, 1);
    if (!m_state._selectedTables.isEmpty()) {
        auto *badge = Kit::badge(AppStrings::of("dbbackup_filter_active"), c.primary, 10, QFont::DemiBold);
        badge->setObjectName(QStringLiteral("tableFilterActive"));
        h->addWidget(badge);
    }
    if (m_state._loadingTables) h->addWidget(new BusySpinner(16, c.primary));
    else h->addWidget(Kit::iconLabel(QStringLiteral("settings"), c.onSurfaceVariant, 18));
}

// --- choices ---

void DbBackupScreen::chooseConnection(const ConnectionProfile &profile) {
    m_state.chooseConnection(profile);
    _connSearchCtrl->clear();
    _dbSearchCtrl->clear();
    m_state._connQuery.clear();
    m_state._dbQuery.clear();
    _loadDatabases(profile);
}

void DbBackupScreen::chooseDatabase(const QString &name) {
    m_state.chooseDatabase(name);
    _dbSearchCtrl->clear();
    m_state._dbQuery.clear();
    refresh();
}

// --- loading names ---

QFuture<void> DbBackupScreen::_loadDatabases(const ConnectionProfile &profile) {
    const int ticket = m_state.beginDatabaseLoad();
    refresh();
    const QFuture<QStringList> names =
        backupWithSession<QStringList>(profile, [](BaseSession &s) { return async::take(s.getDatabases()); });
    return async::ended(names).then(this, [this, names, ticket, id = profile.id] {
        bool applied = false;
        try {
            applied = m_state.finishDatabaseLoad(ticket, id, QFuture<QStringList>(names).result());
        } catch (const std::exception &) {
            // Names that cannot be loaded leave the pickers empty; a tap on the header retries.
            applied = m_state.failDatabaseLoad(ticket);
        }
        if (applied) refresh();
    });
}

QFuture<void> DbBackupScreen::_loadTablesForBackup() {
    if (!m_state._profile || m_state._database.isEmpty()) {
        _log(QStringLiteral("Pilih koneksi & database dulu"), db_backup::LogType::warn);
        return async::ready();
    }
    m_state._loadingTables = true;
    m_state._tables.clear();
    refresh();
    const native_backup::Scope scope = native_backup::scopeFor(*m_state._profile, m_state._database);
    const QString database = m_state._database;
    const QFuture<QStringList> names = backupWithSession<QStringList>(scope.connectAs, [scope, database](BaseSession &s) {
        QStringList out;
        const SqlDialect d = s.dialect();
        if (d == SqlDialect::mySql || d == SqlDialect::postgreSql) {
            // Exactly the names the native writer filters on.
            out = native_backup::listTables(s, native_backup::sessionQuery(s), scope);
        } else {
            for (const Row &r : async::take(s.getTables(database))) out << r.text(catalog::TableRow::name);
        }
        std::sort(out.begin(), out.end());
        return out;
    });
    return async::ended(names).then(this, [this, names] {
        try {
            m_state._tables = QFuture<QStringList>(names).result();
        } catch (const std::exception &e) {
            _log(QStringLiteral("Gagal memuat daftar tabel: ") + displayMessage(e), db_backup::LogType::error);
        }
        m_state._loadingTables = false;
        refresh();
    });
}

QFuture<void> DbBackupScreen::_showTablePicker() {
    QFuture<void> loaded = m_state._tables.isEmpty() ? _loadTablesForBackup() : async::ready();
    return loaded.then(this, [this] {
        if (m_state._tables.isEmpty()) {
            _log(QStringLiteral("Tidak ada tabel untuk dipilih (cek koneksi/database)."), db_backup::LogType::warn);
            return;
        }
        const auto &c = AppTheme::colors();
        auto *dialog = new CardDialog(this, 420, QStringLiteral("tablePicker"));
        // The working copy and the search live with the dialog.
        auto working = std::make_shared<QStringList>(m_state._selectedTables);
        QHBoxLayout *titleRow = dialog->setTitle(QStringLiteral("table_chart"), AppStrings::of("dbbackup_pick_table"));
        auto *count = Kit::label(QString(), c.primary, 12, QFont::DemiBold);
        count->setObjectName(QStringLiteral("tablePickerCount"));
        titleRow->addStretch(1);
        titleRow->addWidget(count);
        auto *body = new QWidget;
        body->setFixedSize(420 - 48, 460);
        auto *v = new QVBoxLayout(body);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(6);
        auto *search = new QLineEdit;
        search->setObjectName(QStringLiteral("tablePickerSearch"));
        search->setPlaceholderText(AppStrings::of("dbbackup_search_table_hint"));
        search->setClearButtonEnabled(true);
        v->addWidget(search);
        auto *selectAll = Kit::textButton(AppStrings::of("dbbackup_select_all"));
        selectAll->setObjectName(QStringLiteral("tablePickerSelectAll"));
        auto *clear = Kit::textButton(AppStrings::of("dbbackup_clear_selection"));
        clear->setObjectName(QStringLiteral("tablePickerClear"));
        v->addWidget(backupRow({selectAll, clear}, 4));
        const Kit::ScrollPage list = Kit::scrollPage(body, QStringLiteral("tablePickerList"));
        auto *rows = new QVBoxLayout(list.page);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        const QStringList tables = m_state._tables;
        QList<QCheckBox *> boxes;
        for (const QString &name : tables) {
            auto *box = new QCheckBox(name);
            box->setObjectName(QStringLiteral("tablePickerRow"));
            box->setFont(AppTheme::monospaceFont(9.5));
            rows->addWidget(box);
            boxes << box;
        }
        rows->addStretch(1);
        v->addWidget(list.area, 1);
        dialog->content()->addWidget(body);
        const auto sync = [working, boxes, count, search] {
            const QString q = search->text().toLower();
            for (QCheckBox *b : boxes) {
                const QSignalBlocker block(b);
                b->setChecked(working->contains(b->text()));
                b->setVisible(b->text().toLower().contains(q));
            }
            count->setText(working->isEmpty() ? QStringLiteral("semua") : QString::number(working->size()));
        };
        for (QCheckBox *b : boxes)
            connect(b, &QCheckBox::toggled, dialog, [working, b, sync](bool on) {
                if (on && !working->contains(b->text())) working->append(b->text());
                if (!on) working->removeAll(b->text());
                sync();
            });
        connect(search, &QLineEdit::textChanged, dialog, [sync] { sync(); });
        connect(selectAll, &QPushButton::clicked, dialog, [working, tables, sync] {
            for (const QString &t : tables)
                if (!working->contains(t)) working->append(t);
            sync();
        });
        connect(clear, &QPushButton::clicked, dialog, [working, sync] {
            working->clear();
            sync();
        });
        auto *cancel = Kit::textButton(AppStrings::of("dbbackup_cancel"));
        cancel->setObjectName(QStringLiteral("dialogCancel"));
        auto *apply = Kit::filledButton(c.primary, QString(), AppStrings::of("dbbackup_apply"));
        apply->setObjectName(QStringLiteral("dialogConfirm"));
        dialog->actions()->addStretch(1);
        dialog->actions()->addWidget(cancel);
        dialog->actions()->addWidget(apply);
        connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
        connect(apply, &QPushButton::clicked, this, [this, dialog, working, tables] {
            m_state._selectedTables = db_backup::appliedTables(tables, *working);
            dialog->close();
            refresh();
        });
        sync();
        dialog->open();
        search->setFocus();
    });
}

QFuture<void> DbBackupScreen::_browseOutputFolder() {
    return FilePicker::chooseFolder(this, AppStrings::of("dbbackup_pick_output_folder"), m_state._outputDir)
        .then(this, [this](const std::optional<QString> &folder) {
            if (!folder || folder->isEmpty()) return;
            m_state._outputDir = *folder;
            refresh();
        });
}

// --- the log ---

void DbBackupScreen::_log(const QString &message, db_backup::LogType type) {
    m_state._logs.append({message, QDateTime::currentDateTime(), type});
    appendLogLine(m_state._logs.last());
    // Only the log changed: a run logs hundreds of lines, the pickers need no new drawing.
    m_clearLog->setVisible(true);
    m_logStack->setCurrentIndex(1);
    Q_EMIT stateChanged();
    QTimer::singleShot(0, this, &DbBackupScreen::scrollLogToEnd);
}

void DbBackupScreen::appendLogLine(const db_backup::LogEntry &entry) {
    const auto &c = AppTheme::colors();
    QTextCursor cursor(_logScroll->document());
    cursor.movePosition(QTextCursor::End);
    if (!_logScroll->document()->isEmpty()) cursor.insertBlock();
    QTextCharFormat time;
    time.setForeground(withOpacity(c.onSurfaceVariant, 0.7));
    cursor.insertText(u'[' + entry.time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("] "), time);
    QTextCharFormat text;
    text.setForeground(db_backup::logColor(entry.type, c));
    cursor.insertText(entry.message, text);
}

void DbBackupScreen::scrollLogToEnd() {
    if (!_logScroll || !_logScroll->isVisible()) return;
    QScrollBar *bar = _logScroll->verticalScrollBar();
    auto *animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(150);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(bar->maximum());
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// --- backing up ---

QFuture<void> DbBackupScreen::_runBackup() {
    const std::optional<ConnectionProfile> &profile = m_state._profile;
    switch (db_backup::routeFor(profile, m_state._method)) {
    case db_backup::Route::unsupported:
        _log(native_backup::logRule(), db_backup::LogType::error);
        _log(QStringLiteral("❌ Engine \"") + profile->engine + QStringLiteral("\" belum didukung untuk backup/restore."),
             db_backup::LogType::error);
        _log(QStringLiteral("   Saat ini: MySQL/MariaDB, PostgreSQL, MongoDB, SQLite."), db_backup::LogType::warn);
        return async::ready();
    case db_backup::Route::sqlite: return _runSqliteBackup();
    case db_backup::Route::mongoDb: return _runMongoBackup();
    case db_backup::Route::cliTool: return _runBackupCli();
    case db_backup::Route::native: break;
    }
    return _runBackupNative();
}

QFuture<void> DbBackupScreen::_runBackupNative() {
    if (!backupInputsChosen()) return async::ready();
    if (m_state._backupRunning) return m_run;
    const ConnectionProfile &profile = *m_state._profile;
    native_backup::Request request;
    request.scope = native_backup::scopeFor(profile, m_state.backupDatabase());
    request.engine = profile.engine;
    request.host = profile.host;
    request.port = profile.port;
    request.outputDir = m_state._outputDir;
    request.compress = m_state._compress;
    request.includeStructure = m_state._includeStructure;
    request.includeData = m_state._includeData;
    request.includeViews = m_state._includeViews;
    request.emitCreateDatabase = m_state._emitCreateDatabase;
    request.selectedTables = m_state._selectedTables;
    request.local = QDateTime::currentDateTime();
    m_state._backupRunning = true;
    m_state._progress = 0.05;
    refresh();

    m_cancel = std::make_shared<std::atomic_bool>(false);
    native_backup::Hooks hooks;
    hooks.log = [log = db_io::onThreadOf<std::pair<QString, db_backup::LogType>>(
                     this, [this](std::pair<QString, db_backup::LogType> line) { _log(line.first, line.second); })](const QString &text,
                                                                                                          db_backup::LogType type) {
        log({text, type});
    };
    hooks.progress = db_io::onThreadOf<double>(this, [this](double p) {
        m_state._progress = p;
        m_progress->setValue(int(p * 1000));
    });
    hooks.cancelled = [cancel = m_cancel] { return cancel->load(); };
    std::shared_ptr<BaseSession> session;
    try {
        session.reset(SessionFactory::create(profile.engine).release());
    } catch (const std::exception &e) {
        m_state._backupRunning = false;
        m_state._progress = 0;
        _log(QStringLiteral("❌ Error: ") + displayMessage(e), db_backup::LogType::error);
        return async::ready();
    }
    auto outcome = std::make_shared<native_backup::Outcome>();
    const QFuture<void> job = db_io::runJob(
        [session, request, hooks, outcome] { *outcome = native_backup::run(*session, request, hooks); }, session);
    m_run = async::ended(job).then(this, [this, outcome] {
        m_state._backupRunning = false;
        m_state._progress = 0;
        m_cancel.reset();
        refresh();
        // Step 16: the finished file is shown in the file manager; a failed run shows nothing.
        if (!outcome->failed && !outcome->path.isEmpty()) db_io::revealFile(outcome->path);
    });
    return m_run;
}

void DbBackupScreen::cancelBackup() {
    if (m_cancel) m_cancel->store(true);
    if (m_shellRun) m_shellRun->stop();
}

// --- the Restore tab ---

QWidget *DbBackupScreen::_buildRestoreForm() {
    const auto &c = AppTheme::colors();
    const Kit::ScrollPage page = Kit::scrollPage(nullptr, QStringLiteral("dbRestoreForm"));
    page.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *v = new QVBoxLayout(page.page);
    v->setContentsMargins(16, 14, 16, 20);
    v->setSpacing(8);
    m_restoreColumn = v;
    const auto section = [&](const char *key) {
        if (v->count() > 0) v->addSpacing(8);
        v->addWidget(db_backup::sectionTitle(AppStrings::of(key), c));
    };
    // 1. The connection picker is the Backup tab's own widget, moved here while this tab shows.
    section("dbbackup_target_connection");

    // 2. The target database.
    section("dbbackup_target_database");
    m_restoreDbPicker = makeDatabasePicker(true);
    v->addWidget(m_restoreDbPicker);

    // 3. The file.
    section("dbbackup_backup_file");
    v->addWidget(db_backup::pathRow(QString(), c, [this] { _browseRestoreFile(); }, &m_restoreFilePath));

    // 4. The warning strip: information only, no confirmation follows.
    auto *warning = new QFrame;
    warning->setObjectName(QStringLiteral("restoreWarning"));
    const QColor amber(0xF5, 0x9E, 0x0B);
    warning->setStyleSheet(QStringLiteral("QFrame#restoreWarning { background: %1; border: 1px solid %2; border-radius: 10px; }")
                               .arg(css(withOpacity(amber, 0.10)), css(withOpacity(amber, 0.45))));
    auto *wh = new QHBoxLayout(warning);
    wh->setContentsMargins(10, 8, 10, 8);
    wh->setSpacing(8);
    wh->addWidget(Kit::iconLabel(QStringLiteral("warning_amber"), amber, 18), 0, Qt::AlignTop);
    wh->addWidget(Kit::paragraph(AppStrings::of("dbbackup_restore_warning"), amber, 12), 1);
    v->addSpacing(4);
    v->addWidget(warning);

    // 5. The error modes.
    section("dbbackup_options");
    auto *modes = new QWidget;
    m_errorModes = new QVBoxLayout(modes);
    m_errorModes->setContentsMargins(0, 0, 0, 0);
    m_errorModes->setSpacing(6);
    v->addWidget(modes);

    // 6. The two switches.
    v->addWidget(db_backup::labelledSwitch(
        AppStrings::of("dbbackup_wrap_transaction"), m_state._wrapInTransaction, [this](bool on) { m_state._wrapInTransaction = on; },
        c));
    v->addWidget(db_backup::labelledSwitch(
        AppStrings::of("dbbackup_verify_rows"), m_state._verifyRows, [this](bool on) { m_state._verifyRows = on; }, c));

    // 7. The run button.
    addRunControls(v, QColor(0x3B, 0x82, 0xF6), QStringLiteral("restore"), "dbbackup_run_restore", QStringLiteral("Restore"),
                   [this] { _runRestore(); }, m_restoreButton, m_cancelRestore);
    return page.area;
}

void DbBackupScreen::placeConnPicker(int tab) {
    QVBoxLayout *into = tab == 1 ? m_restoreColumn : m_backupColumn;
    if (!into || !m_connPicker || into->indexOf(m_connPicker) >= 0) return;
    if (m_connPicker->parentWidget() && m_connPicker->parentWidget()->layout())
        m_connPicker->parentWidget()->layout()->removeWidget(m_connPicker);
    into->insertWidget(1, m_connPicker);
    m_connPicker->show();
}

void DbBackupScreen::refreshRestoreForm() {
    if (!m_restoreButton) return;
    const auto &c = AppTheme::colors();
    refreshRestoreDbPicker();
    static_cast<ElidedLabel *>(m_restoreFilePath)
        ->setFullText(m_state._restoreFile.isEmpty() ? AppStrings::of("dbbackup_pick_file") : m_state._restoreFile);
    Kit::clearLayout(m_errorModes);
    const auto mode = [this](bool stop) {
        return [this, stop] {
            m_state._stopOnError = stop;
            refresh();
        };
    };
    QWidget *skip = db_backup::errorModeOption(QColor(0x22, 0xC5, 0x5E), c, QStringLiteral("skip_next"), AppStrings::of("dbbackup_skip_error_label"),
                                               mode(false), !m_state._stopOnError, AppStrings::of("dbbackup_skip_error_sub"));
    skip->setObjectName(QStringLiteral("restoreSkipMode"));
    QWidget *stop = db_backup::errorModeOption(QColor(0xEF, 0x44, 0x44), c, QStringLiteral("stop_circle"), AppStrings::of("dbbackup_stop_error_label"),
                                               mode(true), m_state._stopOnError, AppStrings::of("dbbackup_stop_error_sub"));
    stop->setObjectName(QStringLiteral("restoreStopMode"));
    m_errorModes->addWidget(skip);
    m_errorModes->addWidget(stop);
    const bool running = m_state._restoreRunning;
    m_restoreButton->setEnabled(!running && !m_state._backupRunning);
    m_cancelRestore->setVisible(running);
    m_restoreButton->setText(Kit::buttonText(AppStrings::of(running ? "dbbackup_restoring" : "dbbackup_run_restore")));
    Kit::setButtonIcon(m_restoreButton, running ? QStringLiteral("hourglass_top") : QStringLiteral("restore"),
                       withOpacity(c.onPrimary, running ? 0.6 : 1.0));
}

void DbBackupScreen::refreshRestoreDbPicker() {
    if (!m_restoreDbPicker) return;
    drawDatabasePicker(m_restoreDbPicker, m_state._restoreDatabases, m_state._restoreDatabase, m_state._restoreDbQuery,
                       m_state._restoreDbListOpen, _restoreDbSearchCtrl, QStringLiteral("restoreDbRow"),
                       [this](const QString &name) { chooseRestoreDatabase(name); }, "restoreDbPickerPrompt");
}

void DbBackupScreen::chooseRestoreDatabase(const QString &name) {
    m_state.chooseRestoreDatabase(name);
    _restoreDbSearchCtrl->clear();
    m_state._restoreDbQuery.clear();
    refresh();
}

QFuture<void> DbBackupScreen::_browseRestoreFile() {
    FilePicker::Options options;
    options.filter = QStringLiteral("Backup (*.sql *.gz *.dump *.json *.sqlite *.db)");
    return FilePicker::openFile(this, AppStrings::of("dbbackup_pick_restore_file"), options)
        .then(this, [this](const std::optional<QString> &path) {
            if (!path || path->isEmpty()) return;
            m_state._restoreFile = *path;
            refresh();
        });
}

QFuture<void> DbBackupScreen::runScreenJob(bool restore,
                                           std::function<void(const JobLog &, const JobProgress &, const JobCancelled &)> job,
                                           std::shared_ptr<void> keepAlive, std::function<void()> after) {
    bool db_backup::DbBackupState::*flag = restore ? &db_backup::DbBackupState::_restoreRunning : &db_backup::DbBackupState::_backupRunning;
    m_state.*flag = true;
    refresh();
    const JobLog log = [line = db_io::onThreadOf<std::pair<QString, db_backup::LogType>>(
                            this, [this](std::pair<QString, db_backup::LogType> l) { _log(l.first, l.second); })](
                           const QString &text, db_backup::LogType type) { line({text, type}); };
    const JobProgress progress = db_io::onThreadOf<double>(this, [this](double p) {
        m_state._progress = p;
        m_progress->setValue(int(p * 1000));
    });
    m_cancel = std::make_shared<std::atomic_bool>(false);
    const JobCancelled cancelled = [cancel = m_cancel] { return cancel->load(); };
    const QFuture<void> ran =
        db_io::runJob([job = std::move(job), log, progress, cancelled] { job(log, progress, cancelled); }, std::move(keepAlive));
    m_run = async::ended(ran).then(this, [this, flag, after = std::move(after)] {
        m_state.*flag = false;
        m_cancel.reset();
        m_state._progress = 0;
        refresh();
        if (after) after();
    });
    return m_run;
}

QFuture<void> DbBackupScreen::_runSqliteBackup() {
    if (!m_state._profile) {
        _log(QStringLiteral("Pilih koneksi terlebih dahulu"), db_backup::LogType::error);
        return async::ready();
    }
    if (m_state._backupRunning || m_state._restoreRunning) return m_run;
    auto result = std::make_shared<QString>();
    const QString host = m_state._profile->host, folder = m_state._outputDir;
    const bool compress = m_state._compress;
    const QDateTime now = QDateTime::currentDateTime();
    return runScreenJob(
        false,
        [=](const JobLog &log, const JobProgress &progress, const JobCancelled &) {
            *result = sqlite_file::runBackup(host, folder, compress, now, log, progress).path;
        },
        nullptr, [result] {
            if (!result->isEmpty()) db_io::revealFile(*result);
        });
}

QFuture<void> DbBackupScreen::_runMongoBackup() {
    if (!backupInputsChosen()) return async::ready();
    if (m_state._backupRunning || m_state._restoreRunning) return m_run;
    mongo_json::BackupRequest request;
    request.profile = *m_state._profile;
    request.database = m_state.backupDatabase();
    request.selected = m_state._selectedTables;
    request.outputDir = m_state._outputDir;
    request.compress = m_state._compress;
    request.local = QDateTime::currentDateTime();
    std::shared_ptr<BaseSession> session(SessionFactory::create(QStringLiteral("MongoDB")).release());
    auto result = std::make_shared<QString>();
    return runScreenJob(
        false,
        [session, request, result](const JobLog &log, const JobProgress &progress, const JobCancelled &) {
            *result = mongo_json::runBackup(*session, request, log, progress).path;
            db_io::disposeQuietly(*session);
        },
        session, [result] {
            if (!result->isEmpty()) db_io::revealFile(*result);
        });
}

QFuture<void> DbBackupScreen::_runRestore() {
    if (!m_state._profile || m_state._restoreFile.isEmpty() || m_state._restoreDatabase.isEmpty()) {
        _log(QStringLiteral("Lengkapi: koneksi, file, dan nama database target"), db_backup::LogType::error);
        return async::ready();
    }
    // One run at a time: a backup and a restore share the log, the bar and the cancel.
    if (m_state._restoreRunning || m_state._backupRunning) return m_run;
    switch (db_backup::routeFor(m_state._profile, BackupMethod::nativeQuery)) {
    case db_backup::Route::mongoDb: return _runMongoRestore();
    case db_backup::Route::sqlite: return _runSqliteRestore();
    default: return _runSqlRestore();
    }
}

QFuture<void> DbBackupScreen::_runSqlRestore() {
    m_state._progress = 0.05;
    _log(native_backup::logRule());
    _log(QStringLiteral("⬇️ Restore Native (tanpa mysql CLI)"));
    _log(QStringLiteral("File: ") + m_state._restoreFile);
    _log(QStringLiteral("DB  : ") + m_state._restoreDatabase);
    std::shared_ptr<BaseSession> session;
    try {
        session.reset(SessionFactory::create(m_state._profile->engine).release());
    } catch (const std::exception &e) {
        _log(QStringLiteral("❌ Error: ") + displayMessage(e), db_backup::LogType::error);
        return async::ready();
    }
    sql_restore::Request request;
    request.profile = *m_state._profile;
    request.database = m_state._restoreDatabase;
    request.filePath = m_state._restoreFile;
    request.stopOnError = m_state._stopOnError;
    request.wrapInTransaction = m_state._wrapInTransaction;
    request.verifyRows = m_state._verifyRows;
    return runScreenJob(
        true,
        [session, request](const JobLog &log, const JobProgress &progress, const JobCancelled &cancelled) {
            sql_restore::Hooks hooks;
            hooks.log = log;
            hooks.progress = progress;
            hooks.cancelled = cancelled;
            sql_restore::run(*session, request, hooks);
        },
        session);
}

QFuture<void> DbBackupScreen::_runMongoRestore() {
    std::shared_ptr<BaseSession> session(SessionFactory::create(QStringLiteral("MongoDB")).release());
    const ConnectionProfile profile = *m_state._profile;
    const QString database = m_state._restoreDatabase, file = m_state._restoreFile;
    const bool stop = m_state._stopOnError;
    return runScreenJob(
        true,
        [=](const JobLog &log, const JobProgress &progress, const JobCancelled &cancelled) {
            mongo_json::runRestore(*session, profile, database, file, stop, log, progress, cancelled);
            db_io::disposeQuietly(*session);
        },
        session);
}

QFuture<void> DbBackupScreen::_runSqliteRestore() {
    const QString target = m_state._profile->host, file = m_state._restoreFile;
    // Sessions of this file: idle pooled ones are closed first; one that is held (by a pool
    // holder or an open tab) refuses the restore.
    const QString canonical = QFileInfo(target).canonicalFilePath();
    const auto sameFile = [&](const ConnectionProfile &p) {
        return dialectForEngine(p.engine) == SqlDialect::sqlite && !target.isEmpty() &&
               (p.host == target || (!canonical.isEmpty() && QFileInfo(p.host).canonicalFilePath() == canonical));
    };
    QList<QFuture<void>> evictions;
    bool inUse = false;
    QList<ConnectionProfile> candidates = stores<ConnectionProvider>().profiles();
    candidates << *m_state._profile;
    for (const ConnectionProfile &p : std::as_const(candidates)) {
        if (!sameFile(p)) continue;
        if (stores<ActiveSessionProvider>().getByProfileId(p.id)) inUse = true;
        const std::optional<int> holders = SessionPool::instance().holderCount(p.id);
        if (holders && *holders > 0) inUse = true;
        else if (holders) evictions << SessionPool::instance().evict(p.id);
    }
    if (inUse) {
        _log(AppStrings::of("dbbackup_sqlite_in_use").arg(target), db_backup::LogType::error);
        return async::ready();
    }
    const QDateTime now = QDateTime::currentDateTime();
    // The restore starts once the idle sessions are closed (the flag holds the button meanwhile).
    m_state._restoreRunning = true;
    refresh();
    QList<QFuture<void>> ended;
    for (const QFuture<void> &f : std::as_const(evictions)) ended << async::ended(f);
    auto promise = async::startedPromise<void>();
    m_run = promise->future();
    QtFuture::whenAll(ended.begin(), ended.end()).then(this, [this, target, file, now, promise](const QList<QFuture<void>> &) {
        runScreenJob(
            true,
            [=](const JobLog &log, const JobProgress &progress, const JobCancelled &) {
                sqlite_file::runRestore(target, file, now, log, progress);
            },
            nullptr)
            .then([promise] { promise->finish(); });
    });
    return promise->future();
}

// --- leaving ---

bool DbBackupScreen::hasUnsavedChanges() const { return m_state._backupRunning || m_state._restoreRunning; }

QString DbBackupScreen::unsavedSummary() const {
    if (m_state._restoreRunning) return AppStrings::of("dbbackup_unsaved_restoring").arg(m_state._restoreDatabase);
    return AppStrings::of("dbbackup_unsaved_running").arg(m_state.backupDatabase());
}

QFuture<bool> DbBackupScreen::saveUnsavedChanges() {
    if (!m_state._backupRunning && !m_state._restoreRunning) return async::ready(true);
    return async::ended(m_run).then([] { return true; });
}

void DbBackupScreen::discardUnsavedChanges() { cancelBackup(); }

void DbBackupScreen::goBack() {
    if (m_onBack) m_onBack();
    else Q_EMIT backRequested();
}

void DbBackupScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (!AppTheme::asksRestyle(event, m_dark) || m_restyleQueued) return;
    m_restyleQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_restyleQueued = false;
        buildUi();
    });
}

// The desktop's tab returns to Home; as a page it pops itself.
WF_TOOL_SCREEN(backup, [](const ToolScreenContext &ctx) -> QWidget * {
    return new DbBackupScreen(ctx.host == ToolScreenContext::Host::desktopTab ? ctx.showHome : std::function<void()>{});
});
