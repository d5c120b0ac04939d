#pragma once
// One repository at a git hosting service, as its repository list gives it. GitLab paths name
// a project by `id`, GitHub paths by `fullName` (owner "/" name, inserted with its "/").
#include <QString>

struct GitRepo {
    QString id; // the service's numeric id as decimal text; empty when missing
    QString fullName;
    QString defaultBranch = QStringLiteral("main");
    QString cloneUrl;
    QString sshUrl;
    bool isPrivate = false;

    bool operator==(const GitRepo &o) const = default;
};
