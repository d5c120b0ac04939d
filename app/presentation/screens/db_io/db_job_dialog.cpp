#include "presentation/screens/db_io/db_job_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/services/db/io/db_io_job.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

namespace {
using AccentColors::kGreen;
}

DbJobDialog::DbJobDialog(QWidget *host, Look look, QStringList firstLines, Job job, bool firstLinesAfterStart)
    : CardDialog(host, 524, look.objectName), m_look(std::move(look)) {
    setDismissible(false);
    QHBoxLayout *title = setTitle(QString(), AppStrings::of(m_look.titleKey));
    m_icon = Kit::iconLabel(m_look.icon, m_look.accent, 22);
    m_icon->setObjectName(QStringLiteral("dialogIcon"));
    title->insertWidget(0, m_icon);
    m_status = new DbIoStatusMark(m_look.accent);
    title->addWidget(m_status);
    m_log = new DbIoLogView(260, m_look.colours);
    content()->addWidget(m_log);
    if (!firstLinesAfterStart)
        for (const QString &l : firstLines) addLog(l);
    auto log = db_io::onThreadOf<QString>(this, [this](QString line) { addLog(line); });
    auto done = db_io::onThreadOf<bool>(this, [this](bool failed) { finish(failed); });
    job(log, done);
    if (firstLinesAfterStart)
        for (const QString &l : firstLines) addLog(l);
}

void DbJobDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && !m_done) {
        event->accept();
        return;
    }
    CardDialog::keyPressEvent(event);
}

void DbJobDialog::finish(bool failed) {
    if (m_done) return;
    m_done = true;
    m_failed = failed;
    const auto &c = AppTheme::colors();
    Kit::setIcon(m_icon, m_look.icon, failed ? c.error : m_look.accent, 22);
    m_status->setState(failed ? DbIoStatusMark::State::failed : DbIoStatusMark::State::succeeded);
    actions()->addStretch();
    auto *close = Kit::filledButton(failed ? c.error : kGreen, QString(), AppStrings::of("dbx_close"));
    close->setObjectName(QStringLiteral("dialogAction"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    actions()->addWidget(close);
    // The card grows by the button row.
    QTimer::singleShot(0, this, [this] { relayout(); });
    Q_EMIT jobFinished(failed);
}
