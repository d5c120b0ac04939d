#pragma once
// The servers both quick command sheets offer, made anew on every call: each saved SSH host as
// a connection profile, then the saved connections that are SSH only or go through an SSH host.
// An SSH host yields a new profile each time, so a chosen server is recognised by its id.
#include <QList>
#include <QString>

#include "domain/models/connection_profile.h"

namespace QuickCommandServers {
QList<ConnectionProfile> list();
// The host and port shown and connected to: the own ones for SSH only or without an SSH host,
// else the SSH host's.
QString shownHost(const ConnectionProfile &server);
int shownPort(const ConnectionProfile &server);
QString title(const ConnectionProfile &server);   // the alias, or the shown host
QString address(const ConnectionProfile &server); // host:port
} // namespace QuickCommandServers
