#include "platform/share_sheet.h"

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"

namespace ShareSheet {

namespace {
struct ShareSheetBackends {
    Backend standard;
    Backend testing;
};
ShareSheetBackends &shareSheetBackends() {
    static ShareSheetBackends b;
    return b;
}
} // namespace

QFuture<void> share(const Request &request) {
    const auto &b = shareSheetBackends();
    const Backend &backend = b.testing ? b.testing : b.standard;
    if (!backend) return async::failed(AppStrings::of(QStringLiteral("share_unavailable")));
    try {
        return backend(request);
    } catch (const QException &e) {
        return async::failed(e);
    }
}

void setDefaultBackend(Backend backend) { shareSheetBackends().standard = std::move(backend); }

void setBackendForTesting(Backend backend) { shareSheetBackends().testing = std::move(backend); }

Backend Recorder::backend() {
    return [this](const Request &request) -> QFuture<void> {
        calls << request;
        if (failWith) return async::failed(*failWith);
        return async::ready();
    };
}

} // namespace ShareSheet
