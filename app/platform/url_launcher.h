#pragma once
// Opens a web address in the user's browser. Tests replace the opener so that nothing starts.
#include <QUrl>
#include <functional>

namespace UrlLauncher {
// Answers whether the address was handed to a browser; may throw AppException with a reason.
bool open(const QUrl &url);
using Opener = std::function<bool(const QUrl &)>;
// An empty opener restores the desktop's own.
void setOpenerForTesting(Opener opener);
} // namespace UrlLauncher
