#include "domain/services/load_tester/load_test_model.h"

#include "core/utils/app_exception.h"

namespace loadtest {

namespace {
QString textOf(const Json &j, const char *key, const QString &fallback = {}) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return fallback;
    if (!it->is_string()) throw AppException(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

// The objects of a list key; empty when missing or null.
QList<const Json *> objectsOf(const Json &j, const char *key) {
    QList<const Json *> out;
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return out;
    if (!it->is_array()) throw AppException(QStringLiteral("\"%1\" is not a list").arg(QLatin1String(key)));
    for (const Json &e : *it) {
        if (!e.is_object()) throw AppException(QStringLiteral("an element of \"%1\" is not an object").arg(QLatin1String(key)));
        out << &e;
    }
    return out;
}

void requireObject(const Json &j) {
    if (!j.is_object()) throw AppException(QStringLiteral("not an object"));
}
} // namespace

Step::Step(const QString &name, const QString &method) : name(name), method(method) {}

void Step::resetResults() {
    latencies.clear();
    statusCodes.clear();
    ok = 0;
    networkFail = 0;
    assertFail = 0;
}

Json Step::toJson() const {
    Json j = Json::object();
    j["name"] = name.text();
    j["method"] = method;
    j["url"] = url.text();
    j["headers"] = headers.text();
    j["body"] = body.text();
    j["extract"] = extract.text();
    j["expect"] = expectStatus.text();
    j["contains"] = contains.text();
    return j;
}

StepPtr Step::fromJson(const Json &j) {
    requireObject(j);
    auto s = std::make_shared<Step>(textOf(j, "name", QStringLiteral("Step")), textOf(j, "method", QStringLiteral("GET")));
    s->url.setText(textOf(j, "url"));
    s->headers.setText(textOf(j, "headers"));
    s->body.setText(textOf(j, "body"));
    s->extract.setText(textOf(j, "extract"));
    s->expectStatus.setText(textOf(j, "expect"));
    s->contains.setText(textOf(j, "contains"));
    return s;
}

Json Group::toJson() const {
    Json steps = Json::array();
    for (const auto &s : this->steps) steps.push_back(s->toJson());
    Json j = Json::object();
    j["name"] = name.text();
    j["steps"] = steps;
    return j;
}

GroupPtr Group::fromJson(const Json &j) {
    requireObject(j);
    auto g = std::make_shared<Group>(textOf(j, "name", QStringLiteral("Group")));
    for (const Json *s : objectsOf(j, "steps")) g->steps << Step::fromJson(*s);
    return g;
}

Json Project::toJson() const {
    Json groups = Json::array();
    for (const auto &g : this->groups) groups.push_back(g->toJson());
    Json j = Json::object();
    j["name"] = name.text();
    j["vars"] = vars.text();
    j["groups"] = groups;
    return j;
}

ProjectPtr Project::fromJson(const Json &j) {
    requireObject(j);
    auto p = std::make_shared<Project>(textOf(j, "name", QStringLiteral("App")), textOf(j, "vars"));
    for (const Json *g : objectsOf(j, "groups")) p->groups << Group::fromJson(*g);
    return p;
}

ProjectPtr defaultProject() {
    auto p = std::make_shared<Project>(QStringLiteral("App 1"), QStringLiteral("base_url = https://api.example.com/v1\n"
                                                                              "email = user@example.com\n"
                                                                              "password = quokka"));
    auto auth = std::make_shared<Group>(QStringLiteral("Auth"));
    auto login = std::make_shared<Step>(QStringLiteral("Login"), QStringLiteral("POST"));
    login->url.setText(QStringLiteral("{{base_url}}/login"));
    login->headers.setText(QStringLiteral("Content-Type: application/json"));
    login->extract.setText(QStringLiteral("token = token"));
    login->body.setText(QStringLiteral("{\n  \"email\": \"{{email}}\",\n  \"password\": \"{{password}}\"\n}"));
    login->expanded = true;
    auth->steps << login;
    auto profile = std::make_shared<Group>(QStringLiteral("Profile"));
    auto me = std::make_shared<Step>(QStringLiteral("Get Profile"), QStringLiteral("GET"));
    me->url.setText(QStringLiteral("{{base_url}}/me"));
    me->headers.setText(QStringLiteral("Authorization: Bearer {{token}}"));
    profile->steps << me;
    p->groups << auth << profile;
    return p;
}

} // namespace loadtest
