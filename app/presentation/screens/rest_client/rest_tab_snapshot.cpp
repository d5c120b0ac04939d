#include "presentation/screens/rest_client/rest_tab_snapshot.h"

#include <QMutex>
#include <algorithm>
#include <chrono>

#include "core/utils/json.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"

FormRow::FormRow(const QString &initKey, const QString &initValue, const QString &initDescription)
    : key(initKey), value(initValue), description(initDescription), keyCtrl(std::make_unique<CodeTextController>(initKey)),
      valueCtrl(std::make_unique<CodeTextController>(initValue)) {}

FormRow::~FormRow() = default;

namespace {

QString jsonText(const Json &value) {
    if (value.is_null()) return {};
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return json::dump(value);
}

} // namespace

FormRows FormRowLists::oneEmptyRow() {
    FormRows rows;
    rows.push_back(std::make_unique<FormRow>());
    return rows;
}

FormRows FormRowLists::defaultHeaderRows() {
    FormRows rows;
    rows.push_back(std::make_unique<FormRow>(QStringLiteral("Content-Type"), QStringLiteral("application/json")));
    rows.push_back(std::make_unique<FormRow>(QStringLiteral("Accept"), QStringLiteral("application/json")));
    rows.push_back(std::make_unique<FormRow>());
    return rows;
}

FormRows FormRowLists::headerRowsFromStored(const QString &headersText) {
    const auto decoded = json::parse(headersText);
    if (!decoded || decoded->empty()) return defaultHeaderRows();
    FormRows rows;
    if (decoded->is_array()) {
        for (const Json &element : *decoded) {
            if (!element.is_object()) return defaultHeaderRows();
            const auto key = element.find("key");
            if (key == element.end() || key->is_null()) continue;
            auto row = std::make_unique<FormRow>(jsonText(*key), jsonText(element.value("value", Json())),
                                                 jsonText(element.value("description", Json())));
            const auto disabled = element.find("disabled");
            row->enabled = !(disabled != element.end() && disabled->is_boolean() && disabled->get<bool>());
            rows.push_back(std::move(row));
        }
    } else if (decoded->is_object()) {
        for (const auto &[name, value] : decoded->items())
            rows.push_back(std::make_unique<FormRow>(QString::fromStdString(name), jsonText(value)));
    } else {
        return defaultHeaderRows();
    }
    rows.push_back(std::make_unique<FormRow>());
    return rows;
}

QString FormRowLists::headersObjectText(const FormRows &rows) {
    Json object = Json::object();
    for (const auto &row : rows)
        if (row->counts()) object[row->key.toStdString()] = row->value.toStdString();
    return json::dump(object);
}

int FormRowLists::countOf(const FormRows &rows) {
    return int(std::count_if(rows.cbegin(), rows.cend(), [](const auto &row) { return row->counts(); }));
}

const QString TabSnapshot::kDefaultRawBody = QStringLiteral("{\n  \n}");
const QString TabSnapshot::kDefaultJwtPayload = QStringLiteral("{\n  \"sub\": \"1234567890\",\n  \"name\": \"User\"\n}");
const QString TabSnapshot::kNewRequestName = QStringLiteral("New Request");

QString TabSnapshot::freshId() {
    static QMutex mutex;
    static qint64 last = 0;
    const qint64 now =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    QMutexLocker lock(&mutex);
    last = qMax(now, last + 1);
    return QString::number(last);
}

TabSnapshot::TabSnapshot(QString tabName) : TabSnapshot(std::move(tabName), Args()) {}

TabSnapshot::TabSnapshot(QString tabName, Args args)
    : id(freshId()), name(std::move(tabName)), method(std::move(args.method)), url(std::move(args.url)),
      bodyType(std::move(args.bodyType)), rawSubType(std::move(args.rawSubType)), rawBody(args.rawBody.value_or(kDefaultRawBody)),
      formRows(args.formRows ? std::move(*args.formRows) : FormRowLists::oneEmptyRow()),
      headerRows(args.headerRows ? std::move(*args.headerRows) : FormRowLists::defaultHeaderRows()),
      paramRows(FormRowLists::oneEmptyRow()), authType(std::move(args.authType)), authToken(std::move(args.authToken)),
      authUser(std::move(args.authUser)), authPass(std::move(args.authPass)), apiKeyName(std::move(args.apiKeyName)),
      apiKeyValue(std::move(args.apiKeyValue)), apiKeyAddTo(std::move(args.apiKeyAddTo)),
      sourceRequestId(std::move(args.sourceRequestId)), sourceCollectionId(std::move(args.sourceCollectionId)) {}

const QStringList &RestKinds::authTypes() {
    static const QStringList list = {QStringLiteral("No Auth"),     QStringLiteral("Bearer Token"), QStringLiteral("Basic Auth"),
                                     QStringLiteral("JWT Bearer"),  QStringLiteral("API Key"),      QStringLiteral("Digest Auth"),
                                     QStringLiteral("OAuth 1.0"),   QStringLiteral("OAuth 2.0")};
    return list;
}

const QStringList &RestKinds::bodyTypes() {
    static const QStringList list = {QStringLiteral("none"), QStringLiteral("raw"), QStringLiteral("formData"),
                                     QStringLiteral("urlencoded"), QStringLiteral("binary")};
    return list;
}

const QStringList &RestKinds::rawSubTypes() {
    static const QStringList list = {QStringLiteral("JSON"), QStringLiteral("Text"), QStringLiteral("XML"), QStringLiteral("HTML")};
    return list;
}

const QStringList &RestKinds::methods() {
    static const QStringList list = {QStringLiteral("GET"),    QStringLiteral("POST"), QStringLiteral("PUT"),
                                     QStringLiteral("PATCH"),  QStringLiteral("DELETE"), QStringLiteral("HEAD"),
                                     QStringLiteral("OPTIONS")};
    return list;
}
