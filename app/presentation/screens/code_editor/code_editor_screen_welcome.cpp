// How projects come into the workspace: the welcome view, the explorer's empty state, the Open
// menu, carrying out the open-project sheet's choice, re-opening recent projects and the two
// recent project lists.
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "platform/preferences.h"
#include "presentation/screens/code_editor/code_editor_mode_toggle.h"
#include "presentation/screens/code_editor/code_editor_open_project_sheet.h"
#include "presentation/screens/code_editor/code_editor_open_rules.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "presentation/screens/code_editor/code_editor_welcome_parts.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/panel_parts.h"
#include "presentation/widgets/sftp_picker_sheet.h"

using namespace CodeEditorOpen;
using namespace CodeEditorTables;

namespace {

QString welcomeText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

constexpr QRgb kWriteNewSky = 0xFF0EA5E9;
constexpr int kWelcomeWidth = 460;

// A view that scrolls down only; its column is rebuilt by the view's sync.
QScrollArea *welcomeScroll(const QString &name, const QMargins &margins, QWidget *parent, QVBoxLayout **column) {
    QScrollArea *scroll = PanelParts::scrollColumn(name + QStringLiteral("Content"), column, margins, 0);
    scroll->setParent(parent);
    scroll->setObjectName(name);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

// The key of what a view shows: it is rebuilt only when that changes.
QString welcomeViewKey(std::initializer_list<QString> parts) { return QStringList(parts).join(QChar(0x1F)); }

} // namespace

void CodeEditorScreen::loadRecentProjects() {
    // Read once, when the screen is made: other tools' later writes are seen next time.
    m_state.recentLocal = Preferences::instance().getStringList(QStringLiteral("local_dev_recents")).value_or(QStringList());
    m_state.recentRemote = Preferences::instance().getStringList(QStringLiteral("remote_dev_recents")).value_or(QStringList());
}

void CodeEditorScreen::saveRecentProjects() {
    // A failed write is not reported; the list in memory stays as it is.
    (void)Preferences::instance().setStringList(QStringLiteral("local_dev_recents"), m_state.recentLocal);
}

QWidget *CodeEditorScreen::buildWelcome(QWidget *parent) {
    return welcomeScroll(QStringLiteral("ceWelcome"), QMargins(24, 32, 24, 32), parent, &m_welcomeColumn);
}

void CodeEditorScreen::syncWelcome() {
    const bool local = m_state.mode == EditorMode::local;
    const QString key = welcomeViewKey({local ? QStringLiteral("local") : QStringLiteral("remote"), isDark() ? "dark" : "light",
                                        local ? m_state.recentLocal.mid(0, kRecentRows).join(QLatin1Char('\n')) : QString()});
    if (key == m_welcomeKey) return;
    m_welcomeKey = key;
    const auto &c = AppTheme::colors();
    const QColor accent = modeAccent(m_state.mode);
    Kit::clearLayout(m_welcomeColumn);
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("ceWelcomeInner"));
    inner->setMaximumWidth(kWelcomeWidth);
    auto *v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(Kit::iconTile(QStringLiteral("code"), accent, 38, 84, 42, inner), 0, Qt::AlignHCenter);
    v->addSpacing(18);
    auto *title = Kit::label(welcomeText("ce_title"), c.onSurface, 22, QFont::Bold, inner);
    title->setObjectName(QStringLiteral("ceWelcomeTitle"));
    v->addWidget(title, 0, Qt::AlignHCenter);
    v->addSpacing(6);
    auto *sub = Kit::paragraph(welcomeText(local ? "ce_welcome_sub_local" : "ce_welcome_sub_remote"), c.secondaryText, 13,
                               QFont::Normal, inner);
    sub->setObjectName(QStringLiteral("ceWelcomeSubtitle"));
    sub->setAlignment(Qt::AlignCenter);
    v->addWidget(sub);
    v->addSpacing(28);
    const auto card = [&](const char *icon, QColor color, const char *titleKey, const char *subKey, std::function<void()> tap) {
        v->addWidget(new WelcomeActionCard(QString::fromLatin1(icon), color, welcomeText(titleKey), welcomeText(subKey),
                                           std::move(tap), WelcomeActionCard::Size::large, inner));
        v->addSpacing(12);
    };
    if (local) {
        card("folder_open", QColor::fromRgba(kLocalAccent), "ce_open_project_folder", "ce_browse_edit_local",
             [this] { (void)openLocalFolderDialog(); });
        card("add_circle_outline", QColor::fromRgba(kNewProjectAccent), "ce_new_project", "ce_new_project_sub",
             [this] { (void)showNewProjectWizard(); });
        if (!m_state.recentLocal.isEmpty()) {
            v->addSpacing(16);
            auto *h = CodeEditorWelcome::heading(welcomeText("ce_recent_projects"), inner);
            v->addWidget(h);
            v->addSpacing(6);
            for (const QString &path : m_state.recentLocal.mid(0, kRecentRows)) {
                QPushButton *row = CodeEditorWelcome::recentFolderRow(path, accent, inner);
                connect(row, &QPushButton::clicked, this, [this, path] { (void)openRecentLocal(path, false); });
                v->addWidget(row);
            }
        }
    } else {
        card("cloud_download", QColor::fromRgba(kRemoteAccent), "ce_open_file_from_server", "ce_browse_via_sftp",
             [this] { (void)openRemoteFileDialog(); });
        card("edit_note", QColor::fromRgba(kWriteNewSky), "ce_write_new", "ce_create_empty_file", [this] {
            m_state.remoteFilePath = QStringLiteral("untitled.txt");
            rebuild();
        });
    }
    // As wide as the view allows up to its own width, centred.
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(inner, 1000);
    centre->addStretch(1);
    m_welcomeColumn->addStretch(1);
    m_welcomeColumn->addLayout(centre);
    m_welcomeColumn->addStretch(1);
    inner->show(); // now, not on the layout's later turn
}

QWidget *CodeEditorScreen::buildFileBrowserEmpty(QWidget *parent) {
    return welcomeScroll(QStringLiteral("ceFileBrowserEmpty"), QMargins(8, 10, 8, 10), parent, &m_fileBrowserEmptyColumn);
}

void CodeEditorScreen::syncFileBrowserEmpty() {
    const QString key =
        welcomeViewKey({isDark() ? QStringLiteral("dark") : QStringLiteral("light"), m_state.recentLocal.join(QLatin1Char('\n')),
                        m_state.recentRemote.join(QLatin1Char('\n'))});
    if (key == m_fileBrowserEmptyKey) return;
    m_fileBrowserEmptyKey = key;
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_fileBrowserEmptyColumn);
    auto *inner = new QWidget;
    auto *v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // Parts are made inside the holder: a layout activated while its widget had no parent would
    // pin a stale minimum size on it.
    auto *label = Kit::caption(QStringLiteral("EXPLORER"), c.secondaryText, 10, QFont::Bold, 1.2, inner);
    label->setObjectName(QStringLiteral("ceEmptyExplorerLabel"));
    label->setContentsMargins(4, 0, 0, 0);
    v->addWidget(label);
    v->addSpacing(10);
    v->addWidget(new WelcomeActionCard(
        QStringLiteral("folder_open"), QColor::fromRgba(kLocalAccent), welcomeText("ce_open_folder"),
        welcomeText("ce_local_or_remote"), [this] { (void)openLocalFolderDialog(); }, WelcomeActionCard::Size::small, inner));
    v->addSpacing(8);
    v->addWidget(new WelcomeActionCard(
        QStringLiteral("add_circle_outline"), QColor::fromRgba(kNewProjectAccent), welcomeText("ce_new_project"),
        welcomeText("ce_scaffold_via_composer"), [this] { (void)showNewProjectWizard(); }, WelcomeActionCard::Size::small,
        inner));
    if (!m_state.recentLocal.isEmpty() || !m_state.recentRemote.isEmpty()) {
        v->addSpacing(18);
        auto *h = CodeEditorWelcome::heading(welcomeText("ce_recent"), inner);
        h->setContentsMargins(4, 0, 0, 0);
        v->addWidget(h);
        v->addSpacing(4);
    }
    for (const QString &path : m_state.recentLocal) {
        QPushButton *close = nullptr;
        QPushButton *row = CodeEditorWelcome::recentEntryRow(QStringLiteral("folder"), QColor::fromRgba(kModifiedAmber),
                                                             lastSegment(path), QString(), &close, inner);
        row->setProperty("path", path);
        connect(row, &QPushButton::clicked, this, [this, path] { (void)openRecentLocal(path, true); });
        connect(close, &QPushButton::clicked, this, [this, path] { removeRecentLocal(path); });
        v->addWidget(row);
    }
    for (const QString &entry : m_state.recentRemote) {
        const std::optional<RemoteRecent> recent = parseRemoteRecent(entry);
        if (!recent) continue;
        QPushButton *close = nullptr;
        QPushButton *row = CodeEditorWelcome::recentEntryRow(QStringLiteral("cloud"), QColor::fromRgba(kRemoteAccent),
                                                             remoteRecentTitle(recent->path), recent->alias, &close, inner);
        row->setProperty("entry", entry);
        connect(row, &QPushButton::clicked, this, [this, entry] { (void)openRecentRemote(entry); });
        connect(close, &QPushButton::clicked, this, [this, entry] { removeRecentRemote(entry); });
        v->addWidget(row);
    }
    m_fileBrowserEmptyColumn->addWidget(inner);
    m_fileBrowserEmptyColumn->addStretch(1);
    inner->show();
}

QToolButton *CodeEditorScreen::buildOpenMenu(QWidget *bar) {
    const auto &c = AppTheme::colors();
    auto *open = new QToolButton(bar);
    open->setObjectName(QStringLiteral("ceOpenMenu"));
    open->setAutoRaise(true);
    open->setIcon(MaterialIcons::icon(QStringLiteral("folder_open"), modeAccent(m_state.mode), 18));
    open->setText(Kit::buttonText(welcomeText("ce_open")));
    open->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    open->setPopupMode(QToolButton::InstantPopup);
    open->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; font-size: 12px; font-weight: 600; padding: 4px 6px; border: none;"
                       " border-radius: 8px; } QToolButton:hover { background: %2; }")
            .arg(AppTheme::css(c.onSurface), AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.08))));
    auto *menu = new QMenu(open);
    menu->setObjectName(QStringLiteral("ceOpenMenuPopup"));
    CodeEditorMenu::styleMenu(menu);
    if (m_state.mode == EditorMode::local) {
        openMenuItem(menu, QStringLiteral("open_folder"), QStringLiteral("folder_open"), welcomeText("ce_open_project_folder"));
        openMenuItem(menu, QStringLiteral("open_file"), QStringLiteral("insert_drive_file"), welcomeText("ce_open_file"));
        menu->addSeparator();
        openMenuItem(menu, QStringLiteral("new_project"), QStringLiteral("add_circle_outline"), welcomeText("ce_new_project"),
                     QColor::fromRgba(kNewProjectAccent));
    } else {
        openMenuItem(menu, QStringLiteral("open_server_file"), QStringLiteral("cloud_download"),
                     welcomeText("ce_open_file_from_server"));
    }
    for (QAction *a : menu->actions())
        connect(a, &QAction::triggered, this, [this, value = a->data().toString()] {
            if (value == QLatin1String("open_folder"))
                (void)openLocalFolderDialog();
            else if (value == QLatin1String("open_file"))
                (void)openSingleLocalFileDialog();
            else if (value == QLatin1String("new_project"))
                (void)showNewProjectWizard();
            else if (value == QLatin1String("open_server_file"))
                (void)openRemoteFileDialog();
        });
    open->setMenu(menu);
    m_openMenuButton = open;
    return open;
}

QMenu *CodeEditorScreen::openMenu() const { return m_openMenuButton ? m_openMenuButton->menu() : nullptr; }

QWidgetAction *CodeEditorScreen::openMenuItem(QMenu *menu, const QString &value, const QString &icon, const QString &label,
                                              const QColor &iconColor) {
    QWidgetAction *a = CodeEditorMenu::menuItem(menu, icon, label, QColor(), 40,
                                                {iconColor.isValid() ? iconColor : AppTheme::colors().secondaryText, 17});
    a->setData(value);
    return a;
}

QFuture<void> CodeEditorScreen::openLocalFolderDialog() {
    // A server index names a row of the list the sheet showed, whatever changes meanwhile.
    const QList<ConnectionProfile> profiles = getSshProfiles();
    return OpenProjectSheet::show(this, isDark(), m_state.recentLocal, profiles)
        .then(m_life,
              [this, profiles](const std::optional<QString> &result) -> QFuture<void> {
                  if (!result) return async::ready();
                  return openProjectResult(*result, profiles);
              })
        .unwrap();
}

QFuture<void> CodeEditorScreen::openProjectResult(const QString &result, const QList<ConnectionProfile> &profiles) {
    const SheetResult r = parseSheetResult(result);
    if (r.kind == SheetResult::Kind::localPath) return openLocalProject(r.path);
    const std::optional<ConnectionProfile> profile = profileAt(profiles, r.index);
    if (r.kind == SheetResult::Kind::serverFile) {
        if (!profile) return openRemoteFileDialog();
        return pickAndOpenRemoteFile(QStringLiteral("/"), *profile);
    }
    if (!profile) return async::ready();
    return pickRemote(SftpPickerMode::directory, QStringLiteral("/"), *profile)
        .then(m_life,
              [this, profile](const std::optional<QString> &path) -> QFuture<void> {
                  if (!path) return async::ready();
                  return openRemoteFolder(*profile, *path);
              })
        .unwrap();
}

QFuture<void> CodeEditorScreen::openLocalProject(const QString &path) {
    // Taken as typed: "~" is a folder name here, not the home folder.
    if (!QFileInfo(path).isDir()) {
        showSnack(welcomeText("ce_folder_not_found") + QStringLiteral(": ") + path, true);
        return async::ready();
    }
    m_state.recentLocal = pushRecentLocal(m_state.recentLocal, path, true);
    saveRecentProjects();
    // No tab is active afterwards, as after closing the last one; every tab keeps its text and
    // its modified flag, so no edit is lost and no emptied tab is taken for a saved one.
    if (OpenTab *old = m_state.active())
        if (QWidget *focus = old->focusNode()) focus->clearFocus();
    m_state.activeTab = -1;
    m_state.localFilePath.reset();
    m_state.remoteFilePath.clear();
    m_state.localRoot = path;
    m_state.localExpanded = {path};
    m_state.mode = EditorMode::local;
    rebuild();
    return loadLocalFileTree(path);
}

QFuture<void> CodeEditorScreen::openSingleLocalFileDialog() {
    return FilePicker::openFile(this, welcomeText("ce_open_file"))
        .then(m_life,
              [this](const std::optional<QString> &path) -> QFuture<void> {
                  if (!path) return async::ready();
                  return openLocalFile(*path);
              })
        .unwrap();
}

QFuture<void> CodeEditorScreen::openRecentLocal(const QString &path, bool fromEmptyState) {
    if (!QFileInfo(path).isDir()) {
        if (!fromEmptyState) {
            showSnack(welcomeText("ce_folder_not_found"), true);
            return async::ready();
        }
        return showFolderNotFoundDialog(path);
    }
    // Re-opening moves the entry to the front and cuts nothing; the tabs stay as they are.
    m_state.recentLocal = pushRecentLocal(m_state.recentLocal, path, false);
    saveRecentProjects();
    m_state.localRoot = path;
    m_state.localExpanded = {path};
    if (fromEmptyState) m_state.mode = EditorMode::local;
    rebuild();
    return loadLocalFileTree(path);
}

QFuture<void> CodeEditorScreen::showFolderNotFoundDialog(const QString &path) {
    ConfirmSpec spec;
    spec.icon = QStringLiteral("folder_off");
    spec.iconColor = AppTheme::colors().error;
    spec.title = welcomeText("ce_folder_not_found_title");
    spec.text = path + QStringLiteral("\n\n") + welcomeText("ce_remove_from_recent_q");
    spec.cancelText = welcomeText("ce_cancel");
    spec.confirmText = welcomeText("ce_delete");
    spec.destructive = true;
    return askConfirm(this, spec).then(m_life, [this, path](bool remove) {
        if (remove) removeRecentLocal(path);
    });
}

QFuture<void> CodeEditorScreen::openRecentRemote(const QString &entry) {
    const std::optional<RemoteRecent> recent = parseRemoteRecent(entry);
    if (!recent) return async::ready();
    for (const ConnectionProfile &p : getSshProfiles())
        if (p.id == recent->profileId) return openRemoteFolder(p, recent->path);
    showSnack(welcomeText("ce_ssh_profile_prefix") + QStringLiteral(" \"") + recent->alias + QStringLiteral("\" ") +
                  welcomeText("ce_not_found_suffix"),
              true);
    return async::ready();
}

void CodeEditorScreen::removeRecentLocal(const QString &path) {
    m_state.recentLocal.removeAll(path);
    rebuild();
    saveRecentProjects();
}

void CodeEditorScreen::removeRecentRemote(const QString &entry) {
    m_state.recentRemote.removeAll(entry);
    rebuild();
    saveRecentRemoteProjects();
}
