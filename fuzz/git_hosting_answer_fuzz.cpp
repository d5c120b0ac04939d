// Answers of the git hosting services: the selector byte picks the reader (repositories, pull
// requests, search items, comments, files, CI runs and jobs, branches (8 with bit 0x20), the
// error message, the web-address and diff helpers, the paging headers with bit 0x40). Readers may only fail with AppException; _msg never fails and cuts a body
// without message to 120 characters.
#include "domain/services/git_hosting/git_api_service.h"
#include "domain/services/git_hosting/git_review_api.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const bool gitlab = selector & 0x10;
    switch (selector % 12) {
    case 9: {
        const QByteArray body = fuzz::bytesOf(data, size);
        const QString message = GitApiService::_msg(body);
        const auto j = json::parse(QString::fromUtf8(body));
        if (!j || !j->is_object()) fuzz::require(message.size() <= 120);
        return 0;
    }
    case 10:
        (void)GitReviewApi::_repoFromWebUrl(fuzz::textOf(data, size));
        return 0;
    case 11: {
        const QString text = fuzz::textOf(data, size);
        if (selector & 0x40) {
            // Paging headers: a next page is only ever a path under the account's address.
            HttpResponse r;
            r.headers = {{"Link", fuzz::bytesOf(data, size)}, {"X-Next-Page", fuzz::bytesOf(data, size)}, {"X-Total", fuzz::bytesOf(data, size)}};
            const GitAccount account(QStringLiteral("a"), QStringLiteral("a"), GitProvider::github, QStringLiteral("t"),
                                     QStringLiteral("https://h.example"));
            if (const auto next = GitHostingHttp::nextPagePath(account, QStringLiteral("/x?per_page=100"), r))
                fuzz::require(next->startsWith(u'/'));
            if (const auto total = GitHostingHttp::totalCount(r)) fuzz::require(*total >= 0);
            return 0;
        }
        const int n = GitReviewApi::_countPrefix(text, gitlab ? QStringLiteral("-") : QStringLiteral("+"));
        fuzz::require(n >= 0 && n <= text.count(QLatin1Char('\n')) + 1);
        return 0;
    }
    default: break;
    }
    const auto j = fuzz::jsonOf(data, size);
    if (!j || !j->is_object()) return 0;
    try {
        switch (selector % 12) {
        case 0: (void)GitApiService::githubRepo(*j); break;
        case 1: (void)GitApiService::gitlabRepo(*j); break;
        case 2: (void)GitReviewApi::_githubPr(*j, QStringLiteral("o/r")); break;
        case 3: (void)GitReviewApi::_gitlabMr(*j, QStringLiteral("g/p"), QStringLiteral("1")); break;
        case 4: (void)GitReviewApi::githubSearchItem(*j); break;
        case 5: (void)GitReviewApi::commentOf(*j, gitlab); break;
        case 6: (void)GitReviewApi::fileOf(*j, gitlab); break;
        case 7: (void)GitReviewApi::ciRunOf(*j, gitlab); break;
        default:
            if (selector & 0x20) (void)GitApiService::branchName(*j);
            else (void)GitReviewApi::ciJobOf(*j, gitlab);
            break;
        }
    } catch (const AppException &) {
    }
    return 0;
}
