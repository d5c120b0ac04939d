#include "presentation/screens/code_editor/new_project_db_section.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/project_db_service.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/code_editor/new_project_look.h"
#include "presentation/screens/code_editor/new_project_templates.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/toggle_switch.h"

using namespace NewProjectLook;

namespace {

QString dbText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

constexpr QRgb kDbGreen = 0xFF10B981;
constexpr QRgb kDbAmber = 0xFFF59E0B;
constexpr QRgb kDbRed = 0xFFEF4444;

bool isServerEngine(ProjectDbEngine e) {
    return e == ProjectDbEngine::mysql || e == ProjectDbEngine::postgres || e == ProjectDbEngine::mongo;
}

QString defaultUser(ProjectDbEngine e) {
    if (e == ProjectDbEngine::postgres) return QStringLiteral("postgres");
    if (e == ProjectDbEngine::mysql) return QStringLiteral("root");
    return {};
}

QWidget *hbox(QWidget *parent, int spacing = 8) {
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    return w;
}

} // namespace

NewProjectDbSection::NewProjectDbSection(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("npDbSection"));
    const auto &c = AppTheme::colors();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    col->addWidget(sectionLabel(QStringLiteral("DATABASE"), this));
    auto *hint = Kit::paragraph(dbText("ce_db_hint"), c.secondaryText, 11, QFont::Normal, this);
    col->addWidget(hint);
    auto *chips = new QWidget(this);
    auto *flow = new FlowLayout(chips, 8);
    for (ProjectDbEngine e : ProjectDbEngines::all()) {
        auto *chip = NewProjectLook::chip(e == ProjectDbEngine::none ? dbText("ce_db_none") : ProjectDbEngines::label(e), chips);
        chip->setObjectName(QStringLiteral("npDbChip_") + ProjectDbEngines::name(e));
        connect(chip, &QPushButton::clicked, this, [this, e] { selectDbEngine(e); });
        flow->addWidget(chip);
        m_chips << chip;
    }
    col->addWidget(chips);

    m_status = new QWidget(this);
    m_status->setObjectName(QStringLiteral("npDbStatus"));
    auto *statusRow = new QHBoxLayout(m_status);
    statusRow->setContentsMargins(10, 8, 6, 8);
    statusRow->setSpacing(8);
    m_statusSpinner = new BusySpinner(14, c.secondaryText, m_status);
    m_statusSpinner->setFixedSize(16, 16);
    statusRow->addWidget(m_statusSpinner, 0, Qt::AlignTop);
    m_statusIcon = Kit::iconLabel(QStringLiteral("help_outline"), c.secondaryText, 16, m_status);
    statusRow->addWidget(m_statusIcon, 0, Qt::AlignTop);
    auto *statusTexts = new QVBoxLayout;
    statusTexts->setSpacing(3);
    m_statusText = Kit::paragraph(QString(), c.onSurface, 11, QFont::Normal, m_status);
    m_statusText->setObjectName(QStringLiteral("npDbStatusText"));
    statusTexts->addWidget(m_statusText);
    m_statusHint = Kit::paragraph(QString(), c.secondaryText, 10, QFont::Normal, m_status);
    m_statusHint->setObjectName(QStringLiteral("npDbStatusHint"));
    m_statusHint->setFont(AppTheme::monospaceFont(8.5));
    m_statusHint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusTexts->addWidget(m_statusHint);
    statusRow->addLayout(statusTexts, 1);
    m_recheck = Kit::iconButton(QStringLiteral("refresh"), c.secondaryText, dbText("ce_db_recheck"), 16, m_status);
    m_recheck->setObjectName(QStringLiteral("npDbRecheck"));
    connect(m_recheck, &QPushButton::clicked, this, [this] { (void)probeLocalDb(); });
    statusRow->addWidget(m_recheck, 0, Qt::AlignTop);
    col->addWidget(m_status);

    m_serverFields = new QWidget(this);
    auto *fields = new QVBoxLayout(m_serverFields);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(8);
    auto *row1 = hbox(m_serverFields);
    m_host = field(QString(), QString(), row1);
    m_host->setObjectName(QStringLiteral("npDbHost"));
    m_host->setText(QStringLiteral("127.0.0.1"));
    m_port = field(QString(), QString(), row1);
    m_port->setObjectName(QStringLiteral("npDbPort"));
    m_port->setInputMethodHints(Qt::ImhDigitsOnly);
    static_cast<QHBoxLayout *>(row1->layout())->addWidget(dbField(m_host, QStringLiteral("Host")), 3, Qt::AlignTop);
    static_cast<QHBoxLayout *>(row1->layout())->addWidget(dbField(m_port, QStringLiteral("Port")), 2, Qt::AlignTop);
    fields->addWidget(row1);
    auto *row2 = hbox(m_serverFields);
    m_user = field(QString(), QString(), row2);
    m_user->setObjectName(QStringLiteral("npDbUser"));
    m_password = field(QString(), QString(), row2);
    m_password->setObjectName(QStringLiteral("npDbPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_eye = Kit::iconButton(QStringLiteral("visibility_off"), c.secondaryText, QString(), 16, row2);
    m_eye->setObjectName(QStringLiteral("npDbEye"));
    connect(m_eye, &QPushButton::clicked, this, [this] {
        m_passwordHidden = !m_passwordHidden;
        rebuild();
    });
    static_cast<QHBoxLayout *>(row2->layout())->addWidget(dbField(m_user, QStringLiteral("Username")), 1, Qt::AlignTop);
    static_cast<QHBoxLayout *>(row2->layout())->addWidget(dbField(m_password, QStringLiteral("Password"), m_eye), 1, Qt::AlignTop);
    fields->addWidget(row2);
    col->addWidget(m_serverFields);

    m_name = field(QString(), QString(), this);
    m_name->setObjectName(QStringLiteral("npDbName"));
    m_nameBox = dbField(m_name, QString(), nullptr, &m_nameLabel);
    col->addWidget(m_nameBox);

    m_testRow = hbox(this);
    m_test = Kit::outlinedButton(QColor(), QStringLiteral("bolt"), dbText("ce_db_test_prepare"), m_testRow);
    m_test->setObjectName(QStringLiteral("npDbTest"));
    connect(m_test, &QPushButton::clicked, this, [this] { (void)checkAndPrepareDb(); });
    m_testSpinner = new BusySpinner(14, c.secondaryText, m_testRow);
    m_testSpinner->setFixedSize(16, 16);
    static_cast<QHBoxLayout *>(m_testRow->layout())->addWidget(m_test, 1);
    static_cast<QHBoxLayout *>(m_testRow->layout())->addWidget(m_testSpinner);
    m_useSaved = Kit::iconButton(QStringLiteral("bookmark"), c.secondaryText, dbText("ce_db_use_saved"), 18, m_testRow);
    m_useSaved->setObjectName(QStringLiteral("npDbUseSaved"));
    connect(m_useSaved, &QPushButton::clicked, this, [this] { (void)pickSavedConnection(); });
    static_cast<QHBoxLayout *>(m_testRow->layout())->addWidget(m_useSaved);
    col->addWidget(m_testRow);

    m_result = new QWidget(this);
    m_result->setObjectName(QStringLiteral("npDbResult"));
    auto *resultRow = new QHBoxLayout(m_result);
    resultRow->setContentsMargins(10, 8, 10, 8);
    resultRow->setSpacing(8);
    m_resultIcon = Kit::iconLabel(QStringLiteral("check_circle"), QColor::fromRgba(kDbGreen), 16, m_result);
    resultRow->addWidget(m_resultIcon, 0, Qt::AlignTop);
    m_resultText = Kit::paragraph(QString(), c.onSurface, 11, QFont::Normal, m_result);
    m_resultText->setObjectName(QStringLiteral("npDbResultText"));
    resultRow->addWidget(m_resultText, 1);
    col->addWidget(m_result);

    m_migrationsRow = dbSwitch(dbText("ce_db_run_migration"), &m_migrations);
    m_migrations->setObjectName(QStringLiteral("npDbMigrations"));
    connect(m_migrations, &QAbstractButton::clicked, this, [this](bool on) {
        m_runMigrations = on;
        rebuild();
    });
    col->addWidget(m_migrationsRow);
    m_driverRow = dbSwitch(dbText("ce_db_install_driver"), &m_driver);
    m_driver->setObjectName(QStringLiteral("npDbDriver"));
    connect(m_driver, &QAbstractButton::clicked, this, [this](bool on) {
        m_installDriver = on;
        rebuild();
    });
    col->addWidget(m_driverRow);

    for (QLineEdit *f : {m_host, m_port, m_user, m_password})
        connect(f, &QLineEdit::textChanged, this, [this] { Q_EMIT changed(); });
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Typing never clears the flag; only choosing an engine does.
        if (text != suggestedDbName()) m_dbNameEdited = true;
        Q_EMIT changed();
    });
    setFramework(NewProject::frameworks().first());
}

QWidget *NewProjectDbSection::dbField(QLineEdit *f, const QString &label, QWidget *suffix, QLabel **labelOut) {
    auto *box = new QWidget(f->parentWidget());
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto *l = Kit::label(label, AppTheme::colors().secondaryText, 10, QFont::DemiBold, box);
    col->addWidget(l);
    if (labelOut) *labelOut = l;
    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(f, 1);
    if (suffix) row->addWidget(suffix);
    col->addLayout(row);
    return box;
}

QWidget *NewProjectDbSection::dbSwitch(const QString &label, ToggleSwitch **out) {
    auto *row = hbox(this);
    auto *h = static_cast<QHBoxLayout *>(row->layout());
    h->addWidget(Kit::paragraph(label, AppTheme::colors().onSurface, 12, QFont::Normal, row), 1);
    *out = new ToggleSwitch(true, row);
    h->addWidget(*out);
    return row;
}

void NewProjectDbSection::setFramework(const NewProject::Framework &framework) {
    m_framework = &framework;
    if (ProjectDbService::supportsDb(framework.id)) {
        if (!m_dbNameEdited) {
            const QSignalBlocker block(m_name);
            m_name->setText(suggestedDbName());
        }
    } else {
        m_engine = ProjectDbEngine::none;
        m_localStatus.reset();
        m_prepareResult.reset();
        m_probing = false;
        ++m_probeRequest;
        ++m_choice;
    }
    rebuild();
}

void NewProjectDbSection::projectNameChanged(const QString &projectName) {
    m_projectName = projectName;
    if (!m_dbNameEdited && m_engine != ProjectDbEngine::none) {
        const QSignalBlocker block(m_name);
        m_name->setText(suggestedDbName());
    }
    rebuild();
}

QString NewProjectDbSection::suggestedDbName() const {
    const QString name = m_projectName.trimmed();
    return ProjectDbService::suggestDbName(name.isEmpty() && m_framework ? m_framework->defaultName : name);
}

void NewProjectDbSection::selectDbEngine(ProjectDbEngine engine) {
    m_engine = engine;
    m_prepareResult.reset();
    m_localStatus.reset();
    m_probing = false;
    ++m_probeRequest;
    ++m_choice;
    if (engine != ProjectDbEngine::none) {
        const QSignalBlocker blockPort(m_port), blockUser(m_user), blockPassword(m_password), blockName(m_name);
        m_port->setText(QString::number(ProjectDbEngines::defaultPort(engine)));
        m_user->setText(defaultUser(engine));
        m_password->clear();
        if (engine == ProjectDbEngine::sqlite) {
            m_name->setText(QStringLiteral("database/database.sqlite"));
            m_dbNameEdited = true;
        } else {
            m_dbNameEdited = false;
            m_name->setText(suggestedDbName());
        }
    }
    rebuild();
    Q_EMIT changed();
    if (isServerEngine(engine)) (void)probeLocalDb();
}

QFuture<void> NewProjectDbSection::probeLocalDb() {
    if (!isServerEngine(m_engine)) return async::ready();
    m_probing = true;
    rebuild();
    const quint64 request = ++m_probeRequest;
    const QString host = m_host->text().trimmed().isEmpty() ? QStringLiteral("127.0.0.1") : m_host->text().trimmed();
    bool ok = false;
    const int port = m_port->text().trimmed().toInt(&ok);
    return ProjectDbService::probe(m_engine, host, ok ? std::optional<int>(port) : std::nullopt)
        .then(this, [this, request](const LocalDbStatus &status) {
            // Only the newest probe describes what the section shows now.
            if (request != m_probeRequest) return;
            m_localStatus = status;
            m_probing = false;
            rebuild();
        });
}

QFuture<void> NewProjectDbSection::pickSavedConnection() {
    if (!isServerEngine(m_engine)) return async::ready();
    const QString label = ProjectDbEngines::label(m_engine);
    QList<ConnectionProfile> matching;
    if (StoreRegistry::current())
        for (const ConnectionProfile &p : stores<ConnectionProvider>().profiles())
            if (p.engine == label && !p.useSsh) matching << p;
    if (matching.isEmpty()) {
        FloatingMessage::show(this, label + QStringLiteral(": ") + dbText("ce_db_no_saved"), 3000);
        return async::ready();
    }
    const auto &c = AppTheme::colors();
    const QColor accent = m_framework ? m_framework->accent() : c.primary;
    auto *dialog = new CardDialog(this, 420, QStringLiteral("npDbSavedDialog"));
    dialog->setTitle(QStringLiteral("bookmark"), dbText("ce_db_saved_title"));
    auto promise = async::startedPromise<void>();
    for (const ConnectionProfile &p : matching) {
        auto *row = new QPushButton(dialog);
        row->setObjectName(QStringLiteral("npDbSavedRow"));
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        row->setMinimumHeight(48);
        row->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; border-radius: 8px; }"
                                          "QPushButton:hover { background: %1; }")
                               .arg(AppTheme::css(AppTheme::withOpacity(accent, 0.08))));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(8, 6, 8, 6);
        h->setSpacing(10);
        h->addWidget(Kit::iconLabel(QStringLiteral("storage"), accent, 18, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(Kit::label(p.alias, c.onSurface, 12, QFont::DemiBold, row));
        texts->addWidget(Kit::label(p.username + QLatin1Char('@') + p.host + QLatin1Char(':') + QString::number(p.port),
                                    c.secondaryText, AppTheme::monospaceFont(8.5), row));
        h->addLayout(texts, 1);
        connect(row, &QPushButton::clicked, this, [this, dialog, p] {
            dialog->close();
            fillFromProfileFields(p.host, p.port, p.username, p.password);
        });
        dialog->content()->addWidget(row);
    }
    connect(dialog, &ModalOverlay::closed, this, [promise] { promise->finish(); });
    dialog->open();
    return promise->future();
}

void NewProjectDbSection::fillFromProfileFields(const QString &host, int port, const QString &user, const QString &password) {
    {
        const QSignalBlocker a(m_host), b(m_port), d(m_user), e(m_password);
        m_host->setText(host);
        m_port->setText(QString::number(port));
        m_user->setText(user);
        m_password->setText(password);
    }
    m_prepareResult.reset();
    ++m_choice;
    rebuild();
    Q_EMIT changed();
    (void)probeLocalDb();
}

QFuture<void> NewProjectDbSection::checkAndPrepareDb() {
    if (!isServerEngine(m_engine) || m_preparing) return async::ready();
    m_preparing = true;
    rebuild();
    const quint64 choice = m_choice;
    return ProjectDbService::ensureDatabase(dbConfig()).then(this, [this, choice](const DbProvisionResult &result) {
        m_preparing = false;
        if (choice == m_choice) m_prepareResult = result;
        rebuild();
    });
}

ProjectDbConfig NewProjectDbSection::dbConfig() const {
    ProjectDbConfig c;
    c.engine = m_engine;
    const QString host = m_host->text().trimmed();
    c.dbHost = host.isEmpty() ? QStringLiteral("127.0.0.1") : host;
    bool ok = false;
    const int port = m_port->text().trimmed().toInt(&ok);
    c.port = ok ? port : ProjectDbEngines::defaultPort(m_engine);
    c.dbUsername = m_user->text().trimmed();
    c.dbPassword = m_password->text();
    c.dbDatabase = m_name->text().trimmed();
    c.runMigrations = m_runMigrations;
    c.installDriver = m_installDriver;
    return c;
}

void NewProjectDbSection::rebuild() {
    const auto &c = AppTheme::colors();
    const bool supported = m_framework && ProjectDbService::supportsDb(m_framework->id);
    setVisible(supported);
    const QColor accent = m_framework ? m_framework->accent() : c.primary;
    const auto engines = ProjectDbEngines::all();
    for (int i = 0; i < m_chips.size(); ++i) styleChip(m_chips[i], accent, engines[i] == m_engine);

    const bool server = isServerEngine(m_engine);
    const QString label = ProjectDbEngines::label(m_engine);
    m_status->setVisible(server);
    if (server) {
        QColor tone = c.secondaryText;
        m_statusSpinner->setVisible(m_probing);
        m_statusIcon->setVisible(!m_probing);
        m_statusHint->setVisible(false);
        if (m_probing) {
            m_statusText->setText(label + QStringLiteral(" — ") + dbText("ce_db_checking"));
        } else if (!m_localStatus) {
            Kit::setIcon(m_statusIcon, QStringLiteral("help_outline"), tone, 16);
            m_statusText->setText(dbText("ce_db_not_checked"));
        } else {
            tone = QColor::fromRgba(m_localStatus->running ? kDbGreen : kDbAmber);
            Kit::setIcon(m_statusIcon, m_localStatus->running ? QStringLiteral("check_circle") : QStringLiteral("warning"), tone, 16);
            m_statusText->setText(m_localStatus->message);
            if (!m_localStatus->hint.isEmpty()) {
                m_statusHint->setText(dbText("ce_db_run_cmd") + QLatin1Char(' ') + m_localStatus->hint);
                m_statusHint->setVisible(true);
            }
        }
        styleTintedBox(m_status, m_localStatus && !m_probing ? tone : c.outline);
        m_recheck->setEnabled(!m_probing);
    }
    m_serverFields->setVisible(server);
    m_password->setEchoMode(m_passwordHidden ? QLineEdit::Password : QLineEdit::Normal);
    Kit::setButtonIcon(m_eye, m_passwordHidden ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                       c.secondaryText, 16);
    m_nameBox->setVisible(m_engine != ProjectDbEngine::none);
    m_nameLabel->setText(m_engine == ProjectDbEngine::sqlite ? dbText("ce_db_sqlite_label") : dbText("ce_db_name_label"));
    m_testRow->setVisible(server);
    m_test->setEnabled(!m_preparing);
    m_testSpinner->setVisible(m_preparing);
    const QString testSheet = QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 8px; padding: 6px 12px;"
                                             " background: transparent; } QPushButton:disabled { color: %2; border-color: %2; }")
                                  .arg(AppTheme::css(accent), AppTheme::css(c.outline));
    if (m_test->styleSheet() != testSheet) m_test->setStyleSheet(testSheet);
    Kit::setButtonIcon(m_test, QStringLiteral("bolt"), m_preparing ? c.outline : accent, 16);
    Kit::setButtonIcon(m_useSaved, QStringLiteral("bookmark"), accent, 18);

    const bool showResult = m_engine != ProjectDbEngine::none && m_prepareResult.has_value();
    m_result->setVisible(showResult);
    if (showResult) {
        const bool good = m_prepareResult->connected && m_prepareResult->ready;
        const QColor tone = QColor::fromRgba(good ? kDbGreen : kDbRed);
        Kit::setIcon(m_resultIcon, good ? QStringLiteral("check_circle") : QStringLiteral("error"), tone, 16);
        m_resultText->setText(m_prepareResult->message);
        styleTintedBox(m_result, tone);
    }
    const QString id = m_framework ? m_framework->id : QString();
    const bool driverTemplate = id == QLatin1String("nodejs") || id == QLatin1String("nextjs") ||
                                id == QLatin1String("nuxtjs") || id == QLatin1String("python");
    m_migrationsRow->setVisible(m_engine != ProjectDbEngine::none && id == QLatin1String("laravel"));
    m_driverRow->setVisible(m_engine != ProjectDbEngine::none && driverTemplate);
    m_migrations->setAccent(accent);
    m_migrations->setChecked(m_runMigrations);
    m_driver->setAccent(accent);
    m_driver->setChecked(m_installDriver);
}
