#include "presentation/screens/vibe_session/vibe_pickers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/ssh/sftp_session.h"
#include "domain/services/ssh/ssh_client.h"
#include "domain/services/ssh/ssh_exception.h"
#include "domain/services/ssh/ssh_login.h"
#include "presentation/screens/vibe_session/vibe_list_rules.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/tap_row.h"

namespace VibePickers {

namespace {
QFont vibePickerMono(int px) {
    QFont f(QStringLiteral("monospace"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(px);
    return f;
}

QWidget *vibePickerHost(QWidget *w) { return w->window() ? w->window() : w; }

// The failure of a finished future as the user reads it (never a password: the layer's
// messages name the host and the step only).
QString vibePickerFailure(const QFuture<void> &f) {
    try {
        QFuture<void>(f).waitForFinished();
    } catch (const SshException &e) {
        return e.stage() == SshException::Stage::KeyResolution ? e.toString() : e.message();
    } catch (const AppException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
    if (f.isCanceled()) return QStringLiteral("cancelled");
    return {};
}
template <typename T> QString vibePickerFailureOf(const QFuture<T> &f) { return vibePickerFailure(QFuture<void>(f)); }
} // namespace

// ---- the field -------------------------------------------------------------------------------

SshProfilePickerField::SshProfilePickerField(QList<SshProfile> hosts, std::optional<QString> selectedId,
                                             std::function<void(const QString &)> onChange, QWidget *parent)
    : QWidget(parent), m_hosts(std::move(hosts)), m_selected(std::move(selectedId)), m_onChange(std::move(onChange)) {
    const auto &c = AppTheme::colors();
    setObjectName(QStringLiteral("vibeSshPickerField"));
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("#vibeSshPickerField { border: 1px solid %1; border-radius: 8px; background: %2; }")
                      .arg(AppTheme::css(c.inputBorderEnabled), AppTheme::css(c.inputFill)));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(12, 5, 10, 6);
    v->setSpacing(0);
    v->addWidget(Kit::label(tr_("addvibe_pick_ssh_profile"), c.inputLabel, 10, QFont::Normal, this));
    auto *h = new QHBoxLayout;
    h->setSpacing(6);
    m_text = new ElidedLabel(QString(), this);
    m_text->setObjectName(QStringLiteral("vibeSshPickerText"));
    h->addWidget(m_text, 1);
    h->addWidget(Kit::iconLabel(QStringLiteral("search"), c.inputIcon, 18, this));
    v->addLayout(h);
    refresh();
}

void SshProfilePickerField::setHosts(QList<SshProfile> hosts, std::optional<QString> selectedId) {
    m_hosts = std::move(hosts);
    m_selected = std::move(selectedId);
    refresh();
}

bool SshProfilePickerField::showsPlaceholder() const {
    return std::none_of(m_hosts.cbegin(), m_hosts.cend(), [this](const SshProfile &h) { return m_selected && h.id == *m_selected; });
}

QString SshProfilePickerField::text() const { return static_cast<ElidedLabel *>(m_text)->fullText(); }

void SshProfilePickerField::refresh() {
    const auto &c = AppTheme::colors();
    auto *label = static_cast<ElidedLabel *>(m_text);
    for (const SshProfile &h : m_hosts)
        if (m_selected && h.id == *m_selected) {
            label->setFullText(fieldText(h));
            Kit::applyStyle(label, c.mainText, 13);
            return;
        }
    label->setFullText(tr_("addvibe_pick_ssh_profile"));
    Kit::applyStyle(label, c.inputHint, 13);
}

SshProfilePickerDialog *SshProfilePickerField::open() {
    auto *dialog = new SshProfilePickerDialog(vibePickerHost(this), m_hosts, m_selected);
    QPointer<SshProfilePickerField> self(this);
    connect(dialog, &SshProfilePickerDialog::chosen, this, [self](const QString &id) {
        if (!self) return;
        if (self->m_onChange) self->m_onChange(id);
    });
    dialog->open();
    return dialog;
}

void SshProfilePickerField::mouseReleaseEvent(QMouseEvent *event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
}

// ---- the profile dialog ----------------------------------------------------------------------

SshProfilePickerDialog::SshProfilePickerDialog(QWidget *host, QList<SshProfile> hosts, std::optional<QString> selectedId)
    : CardDialog(host, 520, QStringLiteral("vibeSshPickerDialog")), m_hosts(std::move(hosts)), m_selected(std::move(selectedId)) {
    const auto &c = AppTheme::colors();
    setSteadyHeight(540);
    QHBoxLayout *title = setTitle(QStringLiteral("terminal"), tr_("addvibe_pick_ssh_profile"));
    QPushButton *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, tr_("addvibe_cancel"), 18);
    close->setObjectName(QStringLiteral("vibeSshPickerClose"));
    connect(close, &QPushButton::clicked, this, [this] { this->close(); });
    title->addStretch(1);
    title->addWidget(close);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("vibeSshPickerSearch"));
    m_search->setPlaceholderText(tr_("addvibe_search_ssh_hint"));
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), c.inputIcon, 16), QLineEdit::LeadingPosition);
    content()->addWidget(m_search);
    auto *rows = new QWidget;
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 4, 0, 0);
    m_rows->setSpacing(2);
    content()->addWidget(rows, 1);
    connect(m_search, &QLineEdit::textChanged, this, [this] { rebuild(); });
    rebuild();
    QTimer::singleShot(0, m_search, [s = QPointer<QLineEdit>(m_search)] {
        if (s) s->setFocus(Qt::PopupFocusReason);
    });
}

QStringList SshProfilePickerDialog::shownIds() const {
    QStringList out;
    for (const SshProfile &h : matching(m_hosts, m_search->text())) out << h.id;
    return out;
}

bool SshProfilePickerDialog::showsNoMatch() const { return shownIds().isEmpty(); }

void SshProfilePickerDialog::choose(const QString &id) {
    Q_EMIT chosen(id);
    close();
}

void SshProfilePickerDialog::rebuild() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_rows, Kit::ClearMode::Detach);
    const QList<SshProfile> shown = matching(m_hosts, m_search->text());
    if (shown.isEmpty()) {
        QLabel *none = Kit::label(tr_("addvibe_no_profile_match"), c.secondaryText, 13, QFont::Normal);
        none->setObjectName(QStringLiteral("vibeSshPickerNoMatch"));
        none->setAlignment(Qt::AlignCenter);
        none->setMinimumHeight(120);
        m_rows->addWidget(none);
        m_rows->addStretch(1);
        return;
    }
    for (const SshProfile &h : shown) {
        const bool selected = m_selected && h.id == *m_selected;
        const QString id = h.id;
        auto *row = new Kit::TapRow([this, id] { choose(id); });
        row->setObjectName(QStringLiteral("vibeSshPickerRow"));
        row->setProperty("sshProfileId", id);
        row->setCursor(Qt::PointingHandCursor);
        row->setAttribute(Qt::WA_StyledBackground);
        row->setStyleSheet(selected ? QStringLiteral("#vibeSshPickerRow { background: %1; border-radius: 8px; }")
                                          .arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.12)))
                                    : QString());
        auto *hl = new QHBoxLayout(row);
        hl->setContentsMargins(10, 6, 10, 6);
        hl->setSpacing(10);
        hl->addWidget(Kit::iconLabel(QStringLiteral("dns"), selected ? c.primary : c.onSurfaceVariant, 20, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *t = new ElidedLabel(h.alias.isEmpty() ? h.username + QLatin1Char('@') + h.host : h.alias, row);
        Kit::applyStyle(t, c.mainText, 13, QFont::Medium);
        texts->addWidget(t);
        auto *sub = new ElidedLabel(QStringLiteral("%1@%2:%3").arg(h.username, h.host).arg(h.port) +
                                        (h.useKey ? QStringLiteral("  ·  key") : QString()),
                                    row);
        sub->setFont(vibePickerMono(11));
        Kit::setTextColor(sub, c.secondaryText);
        texts->addWidget(sub);
        hl->addLayout(texts, 1);
        if (selected) hl->addWidget(Kit::iconLabel(QStringLiteral("check"), c.primary, 18, row));
        m_rows->addWidget(row);
    }
    m_rows->addStretch(1);
}

// ---- the folder dialog -----------------------------------------------------------------------

RemoteFolderPickerDialog::RemoteFolderPickerDialog(QWidget *host, SshProfile profile, QString startPath,
                                                   std::function<void(SshConnectParams &)> adjust)
    : CardDialog(host, 560, QStringLiteral("vibeFolderPickerDialog")), m_profile(std::move(profile)), m_start(std::move(startPath)),
      m_adjust(std::move(adjust)) {
    const auto &c = AppTheme::colors();
    setSteadyHeight(620);
    QHBoxLayout *title = setTitle(QStringLiteral("folder_special"), QStringLiteral("Browse Remote Folder"));
    QPushButton *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, tr_("addvibe_cancel"), 18);
    close->setObjectName(QStringLiteral("vibeFolderClose"));
    connect(close, &QPushButton::clicked, this, [this] { this->close(); });
    title->addStretch(1);
    title->addWidget(close);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(6);
    m_up = Kit::iconButton(QStringLiteral("arrow_upward"), c.onSurfaceVariant, tr_("addvibe_go_up_folder"), 18);
    m_up->setObjectName(QStringLiteral("vibeFolderUp"));
    connect(m_up, &QPushButton::clicked, this, [this] { goUp(); });
    bar->addWidget(m_up);
    auto *path = new ElidedLabel(m_path);
    path->setObjectName(QStringLiteral("vibeFolderPath"));
    path->setFont(vibePickerMono(12));
    Kit::setTextColor(path, c.mainText);
    m_pathLabel = path;
    bar->addWidget(path, 1);
    m_refresh = Kit::iconButton(QStringLiteral("refresh"), c.onSurfaceVariant, QStringLiteral("Refresh"), 18);
    m_refresh->setObjectName(QStringLiteral("vibeFolderRefresh"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { listCurrent(); });
    bar->addWidget(m_refresh);
    content()->addLayout(bar);

    auto *bodyHost = new QWidget;
    m_body = new QVBoxLayout(bodyHost);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    content()->addWidget(bodyHost, 1);

    m_hint = Kit::label(QString(), c.secondaryText, 12);
    m_hint->setObjectName(QStringLiteral("vibeFolderHint"));
    actions()->addWidget(m_hint, 1);
    QPushButton *cancel = Kit::textButton(tr_("addvibe_cancel"));
    cancel->setObjectName(QStringLiteral("vibeFolderCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { this->close(); });
    actions()->addWidget(cancel);
    m_pick = Kit::filledButton(c.primary, QStringLiteral("check"), tr_("addvibe_pick"));
    m_pick->setObjectName(QStringLiteral("vibeFolderPick"));
    connect(m_pick, &QPushButton::clicked, this, [this] { pick(); });
    actions()->addWidget(m_pick);

    connect(this, &ModalOverlay::closed, this, [this] { closeClients(); });
    refresh();
    connectAndList();
}

RemoteFolderPickerDialog::~RemoteFolderPickerDialog() { closeClients(); }

void RemoteFolderPickerDialog::closeClients() {
    // SFTP first, then the connection under it.
    if (auto sftp = std::exchange(m_sftp, nullptr)) {
        auto client = std::exchange(m_client, nullptr);
        sftp->close().then([client] {
            if (client) client->close().onFailed([] {});
        }).onFailed([client] {
            if (client) client->close().onFailed([] {});
        });
    } else if (auto client = std::exchange(m_client, nullptr)) {
        client->close().onFailed([] {});
    }
}

void RemoteFolderPickerDialog::connectAndList() {
    auto done = async::startedPromise<void>();
    m_started = done->future();
    SshConnectParams params =
        SshLogin::record({m_profile.host, m_profile.port, m_profile.username, m_profile.password}, m_profile.toConnectionProfile(),
                         SshPasswordUse::always, SshKeyLoading::afterConnect);
    params.connectTimeoutSeconds = 15;
    params.requestTimeoutMs = 30000;
    if (m_adjust) m_adjust(params);
    auto client = std::make_shared<SshClient>();
    m_client = client;
    QPointer<RemoteFolderPickerDialog> self(this);
    const QFuture<void> login = client->connect(params);
    async::ended(login).then(this, [self, login, client, done] {
        if (!self || self->m_client != client) return done->finish();
        if (const QString failure = vibePickerFailure(login); !failure.isEmpty()) {
            self->showFailure(failure);
            return done->finish();
        }
        const QFuture<std::shared_ptr<SftpSession>> opened = client->openSftp();
        async::ended(opened).then(self, [self, opened, client, done] {
            if (!self || self->m_client != client) return done->finish();
            if (const QString failure = vibePickerFailureOf(opened); !failure.isEmpty()) {
                self->showFailure(failure);
                return done->finish();
            }
            self->m_sftp = QFuture<std::shared_ptr<SftpSession>>(opened).result();
            const QString start = self->m_start.isEmpty() ? QStringLiteral(".") : self->m_start;
            const QFuture<QString> real = self->m_sftp->realpath(start);
            async::ended(real).then(self, [self, real, done] {
                if (!self) return done->finish();
                if (const QString failure = vibePickerFailureOf(real); !failure.isEmpty()) {
                    self->showFailure(failure);
                    return done->finish();
                }
                self->m_path = QFuture<QString>(real).result();
                self->listCurrent().then([done] { done->finish(); });
            });
        });
    });
}

void RemoteFolderPickerDialog::showFailure(const QString &text) {
    m_loading = false;
    m_error = text;
    refresh();
}

QFuture<void> RemoteFolderPickerDialog::listCurrent() {
    if (!m_sftp) return async::ready();
    m_loading = true;
    m_error.clear();
    refresh();
    const quint64 listing = ++m_listing;
    auto done = async::startedPromise<void>();
    const QFuture<QList<SftpEntry>> listed = m_sftp->list(m_path);
    QPointer<RemoteFolderPickerDialog> self(this);
    async::ended(listed).then(this, [self, listed, listing, done] {
        if (self && listing == self->m_listing) {
            if (const QString failure = vibePickerFailureOf(listed); !failure.isEmpty()) {
                self->showFailure(failure);
            } else {
                QList<SftpEntry> folders;
                for (const SftpEntry &e : QFuture<QList<SftpEntry>>(listed).result())
                    if (e.isDirectory() && e.name != QLatin1String(".") && e.name != QLatin1String("..")) folders << e;
                std::stable_sort(folders.begin(), folders.end(),
                                 [](const SftpEntry &a, const SftpEntry &b) { return a.name.toLower() < b.name.toLower(); });
                self->m_entries = folders;
                self->m_loading = false;
                self->refresh();
            }
        }
        done->finish();
    });
    return done->future();
}

QFuture<void> RemoteFolderPickerDialog::navigateTo(const QString &name) {
    m_path = childPath(m_path, name);
    return listCurrent();
}

QFuture<void> RemoteFolderPickerDialog::goUp() {
    if (m_path.isEmpty() || m_path == QLatin1String("/")) return async::ready();
    m_path = parentPath(m_path);
    return listCurrent();
}

bool RemoteFolderPickerDialog::canGoUp() const { return !m_loading && m_path != QLatin1String("/"); }
bool RemoteFolderPickerDialog::canPick() const { return !m_loading && m_error.isEmpty(); }

QStringList RemoteFolderPickerDialog::folderNames() const {
    QStringList out;
    for (const SftpEntry &e : m_entries) out << e.name;
    return out;
}

void RemoteFolderPickerDialog::pick() {
    if (!canPick()) return;
    const QString path = m_path;
    Q_EMIT picked(path);
    close();
}

void RemoteFolderPickerDialog::refresh() {
    const auto &c = AppTheme::colors();
    m_up->setEnabled(canGoUp());
    m_refresh->setEnabled(!m_loading);
    static_cast<ElidedLabel *>(m_pathLabel)->setFullText(m_path);
    m_hint->setText(m_loading ? QStringLiteral("Loading...") : tr_("addvibe_pick_folder_as_path"));
    m_pick->setEnabled(canPick());
    Kit::clearLayout(m_body, Kit::ClearMode::Detach);
    if (m_loading) {
        auto *spinner = new BusySpinner(28, c.primary);
        spinner->setObjectName(QStringLiteral("vibeFolderSpinner"));
        m_body->addStretch(1);
        m_body->addWidget(spinner, 0, Qt::AlignCenter);
        m_body->addStretch(1);
        return;
    }
    if (!m_error.isEmpty()) {
        QLabel *err = Kit::paragraph(QStringLiteral("❌ ") + m_error, c.error, 13);
        err->setObjectName(QStringLiteral("vibeFolderError"));
        err->setAlignment(Qt::AlignCenter);
        m_body->addStretch(1);
        m_body->addWidget(err);
        m_body->addStretch(1);
        return;
    }
    if (m_entries.isEmpty()) {
        QLabel *empty = Kit::label(tr_("addvibe_folder_empty"), c.secondaryText, 13);
        empty->setObjectName(QStringLiteral("vibeFolderEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        m_body->addStretch(1);
        m_body->addWidget(empty);
        m_body->addStretch(1);
        return;
    }
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *list = new QWidget;
    auto *v = new QVBoxLayout(list);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    for (const SftpEntry &e : m_entries) {
        const QString name = e.name;
        auto *row = new Kit::TapRow([this, name] { navigateTo(name); }, list);
        row->setObjectName(QStringLiteral("vibeFolderRow"));
        row->setCursor(Qt::PointingHandCursor);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(8, 7, 8, 7);
        h->setSpacing(10);
        h->addWidget(Kit::iconLabel(QStringLiteral("folder"), c.primary, 18, row));
        auto *n = new ElidedLabel(e.shownName(), row);
        Kit::applyStyle(n, c.mainText, 13);
        h->addWidget(n, 1);
        h->addWidget(Kit::iconLabel(QStringLiteral("chevron_right"), c.secondaryText, 18, row));
        v->addWidget(row);
    }
    v->addStretch(1);
    scroll->setWidget(list);
    m_body->addWidget(scroll, 1);
}

} // namespace VibePickers
