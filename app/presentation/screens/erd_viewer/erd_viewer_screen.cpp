#include "presentation/screens/erd_viewer/erd_viewer_screen.h"

#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <QtConcurrent>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/db/base_session.h"
#include "platform/app_paths.h"
#include "platform/durable_file.h"
#include "platform/url_launcher.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/erd_viewer/erd_canvas.h"
#include "presentation/screens/erd_viewer/erd_export.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/screens/table_data/table_data_screen.h"
#include "presentation/screens/table_designer/table_designer_screen.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/searchable_connection_picker.h"
#include "presentation/widgets/table_tool_support.h"
#include "presentation/widgets/unsaved_changes.h"

namespace {

const QColor kErdCyan(0x06, 0xB6, 0xD4);
const QColor kErdBlue(0x3B, 0x82, 0xF6);
const QColor kErdViolet(0x7C, 0x3A, 0xED);
const QColor kErdGreen(0x10, 0xB9, 0x81);
const QColor kErdRed(0xEF, 0x44, 0x44);

QList<ConnectionProfile> erdProfiles() {
    if (!StoreRegistry::current()) return {};
    return stores<ConnectionProvider>().profiles();
}

} // namespace

ErdViewerScreen::ErdViewerScreen(ErdViewerParams params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)), m_loader(new ErdLoader(m_params.registry, m_params.pool, this)) {
    setObjectName(QStringLiteral("erdViewerScreen"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("erdHeader"));
    m_headerLayout = new QVBoxLayout(m_header);
    m_headerLayout->setContentsMargins(12, 8, 12, 8);
    m_headerLayout->setSpacing(6);
    root->addWidget(m_header);
    root->addWidget(Kit::divider(this));

    m_strip = new QScrollArea(this);
    m_strip->setObjectName(QStringLiteral("erdSubTabStrip"));
    m_strip->setFixedHeight(34);
    auto *stripScroll = static_cast<QScrollArea *>(m_strip);
    stripScroll->setFrameShape(QFrame::NoFrame);
    stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stripScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    stripScroll->setWidgetResizable(true);
    auto *stripInner = new QWidget(stripScroll);
    m_stripLayout = new QHBoxLayout(stripInner);
    m_stripLayout->setContentsMargins(8, 0, 8, 0);
    m_stripLayout->setSpacing(4);
    stripScroll->setWidget(stripInner);
    root->addWidget(m_strip);

    m_content = new QStackedWidget(this);
    m_subHost = new QStackedWidget(m_content);
    m_content->addWidget(m_subHost);
    m_loadingPage = new QWidget(m_content);
    {
        auto *l = new QVBoxLayout(m_loadingPage);
        l->addStretch();
        auto *spinner = new BusySpinner(28, kErdCyan, m_loadingPage);
        l->addWidget(spinner, 0, Qt::AlignHCenter);
        l->addWidget(Kit::label(tr_("erd_loading_schema"), AppTheme::colors().secondaryText, 13, QFont::Normal, m_loadingPage), 0,
                     Qt::AlignHCenter);
        l->addStretch();
    }
    m_content->addWidget(m_loadingPage);
    m_errorLabel = Kit::paragraph(QString(), AppTheme::colors().error, 13, QFont::Normal, m_content);
    m_errorLabel->setObjectName(QStringLiteral("erdError"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_content->addWidget(m_errorLabel);
    m_canvas = new ErdCanvasArea(m_content);
    m_content->addWidget(m_canvas);
    m_emptyPage = _buildEmptyState();
    m_content->addWidget(m_emptyPage);
    root->addWidget(m_content, 1);

    m_canvas->view()->onMove = [this](int index, QPointF position) { m_loader->moveTable(index, position); };
    m_canvas->view()->onTableActions = [this](const QString &table, QPoint global) { _showTableActions(table, global); };

    connect(m_loader, &ErdLoader::changed, this, &ErdViewerScreen::refresh);
    connect(m_loader, &ErdLoader::moved, this, &ErdViewerScreen::updateCanvas);
    connect(m_loader, &ErdLoader::loaded, this, [this] {
        updateCanvas();
        m_canvas->view()->resetZoom();
    });
    if (StoreRegistry::current()) connect(&stores<ConnectionProvider>(), &Store::changed, this, &ErdViewerScreen::refresh);

    if (m_params.session && m_params.profile) {
        m_loader->useSession(m_params.session, *m_params.profile);
        QTimer::singleShot(0, this, [this] {
            QPointer<ErdViewerScreen> self(this);
            auto listed = m_loader->listDatabases();
            async::ended(listed).then(this, [self, listed] {
                if (!self || listed.resultCount() == 0) return;
                const auto &database = self->m_params.database;
                if (database && listed.result().contains(*database)) (void)self->_loadErd(*database);
            });
        });
    }
    refresh();
}

ErdViewerScreen::~ErdViewerScreen() = default; // the loader, a child, gives its lease back

QString ErdViewerScreen::engineText(const BaseSession &session) {
    switch (session.dialect()) {
    case SqlDialect::postgreSql:
        return QStringLiteral("PostgreSQL");
    case SqlDialect::noSql:
        return QStringLiteral("MongoDB");
    default:
        return QStringLiteral("MySQL");
    }
}

QString ErdViewerScreen::badgeText() const {
    return erd::countBadge(int(m_loader->tables().size()), int(m_loader->relations().size()));
}

QString ErdViewerScreen::contentState() const {
    QWidget *shown = m_content->currentWidget();
    if (shown == m_subHost) return QStringLiteral("subtab");
    if (shown == m_loadingPage) return QStringLiteral("loading");
    if (shown == m_errorLabel) return QStringLiteral("error");
    if (shown == m_canvas) return QStringLiteral("canvas");
    return QStringLiteral("empty");
}

void ErdViewerScreen::refresh() {
    _buildErdHeader();
    buildSubTabStrip();
    updateCanvas();
    showContent();
}

void ErdViewerScreen::updateCanvas() {
    m_canvas->view()->setModel(m_loader->tables(), m_loader->relations(), AppTheme::isDark());
}

void ErdViewerScreen::showContent() {
    if (m_activeSubTab != -1) {
        QWidget *screen = m_activeSubTab < m_subTabs.size() ? m_subScreens.value(m_subTabs[m_activeSubTab].key) : nullptr;
        if (screen) m_subHost->setCurrentWidget(screen);
        m_content->setCurrentWidget(m_subHost);
    } else if (m_loader->loading()) {
        m_content->setCurrentWidget(m_loadingPage);
    } else if (m_loader->error()) {
        m_errorLabel->setText(QStringLiteral("Error: ") + *m_loader->error());
        m_content->setCurrentWidget(m_errorLabel);
    } else if (!m_loader->tables().isEmpty()) {
        m_content->setCurrentWidget(m_canvas);
    } else {
        m_content->setCurrentWidget(m_emptyPage);
    }
}

QWidget *ErdViewerScreen::_buildEmptyState() {
    const auto &c = AppTheme::colors();
    auto *page = new QWidget(m_content);
    page->setObjectName(QStringLiteral("erdEmptyState"));
    auto *l = new QVBoxLayout(page);
    l->setSpacing(8);
    l->addStretch();
    l->addWidget(Kit::iconLabel(QStringLiteral("account_tree"), AppTheme::withOpacity(kErdCyan, 0.6), 64, page), 0, Qt::AlignHCenter);
    l->addWidget(Kit::label(tr_("erd_diagram_title"), c.mainText, 18, QFont::Bold, page), 0, Qt::AlignHCenter);
    l->addWidget(Kit::label(tr_("erd_empty_hint"), c.secondaryText, 13, QFont::Normal, page), 0, Qt::AlignHCenter);
    l->addWidget(Kit::label(tr_("erd_gesture_hint"), c.secondaryText, 11, QFont::Normal, page), 0, Qt::AlignHCenter);
    l->addStretch();
    return page;
}

void ErdViewerScreen::_buildErdHeader() {
    Kit::clearLayout(m_headerLayout, Kit::ClearMode::Detach);
    const auto &c = AppTheme::colors();
    m_wide = isWide();
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.mainText, QString(), 20, m_header);
    back->setObjectName(QStringLiteral("erdBack"));
    connect(back, &QPushButton::clicked, this, [this] {
        if (m_params.onBack) m_params.onBack();
        else Q_EMIT backRequested();
    });
    title->addWidget(back);
    auto *tile = Kit::iconLabel(QStringLiteral("account_tree"), Qt::white, 18, m_header);
    tile->setFixedSize(32, 32);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); border-radius: 8px;")
                            .arg(AppTheme::css(kErdCyan), AppTheme::css(kErdBlue)));
    title->addWidget(tile);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(Kit::label(QStringLiteral("ERD VIEWER"), c.mainText, 14, QFont::Bold, m_header));
    if (m_wide) titles->addWidget(Kit::label(tr_("erd_subtitle"), c.secondaryText, 11, QFont::Normal, m_header));
    title->addLayout(titles);
    title->addStretch();

    m_connPicker = new SearchableConnDropdown(
        erdProfiles(), m_loader->profile(), [this](const ConnectionProfile &p) { (void)_connectAndLoad(p); },
        tr_("erd_connection_hint"), false, 11, m_header);
    m_connPicker->setObjectName(QStringLiteral("erdConnectionPicker"));
    m_dbPicker = nullptr;
    if (!m_loader->databases().isEmpty()) {
        m_dbPicker = new QComboBox(m_header);
        m_dbPicker->setObjectName(QStringLiteral("erdDatabasePicker"));
        m_dbPicker->setPlaceholderText(QStringLiteral("Database..."));
        m_dbPicker->addItems(m_loader->databases());
        const auto &selected = m_loader->selectedDb();
        m_dbPicker->setCurrentIndex(selected ? int(m_loader->databases().indexOf(*selected)) : -1);
        connect(m_dbPicker, &QComboBox::activated, this, [this](int index) {
            if (index >= 0 && index < m_loader->databases().size()) (void)_loadErd(m_loader->databases()[index]);
        });
    }
    QHBoxLayout *pickers = nullptr;
    if (m_wide) {
        m_connPicker->setFixedWidth(180);
        title->addWidget(m_connPicker);
        if (m_dbPicker) {
            m_dbPicker->setFixedWidth(150);
            title->addWidget(m_dbPicker);
        }
    } else {
        pickers = new QHBoxLayout;
        pickers->setSpacing(8);
        pickers->addWidget(m_connPicker, 1);
        if (m_dbPicker) pickers->addWidget(m_dbPicker, 1);
    }
    m_badge = nullptr;
    m_pngButton = m_pdfButton = nullptr;
    if (!m_loader->tables().isEmpty()) {
        m_badge = Kit::badge(badgeText(), kErdCyan, 11, QFont::Bold, {}, m_header);
        m_badge->setObjectName(QStringLiteral("erdCountBadge"));
        title->addWidget(m_badge);
        m_pngButton = _exportBtn(kErdGreen, QStringLiteral("image"), m_exporting, QStringLiteral("PNG"), [this] { (void)_exportToPng(); });
        m_pdfButton =
            _exportBtn(kErdRed, QStringLiteral("picture_as_pdf"), m_exporting, QStringLiteral("PDF"), [this] { (void)_exportToPdf(); });
        title->addWidget(m_pngButton);
        title->addWidget(m_pdfButton);
    }
    m_headerLayout->addLayout(title);
    if (pickers) m_headerLayout->addLayout(pickers);
}

QPushButton *ErdViewerScreen::_exportBtn(const QColor &color, const QString &icon, bool busy, const QString &label,
                                         std::function<void()> action) {
    auto *button = Kit::pill(color, busy ? QString() : icon, label, 0.12, 0.30, m_header);
    button->setObjectName(QStringLiteral("erdExport") + label);
    button->setToolTip(tr_("erd_export_to") + QLatin1Char(' ') + label);
    if (busy) {
        auto *spinner = new BusySpinner(12, color, button);
        spinner->move(6, (button->sizeHint().height() - 12) / 2);
        button->setEnabled(false);
    } else {
        connect(button, &QPushButton::clicked, this, std::move(action));
    }
    return button;
}

QWidget *ErdViewerScreen::_buildSubTabChip(const QString &label, const QColor &color, const QString &icon, bool active,
                                           std::function<void()> onTap, std::function<void()> onClose) {
    const auto &c = AppTheme::colors();
    auto *chip = new QFrame(m_strip);
    chip->setObjectName(QStringLiteral("erdChip"));
    chip->setProperty("chipLabel", label);
    chip->setStyleSheet(active ? QStringLiteral("#erdChip { background: %1; border-bottom: 2px solid %2; }")
                                     .arg(AppTheme::css(AppTheme::withOpacity(color, 0.12)), AppTheme::css(color))
                               : QStringLiteral("#erdChip { background: transparent; border-bottom: 2px solid transparent; }"));
    auto *l = new QHBoxLayout(chip);
    l->setContentsMargins(8, 0, onClose ? 2 : 8, 0);
    l->setSpacing(4);
    auto *tap = new QPushButton(chip);
    tap->setObjectName(QStringLiteral("erdChipTap"));
    tap->setFlat(true);
    tap->setCursor(Qt::PointingHandCursor);
    tap->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0px; min-height: 0px; }"));
    auto *tapRow = new QHBoxLayout(tap);
    tapRow->setContentsMargins(0, 0, 0, 0);
    tapRow->setSpacing(4);
    tapRow->addWidget(Kit::iconLabel(icon, color, 14, tap));
    auto *text = Kit::label(label, active ? color : c.secondaryText, 12, active ? QFont::DemiBold : QFont::Normal, tap);
    tapRow->addWidget(text);
    tap->setMinimumWidth(text->sizeHint().width() + 22);
    tap->setFixedHeight(30);
    connect(tap, &QPushButton::clicked, this, std::move(onTap));
    l->addWidget(tap);
    if (onClose) {
        auto *close = Kit::iconButton(QStringLiteral("close"), c.secondaryText, QString(), 14, chip);
        close->setObjectName(QStringLiteral("erdChipClose"));
        connect(close, &QPushButton::clicked, this, std::move(onClose));
        l->addWidget(close);
    }
    return chip;
}

void ErdViewerScreen::buildSubTabStrip() {
    Kit::clearLayout(m_stripLayout, Kit::ClearMode::Detach);
    m_strip->setVisible(!m_subTabs.isEmpty());
    if (m_subTabs.isEmpty()) return;
    m_stripLayout->addWidget(_buildSubTabChip(QStringLiteral("ERD Diagram"), kErdCyan, QStringLiteral("account_tree"),
                                              m_activeSubTab == -1, [this] { setActiveSubTab(-1); }, {}));
    for (int i = 0; i < m_subTabs.size(); ++i) {
        const auto &tab = m_subTabs[i];
        const bool data = tab.kind == QLatin1String("data");
        const QString key = tab.key;
        const auto indexOfKey = [this, key] { return subTabIndex(key); };
        m_stripLayout->addWidget(_buildSubTabChip(
            tab.tableName + QStringLiteral(" (") + (data ? QStringLiteral("Data") : QStringLiteral("Design")) + QLatin1Char(')'),
            data ? kErdBlue : kErdViolet, data ? QStringLiteral("table_rows") : QStringLiteral("draw"), i == m_activeSubTab,
            [this, indexOfKey] { setActiveSubTab(indexOfKey()); },
            [this, indexOfKey] {
                if (const int at = indexOfKey(); at >= 0) (void)closeSubTabAsking(at);
            }));
    }
    m_stripLayout->addStretch();
}

int ErdViewerScreen::subTabIndex(const QString &key) const {
    for (int i = 0; i < m_subTabs.size(); ++i)
        if (m_subTabs[i].key == key) return i;
    return -1;
}

void ErdViewerScreen::setActiveSubTab(int index) {
    m_activeSubTab = index;
    refresh();
}

void ErdViewerScreen::_showTableActions(const QString &tableName, QPoint globalPoint) {
    if (!m_loader->session() || !m_loader->selectedDb()) return;
    const QString engine = engineText(*m_loader->session());
    const bool dark = AppTheme::isDark();
    const auto &c = AppTheme::colors();
    delete m_menu;
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("erdTableMenu"));
    m_menu->setStyleSheet(QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: 8px; padding: 4px; }")
                              .arg(dark ? QStringLiteral("#23233A") : QStringLiteral("#FFFFFF"), AppTheme::css(c.outlineVariant)));
    const auto entry = [&](const QString &kind, const QString &icon, const QColor &color, const QString &titleText,
                           const QString &subtitle) {
        auto *action = new QWidgetAction(m_menu);
        action->setObjectName(QStringLiteral("erdMenu_") + kind);
        auto *row = new QPushButton(m_menu);
        row->setObjectName(QStringLiteral("erdMenuRow_") + kind);
        row->setFlat(true);
        row->setFixedHeight(48);
        row->setMinimumWidth(240);
        // Its own sheet over the application's button look (padding, minimum height).
        row->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; border-radius: 6px; padding: 0px; "
                                          "min-height: 48px; max-height: 48px; background: transparent; }"
                                          "QPushButton:hover { background: %1; }")
                               .arg(AppTheme::css(AppTheme::withOpacity(color, 0.10))));
        auto *l = new QHBoxLayout(row);
        l->setContentsMargins(10, 4, 10, 4);
        l->setSpacing(10);
        l->addWidget(Kit::iconLabel(icon, color, 20, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(Kit::label(titleText, c.mainText, 13, QFont::DemiBold, row));
        texts->addWidget(Kit::label(subtitle, c.secondaryText, 11, QFont::Normal, row));
        l->addLayout(texts, 1);
        action->setDefaultWidget(row);
        connect(row, &QPushButton::clicked, this, [this, tableName, kind, engine] {
            if (m_menu) m_menu->close();
            _openSubTab(tableName, kind, engine);
        });
        m_menu->addAction(action);
    };
    entry(QStringLiteral("data"), QStringLiteral("table_rows"), kErdBlue, QStringLiteral("View Data"), tr_("erd_view_edit_table"));
    entry(QStringLiteral("design"), QStringLiteral("draw"), kErdViolet, QStringLiteral("Design Table"),
          QStringLiteral("Fields • Indexes • FK • Triggers"));
    m_menu->popup(globalPoint);
}

void ErdViewerScreen::_openSubTab(const QString &tableName, const QString &kind, const QString &engine) {
    if (!m_loader->session() || !m_loader->selectedDb()) return;
    for (int i = 0; i < m_subTabs.size(); ++i) {
        if (m_subTabs[i].tableName == tableName && m_subTabs[i].kind == kind) return setActiveSubTab(i);
    }
    _ErdSubTab tab{tableName, kind, engine,
                   kind + QLatin1Char('_') + tableName + QLatin1Char('_') + QString::number(QDateTime::currentMSecsSinceEpoch())};
    // Two opened within one millisecond still get keys of their own.
    while (m_subScreens.contains(tab.key)) tab.key += QLatin1Char('+');
    m_subTabs.append(tab);
    QWidget *screen = _buildSubTabContent(tab);
    m_subScreens.insert(tab.key, screen);
    m_subHost->addWidget(screen);
    setActiveSubTab(int(m_subTabs.size()) - 1);
}

QWidget *ErdViewerScreen::_buildSubTabContent(const _ErdSubTab &tab) {
    const QString database = *m_loader->selectedDb();
    if (tab.kind == QLatin1String("data")) {
        const QString key = tab.key;
        return new TableDataScreen(m_loader->session(), database, tab.tableName, true,
                                   [this, key] { _closeSubTab(subTabIndex(key)); });
    }
    // The designer asks the session for its dialect; the engine text stays in the record.
    auto *designer = new TableDesignerScreen(m_loader->session(), database, tab.tableName);
    // Its Back (after its own question about pending edits) closes the sub-tab.
    const QString key = tab.key;
    connect(designer, &TableDesignerScreen::backRequested, this, [this, key] { _closeSubTab(subTabIndex(key)); });
    return designer;
}

QFuture<bool> ErdViewerScreen::closeSubTabAsking(int index) {
    if (index < 0 || index >= m_subTabs.size()) return async::ready(false);
    const QString key = m_subTabs[index].key;
    QWidget *screen = m_subScreens.value(key);
    const auto holders = screen ? Unsaved::holders(screen) : QList<QPointer<QWidget>>{};
    auto promise = async::startedPromise<bool>();
    auto settled = Unsaved::settle(this, holders, Unsaved::Question{});
    QPointer<ErdViewerScreen> self(this);
    async::ended(settled).then(this, [self, settled, key, promise] {
        bool closed = false;
        if (self && settled.resultCount() > 0 && settled.result()) {
            if (const int at = self->subTabIndex(key); at >= 0) {
                self->_closeSubTab(at);
                closed = true;
            }
        }
        promise->addResult(closed);
        promise->finish();
    });
    return promise->future();
}

void ErdViewerScreen::_closeSubTab(int index) {
    if (index < 0 || index >= m_subTabs.size()) return;
    const _ErdSubTab tab = m_subTabs.takeAt(index);
    if (QPointer<QWidget> screen = m_subScreens.take(tab.key)) {
        m_subHost->removeWidget(screen);
        screen->hide();
        screen->deleteLater();
    }
    m_activeSubTab = erd::activeAfterClose(m_activeSubTab, index, int(m_subTabs.size()));
    refresh();
}

void ErdViewerScreen::setExporting(bool on) {
    m_exporting = on;
    _buildErdHeader();
}

void ErdViewerScreen::notify(const QString &text, bool stays, const QString &openTarget) {
    std::optional<FloatingMessage::Action> action;
    if (!openTarget.isEmpty()) {
        m_lastOpenTarget = openTarget;
        action = FloatingMessage::Action{tr_("erd_open"), [openTarget] {
                                             try {
                                                 UrlLauncher::open(QUrl::fromLocalFile(openTarget));
                                             } catch (const std::exception &) {
                                                 // The outcome of opening is not ours to report.
                                             }
                                         }};
    }
    FloatingMessage::show(this, text, stays ? 0 : 4000, std::nullopt, std::nullopt, action);
}

namespace {

// Writes the export file; the text of the failure otherwise.
void erdWriteExport(const QString &path, const QByteArray &bytes) {
    QString why;
    if (!DurableFile::write(path, bytes, &why)) throw AppException(why);
}

} // namespace

QFuture<void> ErdViewerScreen::finishExport(QFuture<QString> work, const QString &savedKey, const QString &failedKey, bool openFolder) {
    auto promise = async::startedPromise<void>();
    const QString folder = AppPaths::documents();
    table_tools::onSettled(
        this, work,
        [this, promise, savedKey, folder, openFolder](const QString &path) {
            notify(QStringLiteral("✅ ") + tr_(savedKey.toLatin1().constData()) + QStringLiteral(": ") + path, true,
                   openFolder ? folder : path);
            setExporting(false);
            promise->finish();
        },
        [this, promise, failedKey](const QString &message) {
            notify(tr_(failedKey.toLatin1().constData()) + QStringLiteral(": ") + message, false, QString());
            setExporting(false);
            promise->finish();
        });
    return promise->future();
}

QFuture<void> ErdViewerScreen::_exportToPng() {
    if (m_loader->tables().isEmpty() || m_exporting) return async::ready();
    setExporting(true);
    QFuture<QString> work;
    if (m_content->currentWidget() != m_canvas) {
        // The two capture failures keep their "Exception: " form.
        work = async::failed<QString>(QStringLiteral("Exception: Canvas not found"));
    } else {
        // The scene is drawn here; encoding and writing go to a worker, so the spinner turns.
        const QImage image = m_canvas->view()->renderCanvas(2.0);
        const QString path =
            erd::exportPath(AppPaths::documents(), m_loader->selectedDb(), QDateTime::currentMSecsSinceEpoch(), QStringLiteral(".png"));
        work = QtConcurrent::run([image, path] {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (image.isNull() || !image.save(&buffer, "PNG") || bytes.isEmpty())
                throw AppException(QStringLiteral("Exception: Failed to capture image"));
            erdWriteExport(path, bytes);
            return path;
        });
    }
    return finishExport(work, QStringLiteral("erd_png_saved"), QStringLiteral("erd_export_failed"), true);
}

QFuture<void> ErdViewerScreen::_exportToPdf() {
    if (m_loader->tables().isEmpty() || m_exporting) return async::ready();
    setExporting(true);
    const QString name = m_loader->selectedDb().value_or(QStringLiteral("export"));
    const QString path =
        erd::exportPath(AppPaths::documents(), m_loader->selectedDb(), QDateTime::currentMSecsSinceEpoch(), QStringLiteral(".pdf"));
    auto work = QtConcurrent::run([tables = m_loader->tables(), relations = m_loader->relations(), name, path] {
        erdWriteExport(path, erd::buildPdf(tables, relations, name));
        return path;
    });
    return finishExport(work, QStringLiteral("erd_pdf_saved"), QStringLiteral("erd_export_pdf_failed"), false);
}

void ErdViewerScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (isWide() != m_wide) _buildErdHeader();
}

void ErdViewerScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange) && m_header && !m_refreshing) {
        m_refreshing = true;
        if (event->type() == QEvent::PaletteChange) {
            // The theme changed: the empty state and the error text take its colours again.
            const bool shown = m_content->currentWidget() == m_emptyPage;
            QWidget *old = m_emptyPage;
            m_emptyPage = _buildEmptyState();
            m_content->addWidget(m_emptyPage);
            if (shown) m_content->setCurrentWidget(m_emptyPage);
            m_content->removeWidget(old);
            old->deleteLater();
            Kit::setTextColor(m_errorLabel, AppTheme::colors().error);
        }
        refresh();
        m_refreshing = false;
    }
}

WF_TOOL_SCREEN(erd, [](const ToolScreenContext &ctx) -> QWidget * {
    ErdViewerParams params;
    if (ctx.host == ToolScreenContext::Host::desktopTab) params.onBack = ctx.showDbClient;
    return new ErdViewerScreen(std::move(params));
});
