#include "presentation/widgets/share_sheet_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "platform/url_launcher.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

namespace ShareSheetDialog {

namespace {

QWidget *shareSheetHost(QWidget *host) {
    if (host) return host->window();
    if (QWidget *active = QApplication::activeWindow()) return active;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible()) return w;
    return nullptr;
}

void shareSheetNotice(QWidget *anchor, const QString &text) {
    FloatingMessage::show(anchor, text);
}

void shareSheetSaveCopy(QWidget *dialog, const QString &path) {
    FilePicker::Options options;
    options.startIn = QDir::home().filePath(QFileInfo(path).fileName());
    options.filter = QStringLiteral("JSON (*.json)");
    FilePicker::saveFile(dialog, tr_("share_save_copy"), options).then(dialog, [dialog, path](std::optional<QString> target) {
        if (!target || *target == path) return;
        if (QFile::exists(*target)) QFile::remove(*target);
        QFile source(path);
        if (source.copy(*target))
            shareSheetNotice(dialog, tr_("share_copy_saved"));
        else
            shareSheetNotice(dialog, tr_("share_copy_failed") + QStringLiteral(" ") + source.errorString());
    });
}

const bool shareSheetInstalled = [] {
    ShareSheet::setDefaultBackend([](const ShareSheet::Request &request) { return open(request); });
    return true;
}();

} // namespace

QFuture<void> open(const ShareSheet::Request &request, QWidget *host) {
    (void)shareSheetInstalled;
    QWidget *window = shareSheetHost(host);
    if (!window) return async::ready();
    auto *dialog = new CardDialog(window, 460, QStringLiteral("shareSheetDialog"));
    const auto &c = AppTheme::colors();
    dialog->setTitle(QStringLiteral("share"), request.subject);
    dialog->content()->addWidget(Kit::paragraph(tr_("share_file_written"), c.secondaryText, Kit::pt(10)));
    for (const ShareSheet::SharedFile &file : request.files) {
        auto *row = new QWidget;
        auto *lay = new QHBoxLayout(row);
        lay->setContentsMargins(0, 0, 0, 0);
        auto *name = Kit::paragraph(QDir::toNativeSeparators(file.path), c.mainText, Kit::pt(10), QFont::DemiBold);
        name->setObjectName(QStringLiteral("shareSheetFile"));
        name->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lay->addWidget(name, 1);
        dialog->content()->addWidget(row);
    }
    const QString first = request.files.isEmpty() ? QString() : request.files.first().path;
    QPushButton *folder = Kit::outlinedButton(c.primary, QStringLiteral("folder_open"), tr_("share_open_folder"));
    folder->setObjectName(QStringLiteral("shareSheetOpenFolder"));
    QPushButton *copy = Kit::outlinedButton(c.primary, QStringLiteral("save_alt"), tr_("share_save_copy"));
    copy->setObjectName(QStringLiteral("shareSheetSaveCopy"));
    QPushButton *close = Kit::filledButton(c.primary, QStringLiteral("check"), tr_("share_close"));
    close->setObjectName(QStringLiteral("shareSheetClose"));
    folder->setEnabled(!first.isEmpty());
    copy->setEnabled(!first.isEmpty());
    dialog->actions()->addWidget(folder);
    dialog->actions()->addWidget(copy);
    dialog->actions()->addStretch();
    dialog->actions()->addWidget(close);
    QObject::connect(folder, &QPushButton::clicked, dialog, [dialog, first] {
        try {
            if (!UrlLauncher::open(QUrl::fromLocalFile(QFileInfo(first).absolutePath())))
                shareSheetNotice(dialog, tr_("share_open_failed"));
        } catch (const AppException &e) {
            shareSheetNotice(dialog, e.message());
        }
    });
    QObject::connect(copy, &QPushButton::clicked, dialog, [dialog, first] { shareSheetSaveCopy(dialog, first); });
    QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    auto promise = async::startedPromise<void>();
    const auto finish = [promise] {
        if (!promise->future().isFinished()) promise->finish();
    };
    QObject::connect(dialog, &ModalOverlay::closed, dialog, finish);
    QObject::connect(dialog, &QObject::destroyed, finish); // the window went first
    dialog->open();
    return promise->future();
}

} // namespace ShareSheetDialog
