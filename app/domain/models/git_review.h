#pragma once
// The records of pull-request review: requests (GitLab: merge requests), their comments and
// changed files, CI runs and jobs, and the CI outcome. Built from the services' answers by
// GitReviewApi; every field is fixed when built except GitPullRequest::ciState, which the
// review screen sets once it knows it.
#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

// In declaration order.
enum class CiState { none, pending, running, success, failed, cancelled };

namespace CiStateX {
// The conclusion when one is given and not empty, else the status (absent: empty), lower-cased
// and looked up; anything outside the table is none.
CiState parse(const std::optional<QString> &status, const std::optional<QString> &conclusion = std::nullopt);
QString name(CiState s); // "none", "pending", ...
} // namespace CiStateX

struct GitPullRequest {
    int number = 0;
    QString title;
    QString author;
    QString sourceBranch;
    QString targetBranch;
    QString state; // "open", "closed" or "merged"
    QString webUrl;
    QString headSha;
    bool draft = false;
    int commentCount = 0;
    QString repoFullName;
    QString projectId; // GitLab only
    CiState ciState = CiState::none;

    bool operator==(const GitPullRequest &o) const = default;
};

// What the user asks for when creating a pull request.
struct GitNewPullRequest {
    QString title;
    QString sourceBranch;
    QString targetBranch;
    QString description;
    bool draft = false;
};

struct GitPrComment {
    QString author;
    QString body;
    std::optional<QDateTime> createdAt; // absent when missing or not a valid time
};

struct GitPrFile {
    QString path;
    int additions = 0;
    int deletions = 0;
    QString patch; // unified diff; empty when missing
};

struct GitCiRun {
    QString id;
    QString title;
    QString branch;
    CiState state = CiState::none;
    std::optional<std::chrono::milliseconds> duration;
};

struct GitCiJob {
    QString id;
    QString name;
    CiState state = CiState::none;
};
