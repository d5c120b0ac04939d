#include "presentation/screens/sftp_browser/sftp_browser_screen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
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
#include "domain/services/sftp/sftp_transfer.h"
#include "domain/services/ssh/sftp_browser_params.h"
#include "domain/services/ssh/sftp_session.h"
#include "domain/services/ssh/ssh_client.h"
#include "platform/app_paths.h"
#include "platform/url_launcher.h"
#include "presentation/screens/sftp_manager/sftp_transfers.h"
#include "presentation/widgets/file_panel_model.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/host_key_forget.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/panel_parts.h"
#include "presentation/widgets/remote_entry_list.h"

namespace {

QString browserText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

using RemoteEntryViews::outcomeOf;

QString failureOf(QFuture<void> done) {
    try {
        done.waitForFinished();
    } catch (...) {
        return exceptionText(std::current_exception());
    }
    return {};
}

} // namespace

SftpBrowserScreen::SftpBrowserScreen(ConnectionProfile profile, std::shared_ptr<SshClient> client, QWidget *parent)
    : QWidget(parent), m_profile(std::move(profile)), m_given(std::move(client)) {
    setObjectName(QStringLiteral("sftpBrowserScreen"));
    build();
    rebuild();
    connectToServer();
}

SftpBrowserScreen::SftpBrowserScreen(ConnectionProfile profile, QWidget *parent)
    : SftpBrowserScreen(std::move(profile), nullptr, parent) {}

SftpBrowserScreen::~SftpBrowserScreen() {
    if (m_walk.sftp) (void)m_walk.sftp->close();
    if (m_ownsClient && m_walk.client) (void)m_walk.client->close();
}

void SftpBrowserScreen::connectToServer() {
    if (m_walk.attemptRunning) return;
    m_walk.attemptRunning = true;
    m_walk.connecting = true;
    m_walk.error.clear();
    m_walk.hostKeyChange.reset();
    rebuild();
    if (m_walk.sftp) (void)m_walk.sftp->close();
    m_walk.sftp.reset();
    // A retry starts again from nothing: the browser's own client of the failed attempt goes.
    if (m_ownsClient && m_walk.client) (void)m_walk.client->close();
    m_walk.client.reset();

    auto client = std::make_shared<std::shared_ptr<SshClient>>();
    const bool owns = !m_given;
    m_ownsClient = owns;
    QFuture<std::shared_ptr<SshClient>> login =
        owns ? SshClient::connectTo(SftpBrowserParams::fromProfile(m_profile)) : async::ready(m_given);
    QFuture<std::shared_ptr<SftpSession>> opened = login
                                                       .then([client](std::shared_ptr<SshClient> c) {
                                                           *client = c;
                                                           return c->openSftp();
                                                       })
                                                       .unwrap();
    // On the application: a connection that ends after the screen has gone is still seen.
    QPointer<SftpBrowserScreen> self(this);
    async::ended(opened).then(QCoreApplication::instance(), [self, client, opened, owns] {
        QString failure;
        const auto sftp = outcomeOf(opened, &failure);
        if (!self) {
            if (sftp) (void)(*sftp)->close();
            if (owns && *client) (void)(*client)->close();
            return;
        }
        self->m_walk.attemptRunning = false;
        self->m_walk.client = *client;
        self->m_walk.connecting = false;
        if (!sftp) {
            self->m_walk.error = browserText("sftpbr_connect_failed") + QStringLiteral(": ") + failure;
            self->m_walk.hostKeyChange = HostKeyForget::changeOf(opened);
            self->rebuild();
            return;
        }
        self->m_walk.sftp = *sftp;
        self->rebuild();
        self->loadDirectory(QStringLiteral("/"));
    });
}

void SftpBrowserScreen::loadDirectory(const QString &path) {
    m_walk.load(
        this, path, browserText("sftpbr_read_dir_failed") + QStringLiteral(": "), [this] { m_list->setEntries(m_walk.entries); },
        [this] { rebuild(); });
}

QString SftpBrowserScreen::childPath(const QString &name) const {
    return m_walk.currentPath.endsWith(QLatin1Char('/')) ? m_walk.currentPath + name
                                                         : m_walk.currentPath + QLatin1Char('/') + name;
}

void SftpBrowserScreen::navigateTo(const QString &name, bool isFolder) {
    const QString path = childPath(name);
    if (!isFolder) {
        showFileOptions(name, path);
        return;
    }
    m_walk.history << path;
    loadDirectory(path);
}

void SftpBrowserScreen::navigateUp() {
    if (m_walk.back()) loadDirectory(m_walk.history.last());
}

void SftpBrowserScreen::showFileOptions(const QString &name, const QString &path) {
    const auto &c = AppTheme::colors();
    auto *sheet = new OverlayPanel(this, OverlayPanel::Placement::bottomSheet, QSize(720, 2000), 0.5, 16);
    sheet->setObjectName(QStringLiteral("sftpBrowserOptions"));
    sheet->setFitContent(true);
    auto *col = new QVBoxLayout;
    col->setContentsMargins(8, 16, 8, 16);
    col->setSpacing(2);
    auto *title = Kit::styled(new ElidedLabel(utf8::shownName(name)), c.primary, 15, QFont::Bold);
    title->setContentsMargins(16, 0, 16, 8);
    col->addWidget(title);
    QPointer<SftpBrowserScreen> self(this);
    auto entry = [&](const char *object, const QString &icon, const QString &text, const QColor &color, std::function<void()> run) {
        auto *b = new QPushButton(MaterialIcons::icon(icon, color, 20), QStringLiteral("  ") + Kit::buttonText(text));
        b->setObjectName(QLatin1String(object));
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0 16px; border: none; border-radius: 10px; "
                                        "min-height: 48px; "
                                        "background: transparent; color: %1; font-size: 14px; }"
                                        "QPushButton:hover { background: %2; }")
                             .arg(AppTheme::css(color), AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.06))));
        // The sheet closes first; the action runs on the screen.
        connect(b, &QPushButton::clicked, sheet, [sheet, run = std::move(run)] {
            sheet->close();
            run();
        });
        col->addWidget(b);
    };
    entry("sftpBrowserDownload", QStringLiteral("download"), browserText("sftpbr_download_to_device"), c.onSurface,
          [self, name, path] {
              if (self) (void)self->downloadFile(name, path);
          });
    entry("sftpBrowserDelete", QStringLiteral("delete"), browserText("sftpbr_delete_file"), c.error, [self, name, path] {
        if (self) self->confirmDelete(name, path);
    });
    sheet->bodyLayout()->addLayout(col);
    sheet->open();
}

void SftpBrowserScreen::confirmDelete(const QString &name, const QString &path) {
    ConfirmSpec spec;
    spec.title = browserText("sftpbr_delete_file_q");
    spec.text = browserText("sftpbr_delete_confirm_q") + QStringLiteral(" \"") + utf8::shownName(name) + QStringLiteral("\"?\n") +
                browserText("sftpbr_delete_irreversible");
    spec.cancelText = browserText("sftpbr_cancel");
    spec.confirmText = browserText("sftpbr_delete");
    spec.destructive = true;
    askConfirm(this, spec).then(this, [this, path](bool yes) {
        if (!yes || !m_walk.sftp) return;
        QFuture<void> removed = m_walk.sftp->remove(path);
        async::ended(removed).then(this, [this, removed] {
            const QString failure = failureOf(removed);
            if (failure.isEmpty())
                loadDirectory(m_walk.currentPath);
            else notice(browserText("sftpbr_delete_failed") + QStringLiteral(": ") + failure, AppTheme::colors().error, 4000);
        });
    });
}

QFuture<void> SftpBrowserScreen::downloadFile(const QString &name, const QString &path) {
    const auto &c = AppTheme::colors();
    notice(browserText("sftpbr_downloading") + QLatin1Char(' ') + name + QStringLiteral("..."), c.surfaceContainerHigh, 60000);
    QFuture<void> saved;
    QString target;
    try {
        // The name comes from the server: it may only name one file inside the documents folder.
        target = SftpTransfer::localChild(AppPaths::documents(), name);
        if (!m_walk.sftp) throw AppException(QStringLiteral("SFTP tidak terbuka"));
        saved = SftpTransfer::download(m_walk.sftp, path, target);
    } catch (const AppException &e) {
        saved = async::failed(e);
    }
    return async::ended(saved).then(this, [this, saved, name, target] {
        const QString failure = failureOf(saved);
        if (!failure.isEmpty()) {
            notice(browserText("sftpbr_failed") + QStringLiteral(": ") + failure, AppTheme::colors().error, 4000);
            return;
        }
        // The desktop has no share sheet: a notice names the file and opens its folder.
        m_notices << utf8::shownName(name) + QStringLiteral(" · ") + browserText("sftpbr_downloaded_share_text");
        const QString folder = QFileInfo(target).absolutePath();
        FloatingMessage::show(this, m_notices.last(), 6000, AccentColors::kGreen, std::nullopt,
                              FloatingMessage::Action{browserText("imgresize_open_folder"), [folder] {
                                                          try {
                                                              (void)UrlLauncher::open(QUrl::fromLocalFile(folder));
                                                          } catch (const AppException &) {
                                                          }
                                                      }});
    });
}

QFuture<void> SftpBrowserScreen::uploadFile() {
    if (!m_walk.sftp) return async::ready();
    auto picked = FilePicker::openFiles(this, QStringLiteral("Upload File"));
    auto done = async::startedPromise<void>();
    async::ended(picked).then(this, [this, picked, done] {
        std::optional<QStringList> files;
        try {
            files = QFuture<std::optional<QStringList>>(picked).result();
        } catch (...) {
        }
        if (!files || files->isEmpty() || !m_walk.sftp) {
            done->finish();
            return;
        }
        QPointer<SftpBrowserScreen> self(this);
        auto run = runInOrder(
            this, int(files->size()),
            [self, files = *files](int i) -> QFuture<void> {
                if (!self || !self->m_walk.sftp) return async::ready();
                const QString local = files.at(i);
                const QString name = QFileInfo(local).fileName();
                // The folder shown when this file starts.
                const QString target = self->childPath(name);
                self->m_uploading = true;
                self->m_uploadingName = name;
                self->rebuild();
                QFuture<void> sent = SftpTransfer::upload(self->m_walk.sftp, local, target);
                return async::ended(sent).then(self, [self, sent, name] {
                    const QString failure = failureOf(sent);
                    if (failure.isEmpty())
                        self->notice(QStringLiteral("✓ ") + name + QLatin1Char(' ') + browserText("sftpbr_upload_success"),
                                     AccentColors::kGreen);
                    else
                        self->notice(browserText("sftpbr_upload_failed") + QLatin1Char(' ') + name + QStringLiteral(": ") + failure,
                                     AppTheme::colors().error, 4000);
                });
            },
            false);
        async::ended(run).then(this, [this, done] {
            m_uploading = false;
            m_uploadingName.clear();
            rebuild();
            loadDirectory(m_walk.currentPath);
            done->finish();
        });
    });
    return done->future();
}

QString SftpBrowserScreen::fileIcon(const QString &name) {
    static const FilePanelModel::IconTable table = {
        {{"dart", "go", "py", "js", "ts", "php", "java", "kt", "swift", "cpp", "c", "rs"}, "code"},
        {{"json"}, "data_object"},
        {{"html", "htm"}, "html"},
        {{"css"}, "css"},
        {{"md"}, "article"},
        {{"txt"}, "text_snippet"},
        {{"log"}, "list_alt"},
        {{"sh", "bash"}, "terminal"},
        {{"png", "jpg", "jpeg", "webp", "gif"}, "image"},
        {{"pdf"}, "picture_as_pdf"},
        {{"zip", "tar", "gz", "rar"}, "folder_zip"},
    };
    return FilePanelModel::iconByExtension(name, table);
}

void SftpBrowserScreen::notice(const QString &text, const QColor &background, int durationMs) {
    // A server's name in it that is not UTF-8 shows in the user's form.
    m_notices << utf8::shownName(text);
    FloatingMessage::show(this, m_notices.last(), durationMs, background);
}

void SftpBrowserScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (!AppTheme::asksRestyle(event, m_dark)) return;
    build();
    rebuild();
}

void SftpBrowserScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeUploadButton();
}

void SftpBrowserScreen::placeUploadButton() {
    if (!m_upload) return;
    m_upload->adjustSize();
    m_upload->move(width() - m_upload->width() - 20, height() - m_upload->height() - 20);
    m_upload->raise();
}

void SftpBrowserScreen::build() {
    m_dark = AppTheme::isDark();
    const auto &c = AppTheme::colors();
    if (layout()) {
        Kit::clearLayout(layout());
        delete layout();
    }
    if (m_upload) m_upload->deleteLater();
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#sftpBrowserScreen { background: %1; }").arg(AppTheme::css(c.surface)));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("sftpBrowserAppBar"));
    auto *bl = new QHBoxLayout(bar);
    bl->setContentsMargins(8, 6, 12, 6);
    bl->setSpacing(8);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, QString(), 20);
    connect(back, &QPushButton::clicked, this, &SftpBrowserScreen::backRequested);
    bl->addWidget(back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(Kit::label(QStringLiteral("SFTP File Manager"), c.primary, 16, QFont::Bold));
    auto *sub = Kit::styled(new ElidedLabel(m_profile.alias.isEmpty() ? m_profile.host : m_profile.alias), c.onSurfaceVariant, 12);
    sub->setObjectName(QStringLiteral("sftpBrowserSubtitle"));
    titles->addWidget(sub);
    bl->addLayout(titles, 1);
    auto *refresh = Kit::iconButton(QStringLiteral("refresh"), c.onSurfaceVariant, QStringLiteral("Refresh"), 20);
    refresh->setObjectName(QStringLiteral("sftpBrowserRefresh"));
    connect(refresh, &QPushButton::clicked, this, [this] { loadDirectory(m_walk.currentPath); });
    bl->addWidget(refresh);
    root->addWidget(bar);
    root->addWidget(Kit::divider(nullptr, AppTheme::withOpacity(c.outlineVariant, 0.4)));

    m_stack = new QStackedWidget;
    m_connectingView = RemoteEntryViews::connecting(browserText("sftpbr_connecting"));
    const auto failure = RemoteEntryViews::failure(QStringLiteral("error"), 40, browserText("sftpbr_retry"));
    m_errorText = failure.text;
    m_errorText->setObjectName(QStringLiteral("sftpBrowserError"));
    failure.retry->setObjectName(QStringLiteral("sftpBrowserRetry"));
    connect(failure.retry, &QPushButton::clicked, this, &SftpBrowserScreen::connectToServer);
    // A changed host key: forget it, then connect again (the first-contact question).
    m_forgetKey = failure.forgetKey;
    HostKeyForget::offer(m_forgetKey, this, [this] { return m_walk.hostKeyChange; }, [this] { connectToServer(); });
    m_errorView = failure.page;

    m_folderView = new QWidget;
    auto *folder = new QVBoxLayout(m_folderView);
    folder->setContentsMargins(0, 0, 0, 0);
    folder->setSpacing(0);
    auto *pathBar = new QWidget;
    auto *pl = new QHBoxLayout(pathBar);
    pl->setContentsMargins(8, 6, 16, 6);
    pl->setSpacing(6);
    auto *up = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurfaceVariant, QString(), 18);
    up->setObjectName(QStringLiteral("sftpBrowserUp"));
    connect(up, &QPushButton::clicked, this, &SftpBrowserScreen::navigateUp);
    m_backButton = up;
    pl->addWidget(up);
    QWidget *scroll = RemoteEntryViews::pathLine(c.primary, &m_pathText);
    m_pathText->setText(m_walk.currentPath);
    m_pathText->setObjectName(QStringLiteral("sftpBrowserPath"));
    pl->addWidget(scroll, 1);
    folder->addWidget(pathBar);
    auto *progress = new QProgressBar;
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(2);
    progress->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: transparent; } QProgressBar::chunk { background: %1; }")
                                .arg(AppTheme::css(c.primary)));
    m_progress = progress;
    folder->addWidget(progress);
    folder->addWidget(Kit::divider(nullptr, AppTheme::withOpacity(c.outlineVariant, 0.3)));
    m_listStack = new QStackedWidget;
    RemoteEntryList::Look look;
    look.fileIcon = &SftpBrowserScreen::fileIcon;
    m_list = new RemoteEntryList(look);
    m_list->setEntries(m_walk.entries);
    connect(m_list, &RemoteEntryList::entryClicked, this, [this](int i) {
        if (i < m_walk.entries.size()) navigateTo(m_walk.entries.at(i).name, m_walk.entries.at(i).isDirectory());
    });
    auto *empty = Kit::label(browserText("sftpbr_empty_dir"), c.onSurfaceVariant, 13);
    empty->setObjectName(QStringLiteral("sftpBrowserEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    m_emptyView = RemoteEntryViews::centred(empty);
    m_listStack->addWidget(m_list);
    m_listStack->addWidget(m_emptyView);
    folder->addWidget(m_listStack, 1);

    for (QWidget *w : {m_connectingView, m_errorView, m_folderView}) m_stack->addWidget(w);
    root->addWidget(m_stack, 1);

    m_upload = new QPushButton(this);
    m_upload->setObjectName(QStringLiteral("sftpBrowserUpload"));
    m_upload->setCursor(Qt::PointingHandCursor);
    connect(m_upload, &QPushButton::clicked, this, [this] { (void)uploadFile(); });
}

void SftpBrowserScreen::rebuild() {
    const auto &c = AppTheme::colors();
    if (m_walk.connecting)
        m_stack->setCurrentWidget(m_connectingView);
    else if (!m_walk.error.isEmpty() && m_walk.entries.isEmpty())
        m_stack->setCurrentWidget(m_errorView);
    else m_stack->setCurrentWidget(m_folderView);
    m_errorText->setText(m_walk.error);
    m_forgetKey->setVisible(m_walk.hostKeyChange.has_value());
    m_backButton->setVisible(m_walk.history.size() > 1);
    m_pathText->setText(m_walk.currentPath);
    m_progress->setVisible(m_walk.loading);
    m_listStack->setCurrentWidget(!m_walk.entries.isEmpty() || m_walk.loading ? static_cast<QWidget *>(m_list) : m_emptyView);

    m_upload->setVisible(m_walk.sftp && !m_walk.connecting);
    m_upload->setEnabled(!m_uploading);
    const QColor fill = m_uploading ? c.onSurfaceVariant : c.primary;
    m_upload->setText(m_uploading ? QStringLiteral("Uploading ") + m_uploadingName + QStringLiteral("...") : QStringLiteral("Upload File"));
    m_upload->setIcon(m_uploading ? QIcon() : MaterialIcons::icon(QStringLiteral("upload"), Qt::white, 20));
    m_upload->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 16px; "
                                           "min-height: 48px; padding: 0 20px; font-weight: bold; font-size: 14px; }")
                                .arg(AppTheme::css(fill)));
    if (m_uploading) {
        if (!m_upload->findChild<BusySpinner *>()) {
            auto *spin = new BusySpinner(16, Qt::white, m_upload);
            spin->move(14, 16);
            spin->show();
        }
        m_upload->setStyleSheet(m_upload->styleSheet() + QStringLiteral("QPushButton { padding-left: 40px; }"));
    } else if (auto *spin = m_upload->findChild<BusySpinner *>()) {
        spin->deleteLater();
    }
    placeUploadButton();
}
