#pragma once
// How the connection screens open a profile as a full page when no host gives them a callback
// (a compact window, the SSH tile of a card): the database explorer and the SSH terminal
// register their page builders here when they are built into the application.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/active_db_session.h"
#include "domain/models/connection_profile.h"

namespace ConnectionOpeners {

using ExplorerPage = std::function<QWidget *(const ConnectionProfile &, std::shared_ptr<BaseSession> openSession)>;
using TerminalPage = std::function<QWidget *(const ConnectionProfile &)>;

void setExplorerPage(ExplorerPage builder);
void setTerminalPage(TerminalPage builder);
// The page, or null while no builder is registered.
QWidget *explorerPage(const ConnectionProfile &profile, std::shared_ptr<BaseSession> openSession);
QWidget *terminalPage(const ConnectionProfile &profile);

} // namespace ConnectionOpeners
