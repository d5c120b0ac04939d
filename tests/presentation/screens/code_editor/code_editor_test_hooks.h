#pragma once
// What a workspace under test starts from: no fades, a terminal panel whose shells start
// nothing, and no leaving; hooks the test already set stay as they are.
#include <atomic>
#include <memory>

#include "../../../domain/services/local_terminal/local_terminal_fakes.h"
#include "presentation/screens/code_editor/code_editor_screen.h"

namespace codeeditortest {

inline CodeEditorScreen::Hooks quietHooks(CodeEditorScreen::Hooks hooks, std::shared_ptr<ltermtest::FakePtyLog> log = {}) {
    hooks.tabFadeMs = 0;
    hooks.modeFadeMs = 0;
    if (!hooks.terminalShell) hooks.terminalShell = ltermtest::fakeContext(log ? log : std::make_shared<ltermtest::FakePtyLog>());
    if (!hooks.leave) hooks.leave = [] {};
    return hooks;
}

// A symbol walk that finds nothing, for tests that never go to a definition.
inline SymbolIndexResult noSymbols(const SymbolIndexParams &, const std::atomic_bool *) { return SymbolIndexResult{}; }

} // namespace codeeditortest
