#include "presentation/screens/sftp_manager/local_file_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/files/file_entry_source.h"
#include "domain/services/sftp/sftp_panel_data.h"
#include "domain/services/sftp/sftp_transfer.h"
#include "presentation/screens/sftp_manager/remote_panel_model.h"
#include "presentation/screens/sftp_manager/sftp_drag.h"
#include "presentation/screens/sftp_manager/sftp_drop_overlay.h"
#include "presentation/screens/sftp_manager/sftp_panel_text.h"
#include "presentation/screens/sftp_manager/sftp_transfers.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"

namespace {
// Shared with the other panel, so a unity batch that holds both sees one entity of each.
using AccentColors::kAmber;
using AccentColors::kGreen;
using AccentColors::kIndigo;
using SftpPanelText::quoted;
using SftpPanelText::s;

QString defaultRoot() {
    return LocalPanel::rootDir(qEnvironmentVariable("USER"), qEnvironmentVariable("HOME"),
                               [](const QString &p) { return QFileInfo(p).isDir(); });
}

FilePanel::Look localLook() {
    FilePanel::Look look = SftpPanelText::look(kIndigo);
    look.backName = QStringLiteral("sftpLocalBack");
    look.pathName = QStringLiteral("sftpLocalPath");
    look.listName = QStringLiteral("sftpLocalList");
    return look;
}

} // namespace

LocalFilePanel::LocalFilePanel(SftpTransfers *transfers, std::function<void()> onClose, QWidget *parent,
                               std::optional<QString> root)
    : FilePanel(std::make_shared<LocalEntrySource>(), localLook(), parent), m_transfers(transfers),
      m_onClose(std::move(onClose)) {
    setObjectName(QStringLiteral("localFilePanel"));
    m_disk = std::static_pointer_cast<LocalEntrySource>(source());
    buildHeader();
    pathRow()->insertWidget(1, Kit::iconLabel(QStringLiteral("computer"), kIndigo, 16, pathRow()->parentWidget()));
    m_uploadSelection = Kit::iconButton(QStringLiteral("upload"), kIndigo, QString(), 16, selectionRow()->parentWidget());
    m_uploadSelection->setObjectName(QStringLiteral("sftpLocalUploadSelection"));
    connect(m_uploadSelection, &QPushButton::clicked, this, [this] { (void)uploadSelectedToRemote(); });
    selectionRow()->insertWidget(2, m_uploadSelection);
    auto *empty = Kit::label(s("sftp_dir_empty"), AppTheme::colors().onSurfaceVariant, 13, QFont::Normal, area());
    empty->setAlignment(Qt::AlignCenter);
    setEmptyPage(empty);
    m_dropOverlay = new SftpDropOverlay(this, area());
    restartAt(root.value_or(defaultRoot()));
}

void LocalFilePanel::setOtherPanel(std::shared_ptr<SftpPanelData> other) {
    m_other = std::move(other);
    refreshView();
}

void LocalFilePanel::setListerForTesting(Lister lister) { m_disk->setLister(std::move(lister)); }

void LocalFilePanel::buildHeader() {
    const auto &c = AppTheme::colors();
    QWidget *bar = header();
    QHBoxLayout *l = headerRow();
    l->addWidget(Kit::iconLabel(QStringLiteral("computer"), c.onSurfaceVariant, 16, bar));
    auto *title = Kit::label(s("sftp_local_storage"), c.onSurface, 13, QFont::DemiBold, bar);
    title->setMinimumWidth(0);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->addWidget(title, 1);
    auto *refresh = Kit::iconButton(QStringLiteral("refresh"), c.onSurfaceVariant, s("sftp_refresh"), 17, bar);
    connect(refresh, &QPushButton::clicked, this, [this] {
        clearSelection();
        (void)loadDirectory(currentPath());
    });
    auto *newFolder = Kit::iconButton(QStringLiteral("create_new_folder"), c.onSurfaceVariant, s("sftp_new_folder_dialog"), 17, bar);
    connect(newFolder, &QPushButton::clicked, this, [this] { askName(true); });
    auto *newFile = Kit::iconButton(QStringLiteral("note_add"), c.onSurfaceVariant, s("sftp_new_file_dialog"), 17, bar);
    connect(newFile, &QPushButton::clicked, this, [this] { askName(false); });
    auto *close = Kit::iconButton(QStringLiteral("close"), c.error, QString(), 17, bar);
    close->setObjectName(QStringLiteral("sftpLocalClose"));
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_onClose) m_onClose();
    });
    for (QPushButton *b : {refresh, newFolder, newFile, close}) l->addWidget(b);
}

void LocalFilePanel::refreshed() {
    m_uploadSelection->setVisible(m_other != nullptr);
    if (m_other) m_uploadSelection->setToolTip(s("sftp_upload_btn") + QLatin1Char(' ') + m_other->alias());
}

void LocalFilePanel::listingFailed(std::exception_ptr error) {
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        message = e.message();
    } catch (...) {
        message = exceptionText(std::current_exception());
    }
    if (LocalPanel::isAccessFailure(message))
        pickRootFolderFallback();
    else
        showError(s("sftp_read_dir_failed") + QStringLiteral(": ") + message);
}

void LocalFilePanel::pickRootFolderFallback() {
    auto *panel = new OverlayPanel(window(), OverlayPanel::Placement::centred, QSize(460, 360));
    panel->setObjectName(QStringLiteral("sftpFolderAccess"));
    panel->setFitContent(true);
    auto *l = panel->bodyLayout();
    const auto &c = AppTheme::colors();
    auto *title = new QHBoxLayout;
    title->addWidget(Kit::iconLabel(QStringLiteral("folder_open"), kAmber, 20, panel->body()));
    title->addWidget(Kit::label(s("sftp_folder_access_title"), c.onSurface, 16, QFont::Bold, panel->body()), 1);
    l->addLayout(title);
    auto *body = Kit::label(s("sftp_folder_access_body"), c.onSurface, 12, QFont::Normal, panel->body());
    body->setWordWrap(true);
    body->setStyleSheet(QStringLiteral("background:rgba(245,158,11,0.12);border-radius:8px;padding:10px;"));
    l->addWidget(body);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = Kit::textButton(s("sftp_cancel"), panel->body());
    auto *pick = Kit::filledButton(kIndigo, QStringLiteral("folder_open"), s("sftp_pick_folder"), panel->body());
    pick->setObjectName(QStringLiteral("sftpPickFolder"));
    buttons->addWidget(cancel);
    buttons->addWidget(pick);
    l->addLayout(buttons);
    QPointer<LocalFilePanel> self(this);
    connect(cancel, &QPushButton::clicked, panel, &QWidget::close);
    connect(pick, &QPushButton::clicked, panel, [self, panel] {
        panel->close();
        if (!self) return;
        FilePicker::chooseFolder(self, s("sftp_pick_folder_browse")).then(self, [self](const std::optional<QString> &folder) {
            if (!self || !folder) return;
            self->restartAt(*folder);
        });
    });
    panel->open();
}

void LocalFilePanel::navigateTo(const FileEntry &entry) {
    if (entry.isLink) {
        const QFileInfo target(QFileInfo(entry.path).canonicalFilePath());
        if (!target.filePath().isEmpty() && target.isDir())
            openFolder(target.absoluteFilePath());
        else
            showFileSheet(entry);
        return;
    }
    if (entry.isDir) {
        openFolder(entry.path);
        return;
    }
    showFileSheet(entry);
}

QStringList LocalFilePanel::dragPaths(int index) const { return LocalPanel::dragPaths(entries(), index, selection().selected()); }

// ---- coming in ----

QFuture<void> LocalFilePanel::downloadFromRemote(const FileEntry &entry, std::shared_ptr<SftpPanelData> source) {
    if (!source) return async::ready();
    if (entry.isDir) {
        showError(s("sftp_folder_download_unsupported"));
        return async::ready();
    }
    auto run = m_transfers->downloadToFolder(source, RemotePanel::fullPath(source->currentPath, entry.name), currentPath());
    return async::ended(run).then(this, [this, run, name = entry.name] {
        try {
            async::take(QFuture<void>(run));
        } catch (...) {
            showError(s("sftp_download_failed") + QLatin1Char(' ') + quoted(name) + QStringLiteral(": ") +
                      SftpTransfers::errorText(std::current_exception()));
        }
        (void)loadDirectory(currentPath());
    });
}

void LocalFilePanel::dropDesktopFiles(const QStringList &paths) {
    for (const QString &p : paths) {
        const QString target = currentPath() + QLatin1Char('/') + QFileInfo(p).fileName();
        // A file dropped on its own folder is left alone rather than truncated.
        if (QFileInfo(target).exists() && QFileInfo(target).canonicalFilePath() == QFileInfo(p).canonicalFilePath()) continue;
        auto copy = SftpTransfers::copyLocal(p, target);
        async::ended(copy).then(this, [this, copy] {
            if (!copy.isCanceled() && !async::errorOf(copy)) (void)loadDirectory(currentPath());
        });
    }
}

void LocalFilePanel::copyToClip(const QString &path) {
    SftpClip::set(ClipKind::local, {{path, QFileInfo(path).fileName(), QFileInfo(path).isDir()}}, nullptr);
    clearSelection();
    showNotice(QString::number(SftpClip::count()) + QLatin1Char(' ') + s("sftp_copied_clip"), kIndigo);
}

QFuture<void> LocalFilePanel::pasteIntoLocal() {
    if (SftpClip::isEmpty()) return async::ready();
    const QList<ClipEntry> entries = SftpClip::entries;
    const auto source = SftpClip::source;
    const ClipKind kind = SftpClip::kind;
    const QString folder = currentPath();
    setLoading(true);
    QFuture<void> run;
    if (kind == ClipKind::local) {
        run = runInOrder(
            this, int(entries.size()),
            [entries, folder](int i) {
                const ClipEntry &e = entries.at(i);
                return SftpTransfers::copyLocal(e.path, folder + QLatin1Char('/') + e.name);
            },
            true);
    } else if (source) {
        run = runInOrder(
            this, int(entries.size()), [t = m_transfers, source, entries, folder](int i) { return t->downloadTree(source, entries.at(i), folder); },
            true);
    } else {
        run = async::ready();
    }
    return async::ended(run).then(this, [this, run] {
        try {
            async::take(QFuture<void>(run));
        } catch (...) {
            showError(QStringLiteral("Paste: ") + SftpTransfers::errorText(std::current_exception()));
        }
        (void)loadDirectory(currentPath());
    });
}

void LocalFilePanel::copyPath(const QString &path) {
    QApplication::clipboard()->setText(path);
    showNotice(s("sftp_path_copied"), kIndigo);
}

void LocalFilePanel::createNamed(const QString &rawName, bool folder) {
    if (currentPath().isEmpty()) return;
    const QString name = rawName.trimmed();
    if (name.isEmpty()) return;
    if (LocalPanel::invalidName(name)) {
        showError(s(folder ? "sftp_invalid_folder_name" : "sftp_invalid_file_name"));
        return;
    }
    const QString target = currentPath() + QLatin1Char('/') + name;
    const QFileInfo info(target);
    const QString kind = s(folder ? "sftp_folder" : "sftp_file");
    if (folder ? info.isDir() : (info.exists() && !info.isDir())) {
        showError(kind + QLatin1Char(' ') + quoted(name) + QLatin1Char(' ') + s("sftp_already_exists"));
        return;
    }
    QString failure;
    if (folder) {
        if (!QDir().mkdir(target)) failure = QStringLiteral("mkdir %1").arg(target);
    } else {
        QFile f(target);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) failure = f.errorString();
    }
    if (!failure.isEmpty()) {
        showError(s(folder ? "sftp_create_folder_failed" : "sftp_create_file_failed") + QStringLiteral(": ") + failure);
        return;
    }
    (void)loadDirectory(currentPath());
    showNotice(QStringLiteral("✅ ") + kind + QLatin1Char(' ') + quoted(name) + QLatin1Char(' ') + s("sftp_created_ok"), kIndigo);
}

QFuture<void> LocalFilePanel::uploadToRemote(const QString &file) {
    if (!m_other) {
        showError(s("sftp_other_not_connected"));
        return async::ready();
    }
    return m_transfers->uploadLocalFile(m_other, file, m_other->currentPath);
}

QFuture<void> LocalFilePanel::uploadSelectedToRemote() {
    if (!m_other) {
        showError(s("sftp_other_not_connected"));
        return async::ready();
    }
    // The client, folder and label are taken once, here.
    const QStringList paths = selection().selected();
    clearSelection();
    auto run = m_transfers->uploadLocalPaths(m_other, paths, m_other->currentPath);
    return run;
}

// ---- menus and dialogs ----

void LocalFilePanel::rowMenu(int index) {
    if (index < 0 || index >= entries().size()) return;
    const LocalPanel::Entry e = entries()[index];
    const auto &c = AppTheme::colors();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("sftpLocalItemMenu"));
    auto *head = menu.addAction(MaterialIcons::icon(e.isDir ? QStringLiteral("folder") : QStringLiteral("description"),
                                                    e.isDir ? kAmber : c.primary, 18),
                                e.name);
    head->setEnabled(false);
    menu.addSeparator();
    menu.addAction(MaterialIcons::icon(QStringLiteral("content_copy"), c.onSurface, 18), s("sftp_copy"), this,
                   [this, e] { copyToClip(e.path); });
    if (!SftpClip::isEmpty())
        menu.addAction(MaterialIcons::icon(QStringLiteral("content_paste"), kGreen, 18),
                       s("sftp_paste") + QStringLiteral(" (") + QString::number(SftpClip::count()) + QLatin1Char(')'), this,
                       [this] { (void)pasteIntoLocal(); });
    menu.addAction(MaterialIcons::icon(QStringLiteral("content_copy"), c.onSurfaceVariant, 18), s("sftp_copy_path"), this,
                   [this, e] { copyPath(e.path); });
    menu.exec(QCursor::pos());
}

void LocalFilePanel::showFileSheet(const LocalPanel::Entry &entry) {
    const auto &c = AppTheme::colors();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("sftpLocalFileSheet"));
    menu.addAction(MaterialIcons::icon(QStringLiteral("description"), c.primary, 18), entry.name)->setEnabled(false);
    menu.addSeparator();
    if (m_other)
        menu.addAction(MaterialIcons::icon(QStringLiteral("upload"), kIndigo, 18), s("sftp_upload_btn") + QLatin1Char(' ') + m_other->alias(),
                       this, [this, entry] { (void)uploadToRemote(entry.path); });
    menu.addAction(MaterialIcons::icon(QStringLiteral("content_copy"), c.onSurfaceVariant, 18), s("sftp_copy_path"), this,
                   [this, entry] { copyPath(entry.path); });
    menu.exec(QCursor::pos());
}

void LocalFilePanel::askName(bool folder) {
    if (currentPath().isEmpty()) return;
    NameDialog dialog;
    dialog.size = QSize(420, 300);
    dialog.title = s(folder ? "sftp_new_folder_dialog" : "sftp_new_file_dialog");
    dialog.label = s(folder ? "sftp_folder_name_label" : "sftp_file_name_label");
    dialog.placeholder = s(folder ? "sftp_folder_name_hint" : "sftp_file_name_hint");
    if (!folder) dialog.note = s("sftp_file_empty_note"), dialog.noteColor = AppTheme::colors().onSurfaceVariant;
    dialog.accent = kIndigo;
    dialog.cancelText = s("sftp_cancel");
    dialog.createText = s("sftp_create");
    FilePanel::askName(dialog, [this, folder](const QString &text) { createNamed(text, folder); });
}

// ---- drags ----

void LocalFilePanel::startDrag(int index) {
    if (index < 0 || index >= entries().size()) return;
    if (!selection().isSelected(entries()[index].path)) clearSelection();
    const QStringList paths = dragPaths(index);
    auto *drag = new QDrag(this);
    drag->setMimeData(SftpDrag::localMime(paths));
    drag->setPixmap(dragTag(
        QStringLiteral("  ") +
            (paths.size() >= 2 ? QString::number(paths.size()) + QLatin1Char(' ') + s("sftp_items") : entries()[index].name) +
            QStringLiteral("  "),
        QStringLiteral("background:rgba(99,102,241,0.9);color:white;border-radius:8px;padding:4px;")));
    drag->exec(Qt::CopyAction);
}

bool LocalFilePanel::dragEvent(QEvent *event, bool) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *de = static_cast<QDragMoveEvent *>(event);
        const QMimeData *mime = de->mimeData();
        if (dynamic_cast<const RemoteDragMime *>(mime)) {
            m_dropOverlay->showWith(kIndigo, 0.08, QStringLiteral("download"), s("sftp_drop_to_download"),
                                    QStringLiteral("→ ") + currentPath());
            de->acceptProposedAction();
        } else if (!mime->hasFormat(SftpDrag::kLocalFormat) && mime->hasUrls()) {
            m_dropOverlay->showWith(kIndigo, 0.10, QStringLiteral("drive_file_move"), s("sftp_drop_to_copy_local"),
                                    QStringLiteral("→ ") + currentPath());
            de->acceptProposedAction();
        } else {
            de->ignore(); // the panel's own rows
        }
        return true;
    }
    case QEvent::DragLeave:
        m_dropOverlay->hideOverlay();
        return true;
    case QEvent::Drop: {
        auto *de = static_cast<QDropEvent *>(event);
        m_dropOverlay->hideOverlay();
        const QMimeData *mime = de->mimeData();
        if (const auto *remote = dynamic_cast<const RemoteDragMime *>(mime)) {
            de->acceptProposedAction();
            (void)downloadFromRemote(remote->item, remote->source);
        } else if (!mime->hasFormat(SftpDrag::kLocalFormat) && mime->hasUrls()) {
            de->acceptProposedAction();
            dropDesktopFiles(SftpDrag::localPaths(mime));
        }
        return true;
    }
    default: break;
    }
    return false;
}
