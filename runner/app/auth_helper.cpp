#include "auth_helper.h"

#include "platform/admin_elevator.h"

int ElevatorAuthBackend::create() { return AdminElevator::shared().available() ? 0 : -1; }

AuthBackend::Run ElevatorAuthBackend::execute(const QString &path, const QStringList &arguments) {
    const ElevatedResult r = AdminElevator::shared().runAsRoot(path, arguments);
    switch (r.prompt) {
    case ElevatedResult::Prompt::Dismissed: return {126, {}};
    case ElevatedResult::Prompt::Refused: return {127, {}};
    case ElevatedResult::Prompt::NotFound: return {-1, {}};
    case ElevatedResult::Prompt::Answered: break;
    }
    return {0, r.stdOut.toUtf8()};
}

AuthHelper::AuthHelper(std::shared_ptr<AuthBackend> backend, Clock clock)
    : m_backend(std::move(backend)), m_clock(std::move(clock)) {}

AuthHelper &AuthHelper::shared() {
    static AuthHelper helper(std::make_shared<ElevatorAuthBackend>());
    return helper;
}

std::pair<bool, QString> AuthHelper::requestAdminRights(bool interactive) {
    const int status = m_backend->authorize(interactive);
    if (status == 0) return {true, {}};
    return {false, QStringLiteral("AuthorizationCopyRights status=%1").arg(status)};
}

std::pair<bool, QString> AuthHelper::acquireAuth() {
    QMutexLocker lock(&m_lock);
    if (m_authRef) {
        if (m_lastAuthTime && m_clock() - *m_lastAuthTime < cacheWindow && requestAdminRights(false).first) {
            m_lastAuthTime = m_clock();
            return {true, {}};
        }
        m_backend->release();
        m_authRef = false;
    }
    if (const int status = m_backend->create(); status != 0)
        return {false, QStringLiteral("AuthorizationCreate failed: %1").arg(status)};
    const auto [ok, error] = requestAdminRights(true);
    if (!ok) {
        m_backend->release();
        return {false, error};
    }
    m_authRef = true;
    m_lastAuthTime = m_clock();
    return {true, {}};
}

std::pair<bool, QString> AuthHelper::executeWithPrivileges(const QString &path, const QStringList &arguments) {
    QMutexLocker lock(&m_lock);
    if (!m_authRef) return {false, QStringLiteral("no auth ref (call acquireAuth first)")};
    if (!requestAdminRights(false).first) return {false, QStringLiteral("auth cache expired — re-acquire needed")};
    m_lastAuthTime = m_clock();
    const AuthBackend::Run run = m_backend->execute(path, arguments);
    if (run.status != 0) return {false, QStringLiteral("ExecuteWithPrivileges failed: %1").arg(run.status)};
    // QString::fromUtf8 replaces invalid sequences.
    return {true, QString::fromUtf8(run.output)};
}
