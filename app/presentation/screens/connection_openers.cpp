#include "presentation/screens/connection_openers.h"

namespace ConnectionOpeners {
namespace {
ExplorerPage &explorer() {
    static ExplorerPage b;
    return b;
}
TerminalPage &terminal() {
    static TerminalPage b;
    return b;
}
} // namespace

void setExplorerPage(ExplorerPage builder) { explorer() = std::move(builder); }
void setTerminalPage(TerminalPage builder) { terminal() = std::move(builder); }

QWidget *explorerPage(const ConnectionProfile &profile, std::shared_ptr<BaseSession> openSession) {
    return explorer() ? explorer()(profile, std::move(openSession)) : nullptr;
}
QWidget *terminalPage(const ConnectionProfile &profile) { return terminal() ? terminal()(profile) : nullptr; }

} // namespace ConnectionOpeners
