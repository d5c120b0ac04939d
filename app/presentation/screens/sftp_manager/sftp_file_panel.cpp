#include "presentation/screens/sftp_manager/sftp_file_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/utf8.h"
#include "domain/services/sftp/remote_entry_source.h"
#include "domain/services/sftp/sftp_transfer.h"
#include "domain/services/ssh/sftp_session.h"
#include "platform/url_launcher.h"
#include "presentation/screens/sftp_manager/sftp_drag.h"
#include "presentation/screens/sftp_manager/sftp_drop_overlay.h"
#include "presentation/screens/sftp_manager/sftp_panel_text.h"
#include "presentation/screens/sftp_manager/sftp_transfers.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"

namespace {

// Shared with the other panel, so a unity batch that holds both sees one entity of each.
using AccentColors::kAmber;
using AccentColors::kGreen;
using AccentColors::kIndigo;
using SftpPanelText::quoted;
using SftpPanelText::s;
QString textOf(const std::exception &e) {
    if (auto *app = dynamic_cast<const AppException *>(&e)) return app->toString();
    return QString::fromUtf8(e.what());
}

QPushButton *toolButton(const QString &icon, const QString &tooltip, QWidget *parent) {
    return Kit::iconButton(icon, AppTheme::colors().onSurfaceVariant, tooltip, 17, parent);
}

FilePanel::Look remoteLook() {
    FilePanel::Look look = SftpPanelText::look(kGreen);
    look.selectedFill = 0.10;
    look.iconLeft = 8;
    look.nameLeft = 34;
    look.nameSize = 13;
    look.rightMargin = 8;
    look.dateColumn = true;
    look.inkSizeWhenSelected = true;
    look.focusTintsFileIcon = false;
    look.openMarkWhenSelected = false;
    look.chevronOpacity = 1;
    look.fileIcon = &RemotePanel::fileIcon;
    look.parentRow = true;
    look.parentHoverInk = kIndigo;
    look.parentDropText = s("sftp_drop_move_here");
    look.order = FilePanelModel::SortOrder::byCodeUnit;
    look.selectByPath = false;
    look.clearOnNavigate = true;
    look.selectIcon = QStringLiteral("check_circle");
    look.columns = {s("sftp_col_name"), s("sftp_col_size"), s("sftp_col_modified")};
    look.backName = QStringLiteral("sftpBack");
    look.pathName = QStringLiteral("sftpPathField");
    look.hintName = QStringLiteral("sftpHint");
    look.selectBarName = QStringLiteral("sftpSelectBar");
    look.selectCountName = QStringLiteral("sftpSelectCount");
    look.listName = QStringLiteral("sftpRemoteList");
    return look;
}

} // namespace

SftpFilePanel::SftpFilePanel(std::shared_ptr<SftpPanelData> data, SftpTransfers *transfers, std::function<void()> onClose,
                             std::function<void()> onChanged, QWidget *parent)
    : FilePanel(std::make_shared<RemoteEntrySource>(data), remoteLook(), parent), m_data(std::move(data)), m_transfers(transfers),
      m_onClose(std::move(onClose)), m_onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("sftpFilePanel"));
    buildToolbar();
    const auto &c = AppTheme::colors();
    auto *rootButton = Kit::iconButton(QStringLiteral("computer"), c.primary, QStringLiteral("/"), 16, pathRow()->parentWidget());
    rootButton->setObjectName(QStringLiteral("sftpRoot"));
    connect(rootButton, &QPushButton::clicked, this, [this] { goRoot(); });
    pathRow()->insertWidget(1, rootButton);
    QWidget *selectBar = selectionRow()->parentWidget();
    auto *download = Kit::iconButton(QStringLiteral("download"), kGreen, s("sftp_download_label"), 16, selectBar);
    download->setObjectName(QStringLiteral("sftpDownloadSelection"));
    connect(download, &QPushButton::clicked, this, [this] { (void)downloadSelection(); });
    selectionRow()->insertWidget(2, download);

    const QColor muted = c.onSurfaceVariant;
    auto *empty = new QWidget(area());
    empty->setObjectName(QStringLiteral("sftpEmpty"));
    auto *el = new QVBoxLayout(empty);
    el->addStretch();
    auto *cloud = Kit::iconLabel(QStringLiteral("cloud_upload"), muted, 48, empty);
    el->addWidget(cloud, 0, Qt::AlignHCenter);
    auto *emptyTitle = Kit::label(s("sftp_dir_empty"), c.onSurface, 14, QFont::DemiBold, empty);
    emptyTitle->setAlignment(Qt::AlignCenter);
    el->addWidget(emptyTitle);
    auto *emptySub = Kit::label(s("sftp_drag_drop_hint"), muted, 12, QFont::Normal, empty);
    emptySub->setAlignment(Qt::AlignCenter);
    emptySub->setWordWrap(true);
    el->addWidget(emptySub);
    el->addStretch();
    setEmptyPage(empty);
    m_dropOverlay = new SftpDropOverlay(this, area());
    if (m_transfers)
        connect(m_transfers, &SftpTransfers::remoteWritten, this, [this](const SftpPanelData *target) {
            if (target == m_data.get()) (void)loadDirectory(currentPath());
        });
    refreshView();
    restartAt(QStringLiteral("/"), true);
}

SftpFilePanel::~SftpFilePanel() = default;

void SftpFilePanel::setOtherPanel(std::shared_ptr<SftpPanelData> other) { m_other = std::move(other); }

void SftpFilePanel::buildToolbar() {
    QWidget *bar = header();
    bar->setObjectName(QStringLiteral("sftpToolbar"));
    QHBoxLayout *l = headerRow();
    l->addSpacing(4);
    m_title = Kit::label(m_data->alias(), AppTheme::colors().onSurface, 13, QFont::DemiBold, bar);
    m_title->setObjectName(QStringLiteral("sftpPanelTitle"));
    l->addWidget(m_title, 1);
    auto *newFolder = toolButton(QStringLiteral("create_new_folder"), s("sftp_new_folder_dialog"), bar);
    connect(newFolder, &QPushButton::clicked, this, [this] { askName(true); });
    auto *newFile = toolButton(QStringLiteral("note_add"), s("sftp_new_file_dialog"), bar);
    connect(newFile, &QPushButton::clicked, this, [this] { askName(false); });
    auto *upload = toolButton(QStringLiteral("upload"), s("sftp_upload_label"), bar);
    upload->setObjectName(QStringLiteral("sftpUploadButton"));
    connect(upload, &QPushButton::clicked, this, [this] { pickAndUpload(); });
    auto *refresh = toolButton(QStringLiteral("refresh"), s("sftp_refresh"), bar);
    connect(refresh, &QPushButton::clicked, this, [this] { (void)loadDirectory(currentPath()); });
    for (QPushButton *b : {newFolder, newFile, upload, refresh}) l->addWidget(b);
    auto *disconnectChip = Kit::pill(AppTheme::colors().error, QStringLiteral("link_off"), s("sftp_disconnect"), 0.12, 0.3, bar);
    disconnectChip->setObjectName(QStringLiteral("sftpDisconnect"));
    connect(disconnectChip, &QPushButton::clicked, this, [this] {
        if (m_onClose) m_onClose();
    });
    l->addWidget(disconnectChip);
}

void SftpFilePanel::refreshed() { m_data->currentPath = currentPath(); }

void SftpFilePanel::listingFailed(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        showError(s("sftp_read_dir_failed") + QStringLiteral(": ") + textOf(e));
    } catch (...) {
        showError(s("sftp_read_dir_failed") + QStringLiteral(": ") + exceptionText(std::current_exception()));
    }
}

void SftpFilePanel::navigateTo(const FileEntry &entry) {
    if (!entry.isDir) {
        showFileMenu(entry);
        return;
    }
    openFolder(fullPath(entry.name));
}

void SftpFilePanel::goRoot() { restartAt(QStringLiteral("/")); }

void SftpFilePanel::rowMenu(int index) { showFileMenu(entries()[index]); }

QFuture<void> SftpFilePanel::moveToFolder(const FileEntry &entry, const QString &folder, const QString &sourceFolder) {
    const QString oldPath = RemotePanel::fullPath(sourceFolder, entry.name);
    const QString newPath = RemotePanel::fullPath(RemotePanel::fullPath(currentPath(), folder), entry.name);
    const QString name = entry.name;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    source()->rename(oldPath, newPath)
        .then(this,
              [this, name, folder, done] {
                  (void)loadDirectory(currentPath());
                  showNotice(quoted(name) + QStringLiteral(" → ") + folder + QLatin1Char('/'), kIndigo);
                  done->finish();
              })
        .onFailed(this, [this, name, folder, done](const std::exception &e) {
            showError(s("sftp_move_failed") + QLatin1Char(' ') + quoted(name) + QStringLiteral(" → ") + folder + QStringLiteral("/: ") +
                      textOf(e));
            done->finish();
        });
    return result;
}

QFuture<void> SftpFilePanel::moveToParentDir(const FileEntry &entry) {
    const QString parent = RemotePanel::parentOf(currentPath());
    const QString label = RemotePanel::parentLabel(currentPath());
    const QString name = entry.name;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    source()->rename(fullPath(name), RemotePanel::fullPath(parent, name))
        .then(this,
              [this, name, label, done] {
                  (void)loadDirectory(currentPath());
                  showNotice(quoted(name) + QStringLiteral(" → ") + label, AppTheme::colors().surfaceContainerHigh);
                  done->finish();
              })
        .onFailed(this, [this, done](const std::exception &e) {
            showError(s("sftp_move_up_failed") + QStringLiteral(": ") + textOf(e));
            done->finish();
        });
    return result;
}

QFuture<void> SftpFilePanel::deleteItem(const FileEntry &entry) {
    ConfirmSpec spec;
    spec.icon = QStringLiteral("delete");
    spec.iconColor = AppTheme::colors().error;
    spec.title = s("sftp_delete_confirm_title") + QLatin1Char(' ') + quoted(entry.name) + QLatin1Char('?');
    spec.text = s("sftp_delete_confirm_sub");
    spec.cancelText = s("sftp_cancel");
    spec.confirmText = s("sftp_delete_btn");
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    const QString path = fullPath(entry.name);
    const bool folder = entry.isDir;
    askConfirm(this, spec)
        .then(this,
              [this, path, folder, done](bool yes) {
                  if (!yes) {
                      done->finish();
                      return;
                  }
                  FileEntry target;
                  target.path = path;
                  target.isDir = folder;
                  auto op = source()->remove(target);
                  op.then(this,
                          [this, done] {
                              (void)loadDirectory(currentPath());
                              done->finish();
                          })
                      .onFailed(this, [this, done](const std::exception &e) {
                          showError(s("sftp_delete_failed") + QStringLiteral(": ") + textOf(e));
                          done->finish();
                      });
              })
        .onFailed(this, [done] { done->finish(); });
    return result;
}

QFuture<void> SftpFilePanel::createFolderNamed(const QString &rawName) {
    const QString name = rawName.trimmed();
    if (name.isEmpty()) return async::ready();
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0))) {
        showError(s("sftp_invalid_folder_name"));
        return async::ready();
    }
    const QString path = fullPath(name);
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    source()->makeFolder(path)
        .then(this,
              [this, name, done] {
                  (void)loadDirectory(currentPath());
                  showNotice(QStringLiteral("✅ ") + s("sftp_folder") + QLatin1Char(' ') + quoted(name) + QLatin1Char(' ') +
                                 s("sftp_created_ok"),
                             kGreen);
                  done->finish();
              })
        .onFailed(this, [this, name, path, done](const std::exception &e) {
            const auto *status = dynamic_cast<const SftpError *>(&e);
            if (status && (status->code() == 4 || status->code() == 11)) {
                const quint32 code = status->code();
                source()->list(path)
                    .then(this,
                          [this, name, done](const QList<FileEntry> &) {
                              showError(s("sftp_folder") + QLatin1Char(' ') + quoted(name) + QLatin1Char(' ') +
                                        s("sftp_already_exists_server"));
                              done->finish();
                          })
                    .onFailed(this, [this, name, code, done] {
                        showError(s("sftp_create_folder_failed") + QLatin1Char(' ') + quoted(name) + QStringLiteral(".\n") +
                                  s("sftp_create_folder_hint") + QStringLiteral("\nDetail: SftpStatusError (code %1)").arg(code));
                        done->finish();
                    });
                return;
            }
            if (status)
                showError(s("sftp_create_folder_failed") + QStringLiteral(": ") + status->serverMessage() +
                          QStringLiteral(" (code %1)").arg(status->code()));
            else showError(s("sftp_create_folder_failed") + QStringLiteral(": ") + textOf(e));
            done->finish();
        });
    return result;
}

QFuture<void> SftpFilePanel::createFileNamed(const QString &rawName) {
    const QString name = rawName.trimmed();
    if (name.isEmpty()) return async::ready();
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0))) {
        showError(s("sftp_invalid_file_name"));
        return async::ready();
    }
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    source()->makeFile(fullPath(name))
        .then(this,
              [this, name, done] {
                  (void)loadDirectory(currentPath());
                  showNotice(QStringLiteral("✅ ") + s("sftp_file") + QLatin1Char(' ') + quoted(name) + QLatin1Char(' ') +
                                 s("sftp_created_ok"),
                             kGreen);
                  done->finish();
              })
        .onFailed(this, [this, name, done](const std::exception &e) {
            const auto *status = dynamic_cast<const SftpError *>(&e);
            if (status && status->code() == 11)
                showError(s("sftp_file") + QLatin1Char(' ') + quoted(name) + QLatin1Char(' ') + s("sftp_already_exists_server"));
            else if (status && status->code() == 3)
                showError(s("sftp_permission_denied_file") + QLatin1Char(' ') + currentPath());
            else if (status)
                showError(s("sftp_create_file_failed") + QStringLiteral(": ") + status->serverMessage() +
                          QStringLiteral(" (code %1)").arg(status->code()));
            else showError(s("sftp_create_file_failed") + QStringLiteral(": ") + textOf(e));
            done->finish();
        });
    return result;
}

void SftpFilePanel::askName(bool folder) {
    NameDialog dialog;
    dialog.size = QSize(420, 320);
    dialog.title = s(folder ? "sftp_new_folder_dialog" : "sftp_new_file_dialog");
    dialog.label = s(folder ? "sftp_folder_name_label" : "sftp_file_name_label");
    if (!folder) {
        dialog.placeholder = s("sftp_file_name_hint_remote");
        dialog.note = s("sftp_empty_file_created_in") + QStringLiteral(": ") + currentPath();
        dialog.noteColor = kGreen;
        dialog.createIcon = QStringLiteral("note_add");
    }
    dialog.accent = kGreen;
    dialog.cancelText = s("sftp_cancel");
    dialog.createText = s("sftp_create");
    dialog.fieldName = QStringLiteral("sftpNameField");
    dialog.createIsDefault = true;
    FilePanel::askName(dialog, [this, folder](const QString &text) {
        if (folder) (void)createFolderNamed(text);
        else (void)createFileNamed(text);
    });
}

void SftpFilePanel::copyPath(const FileEntry &entry) {
    QApplication::clipboard()->setText(fullPath(entry.name));
    showNotice(s("sftp_path_copied"), kGreen);
}

void SftpFilePanel::showFileMenu(const FileEntry &entry) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("sftpFileMenu"));
    const auto &c = AppTheme::colors();
    auto *head = menu.addAction(MaterialIcons::icon(entry.isDir ? QStringLiteral("folder") : RemotePanel::fileIcon(entry.name),
                                                    entry.isDir ? kAmber : c.primary, 18),
                                utf8::shownName(entry.name));
    head->setEnabled(false);
    menu.addSeparator();
    menu.addAction(MaterialIcons::icon(QStringLiteral("content_copy"), c.onSurface, 18), s("sftp_copy"), this,
                   [this, entry] { copyToClip({entry.name}); })
        ->setObjectName("copy");
    if (!SftpClip::isEmpty())
        menu.addAction(MaterialIcons::icon(QStringLiteral("content_paste"), kGreen, 18),
                       s("sftp_paste") + QStringLiteral(" (") + QString::number(SftpClip::count()) + QLatin1Char(')'), this,
                       [this] { (void)pasteIntoRemote(); })
            ->setObjectName("paste");
    menu.addAction(MaterialIcons::icon(QStringLiteral("drive_file_move"), c.onSurface, 18), s("sftp_move_to_folder"), this,
                   [this, entry] { showMoveToDialog(entry); });
    if (!entry.isDir)
        menu.addAction(MaterialIcons::icon(QStringLiteral("download"), kGreen, 18), s("sftp_download_device"), this,
                       [this, entry] { (void)downloadAndShare(entry); })
            ->setObjectName("download");
    if (m_other)
        menu.addAction(MaterialIcons::icon(QStringLiteral("swap_horiz"), c.onSurface, 18),
                       s("sftp_send_to_panel") + QLatin1Char(' ') + m_other->alias(), this,
                       [this, entry, other = m_other] {
                           SftpTransfers *t = m_transfers;
                           auto run = t->copyFromPanel(m_data, fullPath(entry.name), other, other->currentPath);
                           async::ended(run).then(t, [t, other] { Q_EMIT t->remoteWritten(other.get()); });
                       })
            ->setObjectName("send");
    menu.addAction(MaterialIcons::icon(QStringLiteral("content_copy"), c.onSurface, 18), s("sftp_copy_path"), this,
                   [this, entry] { copyPath(entry); });
    menu.addAction(MaterialIcons::icon(QStringLiteral("delete"), c.error, 18), s("sftp_delete_btn"), this,
                   [this, entry] { (void)deleteItem(entry); });
    menu.exec(QCursor::pos());
}

void SftpFilePanel::showMoveToDialog(const FileEntry &entry) {
    QList<FileEntry> candidates;
    for (const FileEntry &e : entries())
        if (e.isDir && e.name != entry.name) candidates.append(e);
    if (candidates.isEmpty()) {
        showNotice(s("sftp_no_folder_here"), AppTheme::colors().surfaceContainerHigh);
        return;
    }
    auto *sheet = new OverlayPanel(window(), OverlayPanel::Placement::bottomSheet, QSize(560, 480), 0.5, 16);
    sheet->setObjectName(QStringLiteral("sftpMoveSheet"));
    sheet->setFitContent(true);
    auto *l = sheet->bodyLayout();
    const auto &c = AppTheme::colors();
    l->addWidget(Kit::label(s("sftp_move_prefix") + QLatin1Char(' ') + quoted(entry.name) + QLatin1Char(' ') + s("sftp_move_suffix"),
                            c.onSurface, 15, QFont::Bold));
    l->addWidget(Kit::divider(sheet->body()));
    QPointer<SftpFilePanel> self(this);
    for (const FileEntry &folder : candidates) {
        auto *b = Kit::textButton(utf8::shownName(folder.name), sheet->body());
        Kit::setButtonIcon(b, QStringLiteral("folder"), kAmber, 18);
        b->setObjectName(QStringLiteral("moveTarget"));
        connect(b, &QPushButton::clicked, sheet, [self, sheet, entry, name = folder.name] {
            sheet->close();
            if (self) (void)self->moveToFolder(entry, name, self->currentPath());
        });
        l->addWidget(b);
    }
    sheet->open();
}

void SftpFilePanel::startDrag(int index) {
    if (index < 0 || index >= entries().size()) return;
    auto *drag = new QDrag(this);
    drag->setMimeData(new RemoteDragMime(entries()[index], m_data));
    drag->setPixmap(dragTag(QStringLiteral("  ") + utf8::shownName(entries()[index].name) + QStringLiteral("  "),
                            QStringLiteral("background:#10B981;color:white;border-radius:6px;padding:4px;")));
    drag->exec(Qt::MoveAction | Qt::CopyAction);
}

bool SftpFilePanel::acceptsDrop(const QMimeData *mime, const QPoint &pos, int *folderIndex, bool *parentRow) const {
    *folderIndex = -1;
    *parentRow = false;
    const auto *remote = dynamic_cast<const RemoteDragMime *>(mime);
    const int index = entryIndexAt(pos, parentRow);
    if (remote) {
        const bool sameServer = remote->source && remote->source->alias() == m_data->alias();
        if (*parentRow) return sameServer;
        if (index >= 0 && index < entries().size() && entries()[index].isDir && sameServer &&
            entries()[index].name != remote->item.name &&
            !(remote->source == m_data && RemotePanel::fullPath(currentPath(), entries()[index].name) ==
                                              RemotePanel::fullPath(remote->source->currentPath, remote->item.name))) {
            *folderIndex = index;
            return true;
        }
        *parentRow = false;
        return remote->source != m_data; // the area takes rows of the other panel only
    }
    *parentRow = false;
    return mime->hasFormat(SftpDrag::kLocalFormat) || mime->hasUrls();
}

bool SftpFilePanel::dragEvent(QEvent *event, bool onViewport) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *de = static_cast<QDragMoveEvent *>(event);
        int folder = -1;
        bool parentRow = false;
        const QPoint pos = onViewport ? de->position().toPoint() : QPoint(-1, -1);
        const bool ok = acceptsDrop(de->mimeData(), pos, &folder, &parentRow);
        setDropTarget(folder >= 0 ? entries()[folder].name : QString(), parentRow);
        setDragOver(ok && folder < 0 && !parentRow);
        if (ok) de->acceptProposedAction();
        else de->ignore();
        return true;
    }
    case QEvent::DragLeave:
        setDropTarget(QString(), false);
        setDragOver(false);
        return true;
    case QEvent::Drop: {
        auto *de = static_cast<QDropEvent *>(event);
        int folder = -1;
        bool parentRow = false;
        const QPoint pos = onViewport ? de->position().toPoint() : QPoint(-1, -1);
        const bool ok = acceptsDrop(de->mimeData(), pos, &folder, &parentRow);
        setDropTarget(QString(), false);
        setDragOver(false);
        if (!ok) return true;
        de->acceptProposedAction();
        if (const auto *remote = dynamic_cast<const RemoteDragMime *>(de->mimeData())) {
            if (parentRow) (void)moveToParentDir(remote->item);
            // The entry moves from the folder it lies in, which the dragging panel shows.
            else if (folder >= 0) (void)moveToFolder(remote->item, entries()[folder].name, remote->source->currentPath);
            else (void)transferFromOtherPanel(remote->item, remote->source);
        } else {
            (void)uploadLocalPaths(SftpDrag::localPaths(de->mimeData()));
        }
        return true;
    }
    default: break;
    }
    return false;
}

void SftpFilePanel::setDragOver(bool over) {
    m_dragOver = over;
    if (over)
        m_dropOverlay->showWith(kGreen, 0.08, QStringLiteral("file_download"), s("sftp_drop_release"),
                                QStringLiteral("→ ") + m_data->alias() + QLatin1Char(':') + currentPath());
    else m_dropOverlay->hideOverlay();
}

// ---- transfers ----

QFuture<void> SftpFilePanel::transferFromOtherPanel(const FileEntry &entry, std::shared_ptr<SftpPanelData> source) {
    if (!source) return async::ready();
    // The path is fixed now, so a retry copies this very file after the source has moved on.
    const QString sourcePath = RemotePanel::fullPath(source->currentPath, entry.name);
    auto run = m_transfers->copyFromPanel(source, sourcePath, m_data, currentPath());
    return async::ended(run).then(this, [this] { (void)loadDirectory(currentPath()); });
}

QFuture<void> SftpFilePanel::downloadAndShare(const FileEntry &entry) {
    if (entry.isDir) return async::ready();
    auto saved = m_transfers->downloadToDocuments(m_data, fullPath(entry.name));
    return async::ended(saved).then(this, [this, saved, name = entry.name] {
        QString path;
        try {
            path = async::take(QFuture<QString>(saved));
        } catch (...) {
            return; // the record shows the failure
        }
        // The desktop has no share sheet: a notice names the file and opens its folder.
        const QString folder = QFileInfo(path).absolutePath();
        setLastNotice(name + QStringLiteral(" · Diunduh via Wrenfold SFTP"));
        QWidget *note = FloatingMessage::show(this, lastNotice(), 6000, kGreen);
        if (auto *row = note ? qobject_cast<QHBoxLayout *>(note->layout()) : nullptr) {
            auto *open = Kit::textButton(s("imgresize_open_folder"), note); // "Open folder"
            open->setObjectName(QStringLiteral("sftpOpenFolder"));
            connect(open, &QPushButton::clicked, note, [folder] {
                try {
                    (void)UrlLauncher::open(QUrl::fromLocalFile(folder));
                } catch (const AppException &) {
                }
            });
            row->addWidget(open);
        }
    });
}

QFuture<void> SftpFilePanel::downloadSelection() {
    QList<FileEntry> files;
    for (const FileEntry &e : entries())
        if (!e.isDir && selection().isSelected(e.name)) files << e;
    clearSelection();
    QPointer<SftpFilePanel> self(this);
    return runInOrder(
        this, int(files.size()), [self, files](int i) { return self ? self->downloadAndShare(files.at(i)) : async::ready(); }, false);
}

QFuture<void> SftpFilePanel::uploadLocalPaths(const QStringList &paths) {
    auto run = m_transfers->uploadLocalPaths(m_data, paths, currentPath());
    return async::ended(run).then(this, [this] { (void)loadDirectory(currentPath()); });
}

QFuture<void> SftpFilePanel::uploadLocalFiles(const QStringList &files) {
    auto run = runInOrder(
        m_transfers, int(files.size()),
        [t = m_transfers, data = m_data, files, folder = currentPath()](int i) { return t->uploadLocalFile(data, files.at(i), folder); },
        false);
    return async::ended(run).then(this, [this] { (void)loadDirectory(currentPath()); });
}

void SftpFilePanel::pickAndUpload() {
    QPointer<SftpFilePanel> self(this);
    FilePicker::openFiles(this, s("sftp_upload_label")).then(this, [self](const std::optional<QStringList> &files) {
        if (self && files && !files->isEmpty()) (void)self->uploadLocalFiles(*files);
    });
}

void SftpFilePanel::copyToClip(const QStringList &names) {
    QList<ClipEntry> clip;
    for (const QString &name : names) {
        bool dir = false;
        for (const FileEntry &e : entries())
            if (e.name == name) {
                dir = e.isDir;
                break;
            }
        clip.append({fullPath(name), name, dir});
    }
    SftpClip::set(ClipKind::remote, clip, m_data);
    clearSelection();
    showNotice(QString::number(clip.size()) + QLatin1Char(' ') + s("sftp_copied_clip"), kGreen);
}

QFuture<void> SftpFilePanel::pasteIntoRemote() {
    if (SftpClip::isEmpty()) return async::ready();
    // A copy made while this paste runs does not change what it pastes.
    const QList<ClipEntry> entries = SftpClip::entries;
    const auto source = SftpClip::source;
    if (SftpClip::kind == ClipKind::local) {
        QStringList paths;
        for (const ClipEntry &e : entries) paths << e.path;
        return uploadLocalPaths(paths);
    }
    if (!source) return async::ready();
    const QString folder = currentPath();
    for (const ClipEntry &e : entries)
        if (auto refused = SftpTransfers::pasteIntoItself(source.get(), e, m_data.get(), folder)) {
            showError(*refused);
            return async::ready();
        }
    auto run = runInOrder(
        m_transfers, int(entries.size()),
        [t = m_transfers, source, entries, target = m_data, folder](int i) { return t->copyRemoteTree(source, entries.at(i), target, folder); },
        true);
    return async::ended(run).then(this, [this, run] {
        try {
            async::take(QFuture<void>(run));
        } catch (...) {
            showError(SftpTransfers::errorText(std::current_exception()));
        }
        (void)loadDirectory(currentPath());
    });
}
