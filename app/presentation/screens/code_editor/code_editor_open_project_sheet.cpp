#include "presentation/screens/code_editor/code_editor_open_project_sheet.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "presentation/screens/code_editor/code_editor_action_btn.h"
#include "presentation/screens/code_editor/code_editor_tables.h"
#include "presentation/screens/code_editor/code_editor_welcome_parts.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/dotted_border_box.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/panel_parts.h"

using namespace CodeEditorOpen;
using namespace CodeEditorTables;

namespace {

QString sheetText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

const QColor kSheetFolderGreen(0x10, 0xB9, 0x81);

QLineEdit *sheetField(const QString &name, const QString &hint, const QString &icon, const QFont &font, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setFont(font);
    field->setMinimumHeight(38);
    field->addAction(MaterialIcons::icon(icon, c.secondaryText, 16), QLineEdit::LeadingPosition);
    field->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; padding: 0 8px; }"
                       "QLineEdit:focus { border-color: %4; }")
            .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.04)), AppTheme::css(c.onSurface),
                 AppTheme::css(AppTheme::withOpacity(c.outline, 0.4)), AppTheme::css(c.primary)));
    return field;
}

// A page that centres what is inserted between its two stretches.
QWidget *sheetNotice(QWidget *parent) {
    auto *page = new QWidget(parent);
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(24, 16, 24, 16);
    v->setSpacing(10);
    v->addStretch(1);
    v->addStretch(1);
    return page;
}

} // namespace

ServerTile::ServerTile(const ServerShown &shown, bool isDark, std::function<void()> onOpenFile,
                       std::function<void()> onOpenFolder, QWidget *parent)
    : QWidget(parent) {
    const auto &c = AppTheme::colors();
    setObjectName(QStringLiteral("ceServerTile"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ceServerTile { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(AppTheme::css(isDark ? QColor(0x161B22) : QColor(Qt::white)),
                           AppTheme::css(AppTheme::withOpacity(c.outline, 0.25))));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(12);
    const QColor indigo = QColor::fromRgba(kRemoteAccent);
    row->addWidget(Kit::iconTile(QStringLiteral("dns"), indigo, 18, 36, 10, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = Kit::styled(new ElidedLabel(shown.title, this), c.onSurface, 13, QFont::DemiBold);
    m_title->setObjectName(QStringLiteral("ceServerTitle"));
    texts->addWidget(m_title);
    m_line = new ElidedLabel(serverLine(shown), this);
    m_line->setFont(AppTheme::monospaceFont(8));
    Kit::setTextColor(m_line, c.secondaryText);
    m_line->setObjectName(QStringLiteral("ceServerLine"));
    texts->addWidget(m_line);
    row->addLayout(texts, 1);
    m_openFile =
        new ActionBtn(QStringLiteral("insert_drive_file"), sheetText("ce_open_file"), indigo, std::move(onOpenFile), this);
    m_openFile->setObjectName(QStringLiteral("ceServerOpenFile"));
    row->addWidget(m_openFile);
    m_openFolder = new ActionBtn(QStringLiteral("folder_open"), sheetText("ce_open_folder"), kSheetFolderGreen,
                                 std::move(onOpenFolder), this);
    m_openFolder->setObjectName(QStringLiteral("ceServerOpenFolder"));
    row->addWidget(m_openFolder);
}

QString ServerTile::title() const { return static_cast<ElidedLabel *>(m_title)->fullText(); }

QString ServerTile::line() const { return static_cast<ElidedLabel *>(m_line)->fullText(); }

QFuture<std::optional<QString>> OpenProjectSheet::show(QWidget *host, bool isDark, const QStringList &recentLocal,
                                                       const QList<ConnectionProfile> &profiles) {
    if (!host) return async::ready<std::optional<QString>>(std::nullopt);
    auto *sheet = new OpenProjectSheet(host, isDark, recentLocal, profiles);
    QFuture<std::optional<QString>> result = sheet->m_promise->future();
    sheet->open();
    return result;
}

OpenProjectSheet::OpenProjectSheet(QWidget *host, bool isDark, QStringList recentLocal, QList<ConnectionProfile> profiles)
    : OverlayPanel(host, Placement::bottomSheet, QSize(640, 4000), 0.95, 24), m_dark(isDark), m_recent(std::move(recentLocal)),
      m_profiles(std::move(profiles)), m_promise(async::startedPromise<std::optional<QString>>()) {
    setObjectName(QStringLiteral("ceOpenProjectSheet"));
    setFitContent(true);
    // Enter belongs to the path field.
    setEnterConfirms(false);
    connect(this, &ModalOverlay::closed, this, [this] { settle(std::nullopt); });
    buildFrame();
    // The newest recent folder is ready to open.
    if (!m_recent.isEmpty()) m_pathField->setText(m_recent.first());
    rebuildLocal();
}

OpenProjectSheet::~OpenProjectSheet() { settle(std::nullopt); }

void OpenProjectSheet::settle(std::optional<QString> result) {
    if (m_finished) return;
    m_finished = true;
    m_promise->addResult(std::move(result));
    m_promise->finish();
}

void OpenProjectSheet::finish(std::optional<QString> result) {
    settle(std::move(result));
    close();
}

bool OpenProjectSheet::event(QEvent *event) {
    const bool handled = OverlayPanel::event(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && AppTheme::isDark() != m_dark &&
        m_pathField) {
        // Rebuilt in the new colours; what was typed and chosen stays.
        m_dark = AppTheme::isDark();
        const QString path = m_pathField->text();
        const QString query = m_searchField ? m_searchField->text() : QString();
        const int tab = m_tabs->currentIndex();
        buildFrame();
        m_pathField->setText(path);
        if (m_searchField) m_searchField->setText(query);
        m_tabs->setCurrentIndex(tab);
        rebuildLocal();
    }
    return handled;
}

void OpenProjectSheet::buildFrame() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(bodyLayout());
    bodyLayout()->addWidget(new SheetHandle(this, 0.95, 0.95));

    // Every part is made inside its holder: a layout activated while its widget had no parent
    // would pin a stale minimum size on it.
    auto *header = new QWidget(body());
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(20, 0, 12, 12);
    h->setSpacing(12);
    h->addWidget(Kit::iconTile(QStringLiteral("folder_open"), c.primary, 22, 44, 12, header));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = Kit::label(sheetText("ce_open_project"), c.onSurface, 17, QFont::Bold, header);
    title->setObjectName(QStringLiteral("ceOpenSheetTitle"));
    titles->addWidget(title);
    titles->addWidget(Kit::styled(new ElidedLabel(sheetText("ce_choose_project_source"), header), c.secondaryText, 12));
    h->addLayout(titles, 1);
    auto *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString(), 20, header);
    close->setObjectName(QStringLiteral("ceOpenSheetClose"));
    connect(close, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    h->addWidget(close, 0, Qt::AlignTop);
    bodyLayout()->addWidget(header);

    // Tabs as wide as their icon and label, so each icon stands by its label.
    auto *tabRow = new QWidget(body());
    auto *tr = new QHBoxLayout(tabRow);
    tr->setContentsMargins(20, 0, 20, 0);
    m_tabs = new QTabBar(tabRow);
    m_tabs->setObjectName(QStringLiteral("ceOpenSheetTabs"));
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    m_tabs->setIconSize(QSize(16, 16));
    const QColor pink = QColor::fromRgba(kLocalAccent);
    const QColor indigo = QColor::fromRgba(kRemoteAccent);
    m_tabs->addTab(MaterialIcons::icon(QStringLiteral("computer"), pink, 16), Kit::buttonText(sheetText("ce_local")));
    m_tabs->addTab(MaterialIcons::icon(QStringLiteral("cloud"), indigo, 16), Kit::buttonText(sheetText("ce_server_ssh")));
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { background: transparent; color: %1; padding: 9px 26px; border: none;"
                                         " border-bottom: 2px solid transparent; font-size: 13px; font-weight: 600; }"
                                         "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %3; }")
                              .arg(AppTheme::css(c.secondaryText), AppTheme::css(c.onSurface), AppTheme::css(c.primary)));
    tr->addStretch(1);
    tr->addWidget(m_tabs);
    tr->addStretch(1);
    bodyLayout()->addWidget(tabRow);
    bodyLayout()->addWidget(Kit::divider(body(), AppTheme::withOpacity(c.outlineVariant, 0.5)));

    m_pages = new QStackedWidget(body());
    m_pages->setObjectName(QStringLiteral("ceOpenSheetPages"));
    m_pages->setFixedHeight(kPageHeight);
    m_pages->addWidget(buildLocalTab(m_pages));
    m_pages->addWidget(buildServerTab(m_pages));
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    bodyLayout()->addWidget(m_pages);
    bodyLayout()->addSpacing(8);
}

QWidget *OpenProjectSheet::buildLocalTab(QWidget *parent) {
    const auto &c = AppTheme::colors();
    const QColor pink = QColor::fromRgba(kLocalAccent);
    QVBoxLayout *col = nullptr;
    QScrollArea *scroll = PanelParts::scrollColumn(QStringLiteral("ceOpenSheetLocal"), &col, QMargins(20, 16, 20, 16), 12);
    scroll->setParent(parent);
    QWidget *content = scroll->widget();

    auto *box = new Kit::DottedBorderBox(pink, 14, content);
    box->setObjectName(QStringLiteral("ceOpenSheetPickFolder"));
    box->setMinimumHeight(112);
    auto *bv = new QVBoxLayout(box);
    bv->setContentsMargins(16, 16, 16, 16);
    bv->setSpacing(6);
    m_folderIcon = Kit::iconTile(QStringLiteral("create_new_folder"), pink, 26, 52, 14, box);
    bv->addWidget(m_folderIcon, 0, Qt::AlignHCenter);
    m_folderSpinner = new BusySpinner(22, pink, box);
    bv->addWidget(m_folderSpinner, 0, Qt::AlignHCenter);
    m_folderTitle = Kit::label(QString(), c.onSurface, 14, QFont::Bold, box);
    m_folderTitle->setObjectName(QStringLiteral("ceOpenSheetPickTitle"));
    bv->addWidget(m_folderTitle, 0, Qt::AlignHCenter);
    auto *browse = Kit::label(sheetText("ce_click_to_browse_folder"), c.secondaryText, 11, QFont::Normal, box);
    bv->addWidget(browse, 0, Qt::AlignHCenter);
    connect(box, &Kit::DottedBorderBox::clicked, this, &OpenProjectSheet::pickFolder);
    m_folderBox = box;
    col->addWidget(box);

    auto *orRow = new QHBoxLayout;
    orRow->setSpacing(10);
    orRow->addWidget(Kit::divider(content), 1);
    orRow->addWidget(Kit::label(sheetText("ce_or_type_path"), c.secondaryText, 11, QFont::Normal, content));
    orRow->addWidget(Kit::divider(content), 1);
    col->addLayout(orRow);

    auto *pathRow = new QHBoxLayout;
    pathRow->setSpacing(8);
#if defined(Q_OS_MACOS)
    const QString sitesExample = QStringLiteral("/Users/user/Sites");
#else
    const QString sitesExample = QStringLiteral("~/Sites");
#endif
    m_pathField = sheetField(QStringLiteral("ceOpenSheetPath"), sitesExample + QStringLiteral("/my-laravel-app"),
                             QStringLiteral("folder"), AppTheme::monospaceFont(9.5), content);
    connect(m_pathField, &QLineEdit::returnPressed, this, &OpenProjectSheet::openTypedPath);
    pathRow->addWidget(m_pathField, 1);
    auto *open = Kit::filledButton(pink, QString(), sheetText("ce_open"), content);
    open->setObjectName(QStringLiteral("ceOpenSheetOpen"));
    open->setMinimumHeight(38);
    connect(open, &QPushButton::clicked, this, &OpenProjectSheet::openTypedPath);
    pathRow->addWidget(open);
    col->addLayout(pathRow);

    m_selectedCard = new QWidget(content);
    m_selectedCard->setObjectName(QStringLiteral("ceOpenSheetSelected"));
    m_selectedCard->setAttribute(Qt::WA_StyledBackground);
    m_selectedCard->setStyleSheet(
        QStringLiteral("#ceOpenSheetSelected { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(AppTheme::css(AppTheme::withOpacity(kSheetFolderGreen, 0.08)),
                 AppTheme::css(AppTheme::withOpacity(kSheetFolderGreen, 0.35))));
    auto *sc = new QHBoxLayout(m_selectedCard);
    sc->setContentsMargins(12, 10, 10, 10);
    sc->setSpacing(10);
    sc->addWidget(Kit::iconLabel(QStringLiteral("check_circle"), kSheetFolderGreen, 20, m_selectedCard));
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    m_selectedName = Kit::styled(new ElidedLabel(QString(), m_selectedCard), c.onSurface, 13, QFont::DemiBold);
    m_selectedName->setObjectName(QStringLiteral("ceOpenSheetSelectedName"));
    names->addWidget(m_selectedName);
    auto *whole = new ElidedLabel(QString(), m_selectedCard);
    whole->setElideMode(Qt::ElideMiddle);
    whole->setFont(AppTheme::monospaceFont(8));
    Kit::setTextColor(whole, c.secondaryText);
    whole->setObjectName(QStringLiteral("ceOpenSheetSelectedPath"));
    m_selectedPath = whole;
    names->addWidget(m_selectedPath);
    sc->addLayout(names, 1);
    auto *openThis =
        Kit::filledButton(kSheetFolderGreen, QStringLiteral("arrow_forward"), sheetText("ce_open_this"), m_selectedCard);
    openThis->setObjectName(QStringLiteral("ceOpenSheetOpenThis"));
    connect(openThis, &QPushButton::clicked, this, &OpenProjectSheet::openTypedPath);
    sc->addWidget(openThis);
    col->addWidget(m_selectedCard);

    m_recentBox = new QWidget(content);
    m_recentBox->setObjectName(QStringLiteral("ceOpenSheetRecent"));
    auto *rv = new QVBoxLayout(m_recentBox);
    rv->setContentsMargins(0, 4, 0, 0);
    rv->setSpacing(2);
    rv->addWidget(CodeEditorWelcome::heading(sheetText("ce_recent_projects"), m_recentBox));
    for (const QString &path : m_recent.mid(0, kRecentRows)) {
        QPushButton *row = CodeEditorWelcome::recentFolderRow(path, pink, m_recentBox);
        connect(row, &QPushButton::clicked, this, [this, path] { finish(path); });
        rv->addWidget(row);
    }
    m_recentBox->setVisible(!m_recent.isEmpty());
    col->addWidget(m_recentBox);
    col->addStretch(1);
    return scroll;
}

QWidget *OpenProjectSheet::buildServerTab(QWidget *parent) {
    const auto &c = AppTheme::colors();
    m_searchField = nullptr;
    m_clearSearch = nullptr;
    m_countLine = nullptr;
    m_serverRows = nullptr;
    m_serverList = nullptr;
    m_noMatch = nullptr;
    if (m_profiles.isEmpty()) {
        QWidget *page = sheetNotice(parent);
        auto *icon = Kit::iconLabel(QStringLiteral("cloud_off"), c.secondaryText, 44, page);
        auto *title = Kit::label(sheetText("ce_no_ssh_profile"), c.onSurface, 14, QFont::DemiBold, page);
        title->setObjectName(QStringLiteral("ceOpenSheetNoProfiles"));
        auto *hint = Kit::label(sheetText("ce_add_ssh_first"), c.secondaryText, 12, QFont::Normal, page);
        hint->setAlignment(Qt::AlignCenter);
        auto *v = static_cast<QVBoxLayout *>(page->layout());
        for (QWidget *w : {static_cast<QWidget *>(icon), static_cast<QWidget *>(title), static_cast<QWidget *>(hint)})
            v->insertWidget(v->count() - 1, w, 0, Qt::AlignHCenter);
        return page;
    }
    auto *page = new QWidget(parent);
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(20, 14, 20, 8);
    v->setSpacing(8);
    m_searchField = sheetField(QStringLiteral("ceOpenSheetSearch"), sheetText("ce_search_server_hint"), QStringLiteral("search"),
                               Kit::bodyFont(13), page);
    m_clearSearch =
        m_searchField->addAction(MaterialIcons::icon(QStringLiteral("close"), c.secondaryText, 16), QLineEdit::TrailingPosition);
    m_clearSearch->setObjectName(QStringLiteral("ceOpenSheetClearSearch"));
    m_clearSearch->setVisible(false);
    connect(m_clearSearch, &QAction::triggered, this, &OpenProjectSheet::clearSearch);
    connect(m_searchField, &QLineEdit::textChanged, this, &OpenProjectSheet::rebuildServers);
    v->addWidget(m_searchField);
    m_countLine = Kit::label(QString(), c.secondaryText, 11, QFont::Normal, page);
    m_countLine->setObjectName(QStringLiteral("ceOpenSheetCount"));
    v->addWidget(m_countLine);
    QVBoxLayout *rows = nullptr;
    QScrollArea *scroll = PanelParts::scrollColumn(QStringLiteral("ceOpenSheetServers"), &rows, QMargins(0, 0, 0, 8), 8);
    scroll->setParent(page);
    m_serverRows = rows;
    m_serverList = scroll;
    v->addWidget(scroll, 1);
    m_noMatch = Kit::label(QString(), c.secondaryText, 13, QFont::Normal, page);
    m_noMatch->setObjectName(QStringLiteral("ceOpenSheetNoMatch"));
    m_noMatch->setAlignment(Qt::AlignCenter);
    v->addWidget(m_noMatch, 1);
    rebuildServers();
    return page;
}

void OpenProjectSheet::rebuildLocal() {
    const QString text = m_pathField->text();
    m_selectedCard->setVisible(!text.isEmpty());
    static_cast<ElidedLabel *>(m_selectedName)->setFullText(lastSegment(text));
    static_cast<ElidedLabel *>(m_selectedPath)->setFullText(text);
    m_folderIcon->setVisible(!m_picking);
    m_folderSpinner->setVisible(m_picking);
    m_folderTitle->setText(sheetText(m_picking ? "ce_picking_folder" : "ce_choose_project_folder"));
    m_folderBox->setEnabled(!m_picking);
}

void OpenProjectSheet::rebuildServers() {
    if (!m_searchField) return;
    const QString query = m_searchField->text().toLower().trimmed();
    const QList<int> matches = matchingServers(m_profiles, query);
    m_clearSearch->setVisible(!m_searchField->text().isEmpty());
    m_countLine->setVisible(!query.isEmpty());
    m_countLine->setText(QString::number(matches.size()) + QLatin1Char(' ') + sheetText("ce_of") + QLatin1Char(' ') +
                         QString::number(m_profiles.size()) + QLatin1Char(' ') + sheetText("ce_server"));
    Kit::clearLayout(m_serverRows);
    for (int i : matches) {
        auto *tile = new ServerTile(
            serverShown(m_profiles[i]), m_dark, [this, i] { finish(serverFileResult(i)); },
            [this, i] { finish(serverFolderResult(i)); }, m_serverRows->parentWidget());
        m_serverRows->addWidget(tile);
    }
    m_serverRows->addStretch(1);
    m_serverList->setVisible(!matches.isEmpty());
    m_noMatch->setVisible(matches.isEmpty());
    m_noMatch->setText(sheetText("ce_no_server_match") + QStringLiteral(" \"") + query + QLatin1Char('"'));
}

QString OpenProjectSheet::selectedFolder() const {
    return m_selectedCard->isVisibleTo(this) ? static_cast<ElidedLabel *>(m_selectedPath)->fullText() : QString();
}

QStringList OpenProjectSheet::recentRows() const {
    QStringList out;
    if (!m_recentBox->isVisibleTo(this)) return out;
    for (QPushButton *row : m_recentBox->findChildren<QPushButton *>(QStringLiteral("ceRecentFolderRow")))
        out << row->property("path").toString();
    return out;
}

QList<ServerTile *> OpenProjectSheet::tiles() const {
    QList<ServerTile *> out;
    if (!m_serverRows) return out;
    for (int i = 0; i < m_serverRows->count(); ++i)
        if (auto *tile = qobject_cast<ServerTile *>(m_serverRows->itemAt(i)->widget())) out << tile;
    return out;
}

QString OpenProjectSheet::countLine() const {
    return m_countLine && m_countLine->isVisibleTo(this) ? m_countLine->text() : QString();
}

QString OpenProjectSheet::noMatchText() const {
    return m_noMatch && m_noMatch->isVisibleTo(this) ? m_noMatch->text() : QString();
}

void OpenProjectSheet::pickFolder() {
    if (m_picking) return;
    m_picking = true;
    rebuildLocal();
    QPointer<OpenProjectSheet> self(this);
    const auto done = [self](const std::optional<QString> &path) {
        if (!self || self->m_finished) return;
        if (path) self->m_pathField->setText(*path);
        self->m_picking = false;
        self->rebuildLocal();
    };
    FilePicker::chooseFolder(this, sheetText("ce_choose_project_folder")).then(this, done).onFailed(this, [done] {
        done(std::nullopt);
    });
}

void OpenProjectSheet::openTypedPath() {
    const QString path = m_pathField->text().trimmed();
    if (!path.isEmpty()) finish(path);
}

void OpenProjectSheet::clearSearch() {
    if (!m_searchField) return;
    m_searchField->clear();
    rebuildLocal();
}
