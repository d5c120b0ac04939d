#include "presentation/screens/code_editor/code_editor_state.h"

#include <QPlainTextEdit>
#include <QProcess>

#include "domain/services/code_editor/code_symbol_index.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "presentation/widgets/global_search_panel.h"

OpenTab::OpenTab(EditorMode mode_, QString path_, std::optional<ConnectionProfile> profile_)
    : mode(mode_), profile(std::move(profile_)), path(std::move(path_)), controller(std::make_unique<CodeTextController>()) {}

OpenTab::~OpenTab() { dispose(); }

QWidget *OpenTab::focusNode() const { return editorKey ? editorKey->textArea() : nullptr; }

QTextDocument *OpenTab::undoController() const { return editorKey ? editorKey->textArea()->document() : nullptr; }

QString OpenTab::name() const { return path.isEmpty() ? QStringLiteral("Untitled") : CodeEditorTables::lastSegment(path); }

void OpenTab::setContent(const QString &text) {
    savedContent = text;
    isModified = false;
    if (controller) controller->setText(text);
}

void OpenTab::markSaved() {
    if (controller) savedContent = controller->text();
    isModified = false;
}

void OpenTab::markSaved(const QString &written) {
    savedContent = written;
    isModified = controller && controller->text() != written;
}

void OpenTab::dispose() {
    // The editor goes first: it mirrors the controller until it is gone.
    delete editorKey.data();
    editorKey.clear();
    controller.reset();
}

CodeEditorScreenState::CodeEditorScreenState()
    : scratchController(std::make_unique<CodeTextController>()), treeScroll(std::make_unique<CodeScrollController>()),
      runLogScroll(std::make_unique<CodeScrollController>()), symbolIndex(std::make_unique<CodeSymbolIndex>()) {}

CodeEditorScreenState::~CodeEditorScreenState() = default;

int CodeEditorScreenState::indexOf(const OpenTab *tab) const {
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].get() == tab) return int(i);
    return -1;
}

QString CodeEditorScreenState::currentFilePath() const {
    return mode == EditorMode::remote ? remoteFilePath : localFilePath.value_or(QString());
}

CodeTextController *CodeEditorScreenState::activeController() const {
    OpenTab *tab = active();
    return tab && tab->controller ? tab->controller.get() : scratchController.get();
}

QString CodeEditorScreenState::fileName() const {
    const QString path = currentFilePath();
    return path.isEmpty() ? QString() : CodeEditorTables::lastSegment(path);
}

bool CodeEditorScreenState::isModified() const {
    OpenTab *tab = active();
    return tab && tab->isModified;
}

int CodeEditorScreenState::lineCount() const {
    CodeTextController *c = activeController();
    return CodeEditorTables::lineCount(c ? c->text() : QString());
}

int CodeEditorScreenState::charCount() const {
    CodeTextController *c = activeController();
    return c ? CodeEditorTables::charCount(c->text()) : 0;
}

QString CodeEditorScreenState::language() const { return CodeEditorTables::languageLabel(fileName()); }

namespace CodeEditorTabRules {

int activeAfterClose(int active, int remaining) { return remaining > 0 ? qBound(0, active, remaining - 1) : -1; }

Move reorder(int p, int q, int active) {
    if (p < q) --q;
    Move m{q, active};
    if (active == p)
        m.active = q;
    else if (p < active && active <= q)
        m.active = active - 1;
    else if (q <= active && active < p)
        m.active = active + 1;
    return m;
}

MenuState menuState(int index, int count) { return {count > 1, index<count - 1, index> 0}; }

} // namespace CodeEditorTabRules
