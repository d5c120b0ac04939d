#pragma once
// The screens of session tabs and of the pages that open one saved profile: the database
// explorer of a connection and the SSH terminal of a host; every host creates them through these
// two functions.
#include <QWidget>
#include <functional>
#include <memory>

class BaseSession;
class ConnectionProfile;

// `session`: an open session of the registry for the explorer to reuse (none: it acquires one).
// `onExit` runs when the user leaves the explorer (back arrow, after a disconnect).
QWidget *createDatabaseSessionScreen(const ConnectionProfile &profile, std::shared_ptr<BaseSession> session,
                                     std::function<void()> onExit);
// `onBack` leaves the terminal open (the tab stays); `onExit` runs after the terminal closed
// its sessions.
QWidget *createSshSessionScreen(const ConnectionProfile &profile, std::function<void()> onBack, std::function<void()> onExit);
