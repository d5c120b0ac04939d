#include "presentation/screens/db_io/csv_json_import_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/io/db_io_files.h"
#include "domain/services/db/io/db_io_job.h"
#include "domain/services/db/io/table_io_jobs.h"
#include "presentation/screens/db_io/db_io_log_view.h"
#include "presentation/screens/db_io/db_io_wizard_parts.h"
#include "presentation/widgets/kit/buttons.h"

CsvJsonImportDialog::CsvJsonImportDialog(QWidget *host, std::shared_ptr<BaseSession> session, QString database, QString table,
                                         QString filePath, QString format, std::function<void()> onDone, bool ownsSession)
    : CardDialog(host, 524, QStringLiteral("csvJsonImportDialog")) {
    setDismissible(false);
    m_status = new DbIoStatusMark(DbIoUi::kBlue);
    content()->addWidget(DbIoUi::wizardHeader(DbIoUi::kBlue, QStringLiteral("download"),
                                              AppStrings::of("dbx_import_word") + u' ' + format.toUpper(),
                                              db_io::baseName(filePath), m_status));
    m_log = new DbIoLogView(260, DbIoLogView::Colours::marks);
    content()->addWidget(m_log);
    actions()->addStretch();
    m_button = Kit::textButton(AppStrings::of("dbx_background"));
    m_button->setObjectName(QStringLiteral("dialogAction"));
    connect(m_button, &QPushButton::clicked, this, &QWidget::close);
    actions()->addWidget(m_button);

    const table_io::ImportRequest request{database, table, filePath, format};
    auto log = db_io::onThreadOf<QString>(this, [this](QString l) { m_log->append(l); });
    auto progress = db_io::onThreadOf<qint64>(this, [this](qint64 n) { m_inserted = n; });
    auto done = db_io::onThreadOf<bool>(this, [this](bool failed) { finish(failed); });
    // The on-done action runs after a successful import even when the dialog is gone.
    QPointer<QObject> app(qApp);
    auto always = [app, onDone](bool failed) {
        if (failed || !onDone || !app) return;
        QMetaObject::invokeMethod(
            app, [onDone] { onDone(); }, Qt::QueuedConnection);
    };
    BaseSession *raw = session.get();
    db_io::runJob(
        [raw, request, log, progress, done, always, ownsSession] {
            const auto result = table_io::runImport(*raw, request, log, progress);
            if (ownsSession) db_io::disposeQuietly(*raw);
            done(result.failed);
            always(result.failed);
        },
        session);
}

QStringList CsvJsonImportDialog::logs() const { return m_log->lines(); }

void CsvJsonImportDialog::finish(bool failed) {
    const auto &c = AppTheme::colors();
    m_done = true;
    m_failed = failed;
    m_status->setState(failed ? DbIoStatusMark::State::failed : DbIoStatusMark::State::succeeded);
    auto *done = Kit::filledButton(failed ? c.error : DbIoUi::kBlue, QStringLiteral("check"), AppStrings::of("dbx_done"));
    done->setObjectName(QStringLiteral("dialogAction"));
    connect(done, &QPushButton::clicked, this, &QWidget::close);
    // Shown now, not one event later, so the finished state is complete when announced.
    actions()->replaceWidget(m_button, done);
    done->show();
    m_button->hide();
    m_button->deleteLater();
    m_button = done;
    Q_EMIT importFinished(failed);
}
