#include "presentation/screens/sftp_manager/filezilla_import_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/models/ssh_group.h"
#include "domain/models/ssh_profile.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/panel_parts.h"

namespace {

const QColor kFzGreen = AccentColors::kGreen;
const QString kNoFolder = QStringLiteral("(Tanpa Folder)");

QString fzText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

QWidget *guideBox(const QColor &color, const QString &icon, const QString &title, const QStringList &lines) {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("fzGuideBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#fzGuideBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                           .arg(AppTheme::css(AppTheme::withOpacity(color, 0.08)), AppTheme::css(AppTheme::withOpacity(color, 0.3))));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(6);
    auto *h = new QHBoxLayout;
    h->addWidget(Kit::iconLabel(icon, color, 18));
    h->addWidget(Kit::paragraph(title, color, 13, QFont::Bold), 1);
    col->addLayout(h);
    for (const QString &l : lines) col->addWidget(Kit::paragraph(l, c.onSurface, 12));
    return box;
}

struct ImportRun {
    SshProfileProvider *store = nullptr;
    QList<FileZillaServerDraft> sites;
    QList<SshGroup> groups; // the store's groups when the run started
    QHash<QString, QString> groupIds; // folder name → group id, for this run
    int next = 0;
    FileZillaImportDialog::Outcome outcome;
    std::shared_ptr<QPromise<FileZillaImportDialog::Outcome>> done;
};

void finishRun(const std::shared_ptr<ImportRun> &run) {
    run->done->addResult(run->outcome);
    run->done->finish();
}

void importNext(const std::shared_ptr<ImportRun> &run);

void addHost(const std::shared_ptr<ImportRun> &run, const FileZillaServerDraft &site, const std::optional<QString> &groupId) {
    QFuture<void> saved = run->store->add(FileZillaImportService::toProfile(site, groupId));
    async::ended(saved).then(run->store, [run, saved, name = site.name] {
        try {
            QFuture<void>(saved).waitForFinished();
        } catch (...) {
            run->outcome.failure = QStringLiteral("Import berhenti setelah %1 server: \"%2\" tidak tersimpan — %3")
                                       .arg(run->outcome.saved)
                                       .arg(name, displayMessage(std::current_exception()));
            finishRun(run);
            return;
        }
        ++run->outcome.saved;
        importNext(run);
    });
}

void importNext(const std::shared_ptr<ImportRun> &run) {
    while (run->next < run->sites.size() && !(run->sites.at(run->next).selected && run->sites.at(run->next).importable)) ++run->next;
    if (run->next >= run->sites.size()) {
        finishRun(run);
        return;
    }
    const FileZillaServerDraft site = run->sites.at(run->next++);
    if (!site.folder) {
        addHost(run, site, std::nullopt);
        return;
    }
    const QString folder = *site.folder;
    if (run->groupIds.contains(folder)) {
        addHost(run, site, run->groupIds.value(folder));
        return;
    }
    const auto existing = std::find_if(run->groups.cbegin(), run->groups.cend(), [&](const SshGroup &g) { return g.name == folder; });
    if (existing != run->groups.cend()) {
        run->groupIds.insert(folder, existing->id);
        addHost(run, site, existing->id);
        return;
    }
    SshGroup group = SshGroup::create(folder, SshGroup::kDefaultColor);
    run->groupIds.insert(folder, group.id);
    QFuture<void> made = run->store->addGroup(group);
    async::ended(made).then(run->store, [run, made, site, folder, id = group.id] {
        try {
            QFuture<void>(made).waitForFinished();
        } catch (...) {
            run->outcome.failure = QStringLiteral("Import berhenti setelah %1 server: grup \"%2\" tidak tersimpan — %3")
                                       .arg(run->outcome.saved)
                                       .arg(folder, displayMessage(std::current_exception()));
            finishRun(run);
            return;
        }
        addHost(run, site, id);
    });
}

} // namespace

QFuture<FileZillaImportDialog::Outcome> FileZillaImportDialog::importSites(SshProfileProvider &store,
                                                                           const QList<FileZillaServerDraft> &sites) {
    auto run = std::make_shared<ImportRun>();
    run->store = &store;
    run->sites = sites;
    run->groups = store.sshGroups();
    run->done = async::startedPromise<Outcome>();
    QFuture<Outcome> result = run->done->future();
    importNext(run);
    return result;
}

FileZillaImportDialog::FileZillaImportDialog(QWidget *host) : OverlayPanel(host, Placement::centred, QSize(600, 680), 0.5, 24) {
    setObjectName(QStringLiteral("fileZillaImportDialog"));
    m_headerBox = new QWidget;
    m_chips = new QWidget;
    m_body = new QWidget;
    m_footer = new QWidget;
    new QVBoxLayout(m_headerBox);
    new QHBoxLayout(m_chips);
    new QVBoxLayout(m_body);
    new QHBoxLayout(m_footer);
    for (QWidget *w : {m_headerBox, m_chips, m_body, m_footer}) w->layout()->setContentsMargins(0, 0, 0, 0);
    bodyLayout()->addWidget(m_headerBox);
    m_chipScroll = new QScrollArea;
    m_chipScroll->setObjectName(QStringLiteral("fzChipScroll"));
    m_chipScroll->setFrameShape(QFrame::NoFrame);
    m_chipScroll->setWidgetResizable(true);
    m_chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_chipScroll->viewport()->setAutoFillBackground(false);
    m_chips->setAutoFillBackground(false);
    m_chipScroll->setWidget(m_chips);
    bodyLayout()->addWidget(m_chipScroll);
    bodyLayout()->addWidget(m_body, 1);
    bodyLayout()->addWidget(Kit::divider(nullptr, AppTheme::withOpacity(AppTheme::colors().outlineVariant, 0.5)));
    bodyLayout()->addWidget(m_footer);
    rebuild();
    open();
}

int FileZillaImportDialog::selectedCount() const {
    if (!m_servers) return 0;
    return int(std::count_if(m_servers->begin(), m_servers->end(), [](const auto &s) { return s.selected && s.importable; }));
}

QList<FileZillaServerDraft> FileZillaImportDialog::filtered() const {
    QList<FileZillaServerDraft> out;
    if (!m_servers) return out;
    for (const auto &s : *m_servers)
        if (m_filter == QLatin1String("ALL") || s.protocol == m_filter) out << s;
    return out;
}

QList<QPair<QString, int>> FileZillaImportDialog::protocolCounts() const {
    QList<QPair<QString, int>> out;
    if (!m_servers) return out;
    for (const auto &s : *m_servers) {
        auto it = std::find_if(out.begin(), out.end(), [&](const auto &p) { return p.first == s.protocol; });
        if (it == out.end()) out << qMakePair(s.protocol, 1);
        else ++it->second;
    }
    return out;
}

QString FileZillaImportDialog::protocolChipName(const QString &protocol) {
    return protocol == QLatin1String("FTP_TLS") ? QStringLiteral("FTP+TLS") : protocol;
}

QString FileZillaImportDialog::protocolBadge(const QString &protocol) {
    if (protocol == QLatin1String("SFTP")) return QStringLiteral("SFTP (SSH)");
    if (protocol == QLatin1String("FTPS")) return QStringLiteral("FTPS (TLS)");
    if (protocol == QLatin1String("FTP_TLS")) return QStringLiteral("FTP over TLS");
    return QStringLiteral("FTP");
}

void FileZillaImportDialog::rebuild() {
    buildHeader();
    buildChips();
    buildBody();
    buildFooter();
}

void FileZillaImportDialog::buildHeader() {
    const auto &c = AppTheme::colors();
    PanelParts::discard(m_headerBox->layout());
    auto *band = new QWidget;
    band->setObjectName(QStringLiteral("fzHeader"));
    band->setAttribute(Qt::WA_StyledBackground);
    band->setStyleSheet(QStringLiteral("#fzHeader { background: %1; border-bottom: 1px solid %2; border-top-left-radius: 24px; "
                                       "border-top-right-radius: 24px; }")
                            .arg(AppTheme::css(AppTheme::withOpacity(kFzGreen, 0.08)), AppTheme::css(AppTheme::withOpacity(kFzGreen, 0.2))));
    auto *h = new QHBoxLayout(band);
    h->setContentsMargins(18, 14, 10, 14);
    h->setSpacing(12);
    h->addWidget(Kit::iconTile(QStringLiteral("upload_file"), kFzGreen, 22, 40, 10));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(Kit::paragraph(fzText("sftp_import_filezilla"), c.onSurface, 16, QFont::Bold));
    titles->addWidget(Kit::paragraph(fzText("sftp_fz_subtitle"), c.onSurfaceVariant, 11));
    h->addLayout(titles, 1);
    if (m_servers && !m_done) {
        for (auto [key, name, slot] : {std::tuple{"sftp_select_all", "fzSelectAll", &FileZillaImportDialog::selectAll},
                                       std::tuple{"sftp_deselect_all", "fzDeselectAll", &FileZillaImportDialog::deselectAll}}) {
            auto *b = new QPushButton(Kit::buttonText(fzText(key)));
            b->setObjectName(QLatin1String(name));
            b->setCursor(Qt::PointingHandCursor);
            b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; font-size: 11px; "
                                            "font-weight: bold; padding: 4px 6px; }")
                                 .arg(AppTheme::css(kFzGreen)));
            connect(b, &QPushButton::clicked, this, slot);
            h->addWidget(b);
        }
    }
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("fzClose"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(MaterialIcons::icon(QStringLiteral("close"), c.onSurfaceVariant, 20));
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    h->addWidget(close);
    m_headerBox->layout()->addWidget(band);
}

void FileZillaImportDialog::buildChips() {
    const auto &c = AppTheme::colors();
    PanelParts::discard(m_chips->layout());
    const auto counts = protocolCounts();
    const bool show = m_servers && !m_done && counts.size() > 1;
    m_chipScroll->setVisible(show);
    if (!show) return;
    auto *row = static_cast<QHBoxLayout *>(m_chips->layout());
    row->setContentsMargins(16, 10, 16, 4);
    row->setSpacing(8);
    QList<QPair<QString, QString>> chips;
    chips << qMakePair(QStringLiteral("ALL"), fzText("sftp_all") + QStringLiteral(" (") + QString::number(m_servers->size()) + ')');
    for (const auto &[protocol, n] : counts)
        chips << qMakePair(protocol, protocolChipName(protocol) + QStringLiteral(" (") + QString::number(n) + ')');
    for (const auto &[key, label] : chips) {
        const bool on = m_filter == key;
        auto *b = new QPushButton(Kit::buttonText(label));
        b->setObjectName(QStringLiteral("fzChip"));
        b->setProperty("key", key);
        b->setProperty("selected", on);
        b->setCursor(Qt::PointingHandCursor);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 15px; "
                                        "padding: 0 12px; font-size: 12px; min-height: 30px; max-height: 30px; %4 }")
                             .arg(AppTheme::css(on ? kFzGreen : c.surfaceContainerLow), AppTheme::css(on ? QColor(Qt::white) : c.onSurface),
                                  AppTheme::css(on ? kFzGreen : AppTheme::withOpacity(c.outlineVariant, 0.4)),
                                  on ? QStringLiteral("font-weight: bold;") : QString()));
        connect(b, &QPushButton::clicked, this, [this, key = key] { setFilter(key); });
        row->addWidget(b);
    }
    row->addStretch(1);
    const int bar = m_chipScroll->horizontalScrollBar()->sizeHint().height();
    m_chipScroll->setFixedHeight(10 + 32 + 4 + bar);
}

void FileZillaImportDialog::buildBody() {
    const auto &c = AppTheme::colors();
    auto *layout = static_cast<QVBoxLayout *>(m_body->layout());
    PanelParts::discard(layout);
    auto centred = [&](QWidget *w) {
        auto *holder = new QWidget;
        auto *v = new QVBoxLayout(holder);
        v->setContentsMargins(32, 24, 32, 24);
        v->addStretch(1);
        v->addWidget(w);
        v->addStretch(1);
        layout->addWidget(holder, 1);
    };
    if (m_done) {
        auto *panel = new QWidget;
        panel->setObjectName(QStringLiteral("fzDone"));
        auto *v = new QVBoxLayout(panel);
        v->setSpacing(10);
        auto *icon = Kit::iconTile(QStringLiteral("check_circle"), kFzGreen, 48, 80, 40);
        v->addWidget(icon, 0, Qt::AlignHCenter);
        auto *line = Kit::paragraph(QString::number(m_importedCount) + QLatin1Char(' ') + fzText("sftp_servers_imported_ok"), c.onSurface,
                                    15, QFont::Bold);
        line->setObjectName(QStringLiteral("fzResult"));
        line->setAlignment(Qt::AlignCenter);
        v->addWidget(line);
        auto *saved = Kit::paragraph(fzText("sftp_saved_to_manager"), c.onSurfaceVariant, 12);
        saved->setAlignment(Qt::AlignCenter);
        v->addWidget(saved);
        if (!m_importFailure.isEmpty()) {
            auto *failure = Kit::paragraph(m_importFailure, c.error, 12);
            failure->setObjectName(QStringLiteral("fzImportFailure"));
            failure->setAlignment(Qt::AlignCenter);
            failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
            v->addWidget(failure);
        }
        centred(panel);
        return;
    }
    if (m_busy) {
        auto *spinner = new QWidget;
        auto *sv = new QHBoxLayout(spinner);
        sv->addStretch(1);
        sv->addWidget(new BusySpinner(32, kFzGreen));
        sv->addStretch(1);
        centred(spinner);
        return;
    }
    if (!m_error.isEmpty()) {
        auto *panel = new QWidget;
        auto *v = new QVBoxLayout(panel);
        v->setSpacing(12);
        v->addWidget(Kit::iconLabel(QStringLiteral("error"), c.error, 40), 0, Qt::AlignHCenter);
        auto *m = Kit::paragraph(m_error, c.error, 13);
        m->setObjectName(QStringLiteral("fzError"));
        m->setAlignment(Qt::AlignCenter);
        m->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(m);
        auto *retry = Kit::outlinedButton(kFzGreen, QStringLiteral("folder_open"), fzText("sftp_try_again"));
        retry->setObjectName(QStringLiteral("fzRetry"));
        connect(retry, &QPushButton::clicked, this, &FileZillaImportDialog::pickFile);
        v->addWidget(retry, 0, Qt::AlignHCenter);
        centred(panel);
        return;
    }
    QVBoxLayout *col = nullptr;
    QScrollArea *scroll = PanelParts::scrollColumn(QStringLiteral("fzList"), &col, QMargins(16, 12, 16, 12), 10);
    if (!m_servers) {
        col->addWidget(guideBox(QColor(0x3B82F6), QStringLiteral("info"), fzText("sftp_how_to_export"),
                                {fzText("sftp_export_step1"), fzText("sftp_export_step2"), fzText("sftp_export_step3"),
                                 fzText("sftp_export_step4"), fzText("sftp_export_step5")}));
        col->addWidget(guideBox(QColor(0xF59E0B), QStringLiteral("lock_open"), fzText("sftp_password_auto_title"),
                                {fzText("sftp_password_auto_body")}));
        col->addWidget(Kit::paragraph(fzText("sftp_what_imported"), c.onSurface, 13, QFont::Bold));
        auto *kinds = new QHBoxLayout;
        kinds->setSpacing(8);
        for (const auto &[icon, text, color] : {std::tuple{"check", "sftp_chip_sftp", kFzGreen},
                                                std::tuple{"info", "sftp_chip_ftp", c.onSurfaceVariant}}) {
            auto *chip = new QWidget;
            chip->setObjectName(QStringLiteral("fzKindChip"));
            chip->setAttribute(Qt::WA_StyledBackground);
            chip->setStyleSheet(QStringLiteral("#fzKindChip { border: 1px solid %1; border-radius: 14px; background: %2; }")
                                    .arg(AppTheme::css(AppTheme::withOpacity(color, 0.4)), AppTheme::css(AppTheme::withOpacity(color, 0.08))));
            auto *ch = new QHBoxLayout(chip);
            ch->setContentsMargins(10, 4, 12, 4);
            ch->setSpacing(6);
            ch->addWidget(Kit::iconLabel(QLatin1String(icon), color, 16));
            ch->addWidget(Kit::label(fzText(text), color, 12, QFont::DemiBold));
            kinds->addWidget(chip);
        }
        kinds->addStretch(1);
        col->addLayout(kinds);
    } else {
        // Buckets by folder name in code-unit order, sites without folder last; file order inside.
        QMap<QString, QList<int>> buckets;
        QList<int> unfiled;
        for (int i = 0; i < m_servers->size(); ++i) {
            const auto &s = m_servers->at(i);
            if (m_filter != QLatin1String("ALL") && s.protocol != m_filter) continue;
            if (s.folder) buckets[*s.folder] << i;
            else unfiled << i;
        }
        QList<QPair<QString, QList<int>>> ordered;
        for (auto it = buckets.cbegin(); it != buckets.cend(); ++it) ordered << qMakePair(it.key(), it.value());
        if (!unfiled.isEmpty()) ordered << qMakePair(kNoFolder, unfiled);
        for (const auto &[bucket, indexes] : ordered) {
            auto *gh = new QHBoxLayout;
            gh->setSpacing(6);
            gh->addWidget(Kit::iconLabel(QStringLiteral("folder"), c.onSurfaceVariant, 14));
            auto *name = Kit::label(bucket, c.onSurfaceVariant, 11, QFont::Bold);
            name->setObjectName(QStringLiteral("fzBucketName"));
            gh->addWidget(name);
            gh->addWidget(Kit::label(QStringLiteral("(") + QString::number(indexes.size()) + ')', c.onSurfaceVariant, 11));
            gh->addStretch(1);
            col->addLayout(gh);
            for (int i : indexes) {
                const auto &s = m_servers->at(i);
                auto *tile = new QPushButton;
                tile->setObjectName(QStringLiteral("fzServerTile"));
                tile->setProperty("serverIndex", i);
                tile->setCursor(s.importable ? Qt::PointingHandCursor : Qt::ArrowCursor);
                tile->setStyleSheet(
                    QStringLiteral("QPushButton { background: %1; border: %2px solid %3; border-radius: 12px; min-height: 44px; }")
                        .arg(AppTheme::css(s.importable ? c.surfaceContainerLow : AppTheme::withOpacity(c.surfaceContainerLow, 0.5)),
                             s.importable && s.selected ? QStringLiteral("1.5") : QStringLiteral("1"),
                             AppTheme::css(s.importable && s.selected ? AppTheme::withOpacity(kFzGreen, 0.6)
                                                                      : AppTheme::withOpacity(c.outlineVariant, 0.2))));
                auto *h = new QHBoxLayout(tile);
                h->setContentsMargins(10, 6, 10, 6);
                h->setSpacing(10);
                const QColor muted = AppTheme::withOpacity(c.onSurfaceVariant, 0.6);
                h->addWidget(Kit::iconTile(s.importable ? QStringLiteral("terminal") : QStringLiteral("cloud"),
                                           s.importable ? kFzGreen : muted, 18, 32, 8, nullptr,
                                           s.importable ? AppTheme::withOpacity(kFzGreen, 0.12) : c.surfaceContainerHighest));
                auto *texts = new QVBoxLayout;
                texts->setSpacing(2);
                auto *title = new QLabel;
                title->setObjectName(QStringLiteral("fzServerName"));
                title->setAttribute(Qt::WA_TransparentForMouseEvents);
                QFont tf = Kit::bodyFont(13, s.importable ? QFont::DemiBold : QFont::Normal);
                tf.setStrikeOut(!s.importable);
                title->setFont(tf);
                title->setText(QFontMetrics(tf).elidedText(s.name, Qt::ElideRight, 360));
                Kit::setTextColor(title, s.importable ? c.onSurface : muted);
                texts->addWidget(title);
                auto *sub = new QHBoxLayout;
                sub->setSpacing(6);
                auto *badge = Kit::badge(protocolBadge(s.protocol), s.importable ? kFzGreen : muted, 10, QFont::Bold);
                badge->setObjectName(QStringLiteral("fzProtocolBadge"));
                badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
                sub->addWidget(badge);
                auto *address = Kit::label(s.host + QLatin1Char(':') + QString::number(s.port), muted, 11);
                address->setObjectName(QStringLiteral("fzAddress"));
                sub->addWidget(address);
                if (s.useKey) sub->addWidget(Kit::iconLabel(QStringLiteral("key"), muted, 13));
                else if (!s.password.isEmpty()) {
                    auto *lock = Kit::iconLabel(QStringLiteral("lock_open"), kFzGreen, 13);
                    lock->setObjectName(QStringLiteral("fzHasPassword"));
                    sub->addWidget(lock);
                }
                sub->addStretch(1);
                texts->addLayout(sub);
                h->addLayout(texts, 1);
                if (s.importable) {
                    auto *check = new QCheckBox;
                    check->setObjectName(QStringLiteral("fzCheck"));
                    check->setChecked(s.selected);
                    connect(check, &QCheckBox::toggled, this, [this, i](bool on) {
                        if (!m_servers || i >= m_servers->size()) return;
                        (*m_servers)[i].selected = on;
                        QMetaObject::invokeMethod(this, &FileZillaImportDialog::rebuild, Qt::QueuedConnection);
                    });
                    h->addWidget(check);
                    connect(tile, &QPushButton::clicked, this, [this, i] { toggleServer(i); });
                } else {
                    auto *skip = Kit::label(fzText("sftp_skip"), muted, 11, QFont::DemiBold);
                    skip->setObjectName(QStringLiteral("fzSkip"));
                    h->addWidget(skip);
                }
                col->addWidget(tile);
            }
        }
    }
    col->addStretch(1);
    layout->addWidget(scroll, 1);
}

void FileZillaImportDialog::buildFooter() {
    const auto &c = AppTheme::colors();
    auto *row = static_cast<QHBoxLayout *>(m_footer->layout());
    PanelParts::discard(row);
    row->setContentsMargins(16, 10, 16, 14);
    row->setSpacing(10);
    if (m_servers && !m_done) {
        auto *count = Kit::label(QString::number(selectedCount()) + QLatin1Char(' ') + fzText("sftp_selected_of") + QLatin1Char(' ') +
                                     QString::number(m_servers->size()) + QLatin1Char(' ') + fzText("sftp_server_word"),
                                 c.onSurfaceVariant, 12);
        count->setObjectName(QStringLiteral("fzCount"));
        row->addWidget(count);
    }
    row->addStretch(1);
    if (!m_done) {
        auto *cancel = new QPushButton(Kit::buttonText(fzText("sftp_cancel")));
        cancel->setObjectName(QStringLiteral("fzCancel"));
        cancel->setCursor(Qt::PointingHandCursor);
        cancel->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; padding: 8px 12px; }")
                                  .arg(AppTheme::css(c.onSurfaceVariant)));
        connect(cancel, &QPushButton::clicked, this, &QWidget::close);
        row->addWidget(cancel);
    }
    m_main = new QPushButton;
    m_main->setObjectName(QStringLiteral("fzMain"));
    m_main->setCursor(Qt::PointingHandCursor);
    QString icon;
    if (m_done) {
        icon = QStringLiteral("check");
        m_main->setText(Kit::buttonText(fzText("sftp_done_btn")));
        connect(m_main, &QPushButton::clicked, this, &QWidget::close);
    } else if (!m_servers) {
        icon = QStringLiteral("folder_open");
        m_main->setText(Kit::buttonText(fzText("sftp_pick_xml")));
        m_main->setEnabled(!m_busy);
        connect(m_main, &QPushButton::clicked, this, &FileZillaImportDialog::pickFile);
    } else {
        icon = QStringLiteral("download");
        m_main->setText(Kit::buttonText(fzText("sftp_import_word") + QLatin1Char(' ') + QString::number(selectedCount()) + QLatin1Char(' ') +
                                        fzText("sftp_server_word")));
        m_main->setEnabled(!m_busy && selectedCount() > 0);
        connect(m_main, &QPushButton::clicked, this, &FileZillaImportDialog::doImport);
    }
    if (m_busy && !m_done) {
        auto *spin = new BusySpinner(16, Qt::white, m_main);
        spin->move(14, 12);
    } else {
        m_main->setIcon(MaterialIcons::icon(icon, Qt::white, 18));
    }
    m_main->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 20px; min-height: 40px; "
                                         "padding: 0 18px; %3 font-weight: bold; } QPushButton:disabled { background: %2; }")
                              .arg(AppTheme::css(kFzGreen), AppTheme::css(AppTheme::withOpacity(kFzGreen, 0.35)),
                                   m_busy && !m_done ? QStringLiteral("padding-left: 38px;") : QString()));
    row->addWidget(m_main);
}

void FileZillaImportDialog::pickFile() {
    if (m_busy) return;
    m_busy = true;
    m_error.clear();
    rebuild();
    auto parsed = FileZillaImportService::pickAndParse(FilePicker::openFile(this, fzText("sftp_import_filezilla")));
    async::ended(parsed).then(this, [this, parsed] {
        m_busy = false;
        try {
            QFuture<std::optional<QList<FileZillaServerDraft>>> done(parsed);
            done.waitForFinished();
            const auto servers = done.resultCount() > 0 ? done.result() : std::nullopt;
            if (servers && servers->isEmpty()) m_error = fzText("sftp_fz_no_servers");
            else if (servers) m_servers = *servers;
        } catch (...) {
            m_error = stripExceptionPrefix(exceptionText(std::current_exception()));
        }
        rebuild();
    });
}

void FileZillaImportDialog::doImport() {
    if (!m_servers || m_busy || !StoreRegistry::current()) return;
    m_busy = true;
    rebuild();
    auto outcome = importSites(stores<SshProfileProvider>(), *m_servers);
    async::ended(outcome).then(this, [this, outcome] {
        const Outcome o = QFuture<Outcome>(outcome).result();
        m_busy = false;
        m_done = true;
        m_importedCount = o.saved;
        m_importFailure = o.failure;
        rebuild();
    });
}

void FileZillaImportDialog::selectAll() {
    if (!m_servers) return;
    for (auto &s : *m_servers)
        if (s.importable) s.selected = true;
    rebuild();
}

void FileZillaImportDialog::deselectAll() {
    if (!m_servers) return;
    for (auto &s : *m_servers) s.selected = false;
    rebuild();
}

void FileZillaImportDialog::setFilter(const QString &key) {
    m_filter = key;
    rebuild();
}

void FileZillaImportDialog::toggleServer(int index) {
    if (!m_servers || index < 0 || index >= m_servers->size() || !(*m_servers)[index].importable) return;
    (*m_servers)[index].selected = !(*m_servers)[index].selected;
    rebuild();
}
