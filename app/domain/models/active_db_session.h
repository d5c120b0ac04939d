#pragma once
// How the registry of live sessions lists one open database session.
#include <QString>
#include <memory>
#include <optional>

#include "domain/models/connection_profile.h"

class BaseSession;

struct ActiveDbSession {
    ActiveDbSession(ConnectionProfile profile, std::shared_ptr<BaseSession> session)
        : profile(std::move(profile)), session(std::move(session)) {}

    ConnectionProfile profile;
    std::shared_ptr<BaseSession> session;
    // The schema chosen in the explorer; none until the registry sets it.
    std::optional<QString> selectedSchema;
};
