#include "presentation/widgets/sftp_picker_sheet.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/sftp/remote_entries.h"
#include "domain/services/ssh/sftp_session.h"
#include "domain/services/ssh/ssh_connector.h"
#include "presentation/widgets/file_panel_model.h"
#include "presentation/widgets/host_key_forget.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/panel_parts.h"
#include "presentation/widgets/remote_entry_list.h"

namespace {

constexpr qreal kSheetHeight = 0.82;
const QColor kDarkSlate(0x1E, 0x29, 0x3B);

using RemoteEntryViews::centred;

} // namespace

QFuture<std::optional<QString>> SftpPickerSheet::show(QWidget *context, const QString &startPath, SftpPickerMode mode,
                                                      const ConnectionProfile &profile) {
    if (!context) return async::ready<std::optional<QString>>(std::nullopt);
    auto *sheet = new SftpPickerSheet(context, startPath, mode, profile);
    QFuture<std::optional<QString>> result = sheet->m_promise->future();
    sheet->open();
    sheet->connectToServer();
    return result;
}

SftpPickerSheet::SftpPickerSheet(QWidget *host, const QString &startPath, SftpPickerMode mode, ConnectionProfile profile)
    : OverlayPanel(host, Placement::bottomSheet, QSize(760, 4000), kSheetHeight, 20), m_profile(std::move(profile)), m_mode(mode),
      m_promise(async::startedPromise<std::optional<QString>>()) {
    setObjectName(QStringLiteral("sftpPickerSheet"));
    m_walk.currentPath = startPath.isEmpty() ? QStringLiteral("/") : startPath;
    m_walk.history = {m_walk.currentPath};
    connect(this, &ModalOverlay::closed, this, [this] { settle(std::nullopt); });
    buildFrame();
    rebuild();
}

SftpPickerSheet::~SftpPickerSheet() {
    settle(std::nullopt);
    closeConnection();
}

void SftpPickerSheet::settle(std::optional<QString> result) {
    if (m_finished) return;
    m_finished = true;
    m_promise->addResult(std::move(result));
    m_promise->finish();
}

void SftpPickerSheet::finish(std::optional<QString> result) {
    settle(std::move(result));
    close();
}

void SftpPickerSheet::closeConnection() {
    // The channel first, then the connection it runs on.
    if (m_walk.sftp) (void)m_walk.sftp->close();
    m_walk.sftp.reset();
    if (m_walk.client) (void)m_walk.client->close();
    m_walk.client.reset();
}

void SftpPickerSheet::connectToServer() {
    if (m_walk.attemptRunning || m_finished) return;
    m_walk.attemptRunning = true;
    m_walk.hostKeyChange.reset();
    closeConnection(); // what a failed attempt left
    rebuild();
    auto client = std::make_shared<std::shared_ptr<SshClient>>();
    QFuture<std::shared_ptr<SftpSession>> opened = SshConnector::connectFromProfile(m_profile)
                                                       .then([client](std::shared_ptr<SshClient> c) {
                                                           *client = c;
                                                           return c->openSftp();
                                                       })
                                                       .unwrap();
    // On the application rather than the sheet: a connection that ends after the sheet has
    // gone must still be seen, to be closed.
    QPointer<SftpPickerSheet> self(this);
    async::ended(opened).then(QCoreApplication::instance(), [self, client, opened] {
        QString failure;
        const std::shared_ptr<SftpSession> sftp = RemoteEntryViews::outcomeOf(opened, &failure).value_or(nullptr);
        if (!self || self->m_finished) {
            if (sftp) (void)sftp->close();
            if (*client) (void)(*client)->close();
            return;
        }
        self->m_walk.attemptRunning = false;
        self->m_walk.client = *client;
        self->m_walk.connecting = false;
        if (!sftp) {
            self->m_walk.error = QStringLiteral("Gagal konek: ") + failure;
            self->m_walk.hostKeyChange = HostKeyForget::changeOf(opened);
            self->rebuild();
            return;
        }
        self->m_walk.sftp = sftp;
        self->rebuild();
        self->loadDir(self->m_walk.currentPath);
    });
}

void SftpPickerSheet::loadDir(const QString &path) {
    // Not cancelled by a later listing: the last one to end decides what is shown.
    m_walk.load(
        this, path, QStringLiteral("Gagal membaca: "), [this] { m_list->setEntries(m_walk.entries); }, [this] { rebuild(); });
}

void SftpPickerSheet::enter(const QString &name, bool isFolder) {
    const QString path =
        m_walk.currentPath == QLatin1String("/") ? QLatin1Char('/') + name : m_walk.currentPath + QLatin1Char('/') + name;
    if (isFolder) {
        m_walk.history << path;
        loadDir(path);
        return;
    }
    if (m_mode == SftpPickerMode::file) finish(path);
}

void SftpPickerSheet::goUp() {
    if (m_walk.back()) loadDir(m_walk.history.last());
}

void SftpPickerSheet::selectCurrentDir() { finish(m_walk.currentPath); }

QString SftpPickerSheet::fmtSize(quint64 bytes) { return RemoteEntries::fmtSize(bytes, false); }

QString SftpPickerSheet::fileIcon(const QString &name) {
    static const FilePanelModel::IconTable table = {
        {{"dart", "go", "py", "js", "ts", "php", "java", "kt", "swift", "rs"}, "code"},
        {{"json"}, "data_object"},
        {{"html", "htm"}, "html"},
        {{"md"}, "article"},
        {{"log"}, "list"},
        {{"sh"}, "terminal"},
        {{"png", "jpg", "jpeg", "webp"}, "image"},
        {{"zip", "tar", "gz"}, "folder_zip"},
    };
    return FilePanelModel::iconByExtension(name, table);
}

bool SftpPickerSheet::event(QEvent *event) {
    const bool handled = OverlayPanel::event(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && AppTheme::isDark() != m_dark) {
        buildFrame();
        rebuild();
    }
    return handled;
}

void SftpPickerSheet::restyleSheet() {
    m_dark = AppTheme::isDark();
    const auto &c = AppTheme::colors();
    body()->setStyleSheet(QStringLiteral("#overlayPanel { background: %1; border-top-left-radius: 20px; border-top-right-radius: 20px; }")
                              .arg(AppTheme::css(m_dark ? kDarkSlate : c.surface)));
}

void SftpPickerSheet::buildFrame() {
    restyleSheet();
    const auto &c = AppTheme::colors();
    Kit::clearLayout(bodyLayout());
    bodyLayout()->addWidget(new SheetHandle(this, kSheetHeight, kSheetHeight));

    m_header = new QWidget;
    auto *h = new QHBoxLayout(m_header);
    h->setContentsMargins(20, 4, 20, 12);
    h->setSpacing(12);
    const bool folderMode = m_mode == SftpPickerMode::directory;
    h->addWidget(Kit::iconTile(folderMode ? QStringLiteral("folder_open") : QStringLiteral("insert_drive_file"), c.primary, 22, 44, 12));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = Kit::label(folderMode ? QStringLiteral("Pilih Direktori") : QStringLiteral("Pilih File"), c.onSurface, 17, QFont::Bold);
    title->setObjectName(QStringLiteral("pickerTitle"));
    titles->addWidget(title);
    auto *sub = Kit::styled(new ElidedLabel(m_profile.alias.isEmpty() ? m_profile.host : m_profile.alias), c.onSurfaceVariant, 12);
    sub->setObjectName(QStringLiteral("pickerSubtitle"));
    titles->addWidget(sub);
    h->addLayout(titles, 1);
    m_choose = Kit::filledButton(c.primary, QStringLiteral("check"), QStringLiteral("Pilih Ini"));
    m_choose->setObjectName(QStringLiteral("pickerChoose"));
    connect(m_choose, &QPushButton::clicked, this, &SftpPickerSheet::selectCurrentDir);
    h->addWidget(m_choose);
    bodyLayout()->addWidget(m_header);

    m_pathBar = new QWidget;
    m_pathBar->setObjectName(QStringLiteral("pickerPathBar"));
    m_pathBar->setAttribute(Qt::WA_StyledBackground);
    m_pathBar->setStyleSheet(QStringLiteral("#pickerPathBar { background: %1; border-radius: 10px; }")
                                 .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.05))));
    auto *pathRow = new QHBoxLayout(m_pathBar);
    pathRow->setContentsMargins(6, 4, 10, 4);
    pathRow->setSpacing(6);
    m_back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, QString(), 18);
    m_back->setObjectName(QStringLiteral("pickerBack"));
    connect(m_back, &QPushButton::clicked, this, &SftpPickerSheet::goUp);
    pathRow->addWidget(m_back);
    QWidget *scroll = RemoteEntryViews::pathLine(c.onSurface, &m_pathText);
    m_pathText->setText(m_walk.currentPath);
    m_pathText->setObjectName(QStringLiteral("pickerPath"));
    pathRow->addWidget(scroll, 1);
    m_pathSpinner = new BusySpinner(14, c.primary);
    pathRow->addWidget(m_pathSpinner);
    auto *pathHolder = new QWidget;
    auto *ph = new QHBoxLayout(pathHolder);
    ph->setContentsMargins(16, 0, 16, 8);
    ph->addWidget(m_pathBar);
    bodyLayout()->addWidget(pathHolder);
    bodyLayout()->addWidget(Kit::divider(nullptr, AppTheme::withOpacity(c.outlineVariant, 0.4)));

    m_stack = new QStackedWidget;
    m_connectingView = RemoteEntryViews::connecting(QStringLiteral("Menghubungkan ke server..."));
    const auto failure = RemoteEntryViews::failure(QStringLiteral("cloud_off"), 44, QStringLiteral("Coba Lagi"));
    m_errorText = failure.text;
    m_errorText->setObjectName(QStringLiteral("pickerError"));
    m_retry = failure.retry;
    m_retry->setObjectName(QStringLiteral("pickerRetry"));
    connect(m_retry, &QPushButton::clicked, this, &SftpPickerSheet::connectToServer);
    // A changed host key: forget it, then connect again (the first-contact question).
    m_forgetKey = failure.forgetKey;
    HostKeyForget::offer(m_forgetKey, this, [this] { return m_walk.hostKeyChange; }, [this] { connectToServer(); });
    m_errorView = failure.page;

    auto *empty = Kit::label(QStringLiteral("Direktori kosong"), c.onSurfaceVariant, 13);
    empty->setObjectName(QStringLiteral("pickerEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    m_emptyView = centred(empty);

    RemoteEntryList::Look look;
    look.fileIcon = &SftpPickerSheet::fileIcon;
    look.openIconOnFiles = m_mode == SftpPickerMode::file;
    look.collapseFiles = m_mode == SftpPickerMode::directory;
    m_list = new RemoteEntryList(look);
    m_list->setEntries(m_walk.entries);
    connect(m_list, &RemoteEntryList::entryClicked, this, [this](int i) {
        if (i < m_walk.entries.size()) enter(m_walk.entries.at(i).name, m_walk.entries.at(i).isDirectory());
    });
    for (QWidget *w : {m_connectingView, m_errorView, m_emptyView, static_cast<QWidget *>(m_list)}) m_stack->addWidget(w);
    bodyLayout()->addWidget(m_stack, 1);
}

void SftpPickerSheet::rebuild() {
    const bool settled = !m_walk.connecting && m_walk.error.isEmpty();
    m_choose->setVisible(m_mode == SftpPickerMode::directory && settled);
    m_pathBar->parentWidget()->setVisible(settled);
    m_back->setVisible(m_walk.history.size() > 1);
    m_pathText->setText(m_walk.currentPath);
    m_pathSpinner->setVisible(m_walk.loading);
    m_errorText->setText(m_walk.error);
    m_retry->setEnabled(!m_walk.attemptRunning);
    m_forgetKey->setVisible(m_walk.hostKeyChange.has_value() && !m_walk.attemptRunning);
    if (m_walk.connecting)
        m_stack->setCurrentWidget(m_connectingView);
    else if (!m_walk.error.isEmpty() && m_walk.entries.isEmpty())
        m_stack->setCurrentWidget(m_errorView);
    else if (!m_walk.entries.isEmpty() || m_walk.loading)
        m_stack->setCurrentWidget(m_list);
    else m_stack->setCurrentWidget(m_emptyView);
}
