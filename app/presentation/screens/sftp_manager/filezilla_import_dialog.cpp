#include "presentation/screens/sftp_manager/filezilla_import_dialog.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/models/ssh_group.h"
#include "domain/models/ssh_profile.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/label.h"

namespace {

const QColor kFzGreen = AccentColors::kGreen;
const QString kNoFolder = QStringLiteral("(Tanpa Folder)");

QString protocolChipName(const QString &protocol) {
    return protocol == QLatin1String("FTP_TLS") ? QStringLiteral("FTP+TLS") : protocol;
}

QString protocolBadge(const QString &protocol) {
    if (protocol == QLatin1String("SFTP")) return QStringLiteral("SFTP (SSH)");
    if (protocol == QLatin1String("FTPS")) return QStringLiteral("FTPS (TLS)");
    if (protocol == QLatin1String("FTP_TLS")) return QStringLiteral("FTP over TLS");
    return QStringLiteral("FTP");
}

QWidget *guide(const QColor &color, const QString &icon, const QString &title, const QStringList &lines) {
    return ImportSheet::guideBox(QStringLiteral("fzGuideBox"), color, icon, title, 13, lines);
}

// How to export, the passwords and what is imported.
void addGuide(QVBoxLayout *col) {
    const auto &c = AppTheme::colors();
    col->addWidget(guide(QColor(0x3B82F6), QStringLiteral("info"), tr_("sftp_how_to_export"),
                         {tr_("sftp_export_step1"), tr_("sftp_export_step2"), tr_("sftp_export_step3"), tr_("sftp_export_step4"),
                          tr_("sftp_export_step5")}));
    col->addWidget(
        guide(QColor(0xF59E0B), QStringLiteral("lock_open"), tr_("sftp_password_auto_title"), {tr_("sftp_password_auto_body")}));
    col->addWidget(Kit::paragraph(tr_("sftp_what_imported"), c.onSurface, 13, QFont::Bold));
    auto *kinds = new QHBoxLayout;
    kinds->setSpacing(8);
    for (const auto &[icon, text, color] :
         {std::tuple{"check", "sftp_chip_sftp", kFzGreen}, std::tuple{"info", "sftp_chip_ftp", c.onSurfaceVariant}}) {
        auto *chip = new QWidget;
        chip->setObjectName(QStringLiteral("fzKindChip"));
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setStyleSheet(
            QStringLiteral("#fzKindChip { border: 1px solid %1; border-radius: 14px; background: %2; }")
                .arg(AppTheme::css(AppTheme::withOpacity(color, 0.4)), AppTheme::css(AppTheme::withOpacity(color, 0.08))));
        auto *ch = new QHBoxLayout(chip);
        ch->setContentsMargins(10, 4, 12, 4);
        ch->setSpacing(6);
        ch->addWidget(Kit::iconLabel(QLatin1String(icon), color, 16));
        ch->addWidget(Kit::label(tr_(text), color, 12, QFont::DemiBold));
        kinds->addWidget(chip);
    }
    kinds->addStretch(1);
    col->addLayout(kinds);
}

ImportRow rowOf(const FileZillaServerDraft &s) {
    const QString address = s.host + QLatin1Char(':') + QString::number(s.port);
    return {.kind = s.protocol,
            .label = s.name,
            .detail = address,
            .group = s.folder,
            .importable = s.importable,
            .selected = s.selected};
}

// The saves of one run: the store's groups when it started and the folders it gave a group.
struct FzImportRun {
    SshProfileProvider *store = nullptr;
    QList<SshGroup> groups;
    QHash<QString, QString> groupIds; // folder name → group id, for this run
};

QFuture<void> addHost(SshProfileProvider *store, const FileZillaServerDraft &site, const std::optional<QString> &groupId) {
    QFuture<void> saved = store->add(FileZillaImportService::toProfile(site, groupId));
    return async::ended(saved).then(store, [saved, name = site.name] {
        try {
            QFuture<void>(saved).waitForFinished();
        } catch (...) {
            throw AppException(QStringLiteral("\"%1\" tidak tersimpan — %2").arg(name, displayMessage(std::current_exception())));
        }
    });
}

QFuture<void> saveSite(const std::shared_ptr<FzImportRun> &run, const FileZillaServerDraft &site) {
    if (!site.folder) return addHost(run->store, site, std::nullopt);
    const QString folder = *site.folder;
    if (run->groupIds.contains(folder)) return addHost(run->store, site, run->groupIds.value(folder));
    const auto existing =
        std::find_if(run->groups.cbegin(), run->groups.cend(), [&](const SshGroup &g) { return g.name == folder; });
    if (existing != run->groups.cend()) {
        run->groupIds.insert(folder, existing->id);
        return addHost(run->store, site, existing->id);
    }
    SshGroup group = SshGroup::create(folder, SshGroup::kDefaultColor);
    run->groupIds.insert(folder, group.id);
    QFuture<void> made = run->store->addGroup(group);
    SshProfileProvider *store = run->store;
    return async::ended(made)
        .then(
            store,
            [store, made, site, folder, id = group.id] {
                try {
                    QFuture<void>(made).waitForFinished();
                } catch (...) {
                    throw AppException(
                        QStringLiteral("grup \"%1\" tidak tersimpan — %2").arg(folder, displayMessage(std::current_exception())));
                }
                return addHost(store, site, id);
            })
        .unwrap();
}

QFuture<ImportOutcome> importSiteRows(SshProfileProvider &store, const QList<ImportRow> &rows) {
    auto run = std::make_shared<FzImportRun>();
    run->store = &store;
    run->groups = store.sshGroups();
    return ImportSheet::importRows(
        &store, rows, [run](const ImportRow &row) { return saveSite(run, row.draftAs<FileZillaServerDraft>()); },
        [](int saved, std::exception_ptr error) {
            return QStringLiteral("Import berhenti setelah %1 server: %2").arg(saved).arg(displayMessage(error));
        });
}

} // namespace

QFuture<FileZillaImportDialog::Outcome> FileZillaImportDialog::importSites(SshProfileProvider &store,
                                                                           const QList<FileZillaServerDraft> &sites) {
    return importSiteRows(store, *rowsOf(std::optional(sites), rowOf));
}

ImportSheet::Spec FileZillaImportDialog::specFor(FileZillaImportDialog *self) {
    Spec spec;
    spec.names = QStringLiteral("fz");
    spec.texts = {.title = tr_("sftp_import_filezilla"), .subtitle = tr_("sftp_fz_subtitle"),
                  .selectAll = tr_("sftp_select_all"), .deselectAll = tr_("sftp_deselect_all"), .all = tr_("sftp_all"),
                  .cancel = tr_("sftp_cancel"), .pick = tr_("sftp_pick_xml"), .retry = tr_("sftp_try_again"),
                  .nothingFound = tr_("sftp_fz_no_servers"), .done = tr_("sftp_done_btn"),
                  .doneNote = tr_("sftp_saved_to_manager"), .noGroup = kNoFolder, .skip = tr_("sftp_skip")};
    spec.texts.count = [](int selected, int total) {
        return QString::number(selected) + QLatin1Char(' ') + tr_("sftp_selected_of") + QLatin1Char(' ') +
               trCount_(total, "sftp_server_word");
    };
    spec.texts.importButton = [](int selected) {
        return tr_("sftp_import_word") + QLatin1Char(' ') + QString::number(selected) + QLatin1Char(' ') +
               tr_("sftp_server_word");
    };
    spec.texts.result = [](int saved) { return trCount_(saved, "sftp_servers_imported_ok"); };
    spec.look = {.size = QSize(600, 680), .accent = kFzGreen};
    spec.kind = [](const QString &protocol) {
        const bool sftp = protocol == QLatin1String("SFTP");
        return Kind{protocolChipName(protocol), protocolBadge(protocol),
                    sftp ? QStringLiteral("terminal") : QStringLiteral("cloud"), kFzGreen};
    };
    spec.intro = addGuide;
    // The protocol and the address, then how the site logs on; never the password itself.
    spec.detail = [self](QVBoxLayout *texts, const ImportRow &row, const RowPaint &paint) {
        const auto &s = row.draftAs<FileZillaServerDraft>();
        QHBoxLayout *line = self->tagLine(texts, row, paint);
        if (s.useKey) {
            line->addWidget(Kit::iconLabel(QStringLiteral("key"), paint.muted, 13));
        } else if (!s.password.isEmpty()) {
            auto *lock = Kit::iconLabel(QStringLiteral("lock_open"), kFzGreen, 13);
            lock->setObjectName(QStringLiteral("fzHasPassword"));
            line->addWidget(lock);
        }
        line->addStretch(1);
    };
    spec.pick = [self] {
        return FileZillaImportService::pickAndParse(FilePicker::openFile(self, tr_("sftp_import_filezilla")))
            .then([](const std::optional<QList<FileZillaServerDraft>> &sites) { return rowsOf(sites, rowOf); });
    };
    spec.errorText = [](std::exception_ptr error) { return stripExceptionPrefix(exceptionText(error)); };
    spec.import = [](const QList<ImportRow> &rows) -> std::optional<QFuture<ImportOutcome>> {
        if (!StoreRegistry::current()) return std::nullopt;
        return importSiteRows(stores<SshProfileProvider>(), rows);
    };
    return spec;
}

FileZillaImportDialog::FileZillaImportDialog(QWidget *host) : ImportSheet(host, specFor(this)) {
    setObjectName(QStringLiteral("fileZillaImportDialog"));
}
