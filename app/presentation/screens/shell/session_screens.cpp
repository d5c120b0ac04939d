#include "presentation/screens/shell/session_screens.h"

#include "domain/models/connection_profile.h"
#include "presentation/screens/explorer/database_explorer_screen.h"
#include "presentation/screens/ssh_terminal/ssh_terminal_screen.h"

QWidget *createDatabaseSessionScreen(const ConnectionProfile &profile, std::shared_ptr<BaseSession> session,
                                     std::function<void()> onExit) {
    auto *screen = new DatabaseExplorerScreen(profile, std::move(session), std::move(onExit));
    screen->setObjectName(QStringLiteral("dbSessionScreen"));
    return screen;
}

QWidget *createSshSessionScreen(const ConnectionProfile &profile, std::function<void()> onBack, std::function<void()> onExit) {
    return new SSHTerminalScreen(profile, std::move(onBack), std::move(onExit));
}
