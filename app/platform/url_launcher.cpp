#include "platform/url_launcher.h"

#include <QDesktopServices>

namespace {
UrlLauncher::Opener &opener() {
    static UrlLauncher::Opener o;
    return o;
}
} // namespace

namespace UrlLauncher {
bool open(const QUrl &url) { return opener() ? opener()(url) : QDesktopServices::openUrl(url); }
void setOpenerForTesting(Opener o) { opener() = std::move(o); }
} // namespace UrlLauncher
