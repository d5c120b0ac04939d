// The GraphQL client's requests, persistence and tools against a real graphql-js endpoint
// (tests/servers/graphql.sh), with fresh preferences and a key file of the test's own.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/utils/json.h"
#include "domain/services/security/secure_store.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "presentation/screens/graphql_client/graphql_client_state.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "support/await.h"
#include "support/locked_keychain.h"
#include "support/test_env.h"

namespace graphql_client_state_test {

using testawait::await;

// Runs the event loop until `done` holds, at most `ms`.
template <typename F> bool waitUntil(F done, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

bool storedProtected(const char *key) {
    return waitUntil([key] { return SecureStore::isProtected(Preferences::instance().getString(key).value_or(QString())); });
}

class GraphqlState : public testenv::KeyFilesTest {
protected:
    std::unique_ptr<GraphqlClientState> open() {
        auto s = std::make_unique<GraphqlClientState>();
        await(s->loaded(), 10000);
        return s;
    }
    static QString url(const testenv::Server &gql, const QString &path, int port = 0) {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port ? port : gql.port).arg(path);
    }
    // The server's echo of the last send: method, headers (lower-case names) and body.
    static Json echoOf(const GraphqlClientState &s) { return Json::parse(s.responseText->toStdString()); }
    static Json bodySent(const GraphqlClientState &s) { return Json::parse(echoOf(s)["body"].get<std::string>()); }
    static Json stats(const testenv::Server &gql, const QString &of = QString()) {
        GraphqlClientState probe;
        probe.endpointText = url(gql, of.isEmpty() ? QStringLiteral("/stats") : QStringLiteral("/stats?of=") + of);
        await(probe._send(), 10000);
        return Json::parse(probe.responseText->toStdString());
    }
};

TEST_F(GraphqlState, TheFirstStartSendsTheStartingQueryWithEmptyVariables) {
    WF_REQUIRE_SERVER(gql, "GRAPHQL");
    auto s = open();
    ASSERT_EQ(s->headerRows.size(), 1);
    EXPECT_EQ(s->headerRows[0].key, "Content-Type");
    EXPECT_EQ(s->headerRows[0].value, "application/json");
    EXPECT_EQ(s->query()->text(), "query {\n  # Write your GraphQL query here\n}");
    EXPECT_EQ(s->variables()->text(), "{\n  \n}");
    s->endpointText = "  " + url(gql, "/echo") + " ";
    await(s->_send(), 10000);
    ASSERT_FALSE(s->errorText) << s->errorText->toStdString();
    EXPECT_EQ(*s->status, 200);
    // The starting text's comment names no operation: no operationName is sent.
    EXPECT_TRUE(s->operations.isEmpty());
    const Json body = bodySent(*s);
    EXPECT_EQ(body.dump(), R"({"query":"query {\n  # Write your GraphQL query here\n}","variables":{}})");
    EXPECT_EQ(echoOf(*s)["headers"]["content-type"], "application/json");
    EXPECT_EQ(s->history.size(), 1);
    EXPECT_EQ(s->endpoints, QStringList({url(gql, "/echo")}));
}

TEST_F(GraphqlState, VariablesTextsAndWhatIsSent) {
    WF_REQUIRE_SERVER(gql, "GRAPHQL");
    auto s = open();
    s->endpointText = url(gql, "/echo");
    const struct {
        const char *text;
        const char *sent;
        bool error;
    } cases[] = {{"   ", "{}", false}, {"{}", "{}", false}, {"[1, \"a\"]", R"([1,"a"])", false}, {"{\"n\": 1}", R"({"n":1})", false},
                 {"{nope", "{}", true}};
    for (const auto &c : cases) {
        s->variables()->setText(c.text);
        EXPECT_EQ(bool(s->variablesError), c.error) << c.text;
        await(s->_send(), 10000);
        EXPECT_EQ(bodySent(*s)["variables"].dump(), c.sent) << c.text;
    }
    s->variables()->setText("{nope");
    ASSERT_TRUE(s->variablesError);
    EXPECT_FALSE(s->variablesError->startsWith("[json.exception")) << s->variablesError->toStdString();
    EXPECT_TRUE(s->variablesError->contains("syntax error")) << s->variablesError->toStdString();
}

TEST_F(GraphqlState, OperationsFoundInTheQuery) {
    auto s = open();
    const struct {
        const char *query;
        QStringList names;
        std::optional<QString> selected;
    } cases[] = {
        {"query A { a }\nquery B { b }", {"A", "B"}, std::nullopt},
        {"query A { a }", {"A"}, "A"},
        {"query { a }", {}, std::nullopt},
        {"query($id: ID) { a }", {}, std::nullopt},
        {"# mutation Hidden\n{ a }", {}, std::nullopt},
        {"query A { a(s: \"query B # not a comment\") }\n# query C\nquery D { d }", {"A", "D"}, std::nullopt},
        {"query A { a(s: \"\"\"\nquery B\n\"\"\") }", {"A"}, "A"},
        {"fragment F on User { id } subscription S { s }", {"S"}, "S"},
    };
    for (const auto &c : cases) {
        s->selectedOperation.reset();
        s->operations.clear();
        s->query()->setText(c.query);
        EXPECT_EQ(s->operations, c.names) << c.query;
        EXPECT_EQ(s->selectedOperation, c.selected) << c.query;
    }
    // Editing two operations down to one selects it; an unchanged set changes nothing.
    s->query()->setText("query A { a }\nquery B { b }");
    s->selectedOperation = "B";
    QSignalSpy changed(s.get(), &GraphqlClientState::changed);
    s->query()->setText("query B { b2 }\nquery A { a2 }");
    EXPECT_EQ(changed.count(), 0);
    s->query()->setText("query A { a }");
    EXPECT_EQ(s->selectedOperation, "A");
}

TEST_F(GraphqlState, HeaderRowsAsSent) {
    WF_REQUIRE_SERVER(gql, "GRAPHQL");
    auto s = open();
    s->endpointText = url(gql, "/echo");
    s->headerRows = {{"Content-Type", "application/graphql+json"}, {"  ", "skipped"}, {"X-Team", "one"}, {" X-Team ", " two "}};
    EXPECT_EQ(s->_builtHeaders(), (QList<QPair<QString, QString>>{{"Content-Type", "application/graphql+json"}, {"X-Team", " two "}}));
    s->selectedOperation = "Op";
    await(s->_send(), 10000);
    const Json headers = echoOf(*s)["headers"];
    EXPECT_EQ(headers["content-type"], "application/graphql+json");
    EXPECT_EQ(headers["x-team"], "two"); // the server trims the value it received
    EXPECT_EQ(bodySent(*s)["operationName"], "Op");
    for (const auto &[k, v] : headers.items()) EXPECT_NE(v, "skipped") << k;
}

TEST_F(GraphqlState, EndpointsThatAreNoHttpAddress) {
    WF_REQUIRE_SERVER(gql, "GRAPHQL");
    auto s = open();
    for (const char *refused : {"", "   ", "ftp://127.0.0.1/graphql"}) {
        s->endpointText = refused;
        await(s->_send(), 10000);
        EXPECT_EQ(s->errorText, "Enter a valid endpoint URL (http/https).");
        await(s->_runIntrospection(), 10000);
        EXPECT_EQ(s->errorText, "Enter a valid endpoint URL first.");
    }
    s->endpointText = QStringLiteral("httpx://127.0.0.1:%1/graphql").arg(gql.port);
    await(s->_send(), 10000);
    ASSERT_TRUE(s->errorText);
    EXPECT_NE(*s->errorText, "Enter a valid endpoint URL (http/https).");
    EXPECT_FALSE(s->errorText->isEmpty());
    EXPECT_TRUE(s->history.isEmpty());
}

TEST_F(GraphqlState, HistoryKeepsFortyAndEndpointsTwenty) {
    WF_REQUIRE_SERVER(gql, "GRAPHQL");
    auto s = open();
    s->endpointText = url(gql, "/graphql");
    for (int i = 0; i < 41; ++i) {
        s->query()->setText(QStringLiteral("query Q%1 { hello(name: \"%1\") }").arg(i));
        await(s->_send(), 10000);
    }
    ASSERT_EQ(s->history.size(), 40);
    EXPECT_TRUE(s->history.first().query.contains("Q40"));
    EXPECT_TRUE(s->history.last().query.contains("Q1 "));
    EXPECT_TRUE(s->history.first().response.contains("Hello, 40"));
    for (int i = 0; i < 21; ++i) s->_rememberEndpoint(QStringLiteral("http://e%1.example/graphql").arg(i));
    s->_rememberEndpoint("http://e5.example/graphql");
    ASSERT_EQ(s->endpoints.size(), 20);
    EXPECT_EQ(s->endpoints.first(), "http://e5.example/graphql");
    EXPECT_EQ(s->endpoints.count("http://e5.example/graphql"), 1);
    EXPECT_FALSE(s->endpoints.contains(url(gql, "/graphql")));
    EXPECT_EQ(Preferences::instance().getStringList("graphql_endpoints_v1"), s->endpoints);
    await(s->_persistHistory());
    auto again = open();
    EXPECT_EQ(again->history.size(), 40);
}

TEST_F(GraphqlState, AServerErrorIsARecordedResponse) {
    WF_REQUIRE_SERVER(gql, "GRAPHQL");
    auto s = open();
    s->endpointText = url(gql, "/error500");
    await(s->_send(), 10000);
    EXPECT_EQ(s->status, 500);
    ASSERT_EQ(s->errors.size(), 3);
    EXPECT_EQ(s->errors[0]["message"], "server exploded");
    ASSERT_EQ(s->history.size(), 1);
    EXPECT_EQ(s->history[0].status, 500);
    EXPECT_TRUE(s->responseText->startsWith("{\n  \"errors\": [\n"));
    // A body that is not JSON stays text, with no errors.
    s->endpointText = url(gql, "/notjson");
    await(s->_send(), 10000);
    EXPECT_EQ(s->responseText, QString::fromUtf8("Bad gateway <html> – not JSON"));
    EXPECT_EQ(s->responseValue->get<std::string>(), "Bad gateway <html> – not JSON");
    EXPECT_EQ(s->size, QString::fromUtf8("Bad gateway <html> – not JSON").toUtf8().size());
    EXPECT_TRUE(s->errors.isEmpty());
}

TEST_F(GraphqlState, ATenMegabyteAnswerArrivesWhole) {
    WF_REQUIRE_SERVER(gql, "GRAPHQL");
    auto s = open();
    s->endpointText = url(gql, "/big");
    await(s->_send(), 60000);
    ASSERT_EQ(s->status, 200);
    // Past the transport's in-memory part the body waits in a file: all of it is read.
    EXPECT_GT(s->size, 10 * 1024 * 1024);
    ASSERT_TRUE(s->responseValue->is_object());
    const Json &items = (*s->responseValue)["data"]["items"];
    ASSERT_TRUE(items.is_array());
    EXPECT_EQ(items.back()["id"].get<int>() + 1, int(items.size()));
    EXPECT_EQ(items.back()["nested"]["note"], nullptr);
    ASSERT_EQ(s->history.size(), 1);
    EXPECT_EQ(s->history[0].response, s->responseText->left(GraphqlClientState::kHistoryResponseChars));
}

TEST_F(GraphqlState, TheWholeExchangeHasATimeLimit) {
    WF_REQUIRE_SERVER(gql, "GRAPHQL");
    auto s = open();
    s->exchangeLimitMs = 400;
    s->endpointText = url(gql, "/slow?ms=4000");
    QElapsedTimer clock;
    clock.start();
    await(s->_send(), 10000);
    EXPECT_LT(clock.elapsed(), 3000);
    ASSERT_TRUE(s->errorText);
    EXPECT_TRUE(s->errorText->contains("timed out")) << s->errorText->toStdString();
    EXPECT_GE(s->elapsedMs, 400);
    EXPECT_FALSE(s->sending);
    EXPECT_FALSE(s->status);
    EXPECT_TRUE(s->history.isEmpty());
}

TEST_F(GraphqlState, ARedirectToAnotherOriginDropsTheCredentials) {
    WF_REQUIRE_SERVER(gql, "GRAPHQL");
    auto s = open();
    s->headerRows = {{"Authorization", "Bearer secret"}, {"Cookie", "a=b"}, {"X-Kept", "yes"}};
    s->endpointText = url(gql, "/redirect?port=" + gql.extra);
    await(s->_send(), 10000);
    ASSERT_EQ(s->status, 200);
    const Json echo = echoOf(*s);
    EXPECT_EQ(echo["method"], "POST");
    EXPECT_FALSE(echo["headers"].contains("authorization"));
    EXPECT_FALSE(echo["headers"].contains("cookie"));
    EXPECT_EQ(echo["headers"]["x-kept"], "yes");
    EXPECT_EQ(bodySent(*s)["query"], s->query()->text().toStdString());
}

// ---- introspection and the cache ----

TEST_F(GraphqlState, IntrospectionReadsGraphqlJsAnswerInEveryRootForm) {
    WF_REQUIRE_SERVER(gql, "GRAPHQL");
    auto s = open();
    QSignalSpy docs(s.get(), &GraphqlClientState::openDocs);
    s->endpointText = url(gql, "/graphql");
    await(s->_runIntrospection(), 10000);
    ASSERT_TRUE(s->schema);
    EXPECT_EQ(docs.count(), 1);
    EXPECT_EQ(s->schema->queryTypeName, "Query");
    EXPECT_EQ(s->schema->mutationTypeName, "Mutation");
    const Json cache = Json::parse(Preferences::instance().getString("graphql_schemas_v1")->toStdString());
    const Json answer = Json::parse(cache[url(gql, "/graphql").toStdString()].get<std::string>());
    EXPECT_FALSE(answer.contains("errors")) << "graphql-js refused the query: " << answer.dump();
    const Json bare = answer["data"];
    const Json types = bare["__schema"];
    for (const Json &form : {answer, bare, types}) {
        const auto parsed = GqlSchema::tryParse(form);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->types.size(), s->schema->types.size());
    }
    const auto type = [&](const char *name) {
        return *std::find_if(s->schema->types.begin(), s->schema->types.end(), [&](const GqlType &t) { return t.name == name; });
    };
    EXPECT_EQ(type("Role").enumValues, QStringList({"ADMIN", "EDITOR", "VIEWER"}));
    EXPECT_EQ(type("UserInput").inputFields[2].type, "[String!]");
    EXPECT_EQ(type("User").fields[4].type, "[Post!]!");
    EXPECT_EQ(type("Query").fields[0].description, "Says hello.");
    EXPECT_EQ(type("SearchResult").kind, "UNION");
    EXPECT_EQ(s->endpoints.first(), url(gql, "/graphql"));
}

TEST_F(GraphqlState, IntrospectionFailures) {
    WF_REQUIRE_SERVER(gql, "GRAPHQL");
    auto s = open();
    QSignalSpy snacks(s.get(), &GraphqlClientState::snack);
    for (const char *path : {"/error-null", "/notjson", "/error500"}) {
        s->endpointText = url(gql, path);
        await(s->_runIntrospection(), 10000);
    }
    ASSERT_EQ(snacks.count(), 3);
    for (const auto &args : snacks) EXPECT_EQ(args[0].toString(), "Introspection failed: unexpected schema response.");
    EXPECT_FALSE(s->schema);
    s->endpointText = "http://127.0.0.1:1/graphql";
    await(s->_runIntrospection(), 20000);
    ASSERT_EQ(snacks.count(), 4);
    EXPECT_TRUE(snacks.last()[0].toString().startsWith("Introspection error: ")) << snacks.last()[0].toString().toStdString();
    EXPECT_FALSE(s->introspecting);
    EXPECT_FALSE(Preferences::instance().contains("graphql_schemas_v1"));
}

TEST_F(GraphqlState, TheSchemaCacheKeepsEveryEndpointAndServesARestart) {
    WF_REQUIRE_SERVER(gql, "GRAPHQL");
    Preferences::instance().setString("graphql_schemas_v1", "not json");
    // Its own counted path: other tests introspect /graphql beside it.
    const QString first = url(gql, "/graphql-counted"), slash = first + "/";
    {
        auto s = open();
        s->_loadCachedSchema(first);
        EXPECT_FALSE(s->schema);
        await(s->_cacheSchema("http://other.example/graphql", R"({"__schema":{"types":[]}})"));
        s->endpointText = first;
        await(s->_runIntrospection(), 10000);
        ASSERT_TRUE(s->schema);
        await(s->_persistLast());
    }
    const Json cache = Json::parse(Preferences::instance().getString("graphql_schemas_v1")->toStdString());
    EXPECT_EQ(cache.size(), 2);
    EXPECT_TRUE(cache.contains("http://other.example/graphql"));
    EXPECT_FALSE(cache.contains(slash.toStdString()));
    const int before = stats(gql, "counted")["introspections"].get<int>();
    auto again = open();
    ASSERT_TRUE(again->schema);
    EXPECT_EQ(again->schema->queryTypeName, "Query");
    EXPECT_EQ(stats(gql, "counted")["introspections"].get<int>(), before);
    // An endpoint without a cached schema keeps the one shown; another cached one replaces it.
    again->_loadCachedSchema(slash);
    EXPECT_EQ(again->schema->types.size(), 21);
    again->_loadCachedSchema("http://other.example/graphql");
    EXPECT_TRUE(again->schema->types.isEmpty());
}

// ---- persistence ----

TEST_F(GraphqlState, PlainSavedAndLastValuesAreReadThenWrittenProtected) {
    auto &prefs = Preferences::instance();
    prefs.setString("graphql_saved_v1", R"([{"name":"Mine","url":"http://a.example/graphql","query":"{ a }","headers":[{"k":"Authorization","v":"Bearer t"}]}])");
    prefs.setString("graphql_last_v1", R"({"url":"http://a.example/graphql","query":"{ me }","vars":"{\"x\":1}","operationName":null,"headers":[{"k":"X-A","v":"1"},{"k":"","v":""}]})");
    auto s = open();
    ASSERT_EQ(s->saved.size(), 1);
    EXPECT_EQ(s->saved[0].headers[0].second, "Bearer t");
    EXPECT_EQ(s->saved[0].vars, "{}");
    EXPECT_EQ(s->query()->text(), "{ me }");
    EXPECT_EQ(s->variables()->text(), "{\"x\":1}");
    ASSERT_EQ(s->headerRows.size(), 2);
    EXPECT_TRUE(s->headerRows[1].key.isEmpty());
    EXPECT_TRUE(storedProtected("graphql_saved_v1"));
    EXPECT_TRUE(storedProtected("graphql_last_v1"));
    auto again = open();
    EXPECT_EQ(again->saved.size(), 1);
    EXPECT_EQ(again->query()->text(), "{ me }");
}

TEST_F(GraphqlState, AStoredLastRequestWithoutQueryOrHeaders) {
    Preferences::instance().setString("graphql_last_v1", R"({"url":" http://b.example/graphql ","headers":[]})");
    auto s = open();
    EXPECT_EQ(s->endpointText, " http://b.example/graphql ");
    EXPECT_EQ(s->query()->text(), GraphqlClientState::kStartQuery);
    EXPECT_EQ(s->variables()->text(), GraphqlClientState::kStartVariables);
    ASSERT_EQ(s->headerRows.size(), 1);
    EXPECT_EQ(s->headerRows[0].key, "Content-Type");
    EXPECT_FALSE(s->hasUnsavedWork());
}

TEST_F(GraphqlState, AnUnreadableEntryIsKeptAndStopsNoOtherStep) {
    auto &prefs = Preferences::instance();
    prefs.setString("graphql_history_v1", "[{\"url\": 5}, {\"url\": \"http://h.example\"}");
    prefs.setString("graphql_saved_v1", R"([{"name":"S","url":"http://s.example"}])");
    prefs.setStringList("graphql_endpoints_v1", {"http://e.example"});
    prefs.setString("graphql_last_v1", R"({"url":"http://l.example","query":"{ l }"})");
    auto s = open();
    EXPECT_TRUE(s->history.isEmpty());
    EXPECT_EQ(s->saved.size(), 1);
    EXPECT_EQ(s->endpoints, QStringList({"http://e.example"}));
    EXPECT_EQ(s->endpointText, "http://l.example");
    EXPECT_EQ(prefs.getString("graphql_history_v1_unreadable_backup"), "[{\"url\": 5}, {\"url\": \"http://h.example\"}");
    // The next write replaces the entry; the backup stays.
    s->history = {GqlHistoryItem{"http://n.example", "{ n }", "{}", "{}", 200, 3, QDateTime::currentDateTime()}};
    await(s->_persistHistory());
    EXPECT_TRUE(prefs.getString("graphql_history_v1")->contains("n.example"));
    EXPECT_EQ(prefs.getString("graphql_history_v1_unreadable_backup"), "[{\"url\": 5}, {\"url\": \"http://h.example\"}");
}

TEST_F(GraphqlState, WithoutProtectionSavedQueriesAreNotWritten) {
    Keychain::setInstance(std::make_unique<LockedKeychain>());
    Keychain::setKeyFile(std::make_unique<LockedKeychain>());
    SecureStore::resetForTesting();
    auto s = open();
    QSignalSpy snacks(s.get(), &GraphqlClientState::snack);
    s->_setBearer("tok");
    EXPECT_FALSE(testawait::failureOf(s->saveQuery(" Mine ")).isEmpty());
    EXPECT_FALSE(testawait::failureOf(s->_persistLast()).isEmpty());
    EXPECT_FALSE(Preferences::instance().contains("graphql_saved_v1"));
    EXPECT_FALSE(Preferences::instance().contains("graphql_last_v1"));
    ASSERT_GE(snacks.count(), 2);
    for (const auto &args : snacks) {
        EXPECT_NE(args[0].toString(), "Query saved");
        EXPECT_FALSE(args[0].toString().contains("std::exception"));
        EXPECT_FALSE(args[0].toString().contains("tok"));
    }
}

// ---- tools ----

TEST_F(GraphqlState, PrettifyIndentsByBraces) {
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"query Q { a b }", "query Q\n{\n  a b\n}"},
        {"{ a { b { c } } }", "{\n  a\n  {\n    b\n    {\n      c\n    }\n  }\n}"},
        {"} x { y }", "}\nx\n{\n  y\n}"},
        {"  ", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GraphqlClientState::prettify(c.in), c.out) << c.in;
        EXPECT_EQ(GraphqlClientState::prettify(GraphqlClientState::prettify(c.in)), c.out) << c.in;
    }
}

TEST_F(GraphqlState, TheCurlCommandIsExactAndRunsAsOne) {
    WF_REQUIRE_SERVER(gql, "GRAPHQL");
    auto s = open();
    s->endpointText = " http://x.example/graphql ";
    s->query()->setText("{ a }");
    s->variables()->setText("");
    EXPECT_EQ(s->_buildCurl(), "curl 'http://x.example/graphql' \\\n  -X POST \\\n  -H 'Content-Type: application/json' \\\n"
                               "  --data-raw '{\"query\":\"{ a }\",\"variables\":{}}'");
    s->headerRows = {{"X-Who's", "it's"}, {"Content-Type", "application/json; charset=utf-8"}};
    s->query()->setText("{ hello(name: \"O'Brien\") }");
    EXPECT_EQ(s->_buildCurl(), "curl 'http://x.example/graphql' \\\n  -X POST \\\n  -H 'Content-Type: application/json; charset=utf-8' \\\n"
                               "  -H 'X-Who'\\''s: it'\\''s' \\\n  --data-raw '{\"query\":\"{ hello(name: \\\"O'\\''Brien\\\") }\",\"variables\":{}}'");
    s->endpointText = url(gql, "/echo?who=it's");
    QProcess bash;
    bash.start("bash", {"-c", s->_buildCurl() + " -s"});
    ASSERT_TRUE(bash.waitForFinished(15000));
    const Json echo = Json::parse(bash.readAllStandardOutput().toStdString());
    EXPECT_EQ(echo["headers"]["x-who's"], "it's");
    EXPECT_EQ(echo["body"].get<std::string>(), s->_buildBody().toStdString());
}

TEST_F(GraphqlState, TheBearerTokenHasOneRow) {
    auto s = open();
    s->_setBearer("one");
    s->_setBearer("two");
    ASSERT_EQ(s->headerRows.size(), 2);
    EXPECT_EQ(s->headerRows[1].key, "Authorization");
    EXPECT_EQ(s->headerRows[1].value, "Bearer two");
    s->headerRows = {{"authorization ", "old"}};
    s->_setBearer("three");
    ASSERT_EQ(s->headerRows.size(), 1);
    EXPECT_EQ(s->headerRows[0].value, "Bearer three");
    EXPECT_TRUE(storedProtected("graphql_last_v1"));
}

TEST_F(GraphqlState, HistoryAndSavedQueriesApply) {
    auto s = open();
    s->headerRows = {{"X-Mine", "1"}};
    s->applyHistory(GqlHistoryItem{"http://h.example/graphql", "{ h }", "{\"v\":2}", "plain <text>", 502, 17, QDateTime::currentDateTime()});
    EXPECT_EQ(s->endpointText, "http://h.example/graphql");
    EXPECT_EQ(s->query()->text(), "{ h }");
    EXPECT_EQ(s->responseValue->get<std::string>(), "plain <text>");
    EXPECT_EQ(s->status, 502);
    EXPECT_EQ(s->elapsedMs, 17);
    ASSERT_EQ(s->headerRows.size(), 1);
    EXPECT_EQ(s->headerRows[0].key, "X-Mine");
    s->_applySaved(GqlSavedQuery{"S", "http://s.example/graphql", "{ s }", "{}", {}});
    ASSERT_EQ(s->headerRows.size(), 1);
    EXPECT_EQ(s->headerRows[0].key, "Content-Type");
    EXPECT_EQ(s->headerRows[0].value, "application/json");
    EXPECT_EQ(s->status, 502); // the response stays
    QSignalSpy snacks(s.get(), &GraphqlClientState::snack);
    await(s->saveQuery("  "));
    EXPECT_TRUE(s->saved.isEmpty());
    await(s->saveQuery(" Named "));
    ASSERT_EQ(s->saved.size(), 1);
    EXPECT_EQ(s->saved[0].name, "Named");
    EXPECT_EQ(snacks.count(), 1);
    EXPECT_EQ(snacks[0][0].toString(), "Query saved");
    // Clear response keeps the time, the size and the headers.
    s->elapsedMs = 5;
    s->size = 9;
    s->responseHeaders = {{"x", "y"}};
    s->clearResponse();
    EXPECT_FALSE(s->status);
    EXPECT_FALSE(s->responseText);
    EXPECT_EQ(s->elapsedMs, 5);
    EXPECT_EQ(s->size, 9);
    EXPECT_EQ(s->responseHeaders.size(), 1);
}

} // namespace graphql_client_state_test
