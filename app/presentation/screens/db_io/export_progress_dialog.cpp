#include "presentation/screens/db_io/export_progress_dialog.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/services/db/io/db_cli_runner.h"
#include "domain/services/db/io/db_io_files.h"
#include "presentation/screens/db_io/db_io_log_view.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

ExportProgressDialog::ExportProgressDialog(QWidget *host, QString label, QString command, QString filePath,
                                           QMap<QString, QString> environment, bool isImport, std::function<void()> onDone)
    : CardDialog(host, 524, QStringLiteral("exportProgressDialog")), m_label(std::move(label)), m_command(std::move(command)),
      m_filePath(std::move(filePath)), m_environment(std::move(environment)), m_isImport(isImport), m_onDone(std::move(onDone)) {
    const auto &c = AppTheme::colors();
    setDismissible(false);
    QHBoxLayout *title = setTitle(QString(), AppStrings::of(isImport ? "dbx_import_database" : "dbx_export_database"));
    m_icon = Kit::iconLabel(isImport ? QStringLiteral("download") : QStringLiteral("upload"), c.primary, 22);
    m_icon->setObjectName(QStringLiteral("dialogIcon"));
    title->insertWidget(0, m_icon);
    m_status = new DbIoStatusMark(c.primary);
    title->addWidget(m_status);
    m_log = new DbIoLogView(260, DbIoLogView::Colours::marks);
    content()->addWidget(m_log);
    actions()->addStretch();
    m_button = Kit::textButton(AppStrings::of("dbx_background"));
    m_button->setObjectName(QStringLiteral("dialogAction"));
    connect(m_button, &QPushButton::clicked, this, &QWidget::close);
    actions()->addWidget(m_button);
    runCommand();
}

QStringList ExportProgressDialog::logs() const { return m_log->lines(); }

void ExportProgressDialog::addLog(const QString &line) { m_log->append(line); }

void ExportProgressDialog::runCommand() {
    m_clock.start();
    addLog(QStringLiteral("▶ ") + (m_isImport ? QStringLiteral("Import") : QStringLiteral("Export")) +
           QStringLiteral(" dimulai: ") + m_label);
    addLog(QStringLiteral("┄ Command: ") + m_command);
    // The run belongs to the application, not to the dialog: closing the dialog never stops it.
    auto *run = new ShellCommandRun(m_command, m_environment, qApp);
    connect(run, &ShellCommandRun::standardOutput, this, [this](const QString &t) { addLog(t); });
    connect(run, &ShellCommandRun::standardError, this, [this](const QString &t) { addLog(QStringLiteral("⚠ ") + t); });
    connect(run, &ShellCommandRun::failed, this, [this](const QString &message) {
        addLog(QStringLiteral("❌ Exception: ") + message);
        finish(true);
    });
    connect(run, &ShellCommandRun::finished, this, [this](int code) {
        if (code != 0) {
            addLog(QStringLiteral("❌ Error: exit code ") + QString::number(code));
            finish(true);
            return;
        }
        addLog(QString());
        addLog(QStringLiteral("✅ Selesai dalam ") + QString::number(m_clock.elapsed() / 1000) + QStringLiteral("s"));
        const QFileInfo file(m_filePath);
        if (!m_isImport && file.exists())
            addLog(QStringLiteral("💾 File: ") + m_filePath + QStringLiteral(" (") + db_io::kbText(file.size()) +
                   QStringLiteral(" KB)"));
        finish(false);
    });
    if (m_onDone) {
        const auto onDone = m_onDone;
        connect(run, &ShellCommandRun::finished, run, [onDone](int code) {
            if (code == 0) onDone();
        });
    }
    run->start();
}

void ExportProgressDialog::finish(bool failed) {
    m_done = true;
    m_failed = failed;
    showState();
    Q_EMIT runFinished(failed);
}

void ExportProgressDialog::showState() {
    const auto &c = AppTheme::colors();
    Kit::setIcon(m_icon, m_isImport ? QStringLiteral("download") : QStringLiteral("upload"), m_failed ? c.error : c.primary, 22);
    m_status->setState(m_failed ? DbIoStatusMark::State::failed : DbIoStatusMark::State::succeeded);
    auto *close = Kit::filledButton(m_failed ? c.error : QColor(0x10, 0xB9, 0x81), QString(), AppStrings::of("dbx_close"));
    close->setObjectName(QStringLiteral("dialogAction"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Shown now, not one event later, so the finished state is complete when announced.
    actions()->replaceWidget(m_button, close);
    close->show();
    m_button->hide();
    m_button->deleteLater();
    m_button = close;
}
