// The mock server's pure choices: path patterns, matching, route choice and the answer bodies.
#include <gtest/gtest.h>

#include "domain/services/api_mock_server/mock_routes.h"

namespace {

MockRoute mockRoute(const QString &method, const QString &path, int status = 200, const QString &body = {}, bool example = false) {
    MockRoute r;
    r.method = method;
    r.path = path;
    r.status = status;
    r.body = body;
    r.hasExample = example;
    return r;
}

} // namespace

TEST(MockRoutes, DerivePath) {
    const struct {
        const char *url, *path;
    } cases[] = {
        {"{{baseUrl}}/users/{id}?page=2", "/users/{id}"},
        {"localhost:3000/api/items", "/api/items"},
        {"127.0.0.1/items", "/items"},
        {"users/list", "/users/list"},
        {"users", "/users"},
        {"{{baseUrl}}", "/"},
        {"", "/"},
        {"   ", "/"},
        {"http://api.example.com:8443/v1/users/{id}?x=1", "/v1/users/{id}"},
        {"https://api.example.com", "/"},
        {"  /plain#frag  ", "/plain"},
        {"{{host}}{{path}}", "/{{path}}"},
    };
    for (const auto &c : cases) EXPECT_EQ(MockRoutes::derivePath(c.url), c.path) << c.url;
}

TEST(MockRoutes, MatchingAndChoice) {
    EXPECT_EQ(mockRoute("GET", "/users//42/").segments(), (QStringList{"users", "42"}));
    const struct {
        const char *pattern, *request;
        bool matches;
    } cases[] = {
        {"/users/:id", "/users/42", true},
        {"/users/{id}", "/users/42", true},
        {"/users/{", "/users/42", false},
        {"/users/{id}", "/users/42/posts", false},
        {"/", "/", true},
        {"/", "/x", false},
        {"/users", "/users/", true},
        {"/Users", "/users", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mockRoute("GET", c.pattern).matches(MockRoutes::segmentsOf(c.request)), c.matches) << c.pattern << " " << c.request;

    const QList<MockRoute> routes{mockRoute("GET", "/users/:id", 200, "colon", true), mockRoute("GET", "/users/{id}", 200, "brace", true),
                                  mockRoute("GET", "/users", 200, "list", true), mockRoute("DELETE", "/users/:id", 204)};
    const struct {
        const char *method, *path;
        int chosen; // -1: none
    } choices[] = {{"GET", "/users/42", 0}, {"DELETE", "/users/42", 3}, {"POST", "/users", 2}, {"GET", "/users/42/posts", -1}, {"GET", "/", -1}};
    for (const auto &c : choices) {
        const auto got = MockRoutes::choose(routes, c.method, MockRoutes::segmentsOf(c.path));
        EXPECT_EQ(got ? int(*got) : -1, c.chosen) << c.method << " " << c.path;
    }
}

TEST(MockRoutes, Answers) {
    const QList<MockRoute> routes{mockRoute("GET", "/hello", 200, "hello", true), mockRoute("GET", "/list", 200, " [1, 2] ", true),
                                  mockRoute("GET", "/broken", 200, "{ not json", true), mockRoute("POST", "/none", 201),
                                  mockRoute("GET", "/blank", 202, "  \n", true)};
    const QByteArray text = "text/plain; charset=utf-8", json = "application/json; charset=utf-8";
    const struct {
        const char *method, *path;
        int status;
        QByteArray type, body;
        bool matched;
    } cases[] = {
        {"GET", "/hello", 200, text, "hello", true},
        {"GET", "/list", 200, json, " [1, 2] ", true},
        {"GET", "/broken", 200, text, "{ not json", true},
        {"GET", "/none", 201, json, R"({"mock":true,"endpoint":"/none"})", true},
        {"GET", "/blank", 202, json, R"({"mock":true,"endpoint":"/blank"})", true},
        {"PUT", "/nowhere/%7B", 404, json, R"({"mock":true,"matched":false,"endpoint":"/nowhere/%7B","message":"No mock route for PUT /nowhere/%7B"})", false},
        {"OPTIONS", "/nowhere", 204, {}, {}, true},
        {"OPTIONS", "/hello", 204, {}, {}, true},
    };
    for (const auto &c : cases) {
        const MockAnswer a = MockRoutes::answer(routes, c.method, c.path);
        EXPECT_EQ(a.status, c.status) << c.path;
        EXPECT_EQ(a.contentType, c.type) << c.path;
        EXPECT_EQ(a.body, c.body) << c.path;
        EXPECT_EQ(a.matched, c.matched) << c.path;
    }
}
