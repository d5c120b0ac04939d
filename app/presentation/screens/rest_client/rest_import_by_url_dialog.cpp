#include "presentation/screens/rest_client/rest_import_by_url_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/services/api_workspace/collection_share_service.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/screens/rest_client/rest_client_style.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/label.h"

RestImportByUrlDialog::RestImportByUrlDialog(QWidget *host, ApiWorkspaceProvider &store)
    : CardDialog(host, 460, QStringLiteral("restImportByUrlDialog")), m_store(store), m_host(host) {
    const auto &c = AppTheme::colors();
    setTitle(QStringLiteral("link"), tr_("rest_import_by_url"));
    content()->addWidget(Kit::paragraph(tr_("rest_paste_share_url"), c.onSurfaceVariant, 12));
    auto *fieldRow = new QWidget;
    auto *fh = new QHBoxLayout(fieldRow);
    fh->setContentsMargins(0, 0, 0, 0);
    fh->addWidget(Kit::iconLabel(QStringLiteral("link"), c.onSurfaceVariant, 18, fieldRow));
    m_field = new QLineEdit(fieldRow);
    m_field->setObjectName(QStringLiteral("restImportUrlField"));
    m_field->setPlaceholderText(QStringLiteral("https://dpaste.com/ABCD1234.txt"));
    m_field->setFont(AppTheme::monospaceFont(10));
    m_field->setStyleSheet(RestStyle::fieldStyle());
    fh->addWidget(m_field, 1);
    content()->addWidget(fieldRow);
    m_loadingRow = new QWidget;
    auto *lh = new QHBoxLayout(m_loadingRow);
    lh->setContentsMargins(0, 0, 0, 0);
    lh->addWidget(new BusySpinner(14, RestStyle::kGreen, m_loadingRow));
    lh->addWidget(Kit::label(tr_("rest_fetching_collection"), c.onSurfaceVariant, 12, QFont::Normal, m_loadingRow), 1);
    m_loadingRow->hide();
    content()->addWidget(m_loadingRow);

    m_cancel = Kit::textButton(tr_("rest_cancel"));
    m_cancel->setObjectName(QStringLiteral("restImportUrlCancel"));
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    m_import = Kit::filledButton(RestStyle::kGreen, QStringLiteral("file_download"), tr_("rest_import"));
    m_import->setObjectName(QStringLiteral("restImportUrlConfirm"));
    connect(m_import, &QPushButton::clicked, this, [this] { startImport(); });
    actions()->addStretch(1);
    actions()->addWidget(m_cancel);
    actions()->addWidget(m_import);
    // The import starts only from its button.
    setEnterConfirms(false);
    QTimer::singleShot(0, m_field, [f = m_field] { f->setFocus(); });
}

void RestImportByUrlDialog::setLoading(bool on) {
    m_loading = on;
    m_import->setEnabled(!on);
    m_cancel->setEnabled(!on);
    m_loadingRow->setVisible(on);
    Kit::setButtonIcon(m_import, on ? QStringLiteral("hourglass_empty") : QStringLiteral("file_download"), Qt::white);
}

QFuture<void> RestImportByUrlDialog::startImport() {
    const QString link = m_field->text().trimmed();
    if (link.isEmpty() || m_loading) return async::ready();
    setLoading(true);
    auto done = async::startedPromise<void>();
    const QPointer<RestImportByUrlDialog> self(this);
    // The screen outlives a dialog closed by a tap outside it; the outcome is shown there.
    const QPointer<QWidget> host(m_host);
    ApiWorkspaceProvider *store = &m_store;
    const auto failed = [self, host, done](const QString &text) {
        if (self) self->setLoading(false);
        if (host) FloatingMessage::show(host, tr_("rest_import_failed") + QStringLiteral(": ") + text, 4000, AppTheme::colors().error);
        done->finish();
    };
    CollectionShareService::fetchFromUrl(link)
        .then(qApp,
              [store](const QString &payload) {
                  Json bundle = CollectionShareService::decodeBundle(payload);
                  if (!bundle.contains("collection")) throw AppException(tr_("rest_invalid_bundle"));
                  return store->importBundle(std::move(bundle));
              })
        .unwrap()
        .then(qApp,
              [self, host, done](const ApiCollection &collection) {
                  if (self) self->close();
                  if (host)
                      FloatingMessage::show(host,
                                            tr_("rest_collection") + QStringLiteral(" \"") + collection.name + QStringLiteral("\" ") +
                                                tr_("rest_import_success"),
                                            3000, RestStyle::kGreen);
                  done->finish();
              })
        .onFailed(qApp, [failed](const AppException &e) { failed(e.toString()); })
        .onFailed(qApp, [failed](const std::exception &e) { failed(QString::fromUtf8(e.what())); })
        .onFailed(qApp, [failed] { failed(QStringLiteral("Exception")); });
    return done->future();
}
