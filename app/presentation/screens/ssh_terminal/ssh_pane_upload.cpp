#include "presentation/screens/ssh_terminal/ssh_pane_upload.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/ssh/sftp_packet.h"
#include "domain/services/ssh/sftp_session.h"
#include "domain/services/ssh/ssh_client.h"
#include "domain/services/ssh/ssh_shell.h"
#include "domain/services/ssh/ssh_terminal_session.h"
#include "presentation/screens/ssh_terminal/ssh_pane_widget.h"
#include "presentation/screens/ssh_terminal/ssh_terminal_text.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/terminal/terminal_view.h"

namespace {

const QColor kRedMessage(0xD3, 0x2F, 0x2F);
const QColor kGreenMessage(0x38, 0x8E, 0x3C);

// Fill and border in the accent; lets every pointer event through to the terminal.
class UploadOverlay : public QWidget {
public:
    UploadOverlay(QColor accent, QWidget *parent) : QWidget(parent), m_accent(accent) {
        setObjectName(QStringLiteral("sshUploadOverlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), AppTheme::withOpacity(m_accent, 0.12));
        p.setPen(QPen(AppTheme::withOpacity(m_accent, 0.8), 2));
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

private:
    QColor m_accent;
};

// The round attach button: black at 55 %, the add-picture icon in the accent.
class AttachButton : public QPushButton {
public:
    AttachButton(QColor accent, QWidget *parent) : QPushButton(parent) {
        setObjectName(QStringLiteral("sshAttachButton"));
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setIcon(MaterialIcons::icon(QStringLiteral("add_photo_alternate"), accent, 22));
        setIconSize(QSize(22, 22));
        setStyleSheet(QStringLiteral("QPushButton { background: rgba(0,0,0,140); border: none; border-radius: 20px; }"));
    }
};

QString errorText(std::exception_ptr e) { return displayMessage(e); }

struct UploadJob {
    std::shared_ptr<SshClient> client;
    std::shared_ptr<SftpSession> sftp;
    QList<std::pair<QString, QString>> items;
    QString folder; // the drops folder's absolute path
    QStringList uploaded;
    int next = 0;
    std::unique_ptr<QFile> file;
    SftpHandle handle;
    quint64 offset = 0;
    QString remote;
};

} // namespace

SshPaneUpload::SshPaneUpload(SshPaneWidget *pane, SshTerminalSession *session) : QObject(pane), m_pane(pane), m_session(session) {
    QWidget *page = pane->terminalView()->parentWidget();
    const QColor accent = pane->accent();
    m_overlay = new UploadOverlay(accent, page);
    auto *v = new QVBoxLayout(m_overlay);
    v->addStretch(1);
    m_overlaySpinner = new BusySpinner(40, accent, m_overlay);
    v->addWidget(m_overlaySpinner, 0, Qt::AlignHCenter);
    m_overlayIcon = Kit::iconLabel(QStringLiteral("cloud_upload"), accent, 44, m_overlay);
    v->addWidget(m_overlayIcon, 0, Qt::AlignHCenter);
    v->addSpacing(8);
    m_overlayTitle = Kit::label(QString(), accent, Kit::pt(14), QFont::Bold, m_overlay);
    m_overlayTitle->setObjectName(QStringLiteral("sshUploadTitle"));
    v->addWidget(m_overlayTitle, 0, Qt::AlignHCenter);
    v->addSpacing(2);
    m_overlayText = Kit::label(QString(), AppTheme::withOpacity(accent, 0.8), Kit::pt(11), QFont::Normal, m_overlay);
    m_overlayText->setObjectName(QStringLiteral("sshUploadText"));
    v->addWidget(m_overlayText, 0, Qt::AlignHCenter);
    v->addStretch(1);
    m_overlay->hide();

    m_attach = new AttachButton(accent, nullptr);
    m_attachSpinner = new BusySpinner(20, accent, m_attach);
    m_attachSpinner->setGeometry(10, 10, 20, 20);
    m_attachSpinner->hide();
    connect(m_attach, &QPushButton::clicked, this, &SshPaneUpload::pickAndUpload);
    pane->setTerminalOverlay(m_attach);

    page->installEventFilter(this);
    TerminalView *view = pane->terminalView();
    view->viewport()->setAcceptDrops(true);
    view->viewport()->installEventFilter(this);
    refreshOverlay();
}

bool SshPaneUpload::eventFilter(QObject *watched, QEvent *event) {
    // While the pane is torn down the viewport still sends events after the overlay has gone.
    if (!m_overlay) return false;
    if (watched == m_overlay->parentWidget()) {
        if (event->type() == QEvent::Resize) m_overlay->setGeometry(m_overlay->parentWidget()->rect());
        return false;
    }
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *e = static_cast<QDragEnterEvent *>(event);
        if (!e->mimeData()->hasUrls()) return false;
        e->acceptProposedAction();
        setDragOver(true);
        return true;
    }
    case QEvent::DragMove: {
        auto *e = static_cast<QDragMoveEvent *>(event);
        if (!e->mimeData()->hasUrls()) return false;
        e->acceptProposedAction();
        return true;
    }
    case QEvent::DragLeave: setDragOver(false); return false;
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        if (!e->mimeData()->hasUrls()) return false;
        setDragOver(false);
        QStringList paths;
        for (const QUrl &url : e->mimeData()->urls())
            if (url.isLocalFile()) paths << url.toLocalFile();
        e->acceptProposedAction();
        uploadDroppedFiles(paths);
        return true;
    }
    default: return false;
    }
}

void SshPaneUpload::setDragOver(bool on) {
    m_dragOver = on;
    refreshOverlay();
}

void SshPaneUpload::setUploading(bool on) {
    m_uploading = on;
    refreshOverlay();
}

void SshPaneUpload::refreshOverlay() {
    m_overlay->setVisible(m_dragOver || m_uploading);
    m_overlay->setGeometry(m_overlay->parentWidget()->rect());
    m_overlay->raise();
    if (m_attach) m_attach->raise();
    m_overlaySpinner->setVisible(m_uploading);
    m_overlayIcon->setVisible(!m_uploading);
    m_overlayTitle->setText(tr_(m_uploading ? "sshterm_uploading" : "sshterm_drop_to_upload"));
    m_overlayText->setText(m_uploading ? QStringLiteral("SFTP → ~/.wrenfel-drops") : tr_("sshterm_sftp_desc"));
    m_attach->setEnabled(!m_uploading);
    m_attachSpinner->setVisible(m_uploading);
    m_attach->setIcon(m_uploading ? QIcon() : MaterialIcons::icon(QStringLiteral("add_photo_alternate"), m_pane ? m_pane->accent() : Qt::white, 22));
}

void SshPaneUpload::uploadDroppedFiles(const QStringList &localPaths) {
    QList<std::pair<QString, QString>> items;
    for (const QString &path : localPaths) {
        const QFileInfo info(path);
        if (!info.isFile()) continue; // folders and vanished entries
        items.append({path.section(QLatin1Char('/'), -1), path});
    }
    uploadFiles(items);
}

void SshPaneUpload::pickAndUpload() {
    if (m_uploading || !m_session || !m_session->isConnected()) return;
    QPointer<SshPaneUpload> self(this);
    FilePicker::openFiles(m_pane, tr_("sshterm_drop_to_upload"))
        .then(this,
              [self](const std::optional<QStringList> &picked) {
                  if (!self || !picked) return; // cancelled
                  QList<std::pair<QString, QString>> items;
                  for (const QString &p : *picked) items.append({QFileInfo(p).fileName(), p});
                  self->uploadFiles(items);
              })
        .onFailed(this, [self](const std::exception &e) {
            if (self && self->m_pane)
                FloatingMessage::show(self->m_pane, tr_("sshterm_picker_failed") + displayMessage(e), 4000, kRedMessage);
        });
}

void SshPaneUpload::uploadFiles(const QList<std::pair<QString, QString>> &items) {
    if (items.isEmpty() || m_uploading || !m_session || !m_session->client() || !m_session->shell() || !m_session->isConnected())
        return;
    for (const auto &item : items) { // an unreadable file drops the batch before anything is sent
        QFile probe(item.second);
        if (!probe.open(QIODevice::ReadOnly)) return;
    }
    setUploading(true);
    auto job = std::make_shared<UploadJob>();
    job->client = m_session->client();
    job->items = items;
    QPointer<SshPaneUpload> self(this);
    QPointer<SshTerminalSession> session = m_session;

    // Ends the batch: closes the SFTP channel, types what was sent, shows the messages.
    auto finish = [self, session, job](const QString &error) {
        if (job->file) job->file.reset();
        if (job->sftp) job->sftp->close().onFailed([] {});
        job->sftp.reset();
        const bool shown = self && self->m_pane;
        if (!error.isEmpty() && shown)
            FloatingMessage::show(self->m_pane, tr_("sshterm_upload_failed") + error, 4000, kRedMessage);
        if (!job->uploaded.isEmpty()) {
            if (session) session->writeToShell(SshTerminalText::typedPaths(job->uploaded).toUtf8());
            if (shown)
                FloatingMessage::show(self->m_pane, QString::number(job->uploaded.size()) + tr_("sshterm_files_inserted"), 2000,
                                      kGreenMessage);
        }
        if (self) {
            self->setUploading(false);
            Q_EMIT self->finished(job->uploaded, error);
        }
    };
    auto fail = [finish](std::exception_ptr e) { finish(errorText(e)); };

    // One file after the other, each in pieces; `step` runs on the UI thread between pieces.
    auto step = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> weakStep = step;
    *step = [self, job, finish, fail, weakStep]() {
        auto again = weakStep.lock();
        if (!again || !self) return;
        if (!job->file) {
            if (job->next >= job->items.size()) return finish(QString());
            const auto &[name, local] = job->items[job->next];
            job->file = std::make_unique<QFile>(local);
            if (!job->file->open(QIODevice::ReadOnly)) return finish(job->file->errorString());
            job->remote = kFolder + QLatin1Char('/') + name;
            job->offset = 0;
            auto opened = job->sftp->open(job->remote, Sftp::OpenWrite | Sftp::OpenCreate | Sftp::OpenTruncate);
            async::ended(opened).then(self, [job, opened, again, fail] {
                try {
                    job->handle = async::take(opened);
                } catch (...) {
                    return fail(std::current_exception());
                }
                (*again)();
            });
            return;
        }
        const QByteArray piece = job->file->read(kPiece);
        if (piece.isEmpty()) {
            if (job->file->error() != QFileDevice::NoError) return finish(job->file->errorString());
            auto closed = job->sftp->close(job->handle);
            async::ended(closed).then(self, [job, closed, again, fail] {
                try {
                    async::take(closed);
                } catch (...) {
                    return fail(std::current_exception());
                }
                job->uploaded << job->folder + QLatin1Char('/') + job->items[job->next].first;
                job->file.reset();
                ++job->next;
                (*again)();
            });
            return;
        }
        auto written = job->sftp->write(job->handle, job->offset, piece);
        job->offset += quint64(piece.size());
        async::ended(written).then(self, [written, again, fail] {
            try {
                async::take(written);
            } catch (...) {
                return fail(std::current_exception());
            }
            (*again)();
        });
    };

    auto opened = job->client->openSftp();
    async::ended(opened).then(this, [job, opened, step, fail, self] {
        try {
            job->sftp = async::take(opened);
        } catch (...) {
            return fail(std::current_exception());
        }
        auto made = job->sftp->mkdir(kFolder);
        async::ended(made).then(self, [job, step, fail, self] {
            // The folder usually exists already: a failure here is no error.
            auto real = job->sftp->realpath(kFolder);
            async::ended(real).then(self, [job, real, step, fail] {
                try {
                    job->folder = async::take(real);
                } catch (...) {
                    return fail(std::current_exception());
                }
                (*step)();
            });
        });
    });
}
