#pragma once
// The focus tool's categories of distracting sites, in the order the focus screen shows them.
// The first two are the controller's first-run selection (FocusController::defaultDomains).
// Each domain is a bare lower-case host name without "www.".
#include <QList>
#include <QString>
#include <QStringList>

struct FocusCategory {
    QString name;
    QStringList domains;
};

const QList<FocusCategory> &focusCategories();
