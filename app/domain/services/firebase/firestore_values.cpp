#include "domain/services/firebase/firestore_values.h"

#include <QByteArray>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

#include "core/utils/app_exception.h"

namespace {

// Doubles beyond what JSON can carry, and unsigned literals past the signed range, both count
// as doubles of the plain value.
bool isDoubleLike(const Json &v) {
    return v.is_number_float() ||
           (v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()));
}

double asDouble(const Json &v) {
    if (v.is_number_unsigned()) return double(v.get<std::uint64_t>());
    if (v.is_number_integer()) return double(v.get<std::int64_t>());
    if (v.is_number_float()) return v.get<double>();
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
        if (s == "Infinity") return std::numeric_limits<double>::infinity();
        if (s == "-Infinity") return -std::numeric_limits<double>::infinity();
        double d = 0;
        std::from_chars(s.data(), s.data() + s.size(), d);
        return d;
    }
    return 0;
}

std::optional<std::int64_t> int64Of(const std::string &s, int base = 10) {
    std::int64_t out = 0;
    const char *first = s.data();
    const char *last = s.data() + s.size();
    if (first == last) return std::nullopt;
    const auto [end, ec] = std::from_chars(first, last, out, base);
    if (ec != std::errc() || end != last) return std::nullopt;
    return out;
}

std::string plainTextOf(const Json &v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

bool isTimestamp(const std::string &s) {
    static const QRegularExpression re(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]+)?Z\\z"));
    return re.match(QString::fromStdString(s)).hasMatch();
}

bool isBase64(const std::string &s) {
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(s), QByteArray::AbortOnBase64DecodingErrors);
    return bool(decoded);
}

// The REST object of a one-entry map that stands for a kind Save cannot otherwise write.
std::optional<Json> specialKind(const Json &map) {
    if (map.size() != 1) return std::nullopt;
    const std::string key = map.begin().key();
    const Json &v = map.begin().value();
    if (key == "referenceValue" && v.is_string()) return Json{{"referenceValue", v}};
    if (key == "bytesValue" && v.is_string() && isBase64(v.get<std::string>())) return Json{{"bytesValue", v}};
    if (key == "geoPointValue" && v.is_object() && v.size() == 2 && v.contains("latitude") && v.contains("longitude") &&
        v["latitude"].is_number() && v["longitude"].is_number()) {
        Json point = Json::object();
        point["latitude"] = asDouble(v["latitude"]);
        point["longitude"] = asDouble(v["longitude"]);
        return Json{{"geoPointValue", point}};
    }
    return std::nullopt;
}

QString quoted(const std::string &s) {
    return QString::fromStdString(Json(s).dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace

namespace FirestoreValues {

Json _parseFsValue(const Json &value) {
    if (!value.is_object()) return Json::object();
    if (value.contains("stringValue")) return value["stringValue"];
    if (value.contains("integerValue")) {
        const Json &i = value["integerValue"];
        if (i.is_number_integer() && !isDoubleLike(i)) return i.get<std::int64_t>();
        if (i.is_string())
            if (const auto n = int64Of(i.get<std::string>())) return *n;
        return i.is_string() ? i : Json(plainTextOf(i));
    }
    if (value.contains("doubleValue")) return asDouble(value["doubleValue"]);
    if (value.contains("booleanValue")) return value["booleanValue"];
    if (value.contains("timestampValue")) return value["timestampValue"];
    if (value.contains("nullValue")) return nullptr;
    if (value.contains("arrayValue")) {
        Json out = Json::array();
        const Json &a = value["arrayValue"];
        if (a.is_object() && a.contains("values") && a["values"].is_array())
            for (const Json &e : a["values"]) out.push_back(_parseFsValue(e));
        return out;
    }
    if (value.contains("mapValue")) {
        Json out = Json::object();
        const Json &m = value["mapValue"];
        if (m.is_object() && m.contains("fields") && m["fields"].is_object())
            for (const auto &[k, v] : m["fields"].items()) out[k] = _parseFsValue(v);
        return out;
    }
    return value;
}

Json _buildFsValue(const Json &plain) {
    if (plain.is_null()) return Json{{"nullValue", "NULL_VALUE"}};
    if (plain.is_string()) {
        const std::string s = plain.get<std::string>();
        return isTimestamp(s) ? Json{{"timestampValue", s}} : Json{{"stringValue", s}};
    }
    if (plain.is_boolean()) return Json{{"booleanValue", plain.get<bool>()}};
    if (isDoubleLike(plain)) return Json{{"doubleValue", asDouble(plain)}};
    if (plain.is_number_integer()) return Json{{"integerValue", std::to_string(plain.get<std::int64_t>())}};
    if (plain.is_array()) {
        Json values = Json::array();
        for (const Json &e : plain) values.push_back(_buildFsValue(e));
        return Json{{"arrayValue", Json{{"values", values}}}};
    }
    if (plain.is_object()) {
        if (auto special = specialKind(plain)) return *special;
        Json fields = Json::object();
        for (const auto &[k, v] : plain.items()) fields[k] = _buildFsValue(v);
        return Json{{"mapValue", Json{{"fields", fields}}}};
    }
    return Json{{"stringValue", plainTextOf(plain)}};
}

Json _buildFirestoreDocument(const Json &object) {
    if (!object.is_object())
        throw AppException(QStringLiteral("The JSON is a %1, not an object.").arg(QString::fromLatin1(object.type_name())));
    Json fields = Json::object();
    for (const auto &[k, v] : object.items()) fields[k] = _buildFsValue(v);
    return Json{{"fields", fields}};
}

QString ecmaNumber(double x) {
    if (std::isnan(x)) return QStringLiteral("NaN");
    if (std::isinf(x)) return x > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (x == 0) return QStringLiteral("0");
    // Shortest round-trip digits and their decimal exponent.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    const std::string sci(buf, r.ptr);
    const std::size_t e = sci.find('e');
    std::string mantissa = sci.substr(0, e);
    const int exp10 = std::stoi(sci.substr(e + 1));
    const bool negative = mantissa.front() == '-';
    if (negative) mantissa.erase(0, 1);
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;
    const int k = int(digits.size());
    const int n = exp10 + 1;
    std::string out;
    if (k <= n && n <= 21) {
        out = digits + std::string(std::size_t(n - k), '0');
    } else if (0 < n && n <= 21) {
        out = digits.substr(0, std::size_t(n)) + "." + digits.substr(std::size_t(n));
    } else if (-6 < n && n <= 0) {
        out = "0." + std::string(std::size_t(-n), '0') + digits;
    } else {
        out = digits.substr(0, 1);
        if (k > 1) out += "." + digits.substr(1);
        out += (n - 1 >= 0 ? "e+" : "e-") + std::to_string(std::abs(n - 1));
    }
    return QString::fromStdString(negative ? "-" + out : out);
}

QString displayDouble(double x) {
    if (x == 0) return std::signbit(x) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    QString s = ecmaNumber(x);
    if (std::isfinite(x) && !s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) s += QStringLiteral(".0");
    return s;
}

QString prettyJson(const Json &plain, int indent) {
    const QString pad(indent * 2, QLatin1Char(' '));
    const QString inner((indent + 1) * 2, QLatin1Char(' '));
    if (plain.is_object()) {
        if (plain.empty()) return QStringLiteral("{}");
        QStringList members;
        for (const auto &[k, v] : plain.items()) members << inner + quoted(k) + QStringLiteral(": ") + prettyJson(v, indent + 1);
        return QStringLiteral("{\n") + members.join(QStringLiteral(",\n")) + QStringLiteral("\n") + pad + QStringLiteral("}");
    }
    if (plain.is_array()) {
        if (plain.empty()) return QStringLiteral("[]");
        QStringList elements;
        for (const Json &e : plain) elements << inner + prettyJson(e, indent + 1);
        return QStringLiteral("[\n") + elements.join(QStringLiteral(",\n")) + QStringLiteral("\n") + pad + QStringLiteral("]");
    }
    if (plain.is_string()) return quoted(plain.get<std::string>());
    if (isDoubleLike(plain)) return displayDouble(asDouble(plain));
    return QString::fromStdString(plain.dump());
}

QString _formatFirestoreDocument(const Json &document) {
    if (!document.is_object() || !document.contains("fields") || !document["fields"].is_object() || document["fields"].empty())
        return QStringLiteral("{}");
    Json plain = Json::object();
    for (const auto &[k, v] : document["fields"].items()) plain[k] = _parseFsValue(v);
    return prettyJson(plain);
}

Json decode(const QString &text) {
    try {
        return Json::parse(text.toStdString());
    } catch (const Json::exception &e) {
        throw AppException(QString::fromStdString(e.what()));
    }
}

Json queryValue(const QString &text) {
    const QString lower = text.toLower();
    if (lower == QLatin1String("true")) return true;
    if (lower == QLatin1String("false")) return false;
    std::string s = text.toStdString();
    std::string unsignedPart = s;
    bool negative = false;
    if (!unsignedPart.empty() && (unsignedPart[0] == '+' || unsignedPart[0] == '-')) {
        negative = unsignedPart[0] == '-';
        unsignedPart.erase(0, 1);
    }
    if (!unsignedPart.empty() && unsignedPart[0] != '+' && unsignedPart[0] != '-') {
        if (unsignedPart.size() > 2 && (unsignedPart.rfind("0x", 0) == 0 || unsignedPart.rfind("0X", 0) == 0)) {
            if (unsignedPart[2] == '-' || unsignedPart[2] == '+') return s;
            // The sign goes in before parsing so that the lowest integer fits.
            if (const auto n = int64Of((negative ? "-" : "") + unsignedPart.substr(2), 16)) return *n;
        } else if (const auto n = int64Of((negative ? "-" : "") + unsignedPart)) {
            return *n;
        }
    }
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?\\z"));
    if (text == QLatin1String("NaN")) return std::numeric_limits<double>::quiet_NaN();
    if (text == QLatin1String("Infinity") || text == QLatin1String("+Infinity")) return std::numeric_limits<double>::infinity();
    if (text == QLatin1String("-Infinity")) return -std::numeric_limits<double>::infinity();
    if (number.match(text).hasMatch()) {
        double d = 0;
        const std::string body = s[0] == '+' ? s.substr(1) : s;
        std::from_chars(body.data(), body.data() + body.size(), d);
        return d;
    }
    return s;
}

QList<std::pair<QString, QString>> queryOperators() {
    return {{QStringLiteral("EQUAL"), QStringLiteral("==")},
            {QStringLiteral("LESS_THAN"), QStringLiteral("<")},
            {QStringLiteral("GREATER_THAN"), QStringLiteral(">")},
            {QStringLiteral("LESS_THAN_OR_EQUAL"), QStringLiteral("<=")},
            {QStringLiteral("GREATER_THAN_OR_EQUAL"), QStringLiteral(">=")},
            {QStringLiteral("ARRAY_CONTAINS"), QStringLiteral("CONTAINS(arr)")}};
}

QString operatorLabel(const QString &op) {
    for (const auto &[name, label] : queryOperators())
        if (name == op) return label;
    return QStringLiteral("CONTAINS(arr)");
}

Json runQueryBody(const QString &collectionId, const QString &fieldPath, const QString &op, const Json &restValue) {
    Json filter = Json::object();
    filter["field"] = Json{{"fieldPath", fieldPath.toStdString()}};
    filter["op"] = op.toStdString();
    filter["value"] = restValue;
    Json query = Json::object();
    query["from"] = Json::array({Json{{"collectionId", collectionId.toStdString()}}});
    query["where"] = Json{{"fieldFilter", filter}};
    return Json{{"structuredQuery", query}};
}

QString documentId(const Json &document) {
    if (!document.is_object() || !document.contains("name") || !document["name"].is_string()) return {};
    const QString name = QString::fromStdString(document["name"].get<std::string>());
    return name.section(QLatin1Char('/'), -1);
}

} // namespace FirestoreValues
