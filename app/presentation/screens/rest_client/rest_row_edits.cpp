#include "presentation/screens/rest_client/rest_row_edits.h"

#include <chrono>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "domain/services/rest_client/rest_auth.h"
#include "domain/services/rest_client/rest_request_builder.h"
#include "domain/services/rest_client/rest_request_text.h"
#include "presentation/screens/rest_client/rest_client_state.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"

namespace {

RestRequestText::Pairs countingPairs(const FormRows &rows) {
    RestRequestText::Pairs out;
    for (const auto &row : rows)
        if (row->counts()) out.append({row->key, row->value});
    return out;
}

void setRowText(FormRow &row, const QString &key, const QString &value) {
    row.key = key;
    row.value = value;
    row.keyCtrl->setText(key);
    row.valueCtrl->setText(value);
}

} // namespace

qint64 RestRowEdits::nowMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

void RestRowEdits::syncParamsToUrl(RestClientState &state) {
    CodeTextController &url = state.urlCtrl();
    const QString text = RestRequestText::urlWithParams(url.text(), countingPairs(state.activeTab().paramRows));
    url.setValue(text, TextSelection::collapsed(int(text.size())));
}

bool RestRowEdits::importFromUrl(RestClientState &state) {
    const auto params = RestRequestText::queryParams(state.urlCtrl().text());
    if (!params || params->isEmpty()) return false;
    FormRows &rows = state.activeTab().paramRows;
    bool added = false;
    for (const auto &[name, value] : *params) {
        const bool known = std::any_of(rows.begin(), rows.end(), [&](const auto &row) { return row->key == name; });
        if (known) continue;
        rows.insert(rows.empty() ? rows.end() : rows.end() - 1, std::make_unique<FormRow>(name, value));
        added = true;
    }
    return added;
}

bool RestRowEdits::autoImportParams(RestClientState &state) {
    FormRows &rows = state.activeTab().paramRows;
    if (std::any_of(rows.begin(), rows.end(), [](const auto &row) { return !row->key.isEmpty(); })) return false;
    const auto params = RestRequestText::queryParams(state.urlCtrl().text());
    if (!params || params->isEmpty()) return false;
    rows.clear();
    for (const auto &[name, value] : *params) rows.push_back(std::make_unique<FormRow>(name, value));
    appendEmptyRow(rows);
    return true;
}

void RestRowEdits::removeRow(FormRows &rows, int index) {
    if (index < 0 || index >= int(rows.size())) return;
    rows.erase(rows.begin() + index);
    if (rows.empty()) appendEmptyRow(rows);
}

void RestRowEdits::appendEmptyRow(FormRows &rows) {
    rows.push_back(std::make_unique<FormRow>());
}

QString RestRowEdits::bulkEditText(const FormRows &rows) {
    RestRequestText::Pairs pairs;
    for (const auto &row : rows)
        if (!row->key.isEmpty()) pairs.append({row->key, row->value});
    return RestRequestText::bulkText(pairs);
}

void RestRowEdits::applyBulkEdit(FormRows &rows, const QString &text) {
    rows.clear();
    for (const auto &[key, value] : RestRequestText::parseBulk(text)) rows.push_back(std::make_unique<FormRow>(key, value));
    appendEmptyRow(rows);
}

void RestRowEdits::writeRow(FormRows &rows, const QString &name, const QString &value) {
    const QString wanted = name.toLower();
    for (auto &row : rows)
        if (row->key.trimmed().toLower() == wanted) {
            setRowText(*row, name, value);
            return;
        }
    rows.insert(rows.begin(), std::make_unique<FormRow>(name, value));
}

namespace {

// The OAuth 1.0 value for the request the tab would send now.
QString oauth1Value(RestClientState &state, const std::function<QString(const QString &)> &replace, qint64 micros) {
    const RestSendInput input = state.sendInputOfActive();
    const RestAuth::OAuth1Input keys{state.authUserCtrl().text(), state.authPassCtrl().text(), state.authTokenCtrl().text(),
                                     QString::number(micros / 1000000), QString::number(micros)};
    const auto step = RestRequestBuilder::parseUrl(input.urlText, replace);
    QUrl url = step.error || step.empty ? QUrl(replace(input.urlText.trimmed())) : step.url;
    QByteArray method = input.method.toUtf8();
    QByteArray formBody;
    try {
        const PreparedRequest plan = RestRequestBuilder::prepare(input, url, replace);
        method = plan.method;
        url = plan.url;
        const bool form = std::any_of(plan.headers.begin(), plan.headers.end(), [](const auto &h) {
            return h.first.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0 &&
                   h.second.startsWith(QLatin1String("application/x-www-form-urlencoded"));
        });
        if (plan.body == PreparedRequest::Body::text && form) formBody = plan.text;
    } catch (const AppException &) {
        // A request that cannot be prepared is signed as typed.
    }
    const auto params = RestAuth::decodeAllPairs(url.query(QUrl::FullyEncoded).toUtf8()) + RestAuth::decodeAllPairs(formBody);
    return RestAuth::oauth1Header(keys, method, url, params);
}

} // namespace

std::optional<RestRowEdits::Applied> RestRowEdits::applyAuth(RestClientState &state,
                                                            const std::function<QString(const QString &)> &replace,
                                                            const Clock &now) {
    TabSnapshot &tab = state.activeTab();
    const QString kind = tab.authType;
    const QString authorization = QStringLiteral("Authorization");
    const auto header = [&](const QString &name, const QString &value) {
        writeRow(tab.headerRows, name, value);
        return Applied{true, name, QStringLiteral("✓ ") + name + QLatin1Char(' ') + tr_("rest_applied_to_headers")};
    };
    const auto param = [&](const QString &name, const QString &value, bool withMessage) {
        writeRow(tab.paramRows, name, value);
        Applied out{false, name, std::nullopt};
        if (withMessage) out.message = QStringLiteral("✓ ") + name + QLatin1Char(' ') + tr_("rest_applied_to_query");
        return out;
    };
    if (kind == QLatin1String("Bearer Token")) {
        const QString token = state.authTokenCtrl().text().trimmed();
        if (token.isEmpty()) return std::nullopt;
        return header(authorization, QStringLiteral("Bearer ") + token);
    }
    if (kind == QLatin1String("Basic Auth"))
        return header(authorization, RestAuth::basicValue(state.authUserCtrl().text(), state.authPassCtrl().text()));
    if (kind == QLatin1String("JWT Bearer")) {
        const QString secret = state.authTokenCtrl().text().trimmed();
        if (secret.isEmpty()) return std::nullopt;
        const QByteArray token = RestAuth::jwt(tab.authJwtAlgorithm, secret, tab.authJwtPayload);
        return header(authorization, QStringLiteral("Bearer ") + QString::fromLatin1(token));
    }
    if (kind == QLatin1String("API Key")) {
        const QString name = state.apiKeyNameCtrl().text().trimmed();
        if (name.isEmpty()) return std::nullopt;
        const QString value = state.apiKeyValueCtrl().text().trimmed();
        if (tab.apiKeyAddTo == QLatin1String("header")) return header(name, value);
        return param(name, value, true);
    }
    if (kind == QLatin1String("OAuth 1.0")) return header(authorization, oauth1Value(state, replace, now()));
    if (kind == QLatin1String("OAuth 2.0")) {
        const QString token = tab.authOAuthToken.trimmed();
        if (token.isEmpty()) return std::nullopt;
        if (tab.authOAuthAddTo == QLatin1String("header")) return header(authorization, QStringLiteral("Bearer ") + token);
        return param(QStringLiteral("access_token"), token, false);
    }
    return std::nullopt;
}
