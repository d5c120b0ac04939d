// The remote side of the workspace: the SSH-capable profiles, opening a remote folder with its
// recent entry, listing folders into the cache, the tree's taps, opening a file of a server and
// reading and saving remote tabs. Every step runs over a connection of its own
// (RemoteWorkspace); its continuations come back to the screen only while it exists.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/code_editor/remote_workspace.h"
#include "platform/preferences.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/sftp_picker_sheet.h"

using namespace CodeEditorTables;

namespace {

QString remoteText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

QString serverLabel(const ConnectionProfile &p) {
    if (!p.alias.isEmpty()) return p.alias;
    if (p.isSshOnly() || !p.sshHost || p.sshHost->isEmpty()) return p.host;
    return *p.sshHost;
}

} // namespace

QList<ConnectionProfile> CodeEditorScreen::getSshProfiles() const {
    QList<ConnectionProfile> out;
    if (!StoreRegistry::current()) return out;
    for (const SshProfile &p : stores<SshProfileProvider>().profiles()) out << p.toConnectionProfile();
    for (const ConnectionProfile &p : stores<ConnectionProvider>().profiles())
        if (p.isSshOnly() || p.useSsh) out << p;
    return out;
}

void CodeEditorScreen::saveRecentRemoteProjects() {
    (void)Preferences::instance().setStringList(QStringLiteral("remote_dev_recents"), m_state.recentRemote);
}

QFuture<void> CodeEditorScreen::openRemoteFolder(const ConnectionProfile &profile, const QString &path) {
    m_state.recentRemote =
        CodeEditorTree::pushRecentRemote(m_state.recentRemote, CodeEditorTree::recentRemoteEntry(profile, path));
    saveRecentRemoteProjects();
    ++m_remoteGeneration;
    m_state.remoteProjectProfile = profile;
    m_state.remoteRoot = path;
    m_state.remoteDirCache.clear();
    m_state.remoteExpanded = {path};
    m_state.mode = EditorMode::remote;
    rebuild();
    return loadRemoteTreeDir(path);
}

QFuture<void> CodeEditorScreen::loadRemoteTreeDir(const QString &path) {
    if (!m_state.remoteProjectProfile) return async::ready();
    const ConnectionProfile profile = *m_state.remoteProjectProfile;
    const quint64 generation = m_remoteGeneration;
    m_state.remoteTreeLoading = true;
    rebuild();
    return RemoteWorkspace::listFolder(m_hooks.sshConnect, profile, path)
        .then(m_life,
              [this, path, generation](const QList<RemoteEntry> &entries) {
                  // A listing of the folder opened before belongs to another tree.
                  if (generation == m_remoteGeneration) m_state.remoteDirCache.insert(path, entries);
                  m_state.remoteTreeLoading = false;
                  rebuild();
              })
        .onFailed(m_life, [this](const std::exception &e) {
            m_state.remoteTreeLoading = false;
            rebuild();
            showSnack(remoteText("ce_failed_load_dir") + QStringLiteral(": ") + displayMessage(e), true);
        });
}

void CodeEditorScreen::tapRemoteFolder(const QString &path) {
    if (m_state.remoteExpanded.remove(path)) {
        rebuild(); // the cached listing stays
        return;
    }
    m_state.remoteExpanded.insert(path);
    rebuild();
    if (!m_state.remoteDirCache.contains(path)) (void)loadRemoteTreeDir(path);
}

void CodeEditorScreen::tapRemoteFile(const QString &path) {
    // A remote tab of that path, whatever its server, is only switched to.
    for (size_t i = 0; i < m_state.tabs.size(); ++i)
        if (m_state.tabs[i]->mode == EditorMode::remote && m_state.tabs[i]->path == path) {
            switchTab(int(i));
            return;
        }
    if (!m_state.remoteProjectProfile) return;
    const ConnectionProfile profile = *m_state.remoteProjectProfile;
    OpenTab *tab = openFileInTab(EditorMode::remote, path, std::nullopt, profile);
    (void)loadRemoteFileForTab(tab, profile, path);
}

QFuture<void> CodeEditorScreen::openRemoteFileDialog() {
    const QList<ConnectionProfile> profiles = getSshProfiles();
    if (profiles.isEmpty()) {
        showSnack(remoteText("ce_no_ssh_profile_available"), true);
        return async::ready();
    }
    QFuture<std::optional<ConnectionProfile>> chosen =
        m_state.remoteProfile ? async::ready(m_state.remoteProfile) : chooseServer(profiles);
    return chosen
        .then(m_life,
              [this](const std::optional<ConnectionProfile> &profile) -> QFuture<void> {
                  if (!profile) return async::ready();
                  // The current remote file's folder, "/" included; empty (the picker's "/") without one.
                  QString start = QStringLiteral("/");
                  if (!m_state.remoteFilePath.isEmpty())
                      start = m_state.remoteFilePath.left(m_state.remoteFilePath.lastIndexOf(QLatin1Char('/')) + 1);
                  return pickAndOpenRemoteFile(start, *profile);
              })
        .unwrap();
}

QFuture<std::optional<QString>> CodeEditorScreen::pickRemote(SftpPickerMode mode, const QString &start,
                                                             const ConnectionProfile &profile) {
    const auto &hook = mode == SftpPickerMode::file ? m_hooks.pickRemoteFile : m_hooks.pickRemoteFolder;
    return hook ? hook(this, start, profile) : SftpPickerSheet::show(this, start, mode, profile);
}

QFuture<void> CodeEditorScreen::pickAndOpenRemoteFile(const QString &start, const ConnectionProfile &profile) {
    return pickRemote(SftpPickerMode::file, start, profile)
        .then(m_life,
              [this, profile](const std::optional<QString> &path) -> QFuture<void> {
                  if (!path) return async::ready();
                  // An open tab of that file is made active and read again.
                  OpenTab *tab = openFileInTab(EditorMode::remote, *path, std::nullopt, profile);
                  return loadRemoteFileForTab(tab, profile, *path);
              })
        .unwrap();
}

QFuture<std::optional<ConnectionProfile>> CodeEditorScreen::chooseServer(const QList<ConnectionProfile> &profiles) {
    auto promise = async::startedPromise<std::optional<ConnectionProfile>>();
    const auto &c = AppTheme::colors();
    auto *dialog = new CardDialog(this, 400, QStringLiteral("ceChooseServerDialog"));
    dialog->setTitle(QString(), remoteText("ce_choose_server"));
    auto *text = Kit::paragraph(remoteText("ce_choose_ssh_to_browse"), c.secondaryText, 13, QFont::Normal, dialog);
    dialog->content()->addWidget(text);
    auto *servers = new QComboBox(dialog);
    servers->setObjectName(QStringLiteral("ceServerChoice"));
    for (const ConnectionProfile &p : profiles) servers->addItem(serverLabel(p));
    servers->setCurrentIndex(0);
    servers->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    dialog->content()->addWidget(servers);
    auto *cancel = Kit::textButton(remoteText("ce_cancel"));
    cancel->setObjectName(QStringLiteral("ceCancel"));
    auto *browse = Kit::filledButton(QColor::fromRgba(kRemoteAccent), QString(), remoteText("ce_browse"));
    browse->setObjectName(QStringLiteral("ceBrowse"));
    dialog->actions()->addStretch(1);
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(browse);
    auto answered = std::make_shared<bool>(false);
    const auto answer = [promise, answered](std::optional<ConnectionProfile> p) {
        if (*answered) return;
        *answered = true;
        promise->addResult(std::move(p));
        promise->finish();
    };
    connect(cancel, &QPushButton::clicked, dialog, [dialog, answer] {
        answer(std::nullopt);
        dialog->close();
    });
    connect(browse, &QPushButton::clicked, dialog, [dialog, servers, profiles, answer] {
        const int i = servers->currentIndex();
        answer(i >= 0 && i < profiles.size() ? std::optional<ConnectionProfile>(profiles[i]) : std::nullopt);
        dialog->close();
    });
    connect(dialog, &ModalOverlay::closed, dialog, [answer] { answer(std::nullopt); });
    dialog->open();
    return promise->future();
}

QFuture<void> CodeEditorScreen::loadRemoteFileForTab(OpenTab *tab, const ConnectionProfile &profile, const QString &path) {
    m_state.loadingFile = true;
    rebuild();
    return RemoteWorkspace::readText(m_hooks.sshConnect, profile, path)
        .then(m_life,
              [this, tab](const QString &text) {
                  // The tab it was asked for, whichever is active by now.
                  if (m_state.indexOf(tab) >= 0) tab->setContent(text);
                  m_state.loadingFile = false;
                  rebuild();
              })
        .onFailed(m_life, [this](const std::exception &e) {
            m_state.loadingFile = false;
            rebuild();
            showSnack(remoteText("ce_failed_open_file") + QStringLiteral(": ") + displayMessage(e), true);
        });
}

QFuture<void> CodeEditorScreen::saveRemoteFile() {
    if (!m_state.remoteProfile || m_state.remoteFilePath.isEmpty()) return async::ready();
    // What the save writes, and where, is taken now: the connect can take 15 seconds, and a tab
    // switch meanwhile must not send another tab's text into this file.
    OpenTab *tab = m_state.active();
    const ConnectionProfile profile = *m_state.remoteProfile;
    const QString path = m_state.remoteFilePath;
    const QString text = m_state.activeController() ? m_state.activeController()->text() : QString();
    m_state.saving = true;
    rebuild();
    return RemoteWorkspace::writeText(m_hooks.sshConnect, profile, path, text)
        .then(m_life,
              [this, tab, path, text] {
                  if (m_state.indexOf(tab) >= 0) tab->markSaved(text);
                  m_state.saving = false;
                  rebuild();
                  showSnack(remoteText("ce_file_saved") + QStringLiteral(": ") + lastSegment(path));
              })
        .onFailed(m_life, [this](const std::exception &e) {
            m_state.saving = false;
            rebuild();
            showSnack(remoteText("ce_failed_save") + QStringLiteral(": ") + displayMessage(e), true);
        });
}
