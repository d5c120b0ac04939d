// The workspace's explorer panel: the Files/Git switch, the header, the remote line and the
// body (spinners, the empty state, the local or the remote tree), and the listing of the local
// tree: the root once per load, every shown expanded sub-folder again at each rebuild.
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "domain/services/code_editor/code_symbol_index.h"
#include "presentation/screens/code_editor/code_editor_file_tree.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "presentation/screens/code_editor/editor_git_panel.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

using namespace CodeEditorTables;

namespace {

QString explorerText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

QWidget *centredPage(QWidget *inner, QWidget *parent, const QString &name) {
    auto *page = new QWidget(parent);
    page->setObjectName(name);
    auto *l = new QVBoxLayout(page);
    l->addStretch(1);
    l->addWidget(inner, 0, Qt::AlignHCenter);
    l->addStretch(1);
    return page;
}

QPushButton *switchHalf(const QString &name, const QString &label, QWidget *parent) {
    auto *b = new QPushButton(Kit::buttonText(label), parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    b->setFixedHeight(32);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setFont(Kit::labelFont(11, QFont::DemiBold));
    return b;
}

void styleSwitchHalf(QPushButton *b, const QString &icon, bool active) {
    const QColor pink = QColor::fromRgba(kLocalAccent);
    const QColor fg = active ? pink : AppTheme::colors().secondaryText;
    b->setIcon(MaterialIcons::icon(icon, fg, 14));
    const QString sheet =
        active ? QStringLiteral(
                     "QPushButton { background: %1; color: %2; border: none; border-radius: 0; border-bottom: 2px solid %2; }")
                     .arg(AppTheme::css(AppTheme::withOpacity(pink, 0.14)), AppTheme::css(pink))
               : QStringLiteral(
                     "QPushButton { background: transparent; color: %1; border: none; border-radius: 0; border-bottom: 2px solid "
                     "transparent; }")
                     .arg(AppTheme::css(fg));
    if (b->styleSheet() != sheet) b->setStyleSheet(sheet);
}

QSet<QString> openPaths(const CodeEditorScreenState &state, EditorMode mode) {
    QSet<QString> out;
    for (const auto &t : state.tabs)
        if (t->mode == mode) out.insert(t->path);
    return out;
}

} // namespace

QWidget *CodeEditorScreen::buildExplorer(QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("ceExplorerPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 1, 0); // the right border
    col->setSpacing(0);

    m_explorerSwitch = new QWidget(panel);
    m_explorerSwitch->setObjectName(QStringLiteral("ceExplorerSwitch"));
    auto *halves = new QHBoxLayout(m_explorerSwitch);
    halves->setContentsMargins(0, 0, 0, 0);
    halves->setSpacing(0);
    m_filesButton = switchHalf(QStringLiteral("ceExplorerFiles"), QStringLiteral("Files"), m_explorerSwitch);
    m_gitButton = switchHalf(QStringLiteral("ceExplorerGit"), QStringLiteral("Git"), m_explorerSwitch);
    halves->addWidget(m_filesButton, 1);
    halves->addWidget(m_gitButton, 1);
    connect(m_filesButton, &QPushButton::clicked, this, [this] {
        m_state.showGitPanel = false;
        rebuild();
    });
    connect(m_gitButton, &QPushButton::clicked, this, [this] {
        m_state.showGitPanel = true;
        rebuild();
    });
    col->addWidget(m_explorerSwitch);

    m_gitDivider = Kit::divider(panel);
    col->addWidget(m_gitDivider);
    m_gitHost = new QWidget(panel);
    m_gitHost->setObjectName(QStringLiteral("ceGitHost"));
    new QVBoxLayout(m_gitHost);
    m_gitHost->layout()->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_gitHost, 1);

    m_explorerHeader = new QWidget(panel);
    m_explorerHeader->setObjectName(QStringLiteral("ceExplorerHeader"));
    auto *head = new QHBoxLayout(m_explorerHeader);
    head->setContentsMargins(12, 8, 6, 8);
    head->setSpacing(6);
    m_explorerIcon = Kit::iconLabel(QStringLiteral("account_tree"), QColor::fromRgba(kLocalAccent), 14, m_explorerHeader);
    m_explorerIcon->setObjectName(QStringLiteral("ceExplorerIcon"));
    head->addWidget(m_explorerIcon);
    auto *title = new ElidedLabel(QString(), m_explorerHeader);
    title->setFont(Kit::labelFont(11, QFont::Bold, 0.6));
    title->setObjectName(QStringLiteral("ceExplorerTitle"));
    m_explorerTitle = title;
    head->addWidget(m_explorerTitle, 1);
    m_newFileButton = Kit::iconButton(QStringLiteral("add"), QColor::fromRgba(kLocalAccent), explorerText("ce_create_new_file"),
                                      16, m_explorerHeader);
    m_newFileButton->setObjectName(QStringLiteral("ceNewFile"));
    connect(m_newFileButton, &QPushButton::clicked, this, [this] { (void)createNewLocalFile(); });
    head->addWidget(m_newFileButton);
    m_newFolderButton = Kit::iconButton(QStringLiteral("create_new_folder"), c.secondaryText,
                                        explorerText("ce_create_new_folder"), 16, m_explorerHeader);
    m_newFolderButton->setObjectName(QStringLiteral("ceNewFolder"));
    connect(m_newFolderButton, &QPushButton::clicked, this, [this] { (void)createNewLocalFolder(); });
    head->addWidget(m_newFolderButton);
    m_refreshButton =
        Kit::iconButton(QStringLiteral("refresh"), c.secondaryText, QStringLiteral("Refresh"), 16, m_explorerHeader);
    m_refreshButton->setObjectName(QStringLiteral("ceRefreshTree"));
    connect(m_refreshButton, &QPushButton::clicked, this, [this] {
        if (m_state.mode == EditorMode::remote && m_state.remoteRoot)
            (void)loadRemoteTreeDir(*m_state.remoteRoot);
        else if (m_state.localRoot)
            (void)loadLocalFileTree(*m_state.localRoot);
    });
    head->addWidget(m_refreshButton);
    col->addWidget(m_explorerHeader);

    m_remoteLine = new QWidget(panel);
    m_remoteLine->setObjectName(QStringLiteral("ceRemoteLine"));
    auto *line = new QHBoxLayout(m_remoteLine);
    line->setContentsMargins(12, 0, 8, 6);
    line->setSpacing(5);
    line->addWidget(Kit::iconLabel(QStringLiteral("dns"), c.secondaryText, 11, m_remoteLine));
    auto *rootLabel = new ElidedLabel(QString(), m_remoteLine);
    rootLabel->setFont(Kit::font(AppTheme::monospaceFont(), 10));
    rootLabel->setObjectName(QStringLiteral("ceRemoteRoot"));
    m_remoteRootLabel = rootLabel;
    line->addWidget(m_remoteRootLabel, 1);
    col->addWidget(m_remoteLine);

    m_explorerDivider = Kit::divider(panel);
    col->addWidget(m_explorerDivider);

    m_explorerBody = new QStackedWidget(panel);
    m_explorerBody->setObjectName(QStringLiteral("ceExplorerBody"));
    m_localSpinner =
        centredPage(new BusySpinner(22, QColor::fromRgba(kLocalAccent)), m_explorerBody, QStringLiteral("ceLocalSpinner"));
    m_remoteSpinner =
        centredPage(new BusySpinner(22, QColor::fromRgba(kRemoteAccent)), m_explorerBody, QStringLiteral("ceRemoteSpinner"));
    m_fileBrowserEmpty = buildFileBrowserEmpty(m_explorerBody);
    m_localTree = new CodeEditorFileTree(CodeEditorFileTree::Flavour::local, m_explorerBody);
    m_localTree->setScrollController(m_state.treeScroll.get());
    if (m_hooks.dragExec) m_localTree->setDragExec(m_hooks.dragExec);
    m_remoteTree = new CodeEditorFileTree(CodeEditorFileTree::Flavour::remote, m_explorerBody);
    auto *emptyText = Kit::label(explorerText("ce_empty_or_load_failed"), c.secondaryText, 11, QFont::Normal);
    emptyText->setObjectName(QStringLiteral("ceRemoteEmptyText"));
    m_remoteEmpty = centredPage(emptyText, m_explorerBody, QStringLiteral("ceRemoteEmpty"));
    for (QWidget *page : {m_localSpinner, m_remoteSpinner, m_fileBrowserEmpty, static_cast<QWidget *>(m_localTree),
                          static_cast<QWidget *>(m_remoteTree), m_remoteEmpty})
        m_explorerBody->addWidget(page);
    col->addWidget(m_explorerBody, 1);

    connect(m_localTree, &CodeEditorFileTree::folderTapped, this, &CodeEditorScreen::tapLocalFolder);
    connect(m_localTree, &CodeEditorFileTree::fileTapped, this, [this](const QString &path) { (void)openLocalFile(path); });
    connect(m_localTree, &CodeEditorFileTree::newFileHereTapped, this,
            [this](const QString &folder) { (void)createNewLocalFile(folder); });
    connect(m_localTree, &CodeEditorFileTree::contextMenuRequested, this, &CodeEditorScreen::showFileContextMenu);
    connect(m_localTree, &CodeEditorFileTree::fileDropped, this,
            [this](const QString &source, const QString &folder) { (void)moveFileTo(source, folder); });
    connect(m_remoteTree, &CodeEditorFileTree::folderTapped, this, &CodeEditorScreen::tapRemoteFolder);
    connect(m_remoteTree, &CodeEditorFileTree::fileTapped, this, &CodeEditorScreen::tapRemoteFile);
    return panel;
}

EditorGitPanel *CodeEditorScreen::gitPanel() const { return m_gitPanel.data(); }

void CodeEditorScreen::syncExplorer() {
    const auto &c = AppTheme::colors();
    const bool dark = isDark();
    const QString sheet =
        QStringLiteral("#ceExplorerPanel { background: %1; border-right: 1px solid %2; }")
            .arg(AppTheme::css(dark ? QColor(0x161B22) : QColor(0xF1F5F9)), AppTheme::css(AppTheme::withOpacity(c.outline, 0.3)));
    if (m_explorer->styleSheet() != sheet) m_explorer->setStyleSheet(sheet);

    const bool remoteState = m_state.mode == EditorMode::remote && m_state.remoteRoot;
    const bool localWithRoot = !remoteState && m_state.localRoot;
    const bool git = localWithRoot && m_state.showGitPanel;
    m_explorerSwitch->setVisible(localWithRoot);
    styleSwitchHalf(m_filesButton, QStringLiteral("account_tree"), !m_state.showGitPanel);
    styleSwitchHalf(m_gitButton, QStringLiteral("merge_type"), m_state.showGitPanel);
    m_gitDivider->setVisible(git);
    m_gitHost->setVisible(git);
    if (git) {
        if (!m_gitPanel) {
            EditorGitPanel::Options options;
            options.rootPath = *m_state.localRoot;
            options.accent = QColor::fromRgba(kLocalAccent);
            options.onOpenFile = [this](const QString &path) {
                m_state.showGitPanel = false;
                rebuild();
                (void)openLocalFile(path);
            };
            options.onChanged = [this] {
                if (m_state.localRoot) (void)loadLocalFileTree(*m_state.localRoot);
            };
            m_gitPanel = new EditorGitPanel(std::move(options), m_gitHost);
            m_gitHost->layout()->addWidget(m_gitPanel);
            m_gitPanel->show();
        } else {
            m_gitPanel->setRootPath(*m_state.localRoot);
        }
        m_state.gitPanelKey = m_gitPanel.data();
    }
    for (QWidget *w : {m_explorerHeader, m_explorerDivider, static_cast<QWidget *>(m_explorerBody)}) w->setVisible(!git);
    m_remoteLine->setVisible(!git && remoteState);
    if (git) return;

    const QColor accent = QColor::fromRgba(remoteState ? kRemoteAccent : kLocalAccent);
    Kit::setIcon(m_explorerIcon, remoteState ? QStringLiteral("cloud") : QStringLiteral("account_tree"), accent, 14);
    QString title;
    if (remoteState) {
        QString label = QStringLiteral("SERVER");
        if (const auto &p = m_state.remoteProjectProfile) label = !p->alias.isEmpty() ? p->alias : p->host;
        title = label + QStringLiteral(" · ") + lastSegment(*m_state.remoteRoot).toUpper();
    } else {
        title = m_state.localRoot ? lastSegment(*m_state.localRoot).toUpper() : QStringLiteral("EXPLORER");
    }
    static_cast<ElidedLabel *>(m_explorerTitle)->setFullText(title);
    Kit::setTextColor(m_explorerTitle, c.onSurface);
    m_newFileButton->setVisible(localWithRoot);
    m_newFolderButton->setVisible(localWithRoot);
    Kit::setButtonIcon(m_newFolderButton, QStringLiteral("create_new_folder"), c.secondaryText, 16);
    Kit::setButtonIcon(m_refreshButton, QStringLiteral("refresh"), c.secondaryText, 16);
    if (remoteState) {
        static_cast<ElidedLabel *>(m_remoteRootLabel)->setFullText(*m_state.remoteRoot);
        Kit::setTextColor(m_remoteRootLabel, c.secondaryText);
    }

    QWidget *page = nullptr;
    if (remoteState)
        page = m_state.remoteTreeLoading                              ? m_remoteSpinner
               : m_state.remoteDirCache.contains(*m_state.remoteRoot) ? static_cast<QWidget *>(m_remoteTree)
                                                                      : m_remoteEmpty;
    else if (!m_state.localRoot)
        page = m_fileBrowserEmpty;
    else
        page = m_state.localTreeLoading ? m_localSpinner : static_cast<QWidget *>(m_localTree);
    m_explorerBody->setCurrentWidget(page);
    if (page == m_fileBrowserEmpty) syncFileBrowserEmpty();
    if (page == m_localTree) syncLocalTree(true);
    if (page == m_remoteTree) syncRemoteTree();
}

void CodeEditorScreen::syncLocalTree(bool relist) {
    if (!m_state.localRoot) return;
    CodeEditorTree::LocalTreeInput in;
    in.rootEntries = m_state.localEntries;
    in.listings = m_subListings;
    in.expanded = m_state.localExpanded;
    in.selected = m_state.selectedLocalDir;
    in.openPaths = openPaths(m_state, EditorMode::local);
    in.activePath = m_state.localFilePath;
    const QList<FileTreeRow> rows = CodeEditorTree::localRows(in);
    m_localTree->setRows(rows, isDark(), CodeEditorTree::neededTreeWidth(*m_state.localRoot, m_state.localExpanded));
    for (const FileTreeRow &row : rows)
        if (row.kind == FileTreeRow::Kind::folder && row.expanded && (relist || !m_subListingRequest.contains(row.path)))
            listSubFolder(row.path);
}

void CodeEditorScreen::listSubFolder(const QString &path) {
    const quint64 id = ++m_listingCounter;
    m_subListingRequest[path] = id;
    auto list = m_hooks.listFolder ? m_hooks.listFolder : CodeEditorTree::listFolder;
    const auto shown = [this] { return m_explorerBody->currentWidget() == m_localTree; };
    QtConcurrent::run([list, path] { return list(path); })
        .then(m_life,
              [this, path, id, shown](const QList<LocalEntry> &entries) {
                  if (m_subListingRequest.value(path) != id) return; // a newer listing is under way
                  m_subListings[path] = entries;
                  if (shown()) syncLocalTree(false);
              })
        .onFailed(m_life, [this, path, id, shown] {
            if (m_subListingRequest.value(path) != id) return;
            m_subListings.remove(path); // a failed listing shows no children
            if (shown()) syncLocalTree(false);
        });
}

void CodeEditorScreen::syncRemoteTree() {
    if (!m_state.remoteRoot) return;
    CodeEditorTree::RemoteTreeInput in;
    in.root = *m_state.remoteRoot;
    in.cache = m_state.remoteDirCache;
    in.expanded = m_state.remoteExpanded;
    in.openPaths = openPaths(m_state, EditorMode::remote);
    in.activePath = m_state.remoteFilePath;
    m_remoteTree->setRows(CodeEditorTree::remoteRows(in), isDark());
}

void CodeEditorScreen::tapLocalFolder(const QString &path) {
    if (!m_state.localExpanded.remove(path)) m_state.localExpanded.insert(path);
    m_state.selectedLocalDir = path;
    rebuild();
}

QFuture<void> CodeEditorScreen::loadLocalFileTree(const QString &path) {
    if (m_state.symbolIndex && m_state.symbolIndex->root() != path) (void)m_state.symbolIndex->build(path);
    m_state.localTreeLoading = true;
    rebuild();
    auto list = m_hooks.listFolder ? m_hooks.listFolder : CodeEditorTree::listFolder;
    // Only the newest listing lands: an older folder's, finishing later, would replace it.
    const quint64 generation = ++m_localTreeGeneration;
    return QtConcurrent::run([list, path] { return list(path); })
        .then(m_life,
              [this, generation](const QList<LocalEntry> &entries) {
                  if (generation != m_localTreeGeneration) return;
                  m_state.localEntries = entries;
                  m_state.localTreeLoading = false;
                  rebuild();
              })
        .onFailed(m_life, [this](const std::exception &e) {
            m_state.localTreeLoading = false;
            rebuild();
            showSnack(explorerText("ce_failed_read_folder") + QStringLiteral(": ") + displayMessage(e), true);
        });
}
