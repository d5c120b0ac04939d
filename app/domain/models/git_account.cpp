#include "domain/models/git_account.h"

#include <QRandomGenerator>
#include <chrono>

#include "core/utils/app_exception.h"
#include "core/utils/json_strict.h"
#include "platform/preferences.h"

QString GitProviders::name(GitProvider p) {
    return p == GitProvider::gitlab ? QStringLiteral("gitlab") : QStringLiteral("github");
}

GitProvider GitProviders::fromName(const QString &text) {
    for (GitProvider p : {GitProvider::github, GitProvider::gitlab})
        if (name(p) == text) return p;
    return GitProvider::github;
}

QString GitProviders::label(GitProvider p) {
    return p == GitProvider::gitlab ? QStringLiteral("GitLab") : QStringLiteral("GitHub");
}

QString GitAccount::defaultBaseUrl(GitProvider provider) {
    if (provider == GitProvider::gitlab)
        return Preferences::instance().getString(QString::fromLatin1(kGitlabDefaultKey), QStringLiteral("https://gitlab.com"));
    return Preferences::instance().getString(QString::fromLatin1(kGithubDefaultKey), QStringLiteral("https://api.github.com"));
}

GitAccount::GitAccount(QString id, QString label, GitProvider provider, QString token, const std::optional<QString> &baseUrl)
    : m_id(std::move(id)), m_label(std::move(label)), m_provider(provider), m_token(std::move(token)) {
    const QString trimmed = baseUrl ? baseUrl->trimmed() : QString();
    m_baseUrl = trimmed.isEmpty() ? defaultBaseUrl(provider) : trimmed;
}

GitAccount GitAccount::create(GitProvider provider) {
    using namespace std::chrono;
    const qint64 micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const QString id = QStringLiteral("git_") + QString::number(micros) + QLatin1Char('_') +
                       QString::number(QRandomGenerator::global()->bounded(99999));
    return GitAccount(id, GitProviders::label(provider), provider, QString());
}

GitAccount GitAccount::withToken(QString token) const {
    GitAccount copy = *this;
    copy.m_token = std::move(token);
    return copy;
}

Json GitAccount::toJson() const {
    Json j = Json::object();
    j["id"] = m_id;
    j["label"] = m_label;
    j["provider"] = GitProviders::name(m_provider);
    j["token"] = m_token;
    j["baseUrl"] = m_baseUrl;
    return j;
}

GitAccount GitAccount::fromJson(const Json &j) {
    if (!j.is_object()) throw AppException(QStringLiteral("type error: an account is not a map"));
    QString provider;
    if (const Json *p = json::strict::find(j, "provider"); p && p->is_string()) provider = QString::fromStdString(p->get<std::string>());
    return GitAccount(json::strict::requiredText(j, "id"), json::strict::optionalText(j, "label").value_or(QStringLiteral("Git")),
                      GitProviders::fromName(provider), json::strict::optionalText(j, "token").value_or(QString()),
                      json::strict::optionalText(j, "baseUrl"));
}
