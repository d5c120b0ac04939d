#include "presentation/screens/code_editor/new_project_progress_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/code_editor/code_editor_run_log.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"

namespace {

QString progressText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

constexpr QRgb kLogBackground = 0xFF0D1117;
constexpr QRgb kDoneGreen = 0xFF10B981;
constexpr QRgb kFailRed = 0xFFEF4444;

} // namespace

NewProjectProgressDialog::NewProjectProgressDialog(QWidget *host, QString projectName, const QString &frameworkId,
                                                   const QString &version)
    : OverlayPanel(host, Placement::centred, QSize(580, 480), 0.5, 20), m_name(std::move(projectName)) {
    setObjectName(QStringLiteral("npProgress"));
    setDismissible(false);
    const auto &c = AppTheme::colors();
    QVBoxLayout *col = bodyLayout();
    col->setContentsMargins(20, 18, 20, 16);
    col->setSpacing(12);

    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    m_spinner = new BusySpinner(18, c.primary, body());
    m_spinner->setFixedSize(20, 20);
    head->addWidget(m_spinner, 0, Qt::AlignTop);
    m_icon = Kit::iconLabel(QStringLiteral("check_circle"), QColor::fromRgba(kDoneGreen), 20, body());
    head->addWidget(m_icon, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = Kit::paragraph(QString(), c.onSurface, 14, QFont::Bold, body());
    m_title->setObjectName(QStringLiteral("npProgressTitle"));
    titles->addWidget(m_title);
    QString subtitle = frameworkId.toUpper();
    if (!version.isEmpty() && !version.contains(QLatin1String("Latest"))) subtitle += QStringLiteral(" · ") + version;
    auto *sub = Kit::label(subtitle, c.secondaryText, AppTheme::monospaceFont(8.5), body());
    sub->setObjectName(QStringLiteral("npProgressSubtitle"));
    titles->addWidget(sub);
    head->addLayout(titles, 1);
    col->addLayout(head);

    m_log = new QPlainTextEdit(body());
    m_log->setObjectName(QStringLiteral("npProgressLog"));
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_log->setFont(AppTheme::monospaceFont(8.5));
    m_log->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: #D1D5DB; border: none; border-radius: 10px;"
                                        " padding: 8px; }")
                             .arg(AppTheme::css(QColor::fromRgba(kLogBackground))));
    col->addWidget(m_log, 1);

    m_bar = new QProgressBar(body());
    m_bar->setObjectName(QStringLiteral("npProgressBar"));
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(3);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; } QProgressBar::chunk { background: %2; }")
                             .arg(AppTheme::css(c.outlineVariant), AppTheme::css(c.primary)));
    col->addWidget(m_bar);

    auto *foot = new QHBoxLayout;
    foot->setSpacing(10);
    foot->addStretch(1);
    m_close = Kit::outlinedButton(c.secondaryText, QString(), progressText("ce_close_btn"), body());
    m_close->setObjectName(QStringLiteral("npProgressClose"));
    connect(m_close, &QPushButton::clicked, this, [this] { close(); });
    foot->addWidget(m_close);
    m_open = Kit::filledButton(QColor::fromRgba(kDoneGreen), QStringLiteral("folder_open"), progressText("ce_open_project"), body());
    m_open->setObjectName(QStringLiteral("npProgressOpen"));
    connect(m_open, &QPushButton::clicked, this, [this] {
        close();
        Q_EMIT openProjectRequested();
    });
    foot->addWidget(m_open);
    col->addLayout(foot);
    refreshHeader();
}

void NewProjectProgressDialog::appendLine(const QString &line) {
    m_lines << line;
    QTextCursor cursor(m_log->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(CodeEditorRunLog::lineColor(line, true)); // on the dark log box
    if (m_lines.size() > 1) cursor.insertBlock();
    cursor.insertText(line, format);
    m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
}

void NewProjectProgressDialog::markDone(int status) {
    m_done = true;
    m_status = status;
    refreshHeader();
}

void NewProjectProgressDialog::refreshHeader() {
    const bool ok = m_done && m_status == 0;
    m_spinner->setVisible(!m_done);
    m_icon->setVisible(m_done);
    if (m_done)
        Kit::setIcon(m_icon, ok ? QStringLiteral("check_circle") : QStringLiteral("error"),
                     QColor::fromRgba(ok ? kDoneGreen : kFailRed), 20);
    m_title->setText(!m_done ? QStringLiteral("⏳ ") + progressText("ce_creating_project") + QStringLiteral(": ") + m_name
                     : ok    ? QStringLiteral("✅ ") + progressText("ce_project_created")
                             : QStringLiteral("❌ ") + progressText("ce_project_create_failed"));
    m_bar->setVisible(!m_done);
    m_close->setVisible(m_done);
    m_open->setVisible(ok);
}
