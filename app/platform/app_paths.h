#pragma once
// The folders the application keeps its data in. Tests switch QStandardPaths into its
// test mode so nothing touches a real home folder.
#include <QString>

namespace AppPaths {
QString applicationSupport(); // created on first use
QString documents();
QString temporary();
QString config(); // the preference store lives here
} // namespace AppPaths
