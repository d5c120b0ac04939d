#pragma once
// The runner's one administrator authorisation: obtains the right, keeps it while it can be
// confirmed silently within 240 seconds of its last check, and runs a program as root with
// it. The system part sits behind a small backend; on Linux pkexec asks for the password when
// it starts the program and keeps no right between calls, so there the one prompt happens
// inside executeWithPrivileges.
#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class AuthBackend {
public:
    virtual ~AuthBackend() = default;
    // A new reference without rights: status 0, else the failure's status.
    virtual int create() = 0;
    virtual void release() = 0;
    // The administrator right, with or without a prompt: status 0 when granted.
    virtual int authorize(bool interactive) = 0;
    struct Run {
        int status = 0;
        QByteArray output;
    };
    virtual Run execute(const QString &path, const QStringList &arguments) = 0;
};

// pkexec through the application's AdminElevator.
class ElevatorAuthBackend : public AuthBackend {
public:
    int create() override;
    void release() override {}
    int authorize(bool) override { return 0; }
    Run execute(const QString &path, const QStringList &arguments) override;
};

class AuthHelper {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    explicit AuthHelper(std::shared_ptr<AuthBackend> backend, Clock clock = &std::chrono::steady_clock::now);

    static AuthHelper &shared();

    std::pair<bool, QString> acquireAuth();
    std::pair<bool, QString> executeWithPrivileges(const QString &path, const QStringList &arguments);

    static constexpr std::chrono::seconds cacheWindow{240};

private:
    std::pair<bool, QString> requestAdminRights(bool interactive);

    QMutex m_lock; // never two prompts at once, never a reference released while in use
    std::shared_ptr<AuthBackend> m_backend;
    Clock m_clock;
    bool m_authRef = false;
    std::optional<std::chrono::steady_clock::time_point> m_lastAuthTime;
};
