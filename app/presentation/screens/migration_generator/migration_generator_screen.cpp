#include "presentation/screens/migration_generator/migration_generator_screen.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/store_registry.h"
#include "domain/services/codegen/migration_generators.h"
#include "domain/services/db/base_session.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "presentation/widgets/searchable_connection_picker.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

constexpr int kMigenWideFrom = 800; // wider than this: side panel beside the result
constexpr int kMigenPanelWidth = 300;
constexpr int kMigenChipMs = 150;

QString migenTr(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

QLabel *migenCaption(const QString &text) {
    auto *l = Kit::caption(text, AppTheme::colors().onSurfaceVariant, Kit::pt(8.5), QFont::Bold, 1.0);
    return l;
}

// The chip's look at a selection amount t (0 plain, 1 chosen): the fill and border blend in.
QString migenChipCss(const QColor &accent, double t) {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    QColor fill = accent;
    fill.setAlphaF(0.15 * t);
    QColor border = t > 0.5 ? accent : c.outlineVariant;
    const QColor text = t > 0.5 ? accent : c.onSurfaceVariant;
    return QStringLiteral("QPushButton{background:%1;border:1px solid %2;border-radius:14px;padding:5px 12px;color:%3;font-weight:%4;}")
        .arg(QStringLiteral("rgba(%1,%2,%3,%4)").arg(fill.red()).arg(fill.green()).arg(fill.blue()).arg(fill.alphaF()), AppTheme::css(border),
             AppTheme::css(text), t > 0.5 ? QStringLiteral("600") : QStringLiteral("400"));
}

QPlainTextEdit *migenCodeView(const QString &code) {
    auto *view = new QPlainTextEdit;
    view->setObjectName(QStringLiteral("migenCode"));
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(AppTheme::monospaceFont(10));
    view->setFrameShape(QFrame::NoFrame);
    view->setPlainText(code);
    return view;
}

// The framework's badge, count of tables and copy button: the bar of the result and the sheet.
QWidget *migenCodeBar(const QString &framework, const QColor &accent, int tables, const QString &copyTip, std::function<void()> onCopy) {
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 8, 8);
    Kit::BadgeLook look;
    auto *badge = Kit::badge(framework, accent, Kit::pt(9), QFont::Bold, look);
    badge->setObjectName(QStringLiteral("migenBadge"));
    row->addWidget(badge);
    row->addSpacing(8);
    auto *count = Kit::label(QString::number(tables) + QLatin1Char(' ') + migenTr("migen_tables_suffix"), AppTheme::colors().onSurfaceVariant,
                             Kit::pt(9.5));
    count->setObjectName(QStringLiteral("migenTableCount"));
    row->addWidget(count);
    row->addStretch();
    auto *copy = Kit::iconButton(QStringLiteral("content_copy"), AppTheme::colors().onSurfaceVariant, copyTip);
    copy->setObjectName(QStringLiteral("migenCopy"));
    QObject::connect(copy, &QPushButton::clicked, bar, std::move(onCopy));
    row->addWidget(copy);
    return bar;
}

} // namespace

MigrationGeneratorScreen::MigrationGeneratorScreen(std::shared_ptr<BaseSession> session, std::optional<ConnectionProfile> profile,
                                                   std::optional<QString> database, std::function<void()> onBack, SessionPool *pool,
                                                   ActiveSessionProvider *registry, QWidget *parent)
    : QWidget(parent), m_startDatabase(std::move(database)), m_onBack(std::move(onBack)), m_pool(pool ? pool : &SessionPool::instance()),
      m_registry(registry) {
    setObjectName(QStringLiteral("migrationGeneratorScreen"));
    setAttribute(Qt::WA_StyledBackground);
    if (session && profile) {
        m_state._session = std::move(session);
        m_state._profile = std::move(profile);
    }
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("migenAppBar"));
    QHBoxLayout *head = table_tools::appBar(bar, 56, QStringLiteral("migenBack"), [this] {
        if (m_onBack) m_onBack();
        Q_EMIT backRequested();
    });
    const QColor accent = frameworkColor(QStringLiteral("Laravel"));
    head->addWidget(Kit::iconLabel(QStringLiteral("transform"), accent, 20));
    head->addSpacing(8);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = Kit::label(QString(), AppTheme::colors().onSurface, Kit::labelFont(Kit::pt(11), QFont::Bold, 1.2));
    m_title->setObjectName(QStringLiteral("migenTitle"));
    m_subtitle = Kit::label(migenTr("migen_subtitle"), AppTheme::colors().onSurfaceVariant, Kit::pt(8.5));
    m_subtitle->setObjectName(QStringLiteral("migenSubtitle"));
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    head->addLayout(titles);
    head->addStretch();
    m_headerActions = new QHBoxLayout;
    head->addLayout(m_headerActions);
    root->addWidget(bar);

    auto *bodyHost = new QWidget;
    m_body = new QHBoxLayout(bodyHost);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    root->addWidget(bodyHost, 1);

    m_panel = new QWidget;
    m_panel->setObjectName(QStringLiteral("migenPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    auto *panelScroll = new QScrollArea;
    panelScroll->setObjectName(QStringLiteral("migenPanelScroll"));
    panelScroll->setWidgetResizable(true);
    panelScroll->setFrameShape(QFrame::NoFrame);
    panelScroll->setWidget(m_panel);
    m_panelLayout = new QVBoxLayout(m_panel);
    m_panelLayout->setContentsMargins(16, 16, 16, 16);
    m_panelLayout->setSpacing(8);

    // The connection and the framework chips stay; the other parts are rebuilt on redraw.
    m_panelLayout->addWidget(migenCaption(migenTr("migen_connection")));
    m_picker = new SearchableConnDropdown(
        stores<ConnectionProvider>().profiles(), m_state._profile, [this](const ConnectionProfile &p) { connectAndLoad(p); },
        migenTr("migen_pick_connection"), true);
    m_picker->setObjectName(QStringLiteral("migenConnection"));
    m_panelLayout->addWidget(m_picker);
    connect(&stores<ConnectionProvider>(), &Store::changed, this, [this] { m_picker->setProfiles(stores<ConnectionProvider>().profiles()); });

    m_dbBox = new QWidget;
    m_dbLayout = new QVBoxLayout(m_dbBox);
    m_dbLayout->setContentsMargins(0, 8, 0, 0);
    m_panelLayout->addWidget(m_dbBox);

    m_panelLayout->addSpacing(8);
    m_panelLayout->addWidget(migenCaption(QStringLiteral("FRAMEWORK")));
    auto *chipHost = new QWidget;
    auto *chips = new FlowLayout(chipHost, 6);
    for (const QString &f : MigrationGenerators::frameworks()) {
        QPushButton *chip = Kit::pill(frameworkColor(f), QString(), f, 0.15, 1.0);
        chip->setObjectName(QStringLiteral("migenFramework"));
        chip->setProperty("framework", f);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(migenChipCss(frameworkColor(f), f == m_state._framework ? 1 : 0));
        chip->setProperty("amount", f == m_state._framework ? 1.0 : 0.0);
        connect(chip, &QPushButton::clicked, this, [this, f] { chooseFramework(f); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    m_panelLayout->addWidget(chipHost);

    m_tablesBox = new QWidget;
    m_tablesLayout = new QVBoxLayout(m_tablesBox);
    m_tablesLayout->setContentsMargins(0, 8, 0, 0);
    m_tablesLayout->setSpacing(2);
    m_panelLayout->addWidget(m_tablesBox, 1);

    m_generateBox = new QWidget;
    m_generateLayout = new QVBoxLayout(m_generateBox);
    m_generateLayout->setContentsMargins(0, 8, 0, 0);
    m_panelLayout->addWidget(m_generateBox);

    m_panelScroll = panelScroll;
    m_result = new QWidget;
    m_result->setObjectName(QStringLiteral("migenResult"));
    m_resultLayout = new QVBoxLayout(m_result);
    m_resultLayout->setContentsMargins(0, 0, 0, 0);
    m_resultLayout->setSpacing(0);
    m_body->addWidget(panelScroll);
    m_body->addWidget(Kit::divider(nullptr, QColor(), Qt::Vertical));
    m_divider = m_body->itemAt(1)->widget();
    m_body->addWidget(m_result, 1);

    applyLook();
    redraw();
}

MigrationGeneratorScreen::~MigrationGeneratorScreen() { releaseLease(); }

QColor MigrationGeneratorScreen::frameworkColor(const QString &framework) {
    if (framework == QLatin1String("Laravel")) return QColor(0xFF2D20);
    if (framework == QLatin1String("Prisma")) return QColor(0x2D3748);
    if (framework == QLatin1String("TypeORM")) return QColor(0x3178C6);
    if (framework == QLatin1String("Sequelize")) return QColor(0x2379BD);
    if (framework == QLatin1String("Raw SQL")) return QColor(0x336791);
    return QColor(0x64748B);
}

bool MigrationGeneratorScreen::wide() const { return m_wide; }

void MigrationGeneratorScreen::applyLook() {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    setStyleSheet(QStringLiteral("#migrationGeneratorScreen{background:%1;}#migenPanel{background:%2;}")
                      .arg(AppTheme::css(c.surface), AppTheme::css(c.surfaceContainerLow)));
    for (QPushButton *chip : std::as_const(m_chips))
        chip->setStyleSheet(migenChipCss(frameworkColor(chip->property("framework").toString()), chip->property("amount").toDouble()));
}

void MigrationGeneratorScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_started) return;
    m_started = true;
    if (!m_state._session) return;
    // After the first frame: the given session's databases, then the given database.
    QTimer::singleShot(0, this, [this] {
        if (!m_state._session) return;
        const std::shared_ptr<BaseSession> session = m_state._session;
        table_tools::onSettled(
            this, session->getDatabases(),
            [this, session](const QStringList &names) {
                if (m_state._session != session) return;
                m_state._databases = names;
                redraw();
                if (m_startDatabase && names.contains(*m_startDatabase)) loadTables(*m_startDatabase);
            },
            [](const QString &) {});
    });
}

void MigrationGeneratorScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const bool wideNow = width() > kMigenWideFrom;
    if (wideNow != m_wide) {
        m_wide = wideNow;
        redraw();
    }
}

void MigrationGeneratorScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_inLook) {
        m_inLook = true;
        applyLook();
        redraw();
        m_inLook = false;
    }
}

void MigrationGeneratorScreen::releaseLease() {
    if (!m_lease) return;
    const SessionLease lease = *m_lease;
    m_lease.reset();
    m_state._pooledProfileId.reset();
    if (m_state._session == lease.session()) m_state._session.reset();
    m_pool->release(lease);
}

void MigrationGeneratorScreen::connectAndLoad(const ConnectionProfile &profile) {
    const quint64 pick = ++m_pick;
    m_state._loading = true;
    m_state._profile = profile;
    redraw();
    ActiveSessionProvider &registry = m_registry ? *m_registry : stores<ActiveSessionProvider>();
    const std::optional<ActiveDbSession> open = registry.getByProfileId(profile.id);
    if (m_state._pooledProfileId && *m_state._pooledProfileId != profile.id) releaseLease();

    const auto loadNames = [this, pick](const std::shared_ptr<BaseSession> &session) {
        table_tools::onSettled(
            this, session->getDatabases(),
            [this, pick, session](const QStringList &names) {
                if (pick != m_pick) return;
                m_state._session = session;
                m_state._databases = names;
                m_state._loading = false;
                redraw();
            },
            [this, pick](const QString &message) {
                if (pick != m_pick) return;
                m_state._loading = false;
                redraw();
                table_tools::showMessage(this, migenTr("migen_connection_failed") + QStringLiteral(": ") + message, true);
            });
    };

    if (open && open->session) {
        loadNames(open->session);
        return;
    }
    if (m_lease && m_lease->profileId() == profile.id && m_state._session && m_state._session == m_lease->session()) {
        loadNames(m_state._session);
        return;
    }
    releaseLease(); // a lease of this profile whose session is no longer in use
    QPointer<MigrationGeneratorScreen> self(this);
    SessionPool *pool = m_pool;
    // On the pool: a lease that arrives after the screen went, or after a later pick, goes back.
    table_tools::onSettled(
        pool, pool->acquire(profile),
        [self, pool, pick, loadNames](const SessionLease &lease) {
            if (!self || pick != self->m_pick) {
                pool->release(lease);
                return;
            }
            self->m_lease = lease;
            self->m_state._pooledProfileId = lease.profileId();
            loadNames(lease.session());
        },
        [self, pick](const QString &message) {
            if (!self || pick != self->m_pick) return;
            self->m_state._loading = false;
            self->redraw();
            table_tools::showMessage(self, migenTr("migen_connection_failed") + QStringLiteral(": ") + message, true);
        });
}

void MigrationGeneratorScreen::loadTables(const QString &database) {
    if (!m_state._session) return;
    m_state._database = database;
    m_state._loading = true;
    m_state._selectedTables.clear();
    redraw();
    const std::shared_ptr<BaseSession> session = m_state._session;
    const quint64 load = ++m_tableLoad;
    table_tools::onSettled(
        this, session->getTables(database),
        [this, load](const Rows &rows) {
            if (load != m_tableLoad) return;
            m_state._tables = rows;
            m_state._loading = false;
            redraw();
        },
        [this, load](const QString &) {
            if (load != m_tableLoad) return;
            m_state._loading = false;
            redraw();
        });
}

void MigrationGeneratorScreen::setTableChecked(const QString &name, bool checked) {
    m_state._selectedTables.removeAll(name);
    if (checked) m_state._selectedTables.append(name);
    redraw();
}

void MigrationGeneratorScreen::toggleSelectAll() {
    if (m_state._selectedTables.size() == m_state._tables.size()) {
        m_state._selectedTables.clear();
    } else {
        QStringList all;
        for (const Row &r : m_state._tables) {
            const QString name = r.text(QString(catalog::TableRow::name));
            if (!all.contains(name)) all.append(name);
        }
        m_state._selectedTables = all;
    }
    redraw();
}

void MigrationGeneratorScreen::chooseFramework(const QString &framework) {
    m_state._framework = framework;
    for (QPushButton *chip : std::as_const(m_chips)) {
        const QString f = chip->property("framework").toString();
        const double from = chip->property("amount").toDouble();
        const double to = f == framework ? 1.0 : 0.0;
        if (from == to) continue;
        auto *anim = new QVariantAnimation(chip);
        anim->setDuration(kMigenChipMs);
        anim->setStartValue(from);
        anim->setEndValue(to);
        const QColor accent = frameworkColor(f);
        connect(anim, &QVariantAnimation::valueChanged, chip, [chip, accent](const QVariant &v) {
            chip->setProperty("amount", v.toDouble());
            chip->setStyleSheet(migenChipCss(accent, v.toDouble()));
        });
        chip->setProperty("amount", to);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    redraw();
}

void MigrationGeneratorScreen::generateMigration() {
    if (!m_state._session || !m_state._database || m_state._selectedTables.isEmpty() || m_state._generating) return;
    m_state._generating = true;
    m_state._code.clear();
    redraw();
    generateStep(0, std::make_shared<QString>());
}

void MigrationGeneratorScreen::generateStep(int index, std::shared_ptr<QString> buffer) {
    const QStringList tables = m_state._selectedTables;
    if (index >= tables.size() || !m_state._session) {
        m_state._code = buffer->trimmed();
        m_state._generating = false;
        redraw();
        if (!m_wide && !m_state._code.isEmpty() && isVisible()) showCodeBottomSheet();
        return;
    }
    const QString table = tables[index];
    const QString framework = m_state._framework;
    table_tools::onSettled(
        this, m_state._session->getTableSchema(*m_state._database, table),
        [this, index, buffer, table, framework](const Rows &rows) {
            *buffer += MigrationGenerators::buildMigrationCode(table, rows, framework) + QStringLiteral("\n\n");
            generateStep(index + 1, buffer);
        },
        [this, index, buffer, table](const QString &message) {
            *buffer += QStringLiteral("// Error generating migration for ") + table + QStringLiteral(": ") + message + QStringLiteral("\n\n");
            generateStep(index + 1, buffer);
        });
}

void MigrationGeneratorScreen::copyAll() {
    QGuiApplication::clipboard()->setText(m_state._code);
    table_tools::showMessage(this, migenTr("migen_code_copied"));
}

void MigrationGeneratorScreen::showCodeBottomSheet() {
    if (m_sheet) m_sheet->deleteLater();
    m_sheet = new MigrationCodeSheet(this, m_state._framework, frameworkColor(m_state._framework), int(m_state._selectedTables.size()),
                                     m_state._code, [this] {
                                         QGuiApplication::clipboard()->setText(m_state._code);
                                         table_tools::showMessage(this, migenTr("migen_copied"));
                                     });
}

void MigrationGeneratorScreen::redraw() {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    const QColor accent = frameworkColor(m_state._framework);
    m_title->setText(m_wide ? QStringLiteral("MIGRATION GENERATOR") : QStringLiteral("MIGRATION"));
    if (m_picker->selected().has_value() != m_state._profile.has_value() ||
        (m_state._profile && m_picker->selected()->id != m_state._profile->id))
        m_picker->setSelected(m_state._profile);
    m_subtitle->setVisible(m_wide);

    Kit::clearLayout(m_headerActions);
    if (!m_state._code.isEmpty()) {
        QPushButton *action = m_wide ? Kit::pill(accent, QStringLiteral("content_copy"), QStringLiteral("Copy All"))
                                     : Kit::pill(accent, QStringLiteral("code"), QStringLiteral("View Code"));
        action->setObjectName(m_wide ? QStringLiteral("migenCopyAll") : QStringLiteral("migenViewCode"));
        connect(action, &QPushButton::clicked, this, [this] { m_wide ? copyAll() : showCodeBottomSheet(); });
        m_headerActions->addWidget(action);
    }

    // The layout: the panel beside the result when wide, alone when narrow.
    m_panelScroll->setFixedWidth(m_wide ? kMigenPanelWidth : QWIDGETSIZE_MAX);
    if (!m_wide) m_panelScroll->setMinimumWidth(0);
    m_divider->setVisible(m_wide);
    m_result->setVisible(m_wide);

    // Database list.
    Kit::clearLayout(m_dbLayout);
    if (!m_state._databases.isEmpty()) {
        m_dbLayout->addWidget(migenCaption(QStringLiteral("DATABASE")));
        auto *combo = new QComboBox;
        combo->setObjectName(QStringLiteral("migenDatabase"));
        combo->setPlaceholderText(migenTr("migen_pick_database"));
        combo->addItems(m_state._databases);
        combo->setCurrentIndex(m_state._database ? int(m_state._databases.indexOf(*m_state._database)) : -1);
        combo->setEnabled(m_state._session != nullptr);
        connect(combo, &QComboBox::activated, this, [this, combo](int i) {
            if (i >= 0) loadTables(combo->itemText(i));
        });
        m_dbLayout->addWidget(combo);
    }
    m_dbBox->setVisible(!m_state._databases.isEmpty());

    // Tables.
    Kit::clearLayout(m_tablesLayout);
    if (!m_state._tables.isEmpty()) {
        const int selected = int(m_state._selectedTables.size());
        const int count = int(m_state._tables.size());
        auto *headRow = new QHBoxLayout;
        auto *heading = migenCaption(migenTr("migen_tables_label") + QStringLiteral(" (%1/%2)").arg(selected).arg(count));
        heading->setObjectName(QStringLiteral("migenTablesHeading"));
        headRow->addWidget(heading);
        headRow->addStretch();
        const bool all = selected == count;
        auto *link = Kit::textButton(all ? QStringLiteral("Deselect All") : QStringLiteral("Select All"));
        link->setObjectName(QStringLiteral("migenSelectAll"));
        connect(link, &QPushButton::clicked, this, [this] { toggleSelectAll(); });
        headRow->addWidget(link);
        auto *toggle = new ToggleSwitch(all);
        toggle->setObjectName(QStringLiteral("migenSelectAllSwitch"));
        toggle->setAccent(accent);
        toggle->setTrackSize(QSize(32, 18));
        connect(toggle, &QAbstractButton::clicked, this, [this] { toggleSelectAll(); });
        headRow->addWidget(toggle);
        m_tablesLayout->addLayout(headRow);
        for (const Row &r : m_state._tables) {
            const QString name = r.text(QString(catalog::TableRow::name));
            auto *box = new QCheckBox(name);
            box->setObjectName(QStringLiteral("migenTable"));
            box->setFont(AppTheme::monospaceFont(9.5));
            box->setChecked(m_state._selectedTables.contains(name));
            connect(box, &QCheckBox::toggled, this, [this, name](bool on) { setTableChecked(name, on); });
            m_tablesLayout->addWidget(box);
        }
    } else if (m_state._loading) {
        m_tablesLayout->addWidget(new BusySpinner(24, accent), 0, Qt::AlignHCenter);
    } else if (m_state._database) {
        auto *none = Kit::label(migenTr("migen_no_tables"), c.onSurfaceVariant, Kit::pt(9.5));
        none->setObjectName(QStringLiteral("migenNoTables"));
        m_tablesLayout->addWidget(none, 0, Qt::AlignHCenter);
    } else {
        m_tablesLayout->addSpacing(24);
        m_tablesLayout->addWidget(Kit::iconLabel(QStringLiteral("storage"), c.outline, 36), 0, Qt::AlignHCenter);
        auto *hint = Kit::label(migenTr("migen_pick_connection_to_start"), c.onSurfaceVariant, Kit::pt(9.5));
        hint->setObjectName(QStringLiteral("migenStartHint"));
        m_tablesLayout->addWidget(hint, 0, Qt::AlignHCenter);
    }
    m_tablesLayout->addStretch();

    // Generate.
    Kit::clearLayout(m_generateLayout);
    if (!m_state._selectedTables.isEmpty()) {
        QPushButton *go = Kit::filledButton(accent, m_state._generating ? QString() : QStringLiteral("auto_awesome"),
                                            m_state._generating ? QStringLiteral("Generating...") : QStringLiteral("Generate Migration"));
        go->setObjectName(QStringLiteral("migenGenerate"));
        go->setEnabled(!m_state._generating);
        go->setMinimumHeight(38);
        connect(go, &QPushButton::clicked, this, [this] { generateMigration(); });
        if (m_state._generating) {
            auto *row = new QHBoxLayout(go);
            row->setContentsMargins(10, 0, 0, 0);
            auto *spin = new BusySpinner(14, QColor(Qt::white));
            row->addWidget(spin);
            row->addStretch();
        }
        m_generateLayout->addWidget(go);
    }
    buildResult();
    Q_EMIT stateChanged();
}

void MigrationGeneratorScreen::buildResult() {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    Kit::clearLayout(m_resultLayout);
    if (!m_wide) return;
    if (m_state._code.isEmpty()) {
        m_resultLayout->addStretch();
        m_resultLayout->addWidget(Kit::iconLabel(QStringLiteral("code"), c.outline, 48), 0, Qt::AlignHCenter);
        auto *placeholder = Kit::label(migenTr("migen_result_placeholder"), c.onSurface, Kit::pt(11), QFont::DemiBold);
        placeholder->setObjectName(QStringLiteral("migenPlaceholder"));
        m_resultLayout->addWidget(placeholder, 0, Qt::AlignHCenter);
        m_resultLayout->addWidget(Kit::label(migenTr("migen_pick_table_hint"), c.onSurfaceVariant, Kit::pt(9.5)), 0, Qt::AlignHCenter);
        m_resultLayout->addStretch();
        return;
    }
    m_resultLayout->addWidget(migenCodeBar(m_state._framework, frameworkColor(m_state._framework), int(m_state._selectedTables.size()),
                                           QStringLiteral("Copy"), [this] {
                                               QGuiApplication::clipboard()->setText(m_state._code);
                                               table_tools::showMessage(this, migenTr("migen_copied"));
                                           }));
    m_resultLayout->addWidget(Kit::divider());
    m_resultLayout->addWidget(migenCodeView(m_state._code), 1);
}

// ---- code sheet ----

MigrationCodeSheet::MigrationCodeSheet(QWidget *host, const QString &framework, const QColor &accent, int tableCount, const QString &code,
                                       std::function<void()> onCopy)
    : QWidget(host) {
    setObjectName(QStringLiteral("migenCodeSheet"));
    const AppTheme::ColorScheme &c = AppTheme::colors();
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("migenSheetPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(QStringLiteral("#migenSheetPanel{background:%1;border-top-left-radius:16px;border-top-right-radius:16px;}")
                               .arg(AppTheme::css(c.surfaceContainerLow)));
    auto *l = new QVBoxLayout(m_panel);
    l->setContentsMargins(0, 8, 0, 0);
    l->setSpacing(0);
    m_handle = new QWidget;
    m_handle->setObjectName(QStringLiteral("migenSheetHandle"));
    m_handle->setFixedHeight(20);
    m_handle->setCursor(Qt::SizeVerCursor);
    auto *hl = new QHBoxLayout(m_handle);
    hl->setContentsMargins(0, 0, 0, 0);
    auto *grip = new QWidget;
    grip->setFixedSize(40, 4);
    grip->setAttribute(Qt::WA_StyledBackground);
    grip->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg(AppTheme::css(c.outlineVariant)));
    hl->addWidget(grip, 0, Qt::AlignCenter);
    m_handle->installEventFilter(this);
    l->addWidget(m_handle);
    l->addWidget(migenCodeBar(framework, accent, tableCount, QStringLiteral("Copy All"), std::move(onCopy)));
    l->addWidget(Kit::divider());
    l->addWidget(migenCodeView(code), 1);
    host->installEventFilter(this);
    place();
    show();
    raise();
}

void MigrationCodeSheet::setHeightFraction(double fraction) {
    m_fraction = std::clamp(fraction, 0.30, 0.95);
    place();
}

void MigrationCodeSheet::place() {
    QWidget *host = parentWidget();
    setGeometry(host->rect());
    const int h = int(host->height() * m_fraction);
    m_panel->setGeometry(0, host->height() - h, host->width(), h);
}

bool MigrationCodeSheet::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    if (watched == m_handle) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_dragStartY = int(static_cast<QMouseEvent *>(event)->globalPosition().y());
            m_dragStartFraction = m_fraction;
            return true;
        }
        if (event->type() == QEvent::MouseMove && parentWidget()->height() > 0) {
            const int dy = int(static_cast<QMouseEvent *>(event)->globalPosition().y()) - m_dragStartY;
            setHeightFraction(m_dragStartFraction - double(dy) / parentWidget()->height());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MigrationCodeSheet::mousePressEvent(QMouseEvent *event) {
    // A tap on the barrier closes the sheet.
    if (!m_panel->geometry().contains(event->position().toPoint())) deleteLater();
}

void MigrationCodeSheet::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 90));
}

WF_TOOL_SCREEN(migration, [](const ToolScreenContext &ctx) -> QWidget * {
    auto *screen = new MigrationGeneratorScreen({}, std::nullopt, std::nullopt, ctx.showHome);
    return screen;
});
