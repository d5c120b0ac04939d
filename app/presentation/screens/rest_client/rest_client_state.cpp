#include "presentation/screens/rest_client/rest_client_state.h"

#include <algorithm>

#include "domain/services/rest_client/rest_stored_request.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"

RestClientState::RestClientState(const QString &firstUrl, QObject *parent)
    : QObject(parent), headersCtrl(std::make_unique<CodeTextController>(QStringLiteral("{}"))) {
    TabSnapshot::Args args;
    args.url = firstUrl;
    tabs.push_back(std::make_unique<TabSnapshot>(TabSnapshot::kNewRequestName, std::move(args)));
    markPristine(*tabs.back());
}

RestClientState::~RestClientState() {
    headersCtrl.reset();
    for (CtrlMap *map : ctrlMaps()) map->clear();
    for (auto &tab : tabs) {
        tab->formRows.clear();
        tab->headerRows.clear();
        tab->paramRows.clear();
    }
}

TabSnapshot *RestClientState::tabById(const QString &id) const {
    for (const auto &tab : tabs)
        if (tab->id == id) return tab.get();
    return nullptr;
}

CodeTextController &RestClientState::ctrlFor(CtrlMap &map, const QString &seed) {
    auto &slot = map[activeTab().id];
    if (!slot) slot = std::make_unique<CodeTextController>(seed);
    return *slot;
}

CodeTextController &RestClientState::urlCtrl() { return ctrlFor(urlCtrls, activeTab().url); }
CodeTextController &RestClientState::bodyCtrl() { return ctrlFor(bodyCtrls, activeTab().rawBody); }
CodeTextController &RestClientState::authTokenCtrl() { return ctrlFor(authTokenCtrls, activeTab().authToken); }
CodeTextController &RestClientState::authUserCtrl() { return ctrlFor(authUserCtrls, activeTab().authUser); }
CodeTextController &RestClientState::authPassCtrl() { return ctrlFor(authPassCtrls, activeTab().authPass); }
CodeTextController &RestClientState::apiKeyNameCtrl() { return ctrlFor(apiKeyNameCtrls, activeTab().apiKeyName); }
CodeTextController &RestClientState::apiKeyValueCtrl() { return ctrlFor(apiKeyValueCtrls, activeTab().apiKeyValue); }
CodeTextController &RestClientState::authJwtPayloadCtrl() { return ctrlFor(authJwtPayloadCtrls, activeTab().authJwtPayload); }
CodeTextController &RestClientState::authDigestUserCtrl() { return ctrlFor(authDigestUserCtrls, activeTab().authDigestUser); }
CodeTextController &RestClientState::authDigestPassCtrl() { return ctrlFor(authDigestPassCtrls, activeTab().authDigestPass); }
CodeTextController &RestClientState::authDigestRealmCtrl() { return ctrlFor(authDigestRealmCtrls, activeTab().authDigestRealm); }
CodeTextController &RestClientState::authOAuthTokenCtrl() { return ctrlFor(authOAuthTokenCtrls, activeTab().authOAuthToken); }

QList<RestClientState::CtrlMap *> RestClientState::ctrlMaps() {
    return {&urlCtrls,           &bodyCtrls,           &authTokenCtrls,      &authUserCtrls,
            &authPassCtrls,      &apiKeyNameCtrls,     &apiKeyValueCtrls,    &authJwtPayloadCtrls,
            &authDigestUserCtrls, &authDigestPassCtrls, &authDigestRealmCtrls, &authOAuthTokenCtrls};
}

std::optional<QString> RestClientState::binaryFilePath() const {
    const auto it = binaryFilePaths.find(activeTab().id);
    return it == binaryFilePaths.end() ? std::nullopt : it->second;
}

std::optional<QString> RestClientState::binaryFileName() const {
    const auto it = binaryFileNames.find(activeTab().id);
    return it == binaryFileNames.end() ? std::nullopt : it->second;
}

void RestClientState::setBinaryFile(const std::optional<QString> &path, const std::optional<QString> &name) {
    binaryFilePaths[activeTab().id] = path;
    binaryFileNames[activeTab().id] = name;
}

void RestClientState::storeActiveTexts() {
    TabSnapshot &tab = activeTab();
    tab.url = urlCtrl().text();
    tab.rawBody = bodyCtrl().text();
}

void RestClientState::switchToTab(int index) {
    if (index < 0 || index >= int(tabs.size())) return;
    storeActiveTexts();
    activeIndex = index;
    notify();
}

void RestClientState::newRequest() {
    storeActiveTexts();
    tabs.push_back(std::make_unique<TabSnapshot>(TabSnapshot::kNewRequestName));
    markPristine(*tabs.back());
    activeIndex = int(tabs.size()) - 1;
    activeTab().response.reset();
    activeTab().errorMsg.clear();
    notify();
}

void RestClientState::releaseTab(TabSnapshot &tab) {
    const QString id = tab.id;
    // The other ten maps would otherwise keep a closed tab's editors until the screen goes.
    for (CtrlMap *map : ctrlMaps()) map->erase(id);
    binaryFilePaths.erase(id);
    binaryFileNames.erase(id);
    baselines.erase(id);
    tab.formRows.clear();
    tab.headerRows.clear();
    tab.paramRows.clear();
    Q_EMIT tabReleased(id);
}

void RestClientState::closeTab(int index) {
    if (index < 0 || index >= int(tabs.size())) return;
    releaseTab(*tabs[size_t(index)]);
    if (tabs.size() > 1) {
        tabs.erase(tabs.begin() + index);
        if (activeIndex >= int(tabs.size())) activeIndex = int(tabs.size()) - 1;
    } else {
        tabs[0] = std::make_unique<TabSnapshot>(TabSnapshot::kNewRequestName);
        markPristine(*tabs[0]);
        activeIndex = 0;
    }
    notify();
}

void RestClientState::askToCloseTab(int index) {
    if (index < 0 || index >= int(tabs.size())) return;
    if (tabModified(*tabs[size_t(index)]))
        Q_EMIT closeWanted(index);
    else
        closeTab(index);
}

QString RestClientState::fingerprintOf(const TabSnapshot &tab) const {
    const auto live = [&tab](const CtrlMap &map, const QString &stored) {
        const auto it = map.find(tab.id);
        return it != map.end() && it->second ? it->second->text() : stored;
    };
    // Blank rows are the tables' own spare lines; the parameters live in the URL as well.
    const auto rows = [](const FormRows &list) {
        QStringList out;
        for (const auto &r : list)
            if (!r->key.isEmpty() || !r->value.isEmpty() || r->filePath)
                out << QStringList{r->enabled ? QStringLiteral("1") : QStringLiteral("0"), r->key, r->value, r->type,
                               r->filePath.value_or(QString())}
                       .join(QChar(0x1f));
        return out.join(QChar(0x1e));
    };
    const auto binary = binaryFilePaths.find(tab.id);
    return QStringList{tab.method, live(urlCtrls, tab.url), tab.bodyType, tab.rawSubType, live(bodyCtrls, tab.rawBody),
                       rows(tab.formRows), rows(tab.headerRows), tab.authType,
                       live(authTokenCtrls, tab.authToken), live(authUserCtrls, tab.authUser),
                       live(authPassCtrls, tab.authPass), live(apiKeyNameCtrls, tab.apiKeyName),
                       live(apiKeyValueCtrls, tab.apiKeyValue), tab.apiKeyAddTo, tab.authJwtAlgorithm,
                       live(authJwtPayloadCtrls, tab.authJwtPayload), live(authOAuthTokenCtrls, tab.authOAuthToken),
                       tab.authOAuthAddTo, live(authDigestUserCtrls, tab.authDigestUser),
                       live(authDigestPassCtrls, tab.authDigestPass), live(authDigestRealmCtrls, tab.authDigestRealm),
                       binary != binaryFilePaths.end() ? binary->second.value_or(QString()) : QString()}
        .join(QChar(0x1d));
}

bool RestClientState::tabModified(const TabSnapshot &tab) const {
    const auto it = baselines.find(tab.id);
    return it != baselines.end() && it->second != fingerprintOf(tab);
}

void RestClientState::replayFromHistory(const RequestHistoryEntry &entry) {
    TabSnapshot &tab = activeTab();
    tab.method = entry.method;
    urlCtrl().setText(entry.url);
    tab.headerRows = FormRowLists::headerRowsFromStored(entry.headers);
    headersCtrl->setText(entry.headers);
    bodyCtrl().setText(entry.body);
    notify();
}

bool RestClientState::loadSavedRequest(const ApiRequest &request, bool narrow) {
    storeActiveTexts();
    for (int i = 0; i < int(tabs.size()); ++i) {
        if (tabs[size_t(i)]->name == request.name && tabs[size_t(i)]->url == request.url) {
            switchToTab(i);
            return false;
        }
    }
    const RestStoredRequest::Body body = RestStoredRequest::readBody(request.body);
    const RestStoredRequest::Auth &a = body.auth;
    TabSnapshot::Args args;
    args.method = RestStoredRequest::openedMethod(request.method);
    args.url = request.url;
    args.bodyType = body.bodyType;
    args.rawSubType = body.rawSubType;
    args.rawBody = body.rawBody;
    args.headerRows = FormRowLists::headerRowsFromStored(request.headers);
    if (body.formRows) {
        FormRows rows;
        for (const RestStoredRequest::Row &r : *body.formRows) {
            auto row = std::make_unique<FormRow>(r.key, r.value, r.description);
            row->enabled = r.enabled;
            if (r.isFile) {
                row->type = QStringLiteral("File");
                row->fileName = r.fileName;
            }
            rows.push_back(std::move(row));
        }
        args.formRows = std::move(rows);
    }
    args.authType = a.authType;
    args.authToken = a.authToken;
    args.authUser = a.authUser;
    args.authPass = a.authPass;
    args.apiKeyName = a.apiKeyName;
    args.apiKeyValue = a.apiKeyValue;
    args.apiKeyAddTo = a.apiKeyAddTo;
    args.sourceRequestId = request.id;
    args.sourceCollectionId = request.collectionId;
    auto tab = std::make_unique<TabSnapshot>(request.name, std::move(args));
    tab->authOAuthToken = a.authOAuthToken;
    tab->authDigestUser = a.authDigestUser;
    tab->authDigestPass = a.authDigestPass;
    tab->authDigestRealm = a.authDigestRealm;
    if (a.authJwtAlgorithm) tab->authJwtAlgorithm = *a.authJwtAlgorithm;
    if (a.authJwtPayload) tab->authJwtPayload = *a.authJwtPayload;
    markPristine(*tab);
    tabs.push_back(std::move(tab));
    activeIndex = int(tabs.size()) - 1;
    if (narrow) showSidebar = false;
    rebuild();
    return true;
}

void RestClientState::showExample(const SavedResponse &example) {
    TabSnapshot &tab = activeTab();
    RestResponse response;
    response.statusCode = example.statusCode;
    response.headers = example.headers;
    response.bodyText = example.responseBody;
    response.bodyBytes = example.responseBody.toUtf8();
    tab.response = response;
    tab.responseTimeUs = qint64(example.responseTimeMs) * 1000;
    tab.errorMsg.clear();
    notify();
}

RestClientState::SavedTexts RestClientState::savedTextsOfActive() {
    storeActiveTexts();
    const TabSnapshot &tab = activeTab();
    QList<RestStoredRequest::Row> rows;
    for (const auto &row : tab.formRows)
        rows.append({row->enabled, row->key, row->value, row->description, row->type == QLatin1String("File"), row->fileName});
    RestStoredRequest::Auth a;
    a.authType = tab.authType;
    a.authToken = authTokenCtrl().text();
    a.authUser = authUserCtrl().text();
    a.authPass = authPassCtrl().text();
    a.apiKeyName = apiKeyNameCtrl().text();
    a.apiKeyValue = apiKeyValueCtrl().text();
    a.apiKeyAddTo = tab.apiKeyAddTo;
    a.authOAuthToken = tab.authOAuthToken;
    a.authDigestUser = authDigestUserCtrl().text();
    a.authDigestPass = authDigestPassCtrl().text();
    a.authDigestRealm = tab.authDigestRealm;
    a.authJwtAlgorithm = tab.authJwtAlgorithm;
    a.authJwtPayload = authJwtPayloadCtrl().text();
    SavedTexts out;
    out.method = tab.method;
    out.url = tab.url.trimmed();
    out.headers = FormRowLists::headersObjectText(tab.headerRows);
    out.body = RestStoredRequest::writeBody(tab.bodyType, tab.rawSubType, tab.rawBody, rows, a);
    return out;
}

QString RestClientState::rebuildHeadersText() {
    const QString text = FormRowLists::headersObjectText(activeTab().headerRows);
    if (headersCtrl->text() != text) headersCtrl->setText(text);
    return text;
}

int RestClientState::paramCount() const { return FormRowLists::countOf(activeTab().paramRows); }
int RestClientState::headerCount() const { return FormRowLists::countOf(activeTab().headerRows); }
bool RestClientState::bodyMark() const { return activeTab().bodyType != QLatin1String("none"); }

RestClientState::SplitHeights RestClientState::splitHeights(double ratio, int heightBelow) {
    SplitHeights out;
    out.available = std::max(100, heightBelow - kStripHeight - kDividerHeight);
    if (out.available < 120) {
        // Two 60-pixel minimums cannot both hold: share what there is.
        out.request = out.available / 2;
    } else {
        out.request = std::clamp(int(ratio * out.available), 60, out.available - 60);
    }
    out.response = out.available - out.request;
    return out;
}

void RestClientState::dragSplit(double dy, int available) {
    if (available <= 0) return;
    splitRatio = std::clamp((splitRatio * available + dy) / available, 0.15, 0.85);
    notify();
}

RestSendInput RestClientState::sendInputOfActive() {
    const TabSnapshot &tab = activeTab();
    const auto rowsOf = [](const FormRows &rows) {
        QList<RestRowInput> out;
        for (const auto &row : rows)
            out.append({row->enabled, row->key, row->value, row->type == QLatin1String("File"), row->filePath, row->fileName});
        return out;
    };
    RestSendInput in;
    in.method = tab.method;
    in.urlText = urlCtrl().text();
    in.bodyText = bodyCtrl().text();
    in.headerRows = rowsOf(tab.headerRows);
    in.paramRows = rowsOf(tab.paramRows);
    in.formRows = rowsOf(tab.formRows);
    in.bodyType = tab.bodyType;
    in.rawSubType = tab.rawSubType;
    in.authType = tab.authType;
    in.authToken = authTokenCtrl().text();
    in.authUser = authUserCtrl().text();
    in.authPass = authPassCtrl().text();
    in.apiKeyName = apiKeyNameCtrl().text();
    in.apiKeyValue = apiKeyValueCtrl().text();
    in.jwtAlgorithm = tab.authJwtAlgorithm;
    in.jwtPayload = authJwtPayloadCtrl().text();
    in.oauthToken = tab.authOAuthToken;
    in.oauthAddTo = tab.authOAuthAddTo;
    in.apiKeyAddTo = tab.apiKeyAddTo;
    in.digestUser = authDigestUserCtrl().text();
    in.digestPass = authDigestPassCtrl().text();
    in.binaryFilePath = binaryFilePath();
    return in;
}
