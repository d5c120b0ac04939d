#include "presentation/screens/quick_commands/run_command_sheet.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/quick_command_provider.h"
#include "presentation/screens/quick_commands/quick_command_look.h"
#include "presentation/screens/quick_commands/quick_command_servers.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {

constexpr qreal kRunSheetHeight = 0.85;
constexpr qreal kSearchSheetHeight = 0.70;
constexpr int kRunOutputMaxHeight = 260;
const QColor kRunPanelDark(0x0F, 0x17, 0x2A);
// The panel breaks a line longer than this: Qt lays out a block whole on every change, so one
// line of megabytes would cost seconds per chunk. The output text itself (copied) is unchanged.
constexpr qsizetype kRunViewLineMax = 4096;

// `text` as the panel shows it, `run` the length of the panel's last line so far.
QString runViewText(const QString &text, qsizetype &run) {
    QString out;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            run = 0;
            continue;
        }
        if (++run > kRunViewLineMax) {
            out += QStringView(text).mid(from, i - from);
            out += QLatin1Char('\n');
            from = i;
            run = 1;
        }
    }
    if (from == 0) return text;
    out += QStringView(text).mid(from);
    return out;
}
const QColor kRunOutputText(0xCB, 0xD5, 0xE1);

// A row button whose look comes from the layout inside it.
QPushButton *runRowButton(const QString &name, QWidget *parent = nullptr) {
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(56);
    return b;
}

QString qcRowCss(const QString &name, const QColor &fill, const QColor &border) {
    return QStringLiteral("QPushButton#%1 { background: %2; border: 1px solid %3; border-radius: 12px; text-align: left; }")
        .arg(name, AppTheme::css(fill), AppTheme::css(border));
}

} // namespace

// ---- the server search sheet ----

_ServerSearchSheet::_ServerSearchSheet(QWidget *host, QList<ConnectionProfile> servers, std::optional<QString> chosenId)
    : OverlayPanel(host, Placement::bottomSheet, QSize(760, 4000), kSearchSheetHeight, 20), m_servers(std::move(servers)),
      m_chosen(std::move(chosenId)) {
    setObjectName(QStringLiteral("qcmdServerSearchSheet"));
    setFitContent(true);
    const auto &c = AppTheme::colors();
    QVBoxLayout *col = bodyLayout();
    col->setContentsMargins(20, 8, 20, 20);
    col->setSpacing(12);
    col->addWidget(new SheetHandle(this, 0.3, kSearchSheetHeight), 0, Qt::AlignHCenter);
    auto *head = new QHBoxLayout;
    head->addWidget(Kit::iconLabel(QStringLiteral("dns"), AccentColors::kAmber, 20));
    head->addWidget(Kit::label(tr_("qcmd_pick_server_title"), c.onSurface, Kit::pt(13), QFont::Bold));
    head->addStretch(1);
    m_badge = Kit::badge(QString(), AccentColors::kAmber, Kit::pt(9), QFont::DemiBold);
    m_badge->setObjectName(QStringLiteral("qcmdServerCount"));
    head->addWidget(m_badge);
    col->addLayout(head);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("qcmdServerSearch"));
    m_field->setPlaceholderText(tr_("qcmd_search_server_hint"));
    m_field->setClearButtonEnabled(true);
    m_field->addAction(MaterialIcons::icon(QStringLiteral("search"), c.inputIcon, 18), QLineEdit::LeadingPosition);
    m_field->setStyleSheet(QuickCommandLook::fieldCss());
    connect(m_field, &QLineEdit::textChanged, this, [this] { rebuildRows(); });
    col->addWidget(m_field);
    auto *scroll = QuickCommandLook::transparentScroll();
    auto *rowsHost = new QWidget;
    rowsHost->setObjectName(QStringLiteral("qcmdServerRows"));
    m_rows = new QVBoxLayout(rowsHost);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    scroll->setWidget(rowsHost);
    col->addWidget(scroll, 1);
    rebuildRows();
    QTimer::singleShot(0, m_field, [f = m_field] { f->setFocus(); });
    m_field->setFocus();
}

QList<ConnectionProfile> _ServerSearchSheet::matches() const {
    const QString q = m_field ? m_field->text().toLower() : QString();
    QList<ConnectionProfile> out;
    for (const ConnectionProfile &s : m_servers)
        if (q.isEmpty() || s.alias.toLower().contains(q) || QuickCommandServers::shownHost(s).toLower().contains(q)) out << s;
    return out;
}

void _ServerSearchSheet::setQuery(const QString &text) { m_field->setText(text); }

QString _ServerSearchSheet::badgeText() const { return QString::number(matches().size()) + QStringLiteral(" server"); }

QString _ServerSearchSheet::noMatchText() const {
    if (!matches().isEmpty()) return {};
    return tr_("qcmd_no_server_match") + QLatin1Char(' ') + QLatin1Char('"') + m_field->text() + QLatin1Char('"');
}

void _ServerSearchSheet::pick(const QString &id) {
    for (const ConnectionProfile &s : m_servers)
        if (s.id == id) {
            emit picked(s);
            close();
            return;
        }
}

void _ServerSearchSheet::rebuildRows() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_rows, Kit::ClearMode::Detach);
    m_badge->setText(badgeText());
    const QList<ConnectionProfile> found = matches();
    if (found.isEmpty()) {
        m_rows->addSpacing(24);
        m_rows->addWidget(Kit::iconLabel(QStringLiteral("search_off"), c.secondaryText, 40), 0, Qt::AlignHCenter);
        auto *none = Kit::paragraph(noMatchText(), c.secondaryText, Kit::pt(10.5));
        none->setObjectName(QStringLiteral("qcmdNoServerMatch"));
        none->setAlignment(Qt::AlignCenter);
        m_rows->addWidget(none);
    }
    for (const ConnectionProfile &s : found) {
        const bool chosen = m_chosen && *m_chosen == s.id;
        const QString name = QStringLiteral("qcmdServerRow_") + s.id;
        auto *row = runRowButton(name);
        row->setStyleSheet(qcRowCss(name, chosen ? AppTheme::withAlpha(AccentColors::kGreen, 0.12) : c.surfaceContainerLow,
                                  chosen ? AccentColors::kGreen : c.outlineVariant));
        auto *rl = new QHBoxLayout(row);
        rl->setContentsMargins(12, 8, 12, 8);
        rl->addWidget(Kit::iconLabel(QStringLiteral("terminal"), chosen ? AccentColors::kGreen : c.onSurfaceVariant, 18));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(Kit::label(QuickCommandServers::title(s), c.onSurface, Kit::pt(10.5), QFont::DemiBold));
        texts->addWidget(Kit::label(QuickCommandServers::address(s), c.secondaryText, AppTheme::monospaceFont(8.5)));
        rl->addLayout(texts, 1);
        if (chosen) {
            auto *mark = Kit::iconLabel(QStringLiteral("check_circle"), AccentColors::kGreen, 18);
            mark->setObjectName(QStringLiteral("qcmdServerChosenMark"));
            rl->addWidget(mark);
        }
        const QString id = s.id;
        connect(row, &QPushButton::clicked, this, [this, id] { pick(id); });
        m_rows->addWidget(row);
    }
    m_rows->addStretch(1);
}

// ---- the run sheet ----

_RunCommandSheet::_RunCommandSheet(QWidget *host, QuickCommand command, QuickCommandRun::Connect connectStep)
    : OverlayPanel(host, Placement::bottomSheet, QSize(820, 4000), kRunSheetHeight, 20), m_command(std::move(command)),
      m_connect(std::move(connectStep)) {
    setObjectName(QStringLiteral("qcmdRunSheet"));
    setFitContent(true);
    // A closed sheet shows and counts nothing, also before it is deleted; the run goes on alone.
    connect(this, &ModalOverlay::closed, this, [this] {
        if (m_run) disconnect(m_run, nullptr, this, nullptr);
    });
    buildFrame();
}

bool _RunCommandSheet::event(QEvent *event) {
    const bool handled = OverlayPanel::event(event);
    if (AppTheme::asksRestyle(event, m_dark)) QTimer::singleShot(0, this, [this] { buildFrame(); });
    return handled;
}

QList<ConnectionProfile> _RunCommandSheet::_getSshProfiles() const { return QuickCommandServers::list(); }

void _RunCommandSheet::buildFrame() {
    m_dark = AppTheme::isDark();
    const auto &c = AppTheme::colors();
    QVBoxLayout *col = bodyLayout();
    Kit::clearLayout(col, Kit::ClearMode::Now);
    col->setContentsMargins(20, 8, 20, 20);
    col->setSpacing(12);
    col->addWidget(new SheetHandle(this, 0.4, kRunSheetHeight), 0, Qt::AlignHCenter);

    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(Kit::iconTile(QStringLiteral("play_arrow"), AccentColors::kAmber, 22, 40, 10), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(Kit::label(m_command.name, c.onSurface, Kit::pt(13), QFont::Bold));
    auto *cmd = new ElidedLabel(m_command.command);
    cmd->setObjectName(QStringLiteral("qcmdRunCommandText"));
    cmd->setFont(AppTheme::monospaceFont(9));
    Kit::setTextColor(cmd, c.secondaryText);
    titles->addWidget(cmd);
    head->addLayout(titles, 1);
    col->addLayout(head);

    col->addWidget(Kit::caption(QStringLiteral("Target Server"), c.secondaryText, Kit::pt(9), QFont::DemiBold, 0.5));
    m_serverField = runRowButton(QStringLiteral("qcmdServerField"));
    connect(m_serverField, &QPushButton::clicked, this, [this] {
        if (!m_running) _openServerSearchSheet();
    });
    col->addWidget(m_serverField);

    m_outputRow = new QWidget;
    auto *orow = new QHBoxLayout(m_outputRow);
    orow->setContentsMargins(0, 4, 0, 0);
    orow->addWidget(Kit::caption(QStringLiteral("Output"), c.secondaryText, Kit::pt(9), QFont::DemiBold, 0.5));
    m_badge = Kit::badge(QString(), AccentColors::kGreen, Kit::pt(9), QFont::DemiBold);
    m_badge->setObjectName(QStringLiteral("qcmdExitBadge"));
    orow->addWidget(m_badge);
    orow->addStretch(1);
    m_copy = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, QStringLiteral("Copy"), 16);
    m_copy->setObjectName(QStringLiteral("qcmdCopyOutput"));
    connect(m_copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(m_output); });
    orow->addWidget(m_copy);
    col->addWidget(m_outputRow);

    m_outputPanel = new QWidget;
    m_outputPanel->setObjectName(QStringLiteral("qcmdOutputPanel"));
    m_outputPanel->setMaximumHeight(kRunOutputMaxHeight);
    auto *pl = new QVBoxLayout(m_outputPanel);
    pl->setContentsMargins(1, 1, 1, 1);
    m_waiting = new BusySpinner(20, AccentColors::kAmber);
    pl->addWidget(m_waiting, 0, Qt::AlignCenter);
    m_outputView = new QPlainTextEdit;
    m_outputView->setObjectName(QStringLiteral("qcmdOutput"));
    m_outputView->setReadOnly(true);
    m_outputView->setFrameShape(QFrame::NoFrame);
    m_outputView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_outputView->setMaximumHeight(kRunOutputMaxHeight - 2);
    QFont mono = AppTheme::monospaceFont();
    mono.setPixelSize(12);
    m_outputView->setFont(mono);
    m_outputView->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; padding: 8px; }")
                                    .arg(AppTheme::css(kRunOutputText)));
    m_viewLineRun = 0;
    m_outputView->setPlainText(runViewText(m_output, m_viewLineRun));
    pl->addWidget(m_outputView);
    col->addWidget(m_outputPanel);

    m_runButton = Kit::filledButton(AccentColors::kAmber, QStringLiteral("play_arrow"), QStringLiteral("Run Command"));
    m_runButton->setObjectName(QStringLiteral("qcmdRunButton"));
    m_runButton->setMinimumHeight(44);
    connect(m_runButton, &QPushButton::clicked, this, [this] { _runCommand(); });
    col->addWidget(m_runButton);
    refresh();
}

void _RunCommandSheet::refreshServerField() {
    const auto &c = AppTheme::colors();
    const QString name = m_serverField->objectName();
    if (m_serverField->layout()) Kit::clearLayout(m_serverField->layout(), Kit::ClearMode::Detach);
    auto *rl = qobject_cast<QHBoxLayout *>(m_serverField->layout());
    if (!rl) {
        rl = new QHBoxLayout(m_serverField);
        rl->setContentsMargins(12, 8, 12, 8);
    }
    if (m_server) {
        m_serverField->setStyleSheet(qcRowCss(name, c.surfaceContainerLow, AccentColors::kGreen));
        rl->addWidget(Kit::iconLabel(QStringLiteral("terminal"), AccentColors::kGreen, 18));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(Kit::label(QuickCommandServers::title(*m_server), c.onSurface, Kit::pt(10.5), QFont::DemiBold));
        texts->addWidget(Kit::label(QuickCommandServers::address(*m_server), c.secondaryText, AppTheme::monospaceFont(8.5)));
        rl->addLayout(texts, 1);
    } else {
        m_serverField->setStyleSheet(qcRowCss(name, c.surfaceContainerLow, c.outlineVariant));
        rl->addWidget(Kit::iconLabel(QStringLiteral("dns"), c.secondaryText, 18));
        auto *hint = Kit::label(tr_("qcmd_pick_server_hint"), AppTheme::withOpacity(c.onSurfaceVariant, 0.7), Kit::pt(10.5));
        hint->setObjectName(QStringLiteral("qcmdServerHint"));
        rl->addWidget(hint, 1);
    }
    rl->addWidget(Kit::iconLabel(QStringLiteral("search"), c.secondaryText, 16));
    rl->addWidget(Kit::iconLabel(QStringLiteral("keyboard_arrow_down"), c.secondaryText, 18));
}

QString _RunCommandSheet::badgeText() const {
    if (!m_finished) return {};
    return m_exitCode == 0 ? QStringLiteral("✓ exit 0") : QStringLiteral("✗ exit ") + QString::number(m_exitCode);
}

void _RunCommandSheet::refresh() {
    const auto &c = AppTheme::colors();
    refreshServerField();
    const bool showOutput = !m_output.isEmpty() || m_running;
    m_outputRow->setVisible(showOutput);
    m_outputPanel->setVisible(showOutput);
    m_badge->setVisible(m_finished);
    if (m_finished) {
        const QColor badgeColor = m_exitCode == 0 ? AccentColors::kGreen : c.error;
        m_badge->setText(badgeText());
        Kit::setTextColor(m_badge, badgeColor);
        m_badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 1px 6px; }")
                                   .arg(AppTheme::css(badgeColor), AppTheme::css(AppTheme::withAlpha(badgeColor, 0.14))));
    }
    m_copy->setVisible(!m_output.isEmpty());
    const bool failedExit = m_finished && m_exitCode != 0;
    m_outputPanel->setStyleSheet(
        QStringLiteral("QWidget#qcmdOutputPanel { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(AppTheme::css(kRunPanelDark), AppTheme::css(failedExit ? c.error : AppTheme::withAlpha(kRunOutputText, 0.15))));
    m_waiting->setVisible(m_running && m_output.isEmpty());
    m_outputView->setVisible(!m_output.isEmpty());
    m_runButton->setText(Kit::buttonText(m_running ? QStringLiteral("Running...") : QStringLiteral("Run Command")));
    Kit::setButtonIcon(m_runButton, m_running ? QStringLiteral("hourglass_top") : QStringLiteral("play_arrow"), Qt::black);
    m_runButton->setEnabled(!m_running && m_server.has_value());
    m_serverField->setEnabled(!m_running);
}

_ServerSearchSheet *_RunCommandSheet::_openServerSearchSheet() {
    if (m_running) return nullptr;
    auto *search =
        new _ServerSearchSheet(this, _getSshProfiles(), m_server ? std::optional<QString>(m_server->id) : std::nullopt);
    connect(search, &_ServerSearchSheet::picked, this, [this](const ConnectionProfile &s) { chooseServer(s); });
    search->open();
    search->field()->setFocus();
    return search;
}

void _RunCommandSheet::chooseServer(const ConnectionProfile &server) {
    if (m_running) return;
    m_server = server;
    m_output.clear();
    m_outputView->clear();
    m_viewLineRun = 0;
    m_finished = false;
    refresh();
}

void _RunCommandSheet::_runCommand() {
    if (!m_server || m_running) return;
    m_running = true;
    m_output.clear();
    m_outputView->clear();
    m_viewLineRun = 0;
    m_finished = false;
    m_exitCode = -1;
    refresh();
    m_run = QuickCommandRun::start(*m_server, m_command.fullCommand(), m_connect);
    connect(m_run, &QuickCommandRun::output, this, [this](const QString &text) { appendOutput(text); });
    connect(m_run, &QuickCommandRun::finished, this, [this](int code, const QString &err) { runEnded(code, err); });
    connect(m_run, &QuickCommandRun::failed, this, [this](const QString &message) { runFailed(message); });
}

void _RunCommandSheet::appendOutput(const QString &text) {
    if (text.isEmpty()) return;
    const bool first = m_output.isEmpty();
    m_output += text;
    QTextCursor end(m_outputView->document());
    end.movePosition(QTextCursor::End);
    end.insertText(runViewText(text, m_viewLineRun));
    if (first) refresh();
    scrollToEndLater();
}

void _RunCommandSheet::scrollToEndLater() {
    if (m_scrollQueued) return;
    m_scrollQueued = true;
    // After the frame with the new text: the scroll bar's range follows the layout.
    QTimer::singleShot(0, this, [this] {
        m_scrollQueued = false;
        QScrollBar *bar = m_outputView->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
}

void _RunCommandSheet::runEnded(int exitCode, const QString &stderrText) {
    if (!stderrText.isEmpty()) appendOutput(QStringLiteral("\n[stderr]\n") + stderrText);
    m_exitCode = exitCode;
    m_finished = true;
    m_running = false;
    refresh();
    (void)stores<QuickCommandProvider>().recordRun(m_command.id);
}

void _RunCommandSheet::runFailed(const QString &message) {
    m_output = QStringLiteral("Error: ") + message;
    m_viewLineRun = 0;
    m_outputView->setPlainText(runViewText(m_output, m_viewLineRun));
    m_exitCode = -1;
    m_finished = true;
    m_running = false;
    refresh();
}
