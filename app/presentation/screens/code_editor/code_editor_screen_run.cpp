// The workspace's runs: the Run/Stop button, the run sheet and the custom command dialog, the
// one process slot, and the run log the output goes into.
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "platform/streaming_process.h"
#include "presentation/screens/code_editor/code_editor_run_log.h"
#include "presentation/screens/code_editor/code_editor_run_rules.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/overlay_panel.h"

using namespace CodeEditorTables;
using namespace CodeEditorRun;

namespace {

QString runUiText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

const QString kRule = QString(50, QChar(0x2500));
constexpr int kRestartWaitMs = 400;
constexpr int kSheetListMax = 360;

QWidget *runOptionRow(const RunOption &o, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *row = new QPushButton(parent);
    row->setObjectName(QStringLiteral("ceRunOption"));
    row->setProperty("command", o.command);
    row->setCursor(Qt::PointingHandCursor);
    row->setFlat(true);
    row->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"
                                      "QPushButton:hover { background: %1; }")
                           .arg(AppTheme::css(AppTheme::withOpacity(o.color, 0.06))));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(20, 11, 20, 11);
    h->setSpacing(12);
    h->addWidget(Kit::iconTile(o.icon, o.color, 18, 36, 10, row));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *label = Kit::label(o.label, c.onSurface, AppTheme::monospaceFont(9.5), row);
    label->setObjectName(QStringLiteral("ceRunOptionLabel"));
    texts->addWidget(label);
    texts->addWidget(Kit::label(o.description, c.secondaryText, 10, QFont::Normal, row));
    h->addLayout(texts, 1);
    auto *tag = Kit::badge(o.tag, o.color, 9, QFont::Bold, {}, row);
    tag->setObjectName(QStringLiteral("ceRunOptionTag"));
    h->addWidget(tag, 0, Qt::AlignVCenter);
    for (QLabel *l : row->findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A button takes its own text's height: the row's content decides instead.
    h->setSizeConstraint(QLayout::SetMinimumSize);
    return row;
}

} // namespace

QWidget *CodeEditorScreen::buildRunButton(QWidget *bar) {
    const bool running = m_state.serverRunning;
    const QColor color = QColor::fromRgba(running ? 0xFFEF4444 : kTerminalGreen);
    auto *b = Kit::pill(color, running ? QStringLiteral("stop") : QStringLiteral("play_arrow"),
                        runUiText(running ? "ce_stop" : "ce_run"), 0.14, 0.35, bar);
    b->setObjectName(QStringLiteral("ceRunButton"));
    b->setProperty("running", running);
    connect(b, &QPushButton::clicked, this, [this] {
        if (m_state.serverRunning)
            stopServer();
        else
            (void)showRunSheet();
    });
    return b;
}

QFuture<void> CodeEditorScreen::showRunSheet() {
    if (!m_state.localRoot) {
        showSnack(runUiText("ce_open_project_folder_first"), true);
        return async::ready();
    }
    const QString folder = *m_state.localRoot;
    const QList<RunOption> options = runOptions(folder, [](const QString &path) { return QFileInfo::exists(path); });
    const bool wasRunning = m_state.serverRunning;
    const auto &c = AppTheme::colors();

    auto *sheet = new OverlayPanel(this, OverlayPanel::Placement::bottomSheet, QSize(640, 2000), 0.9, 24);
    sheet->setObjectName(QStringLiteral("ceRunSheet"));
    sheet->setFitContent(true);
    sheet->bodyLayout()->addWidget(new SheetHandle(sheet, 0.3, 0.9));

    auto *header = new QWidget(sheet->body());
    auto *head = new QHBoxLayout(header);
    head->setContentsMargins(20, 0, 16, 12);
    head->setSpacing(12);
    head->addWidget(Kit::iconTile(QStringLiteral("play_arrow"), QColor::fromRgba(kTerminalGreen), 20, 36, 10, header));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(Kit::label(runUiText("ce_run_server"), c.onSurface, 14, QFont::Bold, header));
    auto *segment = new ElidedLabel(lastSegment(folder), header);
    segment->setObjectName(QStringLiteral("ceRunSheetFolder"));
    segment->setFont(AppTheme::monospaceFont(8.5));
    Kit::setTextColor(segment, c.secondaryText);
    titles->addWidget(segment);
    head->addLayout(titles, 1);
    if (wasRunning) {
        auto *stop = Kit::filledButton(QColor::fromRgba(0xFFEF4444), QStringLiteral("stop"), runUiText("ce_stop"), header);
        stop->setObjectName(QStringLiteral("ceRunSheetStop"));
        connect(stop, &QPushButton::clicked, this, [this, sheet] {
            sheet->close();
            stopServer();
        });
        head->addWidget(stop);
    }
    sheet->bodyLayout()->addWidget(header);
    sheet->bodyLayout()->addWidget(Kit::divider(sheet->body()));

    const auto [scroll, list] = Kit::scrollPage(sheet->body(), QStringLiteral("ceRunSheetList"), Qt::Vertical, QStringLiteral("ceRunSheetRows"));
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < options.size(); ++i) {
        if (i > 0) rows->addWidget(Kit::divider(list, QColor(), Qt::Horizontal, 20));
        QWidget *row = runOptionRow(options[i], list);
        connect(static_cast<QPushButton *>(row), &QPushButton::clicked, this, [this, sheet, option = options[i], folder] {
            sheet->close();
            if (option.command == kCustomCommand) {
                (void)showCustomCmdDialog();
                return;
            }
            startAfterStop(option.command, folder);
        });
        rows->addWidget(row);
    }
    // The rows' own layouts decide their heights before the list is measured.
    for (QPushButton *b : list->findChildren<QPushButton *>(QStringLiteral("ceRunOption"))) b->layout()->activate();
    rows->activate();
    scroll->setFixedHeight(qMin(kSheetListMax, list->minimumSizeHint().height()));
    sheet->bodyLayout()->addWidget(scroll);
    sheet->bodyLayout()->addSpacing(8);
    auto closed = async::startedPromise<void>();
    connect(sheet, &ModalOverlay::closed, this, [closed] { closed->finish(); });
    sheet->open();
    return closed->future();
}

void CodeEditorScreen::startAfterStop(const QString &command, const QString &folder) {
    if (!m_state.serverRunning) {
        (void)runServer(command, folder);
        return;
    }
    stopServer();
    wait(kRestartWaitMs, [this, command, folder] { (void)runServer(command, folder); });
}

QFuture<void> CodeEditorScreen::showCustomCmdDialog() {
    auto *dialog = new CardDialog(this, 440, QStringLiteral("ceCustomCommandDialog"));
    dialog->setTitle(QStringLiteral("terminal"), runUiText("ce_custom_command"));
    auto *field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("ceCustomCommandField"));
    field->setFont(AppTheme::monospaceFont(10));
    field->setPlaceholderText(QStringLiteral("php artisan serve --port=9000"));
    dialog->content()->addWidget(field);
    auto *cancel = Kit::textButton(runUiText("ce_cancel"));
    cancel->setObjectName(QStringLiteral("ceCancel"));
    auto *run = Kit::filledButton(QColor::fromRgba(kTerminalGreen), QStringLiteral("play_arrow"), runUiText("ce_run"));
    run->setObjectName(QStringLiteral("ceCustomCommandRun"));
    dialog->actions()->addStretch(1);
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(run);
    auto closed = async::startedPromise<void>();
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    connect(run, &QPushButton::clicked, this, [this, dialog, field] {
        const QString command = field->text().trimmed();
        dialog->close();
        if (command.isEmpty() || !m_state.localRoot) return;
        // A typed command is not lost to a run that is still going: that one ends first.
        startAfterStop(command, *m_state.localRoot);
    });
    connect(dialog, &ModalOverlay::closed, this, [closed] { closed->finish(); });
    dialog->open();
    field->setFocus();
    return closed->future();
}

QFuture<void> CodeEditorScreen::runServer(const QString &command, const QString &folder) {
    if (m_state.serverRunning) {
        stopServer();
        return async::ready();
    }
    addTermLine(QStringLiteral("▶ Menjalankan: ") + command);
    addTermLine(QStringLiteral("📁 Dir: ") + folder);
    addTermLine(kRule);
    const QString line = quotedCommandLine(splitCommand(command));
    auto *run = new StreamingProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line}, qApp);
    run->setWorkingDirectory(folder);
    run->setEnvironment(runEnvironment(QProcessEnvironment::systemEnvironment()));
    run->setDeleteWhenDone(true);
    if (m_hooks.stopGraceMs > 0) run->setStopGraceMs(m_hooks.stopGraceMs);
    m_startingRun = run;
    auto ended = async::startedPromise<void>();
    auto out = std::make_shared<StreamDecoder>();
    auto err = std::make_shared<StreamDecoder>();
    const auto lines = [this](const QString &chunk) {
        forEachChunkLine(chunk, [this](QStringView line) { addTermLine(line.toString()); });
    };
    connect(run, &StreamingProcess::started, this, [this, run] {
        if (m_startingRun == run) m_startingRun.clear();
        m_state.serverProcess = run;
        m_state.serverRunning = true;
        m_state.showTerminal = true;
        m_state.showRunLog = true;
        rebuild();
    });
    connect(run, &StreamingProcess::standardOutput, this, [out, lines](const QByteArray &b) { lines(out->decode(b)); });
    connect(run, &StreamingProcess::standardError, this, [err, lines](const QByteArray &b) { lines(err->decode(b)); });
    const auto release = [this, run] {
        if (m_startingRun == run) m_startingRun.clear();
        if (m_state.serverProcess != run) return; // a later run keeps its own slot
        m_state.serverProcess.clear();
        m_state.serverRunning = false;
    };
    connect(run, &StreamingProcess::finished, this, [this, release, ended](int code, bool crashed) {
        release();
        addTermLine(kRule);
        addTermLine(QStringLiteral("■ Selesai (exit: ") + QString::number(crashed ? -code : code) + QLatin1Char(')'));
        rebuild();
        ended->finish();
    });
    connect(run, &StreamingProcess::failed, this, [this, release, ended](const QString &message) {
        release();
        addTermLine(QStringLiteral("⚠ Error: ") + message);
        rebuild();
        ended->finish();
    });
    run->start();
    return ended->future();
}

void CodeEditorScreen::stopServer() {
    if (m_state.serverProcess) m_state.serverProcess->stop();
    m_state.serverProcess.clear();
    if (m_disposing) {
        if (m_startingRun) m_startingRun->stop();
        return;
    }
    m_state.serverRunning = false;
    rebuild();
    addTermLine(QStringLiteral("■ Server dihentikan"));
}

void CodeEditorScreen::addTermLine(const QString &text) {
    m_state.runLog.append(TermLine{stripAnsi(text)});
    if (m_state.runLog.size() > kMaxLogLines) m_state.runLog.removeFirst();
    if (m_runLog) m_runLog->linesChanged();
}

QWidget *CodeEditorScreen::buildRunArea(QWidget *parent) {
    auto *area = new QWidget(parent);
    area->setObjectName(QStringLiteral("ceRunArea"));
    auto *col = new QVBoxLayout(area);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *switcher = new QWidget(area);
    switcher->setObjectName(QStringLiteral("ceTerminalSwitch"));
    switcher->setAttribute(Qt::WA_StyledBackground);
    switcher->setFixedHeight(28);
    auto *row = new QHBoxLayout(switcher);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(4);
    const auto segment = [this, switcher, row](const QString &name, const QString &icon, const QString &label, bool runLog) {
        auto *b = new QPushButton(Kit::buttonText(label), switcher);
        b->setObjectName(name);
        b->setCursor(Qt::PointingHandCursor);
        b->setFlat(true);
        b->setProperty("ceIcon", icon);
        b->setFont(Kit::labelFont(10, QFont::DemiBold));
        connect(b, &QPushButton::clicked, this, [this, runLog] {
            m_state.showRunLog = runLog;
            rebuild();
        });
        row->addWidget(b);
        return b;
    };
    m_terminalTab = segment(QStringLiteral("ceTerminalTab"), QStringLiteral("terminal"), QStringLiteral("Terminal"), false);
    m_runLogTab = segment(QStringLiteral("ceRunLogTab"), QStringLiteral("receipt_long"), QStringLiteral("Log Proses"), true);
    row->addStretch(1);
    col->addWidget(switcher);
    m_runLog = new CodeEditorRunLog(&m_state.runLog, area);
    connect(m_runLog->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int v) { m_state.runLogScroll->setPosition(v); });
    col->addWidget(m_runLog, 1);
    return area;
}

void CodeEditorScreen::syncRunArea() {
    const auto &c = AppTheme::colors();
    const bool dark = isDark();
    const bool log = m_state.showRunLog;
    for (QPushButton *b : {m_terminalTab, m_runLogTab}) {
        const bool on = (b == m_runLogTab) == log;
        const QColor fg = on ? QColor::fromRgba(kTerminalGreen) : c.secondaryText;
        Kit::setButtonIcon(b, b->property("ceIcon").toString(), fg, 13);
        const QString sheet =
            QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 6px; padding: 2px 8px; }")
                .arg(AppTheme::css(fg), on ? AppTheme::css(AppTheme::withOpacity(fg, 0.14)) : QStringLiteral("transparent"));
        if (b->styleSheet() != sheet) b->setStyleSheet(sheet);
    }
    m_runLog->setDark(dark);
    m_runLog->setVisible(log);
    if (m_terminal) m_terminal->setVisible(!log);
    if (log) m_runLog->linesChanged();
}
