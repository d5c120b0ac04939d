#include "presentation/screens/db_io/csv_json_export_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/io/db_io_job.h"
#include "domain/services/db/io/sql_dump_format.h"
#include "domain/services/db/io/table_io_jobs.h"
#include "presentation/screens/db_io/db_io_log_view.h"
#include "presentation/screens/db_io/db_io_wizard_parts.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

CsvJsonExportDialog::CsvJsonExportDialog(QWidget *host, std::shared_ptr<BaseSession> session, QString database,
                                         QStringList tables, QString format, QString outputDir, QString timestamp,
                                         bool schemaQualifiedNames, bool ownsSession)
    : CardDialog(host, 524, QStringLiteral("csvJsonExportDialog")), m_tables(tables) {
    const auto &c = AppTheme::colors();
    setDismissible(false);
    m_status = new DbIoStatusMark(DbIoUi::kGreen);
    content()->addWidget(DbIoUi::wizardHeader(
        DbIoUi::kGreen, QStringLiteral("upload"), AppStrings::of("dbx_export_word") + u' ' + format.toUpper(),
        database + QStringLiteral(" · ") + QString::number(tables.size()) + u' ' + AppStrings::of("dbx_tables_lower"), m_status));
    m_progressBlock = new QWidget;
    auto *block = new QVBoxLayout(m_progressBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(6);
    auto *line = new QHBoxLayout;
    line->addWidget(Kit::label(AppStrings::of("dbx_progress"), c.onSurfaceVariant, Kit::pt(8.5)));
    line->addStretch();
    m_count = Kit::label(QStringLiteral("0 / ") + QString::number(tables.size()), DbIoUi::kGreen, Kit::pt(8.5), 700);
    m_count->setObjectName(QStringLiteral("exportCount"));
    line->addWidget(m_count);
    block->addLayout(line);
    m_bar = new QProgressBar;
    m_bar->setObjectName(QStringLiteral("exportBar"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_bar->setRange(0, qMax(1, int(tables.size())));
    m_bar->setValue(0);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                        "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                             .arg(AppTheme::css(AppTheme::withOpacity(DbIoUi::kGreen, 0.15)), AppTheme::css(DbIoUi::kGreen)));
    block->addWidget(m_bar);
    content()->addWidget(m_progressBlock);
    m_log = new DbIoLogView(220, DbIoLogView::Colours::marks);
    content()->addWidget(m_log);
    actions()->addStretch();
    m_button = Kit::textButton(AppStrings::of("dbx_background"));
    m_button->setObjectName(QStringLiteral("dialogAction"));
    connect(m_button, &QPushButton::clicked, this, &QWidget::close);
    actions()->addWidget(m_button);

    table_io::ExportRequest request;
    request.dialect = sql_dump::dialectOf(*session);
    request.database = database;
    request.tables = tables;
    request.format = format;
    request.folder = outputDir;
    request.stamp = timestamp;
    request.schemaQualifiedNames = schemaQualifiedNames;
    auto log = db_io::onThreadOf<QString>(this, [this](QString l) { this->log(l); });
    auto progress = db_io::onThreadOf<qint64>(this, [this](qint64 n) { setExported(int(n)); });
    auto done = db_io::onThreadOf<bool>(this, [this](bool errors) { finish(errors); });
    BaseSession *raw = session.get();
    db_io::runJob(
        [raw, request, log, progress, done, ownsSession] {
            const auto result = table_io::runExport(*raw, request, log, progress);
            if (ownsSession) db_io::disposeQuietly(*raw);
            done(result.hasErrors);
        },
        session);
}

QStringList CsvJsonExportDialog::logs() const { return m_log->lines(); }

void CsvJsonExportDialog::log(const QString &line) { m_log->append(line); }

void CsvJsonExportDialog::setExported(int n) {
    m_exported = n;
    m_count->setText(QString::number(n) + QStringLiteral(" / ") + QString::number(m_tables.size()));
    m_bar->setValue(m_tables.isEmpty() ? 0 : n);
}

void CsvJsonExportDialog::finish(bool hasErrors) {
    m_done = true;
    m_hasErrors = hasErrors;
    m_progressBlock->hide();
    m_status->setState(hasErrors ? DbIoStatusMark::State::warning : DbIoStatusMark::State::succeeded);
    auto *done = Kit::filledButton(DbIoUi::kGreen, QStringLiteral("check"), AppStrings::of("dbx_done"));
    done->setObjectName(QStringLiteral("dialogAction"));
    connect(done, &QPushButton::clicked, this, &QWidget::close);
    // Shown now, not one event later, so the finished state is complete when announced.
    actions()->replaceWidget(m_button, done);
    done->show();
    m_button->hide();
    m_button->deleteLater();
    m_button = done;
    Q_EMIT exportFinished(hasErrors);
}
