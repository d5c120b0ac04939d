#pragma once
// A loopback stand-in for the GitHub and GitLab APIs: answers by request target (path and
// query as sent), 404 for anything else, and accounts of both services pointed at it.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <gtest/gtest.h>
#include <ostream>

#include "domain/models/git_account.h"
#include "domain/models/git_repo.h"
#include "domain/models/git_review.h"
#include "domain/services/git_hosting/git_hosting_http.h"
#include "support/loopback_http_server.h"

namespace githosting {

class HostingFixture : public ::testing::Test {
protected:
    HostingFixture()
        : server([this](const HttpExchange &e) {
              const auto it = answers.constFind(e.rawTarget);
              return it != answers.constEnd() ? *it : HttpAnswer{.status = 404, .body = R"({"message":"Not Found"})"};
          }) {}
    void TearDown() override { GitHostingHttp::setLimitForTesting(0); }

    GitAccount account(GitProvider provider) const {
        return GitAccount(QStringLiteral("acc"), QStringLiteral("Mine"), provider, QStringLiteral("tok-s3cret"), server.baseUrl());
    }
    GitAccount github() const { return account(GitProvider::github); }
    GitAccount gitlab() const { return account(GitProvider::gitlab); }
    void answer(const QString &target, int status, const QByteArray &body) { answers[target] = HttpAnswer{.status = status, .body = body}; }

    QHash<QString, HttpAnswer> answers;
    LoopbackHttpServer server;
};

} // namespace githosting

inline void PrintTo(const GitRepo &r, std::ostream *os) {
    *os << "{" << r.id.toStdString() << ", " << r.fullName.toStdString() << ", " << r.defaultBranch.toStdString() << ", "
        << r.cloneUrl.toStdString() << ", " << r.sshUrl.toStdString() << ", " << (r.isPrivate ? "private" : "public") << "}";
}
inline void PrintTo(const GitPullRequest &p, std::ostream *os) {
    *os << "{#" << p.number << " " << p.title.toStdString() << " by " << p.author.toStdString() << ", "
        << p.sourceBranch.toStdString() << "->" << p.targetBranch.toStdString() << ", " << p.state.toStdString() << ", "
        << p.webUrl.toStdString() << ", sha " << p.headSha.toStdString() << (p.draft ? ", draft" : "") << ", " << p.commentCount
        << " comments, repo " << p.repoFullName.toStdString() << ", project " << p.projectId.toStdString() << ", ci "
        << CiStateX::name(p.ciState).toStdString() << "}";
}
