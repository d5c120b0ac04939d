#include "presentation/screens/code_editor/code_editor_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/services/code_editor/code_symbol_index.h"
#include "presentation/screens/code_editor/code_editor_mode_toggle.h"
#include "presentation/screens/code_editor/code_editor_tab_strip.h"
#include "presentation/screens/local_terminal/local_terminal_screen.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/editor_theme.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/global_search_panel.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

using namespace CodeEditorTables;

namespace {

constexpr int kWideFrom = 720;

QString tr_ce(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

QLabel *amberDot(QWidget *parent, const QString &name) {
    auto *dot = new QLabel(parent);
    dot->setObjectName(name);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 4px;").arg(AppTheme::css(QColor::fromRgba(kModifiedAmber))));
    return dot;
}

QPushButton *barButton(QWidget *parent, const QString &name, const QString &icon, const QColor &color, const QString &tip) {
    auto *b = Kit::iconButton(icon, color, tip, 18, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

CodeEditorScreen::CodeEditorScreen(QWidget *parent) : CodeEditorScreen(Hooks{}, parent) {}

CodeEditorScreen::CodeEditorScreen(Hooks hooks, QWidget *parent)
    : QWidget(parent), m_life(new QObject), m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("codeEditorScreen"));
    setAttribute(Qt::WA_StyledBackground);
    // Set-up: no current remote file.
    m_state.remoteProfile.reset();
    m_state.remoteFilePath.clear();
    loadRecentProjects();
    if (m_hooks.symbolWalk) m_state.symbolIndex = std::make_unique<CodeSymbolIndex>(m_hooks.symbolWalk, nullptr);
    (void)ensureEditorThemeLoaded();
    build();
    connect(&editorThemeNotifier(), &EditorThemeNotifier::changed, this, [this] { rebuild(); });
    rebuild();
}

CodeEditorScreen::~CodeEditorScreen() {
    m_disposing = true;
    delete m_life;
    // Tear-down, in this order; the tabs are not saved.
    m_state.scratchController.reset();
    delete m_terminal.data();
    for (auto &tab : m_state.tabs) disposeTab(tab.get());
    m_state.tabs.clear();
    m_state.treeScroll.reset();
    m_state.runLogScroll.reset();
    m_state.symbolIndex.reset();
    stopServer();
}

void CodeEditorScreen::wait(int ms, std::function<void()> step) {
    if (m_hooks.wait) return m_hooks.wait(ms, this, std::move(step));
    QTimer::singleShot(ms, this, std::move(step));
}

bool CodeEditorScreen::isDark() const { return AppTheme::colors().dark; }

void CodeEditorScreen::showSnack(const QString &message, bool isError) {
    FloatingMessage::show(this, message, 3000, QColor::fromRgba(isError ? kSnackError : kSnackNotice),
                          FloatingMessage::LeadingIcon{isError ? QStringLiteral("error") : QStringLiteral("check_circle"),
                                                       isError ? QColor(Qt::white) : QColor::fromRgba(kSnackCheck)});
}

void CodeEditorScreen::setMode(EditorMode mode) {
    m_state.mode = mode;
    rebuild();
}

void CodeEditorScreen::setLocalRoot(const std::optional<QString> &root) {
    m_state.localRoot = root;
    rebuild();
}

void CodeEditorScreen::build() {
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);

    m_topBar = new QWidget(this); // replaced at the first rebuild
    m_root->addWidget(m_topBar);

    m_tabStrip = new CodeEditorTabStrip(m_hooks.tabFadeMs, this);
    connect(m_tabStrip, &CodeEditorTabStrip::tabClicked, this, [this](int i) { switchTab(i); });
    connect(m_tabStrip, &CodeEditorTabStrip::closeClicked, this, [this](int i) { (void)closeTab(i); });
    connect(m_tabStrip, &CodeEditorTabStrip::contextMenuRequested, this, &CodeEditorScreen::showTabContextMenu);
    connect(m_tabStrip, &CodeEditorTabStrip::reorderRequested, this, &CodeEditorScreen::reorderTab);
    m_root->addWidget(m_tabStrip);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ceProgress"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    m_root->addWidget(m_progress);

    auto *bodyArea = new QWidget(this);
    bodyArea->setObjectName(QStringLiteral("ceBodyArea"));
    auto *row = new QHBoxLayout(bodyArea);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_explorer = buildExplorer(bodyArea);
    row->addWidget(m_explorer);
    m_explorerBar = new CodeEditorDragBar(Qt::Vertical, AppTheme::withOpacity(AppTheme::colors().outlineVariant, 0.6), bodyArea);
    m_explorerBar->setObjectName(QStringLiteral("ceExplorerDragBar"));
    connect(m_explorerBar, &CodeEditorDragBar::dragged, this, &CodeEditorScreen::dragExplorerBy);
    row->addWidget(m_explorerBar);

    m_editorColumn = new QWidget(bodyArea);
    m_editorColumn->setObjectName(QStringLiteral("ceEditorColumn"));
    auto *column = new QVBoxLayout(m_editorColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildEditorHeader();
    column->addWidget(m_editorHeader);

    m_body = new QWidget(m_editorColumn);
    m_body->setObjectName(QStringLiteral("ceEditorBody"));
    m_bodyRow = new QHBoxLayout(m_body);
    m_bodyRow->setContentsMargins(0, 0, 0, 0);
    m_bodyRow->setSpacing(0);
    m_emptyState = new QWidget(m_body);
    m_emptyState->setObjectName(QStringLiteral("ceEmptyState"));
    {
        const auto &c = AppTheme::colors();
        auto *l = new QVBoxLayout(m_emptyState);
        l->addStretch(1);
        auto *icon = Kit::iconTile(QStringLiteral("code"), AppTheme::withOpacity(c.secondaryText, 0.7), 34, 80, 40, m_emptyState);
        l->addWidget(icon, 0, Qt::AlignHCenter);
        l->addSpacing(14);
        auto *first = Kit::label(tr_ce("ce_choose_file_from_explorer"), c.onSurface, 14, QFont::DemiBold, m_emptyState);
        first->setObjectName(QStringLiteral("ceEmptyTitle"));
        l->addWidget(first, 0, Qt::AlignHCenter);
        auto *second = Kit::label(tr_ce("ce_or_open_project_sidebar"), c.secondaryText, 12, QFont::Normal, m_emptyState);
        second->setObjectName(QStringLiteral("ceEmptySubtitle"));
        l->addWidget(second, 0, Qt::AlignHCenter);
        l->addStretch(1);
    }
    m_bodyRow->addWidget(m_emptyState, 1);
    m_editors = new QStackedWidget(m_body);
    m_editors->setObjectName(QStringLiteral("ceEditors"));
    m_bodyRow->addWidget(m_editors, 1);
    column->addWidget(m_body, 1);

    // The shortcut scope: the editor body and what it holds.
    const auto addShortcut = [this](QKeySequence keys, std::function<void()> action) {
        auto *s = new QShortcut(keys, m_body);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        s->setAutoRepeat(true);
        connect(s, &QShortcut::activated, this, std::move(action));
        m_shortcuts << s;
    };
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { (void)saveFile(); });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { openFindOnActiveTab(false); });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), [this] { openFindOnActiveTab(true); });
    addShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), [this] { toggleGlobalSearch(); });

    m_terminalBox = new QWidget(m_editorColumn);
    m_terminalBox->setObjectName(QStringLiteral("ceTerminalBox"));
    auto *term = new QVBoxLayout(m_terminalBox);
    term->setContentsMargins(0, 0, 0, 0);
    term->setSpacing(0);
    m_terminalBar =
        new CodeEditorDragBar(Qt::Horizontal, AppTheme::withOpacity(QColor::fromRgba(kTerminalGreen), 0.35), m_terminalBox);
    m_terminalBar->setObjectName(QStringLiteral("ceTerminalDragBar"));
    connect(m_terminalBar, &CodeEditorDragBar::dragged, this, &CodeEditorScreen::dragTerminalBy);
    term->addWidget(m_terminalBar);
    m_runArea = buildRunArea(m_terminalBox);
    term->addWidget(m_runArea, 1);
    column->addWidget(m_terminalBox);
    row->addWidget(m_editorColumn, 1);

    m_aiBar = new CodeEditorDragBar(Qt::Vertical, AppTheme::withOpacity(QColor::fromRgba(kAiViolet), 0.35), bodyArea);
    m_aiBar->setObjectName(QStringLiteral("ceAiDragBar"));
    connect(m_aiBar, &CodeEditorDragBar::dragged, this, &CodeEditorScreen::dragAiPanelBy);
    row->addWidget(m_aiBar);
    m_aiPanel = new QWidget(bodyArea);
    m_aiPanel->setObjectName(QStringLiteral("ceAiPanelBox"));
    new QVBoxLayout(m_aiPanel);
    m_aiPanel->layout()->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_aiPanel);
    m_welcome = buildWelcome(bodyArea);
    row->addWidget(m_welcome, 1);
    m_root->addWidget(bodyArea, 1);

    m_statusBar = new QWidget(this);
    m_root->addWidget(m_statusBar);
}

bool CodeEditorScreen::wideLayout() const {
    const QWidget *w = window();
    return (w ? w->width() : width()) >= kWideFrom;
}

void CodeEditorScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const bool wide = wideLayout();
    if (wide != m_explorer->isVisibleTo(this) || (!wide && m_welcome->isVisibleTo(this) == m_state.hasCurrentFile())) rebuild();
}

void CodeEditorScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && m_builtDark != isDark())
        QTimer::singleShot(0, this, [this] { rebuild(); });
}

void CodeEditorScreen::rebuild() {
    m_builtDark = isDark();
    const QColor bg = QColor::fromRgba(m_builtDark ? kDarkBackground : kLightBackground);
    // A style sheet set again re-polishes every child (editors and terminal too): only on a change.
    const QString sheet = QStringLiteral("#codeEditorScreen { background: %1; }").arg(AppTheme::css(bg));
    if (styleSheet() != sheet) setStyleSheet(sheet);

    // A new bar would take the Open menu away from under the user: the bar follows once it closes.
    if (QMenu *menu = openMenu(); menu && menu->isVisible()) {
        if (!m_topBarAfterMenu) {
            m_topBarAfterMenu = true;
            connect(menu, &QMenu::aboutToHide, this, [this] {
                QTimer::singleShot(0, this, [this] {
                    m_topBarAfterMenu = false;
                    rebuild();
                });
            }, Qt::SingleShotConnection);
        }
    } else {
        QWidget *top = buildTopBar();
        delete m_root->replaceWidget(m_topBar, top);
        m_topBar->hide();
        m_topBar->deleteLater();
        m_topBar = top;
        m_topBar->show();
    }

    syncTabStrip();
    m_progress->setVisible(m_state.loadingFile);
    {
        const QColor accent = modeAccent(m_state.mode);
        m_progress->setStyleSheet(
            QStringLiteral("QProgressBar { background: %1; border: none; } QProgressBar::chunk { background: %2; }")
                .arg(AppTheme::css(AppTheme::withOpacity(accent, 0.10)), AppTheme::css(accent)));
    }
    syncLayout();

    QWidget *status = buildStatusBar();
    delete m_root->replaceWidget(m_statusBar, status);
    m_statusBar->hide();
    m_statusBar->deleteLater();
    m_statusBar = status;
    m_statusBar->setVisible(m_state.hasCurrentFile());
}

void CodeEditorScreen::syncLayout() {
    const bool wide = wideLayout();
    const bool narrowEditor = !wide && m_state.hasCurrentFile();
    m_explorer->setVisible(wide);
    m_explorer->setFixedWidth(int(m_state.explorerWidth));
    syncExplorer();
    m_explorerBar->setVisible(wide);
    m_aiBar->setVisible(wide && m_state.showAiPanel);
    m_aiPanel->setVisible(wide && m_state.showAiPanel);
    m_aiPanel->setFixedWidth(int(m_state.aiPanelWidth));
    syncAiPanel(wide && m_state.showAiPanel);
    m_welcome->setVisible(!wide && !narrowEditor);
    if (m_welcome->isVisibleTo(this)) syncWelcome();
    m_editorColumn->setVisible(wide || narrowEditor);
    // The narrow column has the header and the terminal only in local mode with the terminal on.
    const bool narrowFull = m_state.mode == EditorMode::local && m_state.showTerminal;
    const bool withHeader = wide || narrowFull;
    const bool withTerminal = wide ? m_state.showTerminal : (narrowEditor && narrowFull);
    m_editorHeader->setVisible(withHeader);
    syncEditorHeader();
    syncBody();
    syncTerminal(withTerminal && (wide || narrowEditor));
}

QWidget *CodeEditorScreen::buildTopBar() {
    const auto &c = AppTheme::colors();
    const bool dark = isDark();
    const QColor accent = modeAccent(m_state.mode);
    const bool local = m_state.mode == EditorMode::local;
    const bool hasFile = m_state.hasCurrentFile();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ceTopBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#ceTopBar { background: %1; border-bottom: 1px solid %2; }")
                           .arg(AppTheme::css(dark ? QColor(0x161B22) : QColor(Qt::white)), AppTheme::css(c.outlineVariant)));
    bar->setFixedHeight(52);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 10, 0);
    row->setSpacing(6);

    auto *back = barButton(bar, QStringLiteral("ceBack"), QStringLiteral("arrow_back"), c.onSurface, tr_ce("ce_back"));
    connect(back, &QPushButton::clicked, this, &CodeEditorScreen::goBack);
    row->addWidget(back);
    auto *codeIcon = Kit::iconLabel(QStringLiteral("code"), accent, 20, bar);
    codeIcon->setObjectName(QStringLiteral("ceCodeIcon"));
    row->addWidget(codeIcon);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    const QString name = m_state.fileName();
    // Elided titles let a narrow window keep every bar item.
    auto *title = Kit::styled(new ElidedLabel(name.isEmpty() ? tr_ce("ce_title") : name, bar), c.onSurface, 14, QFont::Bold);
    title->setObjectName(QStringLiteral("ceTitle"));
    titleRow->addWidget(title);
    if (m_state.isModified()) titleRow->addWidget(amberDot(bar, QStringLiteral("ceTitleModified")));
    titleRow->addStretch(1);
    titles->addLayout(titleRow);
    if (hasFile) {
        QString subtitle;
        if (local)
            subtitle = (m_state.localRoot ? lastSegment(*m_state.localRoot) : QString()) + QStringLiteral(" · ") + name;
        else
            subtitle = (m_state.remoteProfile ? m_state.remoteProfile->alias : QString()) + QStringLiteral(" · ") +
                       m_state.remoteFilePath;
        auto *sub = new ElidedLabel(subtitle, bar);
        sub->setFont(AppTheme::monospaceFont(8));
        Kit::setTextColor(sub, c.secondaryText);
        sub->setObjectName(QStringLiteral("ceSubtitle"));
        titles->addWidget(sub);
    }
    row->addLayout(titles, 1);

    row->addWidget(new ModeToggle(
        m_state.mode, [this] { setMode(EditorMode::remote); }, [this] { setMode(EditorMode::local); }, dark, m_hooks.modeFadeMs,
        bar));

    row->addWidget(buildOpenMenu(bar));

    if (local) {
        const QColor green = QColor::fromRgba(kTerminalGreen);
        auto *b = barButton(bar, QStringLiteral("ceTerminalToggle"), QStringLiteral("terminal"),
                            m_state.showTerminal ? green : c.secondaryText, tr_ce("ce_show_hide_terminal"));
        connect(b, &QPushButton::clicked, this, [this] {
            m_state.showTerminal = !m_state.showTerminal;
            rebuild();
        });
        row->addWidget(b);
    }
    if (local && m_state.localRoot) {
        auto *git = barButton(bar, QStringLiteral("ceSourceControl"), QStringLiteral("source"),
                              m_state.showGitPanel ? QColor::fromRgba(kSourceControlOrange) : c.secondaryText,
                              QStringLiteral("Source Control"));
        connect(git, &QPushButton::clicked, this, [this] {
            m_state.showGitPanel = !m_state.showGitPanel;
            rebuild();
        });
        row->addWidget(git);
        auto *search = barButton(bar, QStringLiteral("ceFindInFiles"), QStringLiteral("search"),
                                 m_state.showGlobalSearch ? QColor::fromRgba(kRemoteAccent) : c.secondaryText,
                                 tr_ce("ce_search_all_files_tip"));
        connect(search, &QPushButton::clicked, this, &CodeEditorScreen::toggleGlobalSearch);
        row->addWidget(search);
    }
    if (hasFile) {
        auto *find = barButton(bar, QStringLiteral("ceFindInFile"), QStringLiteral("find_in_page"), c.secondaryText,
                               tr_ce("ce_find_in_file_tip"));
        connect(find, &QPushButton::clicked, this, [this] { openFindOnActiveTab(false); });
        row->addWidget(find);
        CodeTextController *controller = m_state.activeController();
        if (controller && !controller->text().isEmpty()) {
            const QColor violet = QColor::fromRgba(kAiViolet);
            auto *ai = barButton(bar, QStringLiteral("ceAiButton"), QStringLiteral("auto_awesome"),
                                 m_state.showAiPanel ? violet : AppTheme::withOpacity(violet, 0.5),
                                 tr_ce(m_state.showAiPanel ? "ce_close_ai_panel" : "ce_open_ai_agent"));
            connect(ai, &QPushButton::clicked, this, [this] {
                m_state.showAiPanel = !m_state.showAiPanel;
                rebuild();
            });
            row->addWidget(ai);
        }
    }
    if (local && m_state.localRoot) row->addWidget(buildRunButton(bar));
    if (hasFile) {
        const QColor green = QColor::fromRgba(kTerminalGreen);
        if (m_state.saving) {
            auto *ring = new BusySpinner(18, green, bar);
            ring->setObjectName(QStringLiteral("ceSaving"));
            row->addWidget(ring);
        } else {
            const bool modified = m_state.isModified();
            auto *save = barButton(bar, QStringLiteral("ceSave"), QStringLiteral("save"), modified ? green : c.outline,
                                   tr_ce("ce_save_tip"));
            save->setEnabled(modified);
            connect(save, &QPushButton::clicked, this, [this] { (void)saveFile(); });
            row->addWidget(save);
        }
    }
    return bar;
}

QWidget *CodeEditorScreen::buildStatusBar() {
    const auto &c = AppTheme::colors();
    const bool dark = isDark();
    const QColor accent = modeAccent(m_state.mode);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ceStatusBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(28);
    bar->setStyleSheet(QStringLiteral("#ceStatusBar { background: %1; border-top: 1px solid %2; }")
                           .arg(AppTheme::css(dark ? QColor(0x161B22) : QColor(Qt::white)), AppTheme::css(c.outlineVariant)));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(10);
    auto *mode = Kit::badge(m_state.mode == EditorMode::local ? QStringLiteral("LOCAL") : QStringLiteral("REMOTE"), accent, 10,
                            QFont::Bold, {}, bar);
    mode->setObjectName(QStringLiteral("ceModeBadge"));
    row->addWidget(mode);
    const QString language = m_state.language().isEmpty() ? QStringLiteral("Text") : m_state.language();
    const QColor langColour = langBadgeColor(language);
    auto *lang = new QWidget(bar);
    lang->setObjectName(QStringLiteral("ceLanguageBadge"));
    auto *langRow = new QHBoxLayout(lang);
    langRow->setContentsMargins(0, 0, 0, 0);
    langRow->setSpacing(4);
    langRow->addWidget(Kit::iconLabel(QStringLiteral("code"), langColour, 12, lang));
    auto *langText = Kit::label(language, langColour, 11, QFont::DemiBold, lang);
    langText->setObjectName(QStringLiteral("ceLanguageText"));
    langRow->addWidget(langText);
    row->addWidget(lang);
    m_counts = Kit::label(QString(), c.secondaryText, AppTheme::monospaceFont(8), bar);
    m_counts->setObjectName(QStringLiteral("ceCounts"));
    row->addWidget(m_counts);
    refreshCounts();
    row->addWidget(buildThemePicker(bar));
    if (OpenTab *tab = m_state.active(); tab && tab->degraded) {
        auto *note = Kit::label(tr_ce("ce_large_file_note"), QColor::fromRgba(kModifiedAmber), 11, QFont::DemiBold, bar);
        note->setObjectName(QStringLiteral("ceLargeFileNote"));
        row->addWidget(note);
        auto *edit = Kit::textButton(tr_ce("ce_edit_anyway"));
        edit->setObjectName(QStringLiteral("ceEditAnyway"));
        connect(edit, &QPushButton::clicked, this, [this, tab] { editAnyway(tab); });
        row->addWidget(edit);
    }
    row->addStretch(1);
    QString location;
    if (m_state.mode == EditorMode::remote && m_state.remoteProfile)
        location = m_state.remoteProfile->alias.isEmpty() ? m_state.remoteProfile->host : m_state.remoteProfile->alias;
    else if (m_state.mode == EditorMode::local && m_state.localRoot)
        location = lastSegment(*m_state.localRoot);
    if (!location.isEmpty()) {
        auto *loc = Kit::label(location, c.secondaryText, 11, QFont::Normal, bar);
        loc->setObjectName(QStringLiteral("ceLocation"));
        row->addWidget(loc);
    }
    if (m_state.isModified()) {
        row->addWidget(amberDot(bar, QStringLiteral("ceStatusModifiedDot")));
        auto *m = Kit::label(tr_ce("ce_modified"), QColor::fromRgba(kModifiedAmber), 11, QFont::DemiBold, bar);
        m->setObjectName(QStringLiteral("ceStatusModified"));
        row->addWidget(m);
    }
    return bar;
}

void CodeEditorScreen::refreshCounts() {
    if (!m_counts) return;
    m_counts->setText(QString::number(m_state.lineCount()) + QStringLiteral(" lines · ") + QString::number(m_state.charCount()) +
                      QStringLiteral(" chars"));
}

QWidget *CodeEditorScreen::buildThemePicker(QWidget *parent) {
    const auto &c = AppTheme::colors();
    const auto choices = editorThemeChoices();
    int current = 0;
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i].first == editorThemeNotifier().value()) {
            current = i;
            break;
        }
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("ceThemePicker"));
    button->setAutoRaise(true);
    button->setToolTip(QStringLiteral("Tema editor"));
    button->setIcon(MaterialIcons::icon(QStringLiteral("palette"), c.secondaryText, 14));
    button->setText(choices.isEmpty() ? QString() : choices[current].second + QStringLiteral("  ▾"));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; font-size: 11px; border: none; } QToolButton::menu-indicator { image: none; }")
            .arg(AppTheme::css(c.secondaryText)));
    auto *menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("ceThemeMenu"));
    CodeEditorMenu::styleMenu(menu);
    for (int i = 0; i < choices.size(); ++i) {
        QWidgetAction *a = CodeEditorMenu::menuItem(
            menu, i == current ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
            choices[i].second, i == current ? modeAccent(m_state.mode) : QColor(), 34);
        a->setData(choices[i].first);
        a->setCheckable(true);
        a->setChecked(i == current);
        const QString id = choices[i].first;
        connect(a, &QAction::triggered, this, [id] { (void)setEditorTheme(id); });
    }
    button->setMenu(menu);
    m_themeButton = button;
    return button;
}

QMenu *CodeEditorScreen::themeMenu() const {
    auto *b = qobject_cast<QToolButton *>(m_themeButton.data());
    return b ? b->menu() : nullptr;
}

void CodeEditorScreen::dragExplorerBy(double dx) {
    m_state.explorerWidth = qBound(160.0, m_state.explorerWidth + dx, 380.0);
    syncLayout();
}

void CodeEditorScreen::dragAiPanelBy(double dx) {
    m_state.aiPanelWidth = qBound(240.0, m_state.aiPanelWidth - dx, 520.0);
    syncLayout();
}

void CodeEditorScreen::dragTerminalBy(double dy) {
    m_state.terminalHeight = qBound(100.0, m_state.terminalHeight - dy, 600.0);
    syncLayout();
}

QFuture<bool> CodeEditorScreen::confirmCloseEditor(const QStringList &names) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto *dialog = new CardDialog(this, 420, QStringLiteral("ceCloseEditorDialog"));
    dialog->setTitle(QStringLiteral("warning"), tr_ce("ce_close_editor_q"), QColor::fromRgba(kModifiedAmber));
    QStringList lines;
    for (const QString &n : names) lines << QStringLiteral("• ") + n;
    auto *text = Kit::paragraph(QString::number(names.size()) + QLatin1Char(' ') + tr_ce("ce_files_unsaved") +
                                    QStringLiteral(":\n") + lines.join(QLatin1Char('\n')),
                                AppTheme::colors().onSurface, 13, QFont::Normal, dialog);
    text->setObjectName(QStringLiteral("ceCloseEditorText"));
    dialog->content()->addWidget(text);
    auto *cancel = Kit::textButton(tr_ce("ce_cancel"));
    cancel->setObjectName(QStringLiteral("ceCancel"));
    auto *close = Kit::filledButton(AppTheme::colors().error, QString(), tr_ce("ce_close_without_saving"));
    close->setObjectName(QStringLiteral("ceCloseWithoutSaving"));
    dialog->actions()->addStretch(1);
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(close);
    auto answered = std::make_shared<bool>(false);
    const auto answer = [promise, answered](bool yes) {
        if (*answered) return;
        *answered = true;
        promise->addResult(yes);
        promise->finish();
    };
    connect(cancel, &QPushButton::clicked, dialog, [dialog, answer] {
        answer(false);
        dialog->close();
    });
    connect(close, &QPushButton::clicked, dialog, [dialog, answer] {
        answer(true);
        dialog->close();
    });
    connect(dialog, &ModalOverlay::closed, dialog, [answer] { answer(false); });
    dialog->open();
    return promise->future();
}

void CodeEditorScreen::goBack() {
    const bool hadProject = m_state.localRoot || m_state.remoteRoot;
    const bool hadTab = !m_state.tabs.empty();
    QStringList modified;
    for (const auto &t : m_state.tabs)
        if (t->isModified) modified << t->name();
    const auto proceed = [this, hadProject, hadTab] {
        if (m_state.serverRunning) stopServer();
        if (hadProject || hadTab) {
            releaseAllTabs();
            m_state.localRoot.reset();
            m_state.remoteRoot.reset();
            m_state.remoteProjectProfile.reset();
            m_state.localEntries.clear();
            m_state.remoteDirCache.clear();
            m_subListings.clear();
            m_subListingRequest.clear();
            m_state.remoteFilePath.clear();
            m_state.localFilePath.reset();
            m_state.mode = EditorMode::local;
            rebuild();
            return;
        }
        if (!m_hooks.canLeave) return;
        if (m_hooks.leave)
            m_hooks.leave();
        else
            Q_EMIT backRequested();
    };
    if (modified.isEmpty()) return proceed();
    confirmCloseEditor(modified).then(m_life, [proceed](bool yes) {
        if (yes) proceed();
    });
}

void CodeEditorScreen::releaseAllTabs() {
    for (auto &tab : m_state.tabs) disposeTab(tab.get());
    m_state.tabs.clear();
    m_state.activeTab = -1;
}

// The desktop returns to Home; a pushed page pops itself; the narrow layout's own page and a
// compact window are the root of their navigator, so Back with nothing open stays.
WF_TOOL_SCREEN(code_editor, [](const ToolScreenContext &ctx) -> QWidget * {
    CodeEditorScreen::Hooks hooks;
    if (ctx.host == ToolScreenContext::Host::desktopTab && ctx.showHome)
        hooks.leave = ctx.showHome;
    else if (ctx.host != ToolScreenContext::Host::page)
        hooks.canLeave = false;
    return new CodeEditorScreen(std::move(hooks));
});
