#pragma once
// A git hosting account (GitHub or GitLab) with its personal access token, and the two hosted
// services. The token stays in clear in memory only; the store protects it before saving.
//
// Base address: a given one is trimmed; an empty or blank one becomes the provider's default,
// which is a setting (GitAccount::kGithubDefaultKey / kGitlabDefaultKey) defaulting to the
// public GitHub REST API root and the public GitLab instance root. For GitHub the calls append
// paths such as "/user/repos" to it, for GitLab paths beginning with "/api/v4/".
#include <QString>
#include <optional>

#include "core/utils/json.h"

// Stored by value name. Code that branches on the service tests for gitlab; anything else is
// GitHub.
enum class GitProvider { github, gitlab };

namespace GitProviders {
QString name(GitProvider p); // "github", "gitlab"
// The value whose name equals text exactly (case-sensitive); github for anything else.
GitProvider fromName(const QString &text);
QString label(GitProvider p); // "GitHub", "GitLab"
} // namespace GitProviders

class GitAccount {
public:
    static constexpr const char *kGithubDefaultKey = "git_github_default_base_url";
    static constexpr const char *kGitlabDefaultKey = "git_gitlab_default_base_url";
    // The provider's default base address, from its setting.
    static QString defaultBaseUrl(GitProvider provider);

    GitAccount(QString id, QString label, GitProvider provider, QString token,
               const std::optional<QString> &baseUrl = std::nullopt);
    // A new account of the provider: id "git_" + microseconds since the epoch + "_" + a random
    // integer from 0 to 99998, label "GitHub" or "GitLab", no token, the default address.
    static GitAccount create(GitProvider provider);

    const QString &id() const { return m_id; }
    const QString &label() const { return m_label; }
    GitProvider provider() const { return m_provider; }
    bool isGitlab() const { return m_provider == GitProvider::gitlab; }
    const QString &token() const { return m_token; }
    const QString &baseUrl() const { return m_baseUrl; }

    // The same account holding another token (the store's protect and reveal steps).
    GitAccount withToken(QString token) const;

    // Keys "id", "label", "provider", "token", "baseUrl" in this order; the address resolved.
    Json toJson() const;
    // "id" must be a text; "label", "token" and "baseUrl" a text, absent or null; "provider"
    // is read by value name. Throws AppException for anything else.
    static GitAccount fromJson(const Json &j);

    bool operator==(const GitAccount &o) const = default;

private:
    QString m_id;
    QString m_label;
    GitProvider m_provider;
    QString m_token;
    QString m_baseUrl;
};
