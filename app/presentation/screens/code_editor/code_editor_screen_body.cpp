// The workspace's editor column: the header, one editor per tab, the find-in-files panel, the
// terminal panel, and the operations behind find, find in files and go to definition.
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPromise>
#include <QSet>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/code_editor/code_symbol_extractor.h"
#include "domain/services/code_editor/code_symbol_index.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "presentation/screens/code_editor/code_editor_tab_strip.h"
#include "presentation/screens/local_terminal/local_terminal_screen.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "presentation/widgets/global_search_panel.h"
#include "presentation/widgets/kit/label.h"

using namespace CodeEditorTables;
using code_symbols::extractSymbols;
using code_symbols::languageFamily;

namespace {
constexpr int kSearchPanelWidth = 360;
constexpr int kMaxPlainCandidates = 20;
} // namespace

void CodeEditorScreen::buildEditorHeader() {
    const auto &c = AppTheme::colors();
    m_editorHeader = new QWidget(m_editorColumn);
    m_editorHeader->setObjectName(QStringLiteral("ceEditorHeader"));
    m_editorHeader->setAttribute(Qt::WA_StyledBackground);
    m_editorHeader->setFixedHeight(36);
    auto *row = new QHBoxLayout(m_editorHeader);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    m_headerChip = new QWidget(m_editorHeader);
    m_headerChip->setObjectName(QStringLiteral("ceHeaderChip"));
    m_headerChip->setAttribute(Qt::WA_StyledBackground);
    auto *chip = new QHBoxLayout(m_headerChip);
    chip->setContentsMargins(8, 3, 8, 3);
    chip->setSpacing(6);
    m_headerIcon = Kit::iconLabel(QStringLiteral("insert_drive_file"), c.onSurface, 14, m_headerChip);
    m_headerIcon->setObjectName(QStringLiteral("ceHeaderIcon"));
    chip->addWidget(m_headerIcon);
    m_headerName = Kit::label(QString(), c.onSurface, AppTheme::monospaceFont(9), m_headerChip);
    m_headerName->setObjectName(QStringLiteral("ceHeaderName"));
    chip->addWidget(m_headerName);
    m_headerDot = new QLabel(m_headerChip);
    m_headerDot->setObjectName(QStringLiteral("ceHeaderModified"));
    m_headerDot->setFixedSize(8, 8);
    m_headerDot->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 4px;").arg(AppTheme::css(QColor::fromRgba(kModifiedAmber))));
    chip->addWidget(m_headerDot);
    row->addWidget(m_headerChip);
    m_headerChoose =
        Kit::label(AppStrings::of(QStringLiteral("ce_choose_file")), c.secondaryText, 12, QFont::Normal, m_editorHeader);
    m_headerChoose->setObjectName(QStringLiteral("ceHeaderChoose"));
    row->addWidget(m_headerChoose);
    row->addStretch(1);
    m_headerLanguage = Kit::badge(QString(), c.secondaryText, 10, QFont::DemiBold, {}, m_editorHeader);
    m_headerLanguage->setObjectName(QStringLiteral("ceHeaderLanguage"));
    row->addWidget(m_headerLanguage);
}

void CodeEditorScreen::syncEditorHeader() {
    const auto &c = AppTheme::colors();
    const bool hasFile = m_state.hasCurrentFile();
    const QColor accent = modeAccent(m_state.mode);
    const QString sheet = (QStringLiteral("#ceEditorHeader { background: %1; border-bottom: 1px solid %2; }"
                                          "#ceHeaderChip { background: %3; border-radius: 6px; }")
                               .arg(AppTheme::css(isDark() ? QColor(0x161B22) : QColor(0xF1F5F9)),
                                    AppTheme::css(c.outlineVariant), AppTheme::css(AppTheme::withOpacity(accent, 0.12))));
    if (m_editorHeader->styleSheet() != sheet) m_editorHeader->setStyleSheet(sheet);
    m_headerChip->setVisible(hasFile);
    m_headerChoose->setVisible(!hasFile);
    if (hasFile) {
        Kit::setIcon(m_headerIcon, fileIcon(m_state.fileName()), accent, 14);
        m_headerName->setText(m_state.fileName());
        m_headerDot->setVisible(m_state.isModified());
        m_headerChip->adjustSize();
    }
    const QString language = m_state.language();
    m_headerLanguage->setText(language);
    m_headerLanguage->setVisible(!language.isEmpty());
}

void CodeEditorScreen::syncBody() {
    const bool anyTab = !m_state.tabs.empty() && m_state.activeTab >= 0;
    m_emptyState->setVisible(!anyTab);
    m_editors->setVisible(anyTab);
    for (QShortcut *s : m_shortcuts) s->setEnabled(anyTab);
    if (anyTab) {
        const int shown = qBound(0, m_state.activeTab, int(m_state.tabs.size()) - 1);
        // The stack holds the editors in tab order.
        for (size_t i = 0; i < m_state.tabs.size(); ++i) {
            SyntaxCodeEditor *e = m_state.tabs[i]->editorKey;
            if (!e) continue;
            if (m_editors->indexOf(e) != int(i)) {
                m_editors->removeWidget(e);
                m_editors->insertWidget(int(i), e);
            }
            if (e->isDark() != isDark()) {
                SyntaxCodeEditor::Params p = e->params();
                p.isDark = isDark();
                e->setParams(std::move(p));
            }
        }
        if (SyntaxCodeEditor *e = m_state.tabs[size_t(shown)]->editorKey) m_editors->setCurrentWidget(e);
    }
    // The find-in-files panel is part of the body, so it needs an open tab.
    const bool panel = anyTab && m_state.showGlobalSearch;
    if (m_state.globalSearchKey &&
        (!panel || m_searchRoot != m_state.localRoot || m_builtDark != m_state.globalSearchKey->property("ceDark").toBool())) {
        // Later: the panel's own close button may be what asked for this.
        m_state.globalSearchKey->hide();
        m_state.globalSearchKey->deleteLater();
        m_state.globalSearchKey.clear();
    }
    if (panel && !m_state.globalSearchKey) {
        auto *p = new GlobalSearchPanel(
            m_state.localRoot,
            [this](const QString &path, int line, int column, int length) {
                return openSearchResult(path, line, column, length);
            },
            [this] {
                m_state.showGlobalSearch = false;
                rebuild();
            },
            isDark(), m_body);
        p->setObjectName(QStringLiteral("ceGlobalSearch"));
        p->setProperty("ceDark", isDark());
        p->setFixedWidth(kSearchPanelWidth);
        m_bodyRow->addWidget(p);
        p->show();
        m_state.globalSearchKey = p;
        m_searchRoot = m_state.localRoot;
    }
}

void CodeEditorScreen::syncTerminal(bool shown) {
    m_terminalBox->setVisible(shown);
    if (!shown) {
        // Out of the tree: the terminal and its shells end, as a new identity would do.
        delete m_terminal.data();
        m_terminalIdentity.clear();
        return;
    }
    m_terminalBox->setFixedHeight(int(m_state.terminalHeight) + 5 + 28); // the drag bar and the switch
    const OpenTab *tab = m_state.active();
    std::optional<QString> folder;
    QString identity;
    if (tab && tab->mode == EditorMode::remote) {
        identity = QStringLiteral("mterm_ssh_stub");
    } else {
        folder = m_state.localRoot ? *m_state.localRoot : qEnvironmentVariable("HOME");
        identity = QStringLiteral("mterm_local_") + *folder;
    }
    if (m_terminal && identity == m_terminalIdentity) return syncRunArea();
    delete m_terminal.data();
    LocalTerminalScreen::Options o;
    o.embedded = true;
    o.home = folder;
    if (m_hooks.terminalShell) o.shell = *m_hooks.terminalShell;
    auto *terminal = new LocalTerminalScreen(std::move(o), m_runArea);
    terminal->setObjectName(QStringLiteral("ceTerminal"));
    static_cast<QVBoxLayout *>(m_runArea->layout())->addWidget(terminal, 1);
    terminal->show();
    m_terminal = terminal;
    m_terminalIdentity = identity;
    syncRunArea();
}

void CodeEditorScreen::openFindOnActiveTab(bool withReplace) {
    OpenTab *tab = m_state.active();
    if (!tab) return;
    if (QWidget *focus = tab->focusNode()) focus->setFocus();
    if (tab->editorKey) tab->editorKey->openFindBar(withReplace);
}

void CodeEditorScreen::toggleGlobalSearch() {
    m_state.showGlobalSearch = !m_state.showGlobalSearch;
    rebuild();
    if (!m_state.showGlobalSearch) return;
    wait(0, [this] {
        if (m_state.globalSearchKey) m_state.globalSearchKey->focusInput();
    });
}

QFuture<void> CodeEditorScreen::openSearchResult(const QString &path, int line, int column, int length) {
    if (m_state.mode != EditorMode::local) setMode(EditorMode::local);
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    openLocalFile(path).then(m_life, [this, path, line, column, length, done] {
        wait(80, [this, path, line, column, length, done] {
            const OpenTab *tab = m_state.active();
            if (tab && tab->mode == EditorMode::local && tab->path == path && tab->editorKey)
                tab->editorKey->jumpToLine(line, column, length);
            done->finish();
        });
    });
    return done->future();
}

QList<CodeSymbol> CodeEditorScreen::resolveDefinition(const DefinitionQuery &query, int tabIndex) const {
    if (tabIndex < 0 || tabIndex >= int(m_state.tabs.size())) return {};
    const OpenTab *tab = m_state.tabs[size_t(tabIndex)].get();
    const QString family = languageFamily(tab->path);
    if (family == QLatin1String("other")) return {};
    QList<CodeSymbol> candidates;
    QSet<QString> keys;
    const auto add = [&](const CodeSymbol &s) {
        if (s.path == tab->path && s.line == query.line) return; // the word itself
        const QString key = s.path + QLatin1Char(':') + QString::number(s.line);
        if (keys.contains(key)) return;
        keys.insert(key);
        candidates << s;
    };
    const QString text = tab->controller ? tab->controller->text() : QString();
    for (const CodeSymbol &s : extractSymbols(tab->path, text))
        if (s.name == query.word) add(s);
    if (tab->mode == EditorMode::local && m_state.symbolIndex)
        for (const CodeSymbol &s : m_state.symbolIndex->lookup(query.word, family, tab->path)) add(s);
    if (candidates.isEmpty()) return candidates;
    if (query.receiver && !query.receiverIsSelf()) {
        QList<CodeSymbol> kept;
        for (const CodeSymbol &s : candidates)
            if ((s.container && *s.container == *query.receiver) || s.name == *query.receiver) kept << s;
        if (!kept.isEmpty()) return kept;
    }
    if (query.receiverIsSelf()) {
        QList<CodeSymbol> kept;
        for (const CodeSymbol &s : candidates)
            if (s.path == tab->path) kept << s;
        if (!kept.isEmpty()) return kept;
    }
    return candidates.mid(0, kMaxPlainCandidates);
}

QFuture<void> CodeEditorScreen::goToDefinition(const CodeSymbol &symbol, int tabIndex) {
    if (tabIndex >= 0 && tabIndex < int(m_state.tabs.size())) {
        const OpenTab *tab = m_state.tabs[size_t(tabIndex)].get();
        if (tab->path == symbol.path) {
            if (tab->editorKey) tab->editorKey->jumpToLine(symbol.line, symbol.column, int(symbol.name.size()));
            return QtFuture::makeReadyFuture();
        }
    }
    return openSearchResult(symbol.path, symbol.line, symbol.column, int(symbol.name.size()));
}
