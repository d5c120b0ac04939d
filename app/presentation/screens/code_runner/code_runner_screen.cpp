#include "presentation/screens/code_runner/code_runner_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "core/utils/syntax_highlight_controller.h"
#include "domain/models/supported_language.h"
#include "domain/services/code_runner/code_runner_service.h"
#include "domain/services/code_runner/saved_programs.h"
#include "domain/services/ssh/ssh_terminal_session.h"
#include "platform/app_paths.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/code_runner/code_runner_ask_ai_sheet.h"
#include "presentation/screens/code_runner/code_runner_colour_maps.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/tap_row.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

const QColor codeRunIndigo(0xFF6366F1);
const QColor codeRunViolet(0xFF8B5CF6);
const QColor codeRunGreen(0xFF10B981);
const QColor codeRunAmber(0xFFF59E0B);
const QColor codeRunRed(0xFFF87171);

struct CodeRunModeLabel {
    ExecutionMode mode;
    QString emoji;
    QString toggle;
    QString badge;
    QColor colour;
};

// The toggle's order, which is not the enumeration's.
QList<CodeRunModeLabel> codeRunModes(const CodeRunnerSettings &s) {
    return {{ExecutionMode::ssh, QStringLiteral("🖥"), QStringLiteral("SSH Server"), QStringLiteral("SSH"), codeRunGreen},
            {ExecutionMode::glot, QStringLiteral("🌐"), s.glotName, QStringLiteral("Glot"), QColor(0xFF0EA5E9)},
            {ExecutionMode::judge0, QStringLiteral("⚡"), QStringLiteral("Judge0 CE"), QStringLiteral("Judge0"), codeRunAmber},
            {ExecutionMode::piston, QStringLiteral("🚀"), QStringLiteral("Piston"), QStringLiteral("Piston"), codeRunIndigo}};
}

CodeRunModeLabel codeRunModeOf(ExecutionMode m, const CodeRunnerSettings &s) {
    for (const auto &l : codeRunModes(s))
        if (l.mode == m) return l;
    return codeRunModes(s).first();
}

QString codeRunRgba(const QColor &c, int alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

QString codeRunTarget(const ConnectionProfile &p) { return !p.alias.isEmpty() ? p.alias : p.sshHost.value_or(QString()); }

} // namespace

CodeRunnerScreen::CodeRunnerScreen(const QString &initialCode, const QString &languageId, QWidget *parent)
    : QWidget(parent), m_lang(&SupportedLanguages::select(languageId)),
      m_service(std::make_shared<CodeRunnerService>()) {
    setObjectName(QStringLiteral("codeRunnerScreen"));
    setAttribute(Qt::WA_StyledBackground);
    // The AI chat hands over code (kept, even empty); the home shell gives none: the sample.
    const QString start = initialCode.isNull() ? m_lang->sample : initialCode;
    m_codeCtrl = new SyntaxHighlightController(start, m_lang->id, CodeRunnerColours::github(), this);
    m_lastSaved = start; // handed over or a sample: nothing of the user's yet

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    buildAppBar(col);
    buildLanguageBar(col);
    m_config = new QWidget(this);
    m_config->setObjectName(QStringLiteral("codeRunnerConfig"));
    m_config->setVisible(false);
    new QVBoxLayout(m_config);
    col->addWidget(m_config);
    col->addWidget(Kit::divider(this));

    m_glotToken = new QLineEdit(m_service->settings().defaultGlotToken, this);
    m_glotToken->setObjectName(QStringLiteral("codeRunnerGlotToken"));
    m_glotToken->setEchoMode(QLineEdit::Password);
    m_judge0Key = new QLineEdit(this);
    m_judge0Key->setObjectName(QStringLiteral("codeRunnerJudge0Key"));
    m_judge0Key->setEchoMode(QLineEdit::Password);
    m_pistonUrl = new QLineEdit(this);
    m_pistonUrl->setObjectName(QStringLiteral("codeRunnerPistonUrl"));
    for (QLineEdit *e : {m_glotToken, m_judge0Key, m_pistonUrl}) e->hide();
    connect(m_pistonUrl, &QLineEdit::textChanged, this, [this] { rebuildOutput(); });

    // Editor column: header, editor, standard input.
    m_editorColumn = new QWidget(this);
    auto *ecol = new QVBoxLayout(m_editorColumn);
    ecol->setContentsMargins(0, 0, 0, 0);
    ecol->setSpacing(0);
    auto *head = new QWidget(m_editorColumn);
    head->setFixedHeight(36);
    auto *hrow = new QHBoxLayout(head);
    hrow->setContentsMargins(12, 0, 8, 0);
    const auto &c = AppTheme::colors();
    m_editorIcon = Kit::label(QString(), c.onSurface, Kit::pt(12), QFont::Normal, head);
    hrow->addWidget(m_editorIcon);
    m_fileLabel = new QLabel(head);
    m_fileLabel->setObjectName(QStringLiteral("codeRunnerFileName"));
    m_fileLabel->setFont(AppTheme::monospaceFont(10));
    hrow->addWidget(m_fileLabel);
    hrow->addStretch(1);
    auto *save = Kit::pill(codeRunGreen, QStringLiteral("save"), QStringLiteral("Save"), 0.12, 0.3, head);
    save->setObjectName(QStringLiteral("codeRunnerSave"));
    save->setToolTip(tr_("coderun_save_to_file"));
    connect(save, &QPushButton::clicked, this, [this] { (void)saveToFile(); });
    hrow->addWidget(save);
    auto *copy = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, tr_("coderun_code_copied"), 16, head);
    connect(copy, &QPushButton::clicked, this, &CodeRunnerScreen::copyCode);
    hrow->addWidget(copy);
    m_charCount = Kit::label(QString(), c.onSurfaceVariant, Kit::pt(10), QFont::Normal, head);
    m_charCount->setObjectName(QStringLiteral("codeRunnerChars"));
    hrow->addWidget(m_charCount);
    ecol->addWidget(head);
    m_editor = new QPlainTextEdit(m_editorColumn);
    m_editor->setObjectName(QStringLiteral("codeRunnerCode"));
    m_editor->setDocument(m_codeCtrl->document());
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editor->setPlaceholderText(tr_("coderun_editor_hint"));
    QFont mono = AppTheme::monospaceFont(13.5);
    m_editor->setFont(mono);
    m_editor->document()->setDefaultFont(mono);
    m_editor->setFrameShape(QFrame::NoFrame);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { refreshBar(); });
    ecol->addWidget(m_editor, 5);
    m_stdinPanel = new QWidget(m_editorColumn);
    m_stdinPanel->setFixedHeight(90);
    auto *scol = new QVBoxLayout(m_stdinPanel);
    scol->setContentsMargins(12, 6, 12, 6);
    scol->addWidget(Kit::label(QStringLiteral("STDIN"), c.onSurfaceVariant, Kit::pt(9), QFont::Bold, m_stdinPanel));
    m_stdin = new QPlainTextEdit(m_stdinPanel);
    m_stdin->setObjectName(QStringLiteral("codeRunnerStdin"));
    m_stdin->setFont(AppTheme::monospaceFont(11));
    m_stdin->setPlaceholderText(tr_("coderun_stdin_hint"));
    scol->addWidget(m_stdin);
    m_stdinPanel->setVisible(false);
    ecol->addWidget(m_stdinPanel);

    // Output panel.
    m_outputPanel = new QWidget(this);
    m_outputPanel->setObjectName(QStringLiteral("codeRunnerOutput"));
    auto *ocol = new QVBoxLayout(m_outputPanel);
    ocol->setContentsMargins(0, 0, 0, 0);
    ocol->setSpacing(0);
    m_outputHeaderInfo = new QWidget(m_outputPanel);
    m_outputHeaderInfo->setFixedHeight(36);
    new QHBoxLayout(m_outputHeaderInfo);
    ocol->addWidget(m_outputHeaderInfo);
    m_outputViews = new QStackedWidget(m_outputPanel);
    ocol->addWidget(m_outputViews, 1);

    m_work = new QBoxLayout(QBoxLayout::LeftToRight);
    m_work->setSpacing(0);
    col->addLayout(m_work, 1);
    applyWidth();
    applyColours();
    rebuildOutput();
    refreshBar();
}

CodeRunnerScreen::~CodeRunnerScreen() { *m_alive = false; }

QString CodeRunnerScreen::languageId() const { return m_lang->id; }
QString CodeRunnerScreen::code() const { return m_codeCtrl->text(); }

void CodeRunnerScreen::setService(std::shared_ptr<CodeRunnerService> service) {
    m_service = std::move(service);
    if (m_glotToken->text().isEmpty()) m_glotToken->setText(m_service->settings().defaultGlotToken);
}

void CodeRunnerScreen::buildAppBar(QVBoxLayout *col) {
    const auto &c = AppTheme::colors();
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 12, 8);
    auto *back = new QToolButton(this);
    back->setObjectName(QStringLiteral("codeRunnerBack"));
    back->setAutoRaise(true);
    back->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), c.onSurface, 20));
    connect(back, &QToolButton::clicked, this, [this] { Unsaved::leaveAsking(this, [this] { Q_EMIT backRequested(); }); });
    bar->addWidget(back);
    auto *tile = new QLabel(this);
    tile->setFixedSize(30, 30);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(MaterialIcons::pixmap(QStringLiteral("play_circle"), Qt::white, 18));
    tile->setStyleSheet(QStringLiteral("border-radius:8px;background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #6366F1,stop:1 #8B5CF6);"));
    bar->addWidget(tile);
    bar->addSpacing(4);
    bar->addWidget(Kit::label(QStringLiteral("Code Runner"), c.onSurface, Kit::pt(15), QFont::Bold, this));
    bar->addSpacing(6);
    m_badge = new QPushButton(this);
    m_badge->setObjectName(QStringLiteral("codeRunnerModeBadge"));
    m_badge->setCursor(Qt::PointingHandCursor);
    connect(m_badge, &QPushButton::clicked, this, [this] { setConfigShown(!m_configShown); });
    bar->addWidget(m_badge);
    bar->addStretch(1);
    auto *ask = Kit::pill(codeRunViolet, QStringLiteral("auto_awesome"), QStringLiteral("Ask AI"), 0.0, 0.0, this);
    ask->setObjectName(QStringLiteral("codeRunnerAskAi"));
    connect(ask, &QPushButton::clicked, this, &CodeRunnerScreen::showAskAi);
    bar->addWidget(ask);
    auto *load = Kit::iconButton(QStringLiteral("folder_open"), c.onSurfaceVariant, tr_("coderun_load_saved_snippet"), 18, this);
    load->setObjectName(QStringLiteral("codeRunnerLoad"));
    connect(load, &QPushButton::clicked, this, &CodeRunnerScreen::showLoadSheet);
    bar->addWidget(load);
    m_configToggle = Kit::iconButton(QStringLiteral("tune"), c.onSurfaceVariant, tr_("coderun_config_tooltip"), 18, this);
    m_configToggle->setObjectName(QStringLiteral("codeRunnerConfigToggle"));
    m_toggleStyle = m_configToggle->styleSheet();
    connect(m_configToggle, &QPushButton::clicked, this, [this] { setConfigShown(!m_configShown); });
    bar->addWidget(m_configToggle);
    m_stdinToggle = Kit::iconButton(QStringLiteral("input"), c.onSurfaceVariant, QStringLiteral("STDIN"), 18, this);
    m_stdinToggle->setObjectName(QStringLiteral("codeRunnerStdinToggle"));
    connect(m_stdinToggle, &QPushButton::clicked, this, [this] { setStdinShown(!m_stdinShown); });
    bar->addWidget(m_stdinToggle);
    auto *resetButton = Kit::iconButton(QStringLiteral("refresh"), c.onSurfaceVariant, QStringLiteral("Reset"), 18, this);
    resetButton->setObjectName(QStringLiteral("codeRunnerReset"));
    connect(resetButton, &QPushButton::clicked, this, &CodeRunnerScreen::reset);
    bar->addWidget(resetButton);
    m_runButton = new QPushButton(this);
    m_runButton->setObjectName(QStringLiteral("codeRunnerRun"));
    m_runButton->setCursor(Qt::PointingHandCursor);
    connect(m_runButton, &QPushButton::clicked, this, &CodeRunnerScreen::run);
    bar->addWidget(m_runButton);
    col->addLayout(bar);
}

void CodeRunnerScreen::buildLanguageBar(QVBoxLayout *col) {
    auto *scroll = new QScrollArea(this);
    scroll->setFixedHeight(44);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    m_langBar = new QWidget;
    m_langBar->setObjectName(QStringLiteral("codeRunnerLanguages"));
    auto *row = new QHBoxLayout(m_langBar);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    scroll->setWidget(m_langBar);
    col->addWidget(scroll);
    rebuildLanguageBar();
}

void CodeRunnerScreen::rebuildLanguageBar() {
    auto *row = static_cast<QHBoxLayout *>(m_langBar->layout());
    Kit::clearLayout(row);
    const auto &c = AppTheme::colors();
    for (const SupportedLanguage &l : SupportedLanguages::all()) {
        auto *chip = new QPushButton(l.icon + QLatin1Char(' ') + l.name, m_langBar);
        chip->setObjectName(QStringLiteral("codeRunnerLang_") + l.id);
        chip->setCursor(Qt::PointingHandCursor);
        const bool on = l.id == m_lang->id;
        const QColor colour = QColor::fromRgba(l.color);
        chip->setStyleSheet(on ? QStringLiteral("QPushButton{background:%1;color:%2;font-weight:600;border:1px solid %3;border-radius:14px;padding:4px 10px;}")
                                     .arg(codeRunRgba(colour, 45), colour.name(), codeRunRgba(colour, 140))
                               : QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;border-radius:14px;padding:4px 10px;}")
                                     .arg(c.onSurfaceVariant.name(), c.outlineVariant.name()));
        const QString id = l.id;
        connect(chip, &QPushButton::clicked, this, [this, id] { changeLanguage(id); });
        row->addWidget(chip);
    }
    row->addStretch(1);
}

QList<ConnectionProfile> CodeRunnerScreen::sshProfiles(const QList<ConnectionProfile> &all) {
    QList<ConnectionProfile> out;
    for (const ConnectionProfile &p : all)
        if (p.isSshOnly() || p.useSsh || p.port == 22) out << p;
    return out;
}

QString CodeRunnerScreen::sshItemLabel(const ConnectionProfile &p) {
    const QString name = !p.alias.isEmpty() ? p.alias : p.sshHost.value_or(p.host);
    return name + QStringLiteral("  (") + p.sshUsername.value_or(p.username) + QLatin1Char('@') + p.sshHost.value_or(p.host) +
           QLatin1Char(')');
}

void CodeRunnerScreen::rebuildConfig() {
    auto *col = static_cast<QVBoxLayout *>(m_config->layout());
    for (QLineEdit *e : {m_glotToken, m_judge0Key, m_pistonUrl}) {
        e->hide();
        e->setParent(this);
    }
    Kit::clearLayout(col);
    col->setContentsMargins(12, 8, 12, 8);
    const auto &c = AppTheme::colors();
    const CodeRunnerSettings &s = m_service->settings();
    auto *modes = new QHBoxLayout;
    modes->addWidget(Kit::label(QStringLiteral("Mode:"), c.onSurfaceVariant, Kit::pt(11), QFont::DemiBold, m_config));
    for (const CodeRunModeLabel &m : codeRunModes(s)) {
        auto *chip = new QPushButton(m.emoji + QLatin1Char(' ') + m.toggle, m_config);
        chip->setObjectName(QStringLiteral("codeRunnerMode_") + m.badge.toLower());
        const bool on = m.mode == m_mode;
        chip->setStyleSheet(on ? QStringLiteral("QPushButton{background:%1;color:%2;font-weight:600;border:1px solid %2;border-radius:12px;padding:3px 10px;}")
                                     .arg(codeRunRgba(m.colour, 45), m.colour.name())
                               : QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;border-radius:12px;padding:3px 10px;}")
                                     .arg(c.onSurfaceVariant.name(), c.outlineVariant.name()));
        const ExecutionMode mode = m.mode;
        connect(chip, &QPushButton::clicked, this, [this, mode] { setMode(mode); });
        modes->addWidget(chip);
    }
    modes->addStretch(1);
    col->addLayout(modes);

    auto credential = [&](const QString &icon, const QColor &colour, QLineEdit *field, const QString &hint, const QString &help) {
        auto *row = new QHBoxLayout;
        auto *glyph = new QLabel(m_config);
        glyph->setPixmap(MaterialIcons::pixmap(icon, colour, 18));
        row->addWidget(glyph);
        field->setParent(m_config);
        field->setPlaceholderText(hint);
        field->show();
        row->addWidget(field, 1);
        col->addLayout(row);
        auto *helpLine = Kit::paragraph(help, colour, Kit::pt(10), QFont::Normal, m_config);
        QFont f = helpLine->font();
        f.setUnderline(true);
        helpLine->setFont(f);
        col->addWidget(helpLine);
    };
    switch (m_mode) {
    case ExecutionMode::ssh: {
        const QList<ConnectionProfile> list = sshProfiles(stores<ConnectionProvider>().profiles());
        if (list.isEmpty()) {
            auto *info = Kit::paragraph(tr_("coderun_no_ssh_profile"), c.onSurfaceVariant, Kit::pt(11), QFont::Normal, m_config);
            info->setObjectName(QStringLiteral("codeRunnerNoSsh"));
            info->setStyleSheet(QStringLiteral("color:%2;background:%1;border-radius:8px;padding:8px;").arg(codeRunRgba(codeRunIndigo, 25), c.onSurfaceVariant.name()));
            col->addWidget(info);
            break;
        }
        auto *row = new QHBoxLayout;
        row->addWidget(Kit::label(QStringLiteral("SSH Server:"), c.onSurfaceVariant, Kit::pt(11), QFont::DemiBold, m_config));
        auto *combo = new QComboBox(m_config);
        combo->setObjectName(QStringLiteral("codeRunnerSshProfiles"));
        combo->setPlaceholderText(tr_("coderun_select_ssh_server"));
        for (const ConnectionProfile &p : list) combo->addItem(sshItemLabel(p), p.id);
        combo->setCurrentIndex(m_sshProfile ? combo->findData(m_sshProfile->id) : -1);
        connect(combo, &QComboBox::activated, this, [this, list](int i) {
            if (i >= 0 && i < list.size()) selectSshProfile(list.at(i));
        });
        row->addWidget(combo, 1);
        col->addLayout(row);
        break;
    }
    case ExecutionMode::glot:
        credential(QStringLiteral("key"), QColor(0xFF0EA5E9), m_glotToken, s.glotName + QStringLiteral(" API Token"),
                   tr_("coderun_glot_help").arg(s.glotSignUpUrl));
        break;
    case ExecutionMode::judge0:
        credential(QStringLiteral("vpn_key"), codeRunAmber, m_judge0Key, tr_("coderun_judge0_hint"), tr_("coderun_judge0_help"));
        break;
    case ExecutionMode::piston:
        credential(QStringLiteral("rocket_launch"), codeRunIndigo, m_pistonUrl, tr_("coderun_piston_hint").arg(s.pistonExampleUrl),
                   QStringLiteral("🐳 Self-host: docker run -d -p 2000:2000 ") + s.pistonImage);
        col->addWidget(Kit::paragraph(tr_("coderun_piston_emkc_warn"), c.onSurfaceVariant, Kit::pt(9), QFont::Normal, m_config));
        break;
    }
}

void CodeRunnerScreen::refreshBar() {
    const CodeRunModeLabel m = codeRunModeOf(m_mode, m_service->settings());
    m_badge->setText(m.emoji + QLatin1Char(' ') + m.badge);
    m_badge->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:10px;padding:2px 10px;font-weight:600;}")
                               .arg(codeRunRgba(m.colour, 35), m.colour.name(), codeRunRgba(m.colour, 110)));
    m_runButton->setEnabled(!m_running);
    m_runButton->setText(m_running ? QStringLiteral("⏳ Running...") : QStringLiteral("▶ Run"));
    m_runButton->setStyleSheet(QStringLiteral("QPushButton{color:white;font-weight:600;border:none;border-radius:8px;padding:6px 14px;"
                                              "background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #6366F1,stop:1 #8B5CF6);}"
                                              "QPushButton:disabled{color:rgba(255,255,255,170);background:rgba(99,102,241,110);}"));
    const auto &c = AppTheme::colors();
    Kit::setButtonIcon(m_configToggle, QStringLiteral("tune"), m_configShown ? codeRunIndigo : c.onSurfaceVariant, 18);
    Kit::setButtonIcon(m_stdinToggle, QStringLiteral("input"), m_stdinShown ? codeRunIndigo : c.onSurfaceVariant, 18);
    const QString on = QStringLiteral("QPushButton{background:%1;border:none;border-radius:6px;}").arg(codeRunRgba(codeRunIndigo, 40));
    m_configToggle->setStyleSheet(m_configShown ? on : m_toggleStyle);
    m_stdinToggle->setStyleSheet(m_stdinShown ? on : m_toggleStyle);
    m_editorIcon->setText(m_lang->icon);
    m_fileLabel->setText(QStringLiteral("main.") + m_lang->extension);
    m_charCount->setText(QString::number(code().size()) + QStringLiteral(" chars"));
}

void CodeRunnerScreen::rebuildOutput() {
    const auto &c = AppTheme::colors();
    const bool dark = AppTheme::isDark();
    const QColor text = dark ? QColor(0xFFE6EDF3) : QColor(0xFF24292F);
    const QColor back = dark ? QColor(0xFF0D1117) : QColor(0xFFF8F9FA);
    auto *hrow = static_cast<QHBoxLayout *>(m_outputHeaderInfo->layout());
    Kit::clearLayout(hrow);
    hrow->setContentsMargins(12, 0, 8, 0);
    auto *term = new QLabel(m_outputHeaderInfo);
    term->setPixmap(MaterialIcons::pixmap(QStringLiteral("terminal"), c.onSurfaceVariant, 16));
    hrow->addWidget(term);
    hrow->addWidget(Kit::label(QStringLiteral("Output"), c.onSurface, Kit::pt(11), QFont::DemiBold, m_outputHeaderInfo));
    if (m_result && !m_running) {
        const QColor badgeColour = m_result->exitCode == 0 ? codeRunGreen : codeRunRed;
        auto *badge = Kit::label(QStringLiteral("exit %1").arg(m_result->exitCode), badgeColour, Kit::pt(9), QFont::Bold, m_outputHeaderInfo);
        badge->setObjectName(QStringLiteral("codeRunnerExitBadge"));
        badge->setStyleSheet(QStringLiteral("color:%2;background:%1;border-radius:6px;padding:1px 6px;").arg(codeRunRgba(badgeColour, 40), badgeColour.name()));
        hrow->addWidget(badge);
        if (m_result->executionTime) {
            auto *time = Kit::label(QString::number(qint64(*m_result->executionTime)) + QStringLiteral("ms"), c.onSurfaceVariant,
                                    Kit::pt(9), QFont::Normal, m_outputHeaderInfo);
            time->setObjectName(QStringLiteral("codeRunnerTime"));
            hrow->addWidget(time);
        }
        const QColor tagColour = m_result->provider == QLatin1String("ssh") ? codeRunGreen : codeRunAmber;
        auto *tag = Kit::label(m_result->provider.toUpper(), tagColour, Kit::pt(8), QFont::Bold, m_outputHeaderInfo);
        tag->setObjectName(QStringLiteral("codeRunnerProviderTag"));
        tag->setStyleSheet(QStringLiteral("color:%2;background:%1;border-radius:4px;padding:1px 5px;").arg(codeRunRgba(tagColour, 40), tagColour.name()));
        hrow->addWidget(tag);
    }
    hrow->addStretch(1);
    if (m_result && !m_running) {
        auto *copy = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, tr_("coderun_output_copied"), 16, m_outputHeaderInfo);
        connect(copy, &QPushButton::clicked, this, &CodeRunnerScreen::copyOutput);
        hrow->addWidget(copy);
    }

    while (m_outputViews->count() > 0) {
        QWidget *w = m_outputViews->widget(0);
        m_outputViews->removeWidget(w);
        delete w; // nothing of a view starts its own rebuild
    }
    auto *view = new QWidget;
    view->setStyleSheet(QStringLiteral("background:%1;").arg(back.name()));
    auto *v = new QVBoxLayout(view);
    const QString name = m_lang->icon + QLatin1Char(' ') + m_lang->name;
    const CodeRunnerSettings &s = m_service->settings();
    if (m_running) {
        view->setObjectName(QStringLiteral("codeRunnerRunningView"));
        v->addStretch(1);
        v->addWidget(new BusySpinner(40, codeRunIndigo, view), 0, Qt::AlignHCenter);
        v->addWidget(Kit::label(tr_("coderun_running") + QLatin1Char(' ') + name + QStringLiteral("..."), text, Kit::pt(11),
                                QFont::Normal, view),
                     0, Qt::AlignHCenter);
        QString target;
        switch (m_mode) {
        case ExecutionMode::ssh: target = QStringLiteral("via SSH: ") + (m_sshProfile ? codeRunTarget(*m_sshProfile) : QString()); break;
        case ExecutionMode::judge0: target = QStringLiteral("via Judge0 CE"); break;
        case ExecutionMode::piston:
            target = QStringLiteral("via Piston (") + (m_pistonUrl->text().isEmpty() ? QStringLiteral("URL not set") : m_pistonUrl->text()) +
                     QLatin1Char(')');
            break;
        case ExecutionMode::glot: target = QStringLiteral("via ") + s.glotName; break;
        }
        auto *t = new QLabel(target, view);
        t->setFont(AppTheme::monospaceFont(10));
        t->setStyleSheet(QStringLiteral("color:%1;").arg(c.onSurfaceVariant.name()));
        v->addWidget(t, 0, Qt::AlignHCenter);
        v->addStretch(1);
    } else if (!m_result) {
        view->setObjectName(QStringLiteral("codeRunnerIdleView"));
        v->addStretch(1);
        auto *play = new QLabel(view);
        play->setPixmap(MaterialIcons::pixmap(QStringLiteral("play_circle"), c.outlineVariant, 56));
        v->addWidget(play, 0, Qt::AlignHCenter);
        v->addWidget(Kit::label(tr_("coderun_idle_click_run"), c.onSurfaceVariant, Kit::pt(11), QFont::Normal, view), 0, Qt::AlignHCenter);
        QString line;
        switch (m_mode) {
        case ExecutionMode::ssh:
            line = m_sshProfile ? name + QStringLiteral(" via SSH: ") + codeRunTarget(*m_sshProfile) : tr_("coderun_idle_select_ssh");
            break;
        case ExecutionMode::judge0: line = name + QStringLiteral(" via Judge0 CE"); break;
        case ExecutionMode::piston:
            line = m_pistonUrl->text().isEmpty() ? tr_("coderun_idle_enter_piston") : name + QStringLiteral(" via Piston");
            break;
        case ExecutionMode::glot: line = name + QStringLiteral(" via ") + s.glotName; break;
        }
        auto *l = Kit::label(line, c.onSurfaceVariant, Kit::pt(10), QFont::Normal, view);
        l->setObjectName(QStringLiteral("codeRunnerIdleLine"));
        v->addWidget(l, 0, Qt::AlignHCenter);
        v->addStretch(1);
    } else {
        const QString combined = m_result->combinedOutput();
        if (!combined.isEmpty()) {
            view->setObjectName(QStringLiteral("codeRunnerResultView"));
            v->setContentsMargins(0, 0, 0, 0);
            auto *out = new QPlainTextEdit(combined, view);
            out->setObjectName(QStringLiteral("codeRunnerOutputText"));
            out->setReadOnly(true);
            out->setFrameShape(QFrame::NoFrame);
            out->setFont(AppTheme::monospaceFont(12.5));
            out->setStyleSheet(QStringLiteral("color:%1;background:%2;").arg((m_result->isError ? codeRunRed : text).name(), back.name()));
            v->addWidget(out);
            QTimer::singleShot(100, out, [out] { out->moveCursor(QTextCursor::Start); });
        } else {
            view->setObjectName(QStringLiteral("codeRunnerNoOutputView"));
            v->addStretch(1);
            auto *check = new QLabel(view);
            check->setPixmap(MaterialIcons::pixmap(QStringLiteral("check_circle"), codeRunGreen, 40));
            v->addWidget(check, 0, Qt::AlignHCenter);
            v->addWidget(Kit::label(tr_("coderun_no_output"), c.onSurfaceVariant, Kit::pt(11), QFont::Normal, view), 0, Qt::AlignHCenter);
            auto *exit = Kit::label(QStringLiteral("Exit code: %1").arg(m_result->exitCode), c.onSurfaceVariant, Kit::pt(10),
                                    QFont::Normal, view);
            exit->setObjectName(QStringLiteral("codeRunnerExitLine"));
            v->addWidget(exit, 0, Qt::AlignHCenter);
            v->addStretch(1);
        }
    }
    m_outputViews->addWidget(view);
}

void CodeRunnerScreen::applyColours() {
    const bool dark = AppTheme::isDark();
    m_codeCtrl->setTheme(dark ? CodeRunnerColours::atomOneDark() : CodeRunnerColours::github());
    m_editor->setStyleSheet(dark ? QStringLiteral("QPlainTextEdit{color:#E6EDF3;background:#0D1117;}")
                                 : QStringLiteral("QPlainTextEdit{color:#24292F;background:#F8F9FA;}"));
    // Line height 1.6 for the editor's text.
    QTextCursor cursor(m_editor->document());
    QTextBlockFormat block;
    block.setLineHeight(160, QTextBlockFormat::ProportionalHeight);
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(block);
}

void CodeRunnerScreen::applyWidth() {
    const bool wide = width() >= 800;
    const auto direction = wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_work->count() > 0 && m_work->direction() == direction) return;
    while (m_work->count() > 0) delete m_work->takeAt(0);
    delete m_workDivider;
    m_workDivider = wide ? Kit::divider(this, QColor(), Qt::Vertical) : Kit::divider(this);
    m_work->setDirection(direction);
    m_work->addWidget(m_editorColumn, wide ? 6 : 5);
    m_work->addWidget(m_workDivider);
    m_work->addWidget(m_outputPanel, 4);
}

void CodeRunnerScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyWidth();
}

void CodeRunnerScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) applyColours();
}

void CodeRunnerScreen::snack(const QString &text) { FloatingMessage::show(this, text, 2000); }

void CodeRunnerScreen::setEditorText(const QString &text) {
    m_codeCtrl->setText(text);
    applyColours();
}

void CodeRunnerScreen::run() {
    if (m_running) return;
    const QString trimmed = code().trimmed();
    if (trimmed.isEmpty()) return snack(tr_("coderun_code_empty"));
    auto stop = [this](const QString &text) {
        snack(text);
        setConfigShown(true);
    };
    const CodeRunnerSettings &s = m_service->settings();
    if (m_mode == ExecutionMode::ssh && !m_sshProfile) return stop(tr_("coderun_select_ssh_first"));
    if (m_mode == ExecutionMode::judge0 && m_judge0Key->text().trimmed().isEmpty()) return stop(tr_("coderun_enter_judge0_key"));
    if (m_mode == ExecutionMode::piston && m_pistonUrl->text().trimmed().isEmpty()) return stop(tr_("coderun_enter_piston_url"));
    if (m_mode == ExecutionMode::glot && m_glotToken->text().trimmed().isEmpty())
        return stop(tr_("coderun_enter_glot_token").arg(s.glotName));
    m_running = true;
    m_result.reset();
    refreshBar();
    rebuildOutput();
    const std::optional<QString> input = m_stdinShown ? std::optional<QString>(m_stdin->toPlainText()) : std::nullopt;
    QFuture<CodeExecutionResult> call;
    switch (m_mode) {
    case ExecutionMode::ssh: {
        std::shared_ptr<SshClient> client;
        if (StoreRegistry::current()) {
            const auto tabs = stores<ActiveSessionProvider>().getSshTabs(m_sshProfile->id);
            if (tabs && !tabs->isEmpty()) client = tabs->first()->client();
        }
        call = m_service->runViaSsh(trimmed, client, m_lang->id, *m_sshProfile, input);
        break;
    }
    case ExecutionMode::judge0: call = m_service->runViaJudge0(m_judge0Key->text().trimmed(), trimmed, m_lang->id, input); break;
    case ExecutionMode::piston: call = m_service->runViaPiston(trimmed, m_lang->id, m_pistonUrl->text().trimmed(), input); break;
    case ExecutionMode::glot: call = m_service->runViaGlot(m_glotToken->text().trimmed(), trimmed, m_lang->id, input); break;
    }
    auto alive = m_alive;
    table_tools::onSettled(
        this, call,
        [this, alive](const CodeExecutionResult &r) {
            if (!*alive) return; // closed meanwhile: dropped
            m_running = false;
            m_result = r;
            refreshBar();
            rebuildOutput();
        },
        [this, alive](const QString &message) {
            if (!*alive) return;
            m_running = false;
            m_result = CodeExecutionResult::failure(QStringLiteral("ssh"), message);
            refreshBar();
            rebuildOutput();
        });
}

void CodeRunnerScreen::changeLanguage(const QString &id) {
    const SupportedLanguage *row = SupportedLanguages::find(id);
    if (!row) return;
    m_lang = row;
    if (SupportedLanguages::isSample(code())) setEditorText(row->sample);
    m_codeCtrl->setLanguage(row->id);
    m_result.reset();
    rebuildLanguageBar();
    refreshBar();
    rebuildOutput();
}

void CodeRunnerScreen::reset() {
    setEditorText(m_lang->sample);
    m_result.reset();
    refreshBar();
    rebuildOutput();
}

void CodeRunnerScreen::setMode(ExecutionMode mode) {
    m_mode = mode;
    rebuildConfig();
    refreshBar();
    if (!m_running && !m_result) rebuildOutput();
}

void CodeRunnerScreen::selectSshProfile(const ConnectionProfile &profile) {
    m_sshProfile = profile;
    if (!m_running && !m_result) rebuildOutput();
}

void CodeRunnerScreen::setStdinShown(bool shown) {
    m_stdinShown = shown;
    m_stdinPanel->setVisible(shown);
    refreshBar();
}

void CodeRunnerScreen::setConfigShown(bool shown) {
    m_configShown = shown;
    if (shown) rebuildConfig();
    m_config->setVisible(shown);
    refreshBar();
}

void CodeRunnerScreen::copyOutput() {
    QApplication::clipboard()->setText(m_result ? m_result->combinedOutput() : QString());
    snack(tr_("coderun_output_copied"));
}

void CodeRunnerScreen::copyCode() {
    QApplication::clipboard()->setText(code());
    snack(tr_("coderun_code_copied"));
}

QString CodeRunnerScreen::saveToFile() {
    try {
        const QString path = SavedPrograms::save(AppPaths::documents(), *m_lang, code(), QDateTime::currentDateTime());
        m_lastSaved = code();
        snack(QStringLiteral("✅ ") + tr_("coderun_saved") + QStringLiteral(": ") + QFileInfo(path).fileName());
        return path;
    } catch (const std::exception &e) {
        snack(QStringLiteral("❌ ") + tr_("coderun_save_failed") + QStringLiteral(": ") + displayMessage(e));
        return {};
    }
}

void CodeRunnerScreen::loaded(const QString &text, const SupportedLanguage &language) {
    m_lang = &language;
    m_codeCtrl->setLanguage(language.id);
    setEditorText(text);
    m_lastSaved = text;
    m_result.reset();
    rebuildLanguageBar();
    refreshBar();
    rebuildOutput();
}

void CodeRunnerScreen::showLoadSheet() {
    const QStringList files = SavedPrograms::list(AppPaths::documents());
    auto *sheet = new OverlayPanel(this, OverlayPanel::Placement::bottomSheet, QSize(900, 4000), 0.6);
    sheet->setObjectName(QStringLiteral("codeRunnerLoadSheet"));
    const auto &c = AppTheme::colors();
    auto *col = sheet->bodyLayout();
    col->setContentsMargins(16, 8, 16, 16);
    col->addWidget(new SheetHandle(sheet, 0.3, 0.9, sheet->body()), 0, Qt::AlignHCenter);
    auto *head = new QHBoxLayout;
    auto *folder = new QLabel(sheet->body());
    folder->setPixmap(MaterialIcons::pixmap(QStringLiteral("folder"), codeRunIndigo, 20));
    head->addWidget(folder);
    head->addWidget(Kit::label(tr_("coderun_saved_snippets"), c.onSurface, Kit::pt(14), QFont::Bold, sheet->body()));
    head->addStretch(1);
    auto *count = Kit::label(QString::number(files.size()) + QStringLiteral(" file"), c.onSurfaceVariant, Kit::pt(10),
                             QFont::Normal, sheet->body());
    count->setObjectName(QStringLiteral("codeRunnerSnippetCount"));
    head->addWidget(count);
    col->addLayout(head);
    col->addWidget(Kit::divider(sheet->body()));
    if (files.isEmpty()) {
        col->addStretch(1);
        auto *inbox = new QLabel(sheet->body());
        inbox->setPixmap(MaterialIcons::pixmap(QStringLiteral("inbox"), c.outline, 48));
        col->addWidget(inbox, 0, Qt::AlignHCenter);
        col->addWidget(Kit::label(tr_("coderun_no_saved_snippets"), c.onSurface, Kit::pt(12), QFont::DemiBold, sheet->body()), 0,
                       Qt::AlignHCenter);
        col->addWidget(Kit::label(tr_("coderun_use_save_button"), c.onSurfaceVariant, Kit::pt(10), QFont::Normal, sheet->body()), 0,
                       Qt::AlignHCenter);
        col->addStretch(1);
    } else {
        auto *scroll = new QScrollArea(sheet->body());
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *inner = new QWidget;
        auto *list = new QVBoxLayout(inner);
        list->setContentsMargins(0, 0, 0, 0);
        QPointer<CodeRunnerScreen> self(this);
        for (const QString &path : files) {
            const QString name = QFileInfo(path).fileName();
            const SupportedLanguage &lang = SavedPrograms::languageOf(name);
            auto *del = Kit::iconButton(QStringLiteral("delete"), c.error, tr_("coderun_delete_snippet"), 18);
            del->setObjectName(QStringLiteral("codeRunnerSnippetDelete"));
            auto *row = new Kit::TapRow(
                [self, sheet, path, name, &lang] {
                    try {
                        const QString text = SavedPrograms::load(path);
                        if (!self) return;
                        self->loaded(text, lang);
                        sheet->close();
                        self->snack(QStringLiteral("✅ ") + tr_("coderun_snippet_loaded") + QStringLiteral(": ") + name);
                    } catch (const std::exception &e) {
                        if (self) self->snack(QStringLiteral("❌ ") + tr_("coderun_load_failed") + QStringLiteral(": ") + displayMessage(e));
                    }
                },
                inner);
            row->setObjectName(QStringLiteral("codeRunnerSnippet"));
            row->setProperty("path", path);
            row->setCursor(Qt::PointingHandCursor);
            auto *r = new QHBoxLayout(row);
            r->setContentsMargins(8, 6, 8, 6);
            auto *tile = new QLabel(lang.icon, row);
            tile->setFixedSize(36, 36);
            tile->setAlignment(Qt::AlignCenter);
            tile->setStyleSheet(QStringLiteral("background:%1;border-radius:8px;").arg(codeRunRgba(QColor::fromRgba(lang.color), 45)));
            r->addWidget(tile);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(Kit::styled(new ElidedLabel(name, row), c.onSurface, Kit::pt(11), QFont::DemiBold));
            texts->addWidget(Kit::label(SavedPrograms::subtitle(QFileInfo(path).lastModified().toLocalTime(), lang), c.onSurfaceVariant,
                                        Kit::pt(9), QFont::Normal, row));
            r->addLayout(texts, 1);
            del->setParent(row);
            r->addWidget(del);
            connect(del, &QPushButton::clicked, sheet, [self, sheet, path] {
                if (!QFile::remove(path)) return; // stays open, nothing shown
                sheet->close();
                if (self) self->snack(QStringLiteral("🗑 ") + tr_("coderun_snippet_deleted"));
            });
            list->addWidget(row);
            auto *line = Kit::divider(inner);
            line->setContentsMargins(56, 0, 0, 0);
            list->addWidget(line);
        }
        list->addStretch(1);
        scroll->setWidget(inner);
        col->addWidget(scroll, 1);
    }
    sheet->open();
}

void CodeRunnerScreen::showAskAi() {
    QPointer<CodeRunnerScreen> self(this);
    auto *sheet = new CodeRunnerAskAiSheet(
        this, *m_lang, [self](const QString &c, const QString &l) { if (self) self->useAiCode(c, l); },
        [self](const QString &c, const QString &l) { if (self) self->runAiCode(c, l); });
    sheet->open();
}

void CodeRunnerScreen::useAiCode(const QString &text, const QString &languageId) {
    const SupportedLanguage *row = SupportedLanguages::find(languageId);
    m_lang = row ? row : m_lang;
    m_codeCtrl->setLanguage(m_lang->id);
    setEditorText(text);
    m_result.reset();
    rebuildLanguageBar();
    refreshBar();
    rebuildOutput();
    snack(tr_("coderun_ai_code_ready"));
}

void CodeRunnerScreen::runAiCode(const QString &text, const QString &languageId) {
    useAiCode(text, languageId);
    snack(tr_("coderun_running_ai_code"));
    // Queued behind the update, so the run takes the new code.
    QTimer::singleShot(0, this, &CodeRunnerScreen::run);
}

bool CodeRunnerScreen::hasUnsavedChanges() const {
    const QString t = code();
    return !t.isEmpty() && !SupportedLanguages::isSample(t) && t != m_lastSaved;
}

QString CodeRunnerScreen::unsavedSummary() const { return QStringLiteral("Code Runner: main.") + m_lang->extension; }

QFuture<bool> CodeRunnerScreen::saveUnsavedChanges() { return async::ready(!saveToFile().isEmpty()); }

void CodeRunnerScreen::discardUnsavedChanges() { m_lastSaved = code(); }

WF_TOOL_SCREEN(code, [](const ToolScreenContext &) -> QWidget * { return new CodeRunnerScreen(); });
