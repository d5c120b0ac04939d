#pragma once
#include <QString>
#include <utility>

#include "core/utils/app_exception.h"

// A failure of an SSH step; the stage lets callers word their own messages (the connection
// test tells an unreachable host from a failed login).
class SshException : public AppException {
public:
    enum class Stage { Connect, KeyResolution, HostKey, Authentication, Channel, Session };
    SshException(Stage stage, QString message) : AppException(std::move(message)), m_stage(stage) {}
    Stage stage() const { return m_stage; }
    void raise() const override { throw *this; }
    SshException *clone() const override { return new SshException(*this); }

private:
    Stage m_stage;
};
