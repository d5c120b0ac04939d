#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "domain/services/api_workspace/request_history_storage.h"
#include "domain/services/rest_client/rest_exchange.h"
#include "platform/preferences.h"
#include "presentation/screens/rest_client/rest_client_state.h"
#include "presentation/screens/rest_client/rest_request_sending.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "support/await.h"
#include "support/loopback_http_server.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace rest_request_sending_test {

namespace {
using testawait::await;

// {{base}} stands for the echo server, {{token}} for a secret, as an environment would.
RestReplace replacerFor(const QString &base) {
    return [base](const QString &text) {
        QString out = text;
        out.replace(QStringLiteral("{{base}}"), base);
        out.replace(QStringLiteral("{{token}}"), QStringLiteral("s3cret"));
        return out;
    };
}

void addRow(FormRows &rows, const QString &key, const QString &value, bool enabled = true) {
    auto row = std::make_unique<FormRow>(key, value);
    row->enabled = enabled;
    rows.push_back(std::move(row));
}

class RestSendingTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        ASSERT_TRUE(files.isValid());
    }
    // A screen state whose active tab is made by `setup`, sent, and its outcome awaited.
    void send(const QString &base, const std::function<void(RestClientState &)> &setup) {
        sending.reset();
        state = std::make_unique<RestClientState>(QString());
        sending = std::make_unique<RestRequestSending>(*state, replacerFor(base));
        setup(*state);
        await(sending->sendRequest(), 30000);
    }
    TabSnapshot &tab() const { return state->activeTab(); }
    // httpbin's echo of the request.
    QJsonObject echo() const {
        if (!tab().response) return {};
        return QJsonDocument::fromJson(tab().response->bodyBytes).object();
    }
    QString writeFile(const QString &name, const QByteArray &bytes) {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir files;
    std::unique_ptr<RestClientState> state;
    std::unique_ptr<RestRequestSending> sending;
};

struct SendCase {
    const char *name;
    std::function<void(RestClientState &)> setup;
    // What httpbin's echo must show.
    std::function<void(const QJsonObject &echo)> check;
};

void useUrl(RestClientState &s, const QString &url, const QString &method = "GET") {
    s.activeTab().method = method;
    s.urlCtrl().setText(url);
}

void noHeaderRows(RestClientState &s) {
    s.activeTab().headerRows = FormRowLists::oneEmptyRow();
}

QString headerOf(const QJsonObject &echo, const char *name) {
    return echo["headers"].toObject()[QLatin1String(name)].toString();
}

bool hasHeader(const QJsonObject &echo, const char *name) {
    return echo["headers"].toObject().contains(QLatin1String(name));
}

} // namespace

// Every authentication kind, header rule, query rule and body kind, as httpbin received it.
TEST_F(RestSendingTest, RequestsReachTheServerAsTyped) {
    WF_REQUIRE_SERVER(httpbin, "HTTPBIN");
    const QString base = QStringLiteral("http://%1:%2").arg(httpbin.host).arg(httpbin.port);
    const QString fileA = writeFile("a.bin", QByteArray("\x00\x01binary\xff", 9));
    const QString fileB = writeFile("notes.txt", "file body");

    const std::vector<SendCase> cases = {
        {"an Authorization row beats every kind",
         [](RestClientState &s) {
             useUrl(s, "{{base}}/anything");
             addRow(s.activeTab().headerRows, "Authorization", "Custom mine");
             s.activeTab().authType = "Bearer Token";
             s.authTokenCtrl().setText("ignored");
         },
         [](const QJsonObject &e) { EXPECT_EQ(headerOf(e, "Authorization"), "Custom mine"); }},
        {"an Authorization row also stops an API key in the query",
         [](RestClientState &s) {
             useUrl(s, "{{base}}/anything");
             addRow(s.activeTab().headerRows, "Authorization", "x");
             s.activeTab().authType = "API Key";
             s.activeTab().apiKeyAddTo = "query";
             s.apiKeyValueCtrl().setText("k");
         },
         [](const QJsonObject &e) { EXPECT_TRUE(e["args"].toObject().isEmpty()); }},
        {"a disabled Authorization row does not count",
         [](RestClientState &s) {
             useUrl(s, "{{base}}/anything");
             addRow(s.activeTab().headerRows, "Authorization", "Custom mine", false);
             s.activeTab().authType = "Bearer Token";
             s.authTokenCtrl().setText("  {{token}} ");
         },
         [](const QJsonObject &e) { EXPECT_EQ(headerOf(e, "Authorization"), "Bearer s3cret"); }},
        {"Basic with an empty password",
         [](RestClientState &s) {
             useUrl(s, "{{base}}/anything");
             s.activeTab().authType = "Basic Auth";
             s.authUserCtrl().setText("ana");
         },
         [](const QJsonObject &e) { EXPECT_EQ(headerOf(e, "Authorization"), "Basic " + QString::fromLatin1(QByteArray("ana:").toBase64())); }},
        {"Basic with an empty user sends nothing",
         [](RestClientState &s) {
             useUrl(s, "{{base}}/anything");
             s.activeTab().authType = "Basic Auth";
             s.authPassCtrl().setText("pw");
         },
         [](const QJsonObject &e) { EXPECT_FALSE(hasHeader(e, "Authorization")); }},
        {"an API key with an empty name goes as X-API-Key",
         [](RestClientState &s) {
             useUrl(s, "{{base}}/anything");
             s.activeTab().authType = "API Key";
             s.apiKeyNameCtrl().setText("");
             s.apiKeyValueCtrl().setText("{{token}}");
         },
         [](const QJsonObject &e) { EXPECT_EQ(headerOf(e, "X-Api-Key"), "s3cret"); }},
        {"an API key in the query",
         [](RestClientState &s) {
             useUrl(s, "{{base}}/anything?a=1");
             s.activeTab().authType = "API Key";
             s.activeTab().apiKeyAddTo = "query";
             s.apiKeyNameCtrl().setText("key");
             s.apiKeyValueCtrl().setText("v 1");
         },
         [](const QJsonObject &e) {
             EXPECT_EQ(e["args"].toObject(), (QJsonObject{{"a", "1"}, {"key", "v 1"}}));
             EXPECT_FALSE(hasHeader(e, "X-Api-Key"));
         }},
        {"OAuth 2.0 in the query, overridden by a parameter row",
         [](RestClientState &s) {
             useUrl(s, "{{base}}/anything");
             s.activeTab().authType = "OAuth 2.0";
             s.activeTab().authOAuthAddTo = "query";
             s.activeTab().authOAuthToken = "from-auth";
             addRow(s.activeTab().paramRows, "access_token", "from-row");
         },
         [](const QJsonObject &e) { EXPECT_EQ(e["args"].toObject(), (QJsonObject{{"access_token", "from-row"}})); }},
        {"OAuth 2.0 in the header",
         [](RestClientState &s) {
             useUrl(s, "{{base}}/anything");
             s.activeTab().authType = "OAuth 2.0";
             s.activeTab().authOAuthToken = "tok";
         },
         [](const QJsonObject &e) { EXPECT_EQ(headerOf(e, "Authorization"), "Bearer tok"); }},
        {"parameter rows rewrite the query, a repeated name keeps its last value",
         [](RestClientState &s) {
             useUrl(s, "{{base}}/anything?x=1&x=2&y=a%20b");
             addRow(s.activeTab().paramRows, "z", "{{token}}");
             addRow(s.activeTab().paramRows, "off", "no", false);
         },
         [](const QJsonObject &e) {
             EXPECT_EQ(e["args"].toObject(), (QJsonObject{{"x", "2"}, {"y", "a b"}, {"z", "s3cret"}}));
         }},
        {"without parameter rows the query stays as typed",
         [](RestClientState &s) {
             useUrl(s, "{{base}}/anything?x=1&x=2");
             addRow(s.activeTab().paramRows, "off", "no", false);
         },
         [](const QJsonObject &e) { EXPECT_EQ(e["args"].toObject()["x"].toArray().size(), 2); }},
        {"raw JSON with a text/plain row gets a charset",
         [](RestClientState &s) {
             useUrl(s, "{{base}}/anything", "POST");
             noHeaderRows(s);
             addRow(s.activeTab().headerRows, "Content-Type", "text/plain");
             s.bodyCtrl().setText(" {\"a\":1} ");
         },
         [](const QJsonObject &e) {
             EXPECT_EQ(headerOf(e, "Content-Type"), "text/plain; charset=utf-8");
             EXPECT_EQ(e["data"].toString(), "{\"a\":1}");
         }},
        {"raw XML without a row",
         [](RestClientState &s) {
             useUrl(s, "{{base}}/anything", "PUT");
             noHeaderRows(s);
             s.activeTab().rawSubType = "XML";
             s.bodyCtrl().setText("<a>é</a>");
         },
         [](const QJsonObject &e) {
             EXPECT_EQ(e["method"].toString(), "PUT");
             EXPECT_EQ(headerOf(e, "Content-Type"), "application/xml; charset=utf-8");
             EXPECT_EQ(e["data"].toString(), "<a>é</a>");
         }},
        {"a body of spaces with POST is no body",
         [](RestClientState &s) {
             useUrl(s, "{{base}}/anything", "POST");
             s.bodyCtrl().setText("   ");
         },
         [](const QJsonObject &e) {
             EXPECT_EQ(e["data"].toString(), "");
             EXPECT_TRUE(headerOf(e, "Content-Length").isEmpty() || headerOf(e, "Content-Length") == "0");
         }},
        {"GET sends no body",
         [](RestClientState &s) {
             useUrl(s, "{{base}}/anything", "GET");
             s.bodyCtrl().setText("{\"a\":1}");
         },
         [](const QJsonObject &e) {
             EXPECT_EQ(e["method"].toString(), "GET");
             EXPECT_EQ(e["data"].toString(), "");
         }},
        {"none with POST sends no body but keeps the default header rows",
         [](RestClientState &s) {
             useUrl(s, "{{base}}/anything", "POST");
             s.activeTab().bodyType = "none";
             s.bodyCtrl().setText("{\"a\":1}");
         },
         [](const QJsonObject &e) {
             EXPECT_EQ(e["data"].toString(), "");
             EXPECT_EQ(headerOf(e, "Content-Type"), "application/json");
         }},
        {"url-encoded with spaces and & goes with DELETE",
         [](RestClientState &s) {
             useUrl(s, "{{base}}/anything", "DELETE");
             s.activeTab().bodyType = "urlencoded";
             s.activeTab().formRows.clear();
             addRow(s.activeTab().formRows, "a key", "x & y");
             addRow(s.activeTab().formRows, "empty", "");
         },
         [](const QJsonObject &e) {
             EXPECT_EQ(e["method"].toString(), "DELETE");
             EXPECT_EQ(e["form"].toObject(), (QJsonObject{{"a key", "x & y"}, {"empty", ""}}));
             EXPECT_EQ(headerOf(e, "Content-Type"), "application/x-www-form-urlencoded");
         }},
        {"form-data text and file parts, two rows of one key",
         [fileB](RestClientState &s) {
             useUrl(s, "{{base}}/anything", "POST");
             s.activeTab().bodyType = "formData";
             s.activeTab().formRows.clear();
             addRow(s.activeTab().formRows, "k", "first");
             addRow(s.activeTab().formRows, "k", "second");
             addRow(s.activeTab().formRows, "upload", "");
             s.activeTab().formRows.back()->type = "File";
             s.activeTab().formRows.back()->filePath = fileB;
             s.activeTab().formRows.back()->fileName = "notes.txt";
             addRow(s.activeTab().formRows, "nofile", "as text");
             s.activeTab().formRows.back()->type = "File";
         },
         [](const QJsonObject &e) {
             EXPECT_EQ(e["form"].toObject(), (QJsonObject{{"k", "second"}, {"nofile", "as text"}}));
             EXPECT_EQ(e["files"].toObject(), (QJsonObject{{"upload", "file body"}}));
             EXPECT_TRUE(headerOf(e, "Content-Type").startsWith("multipart/form-data; boundary="));
         }},
        {"binary with a file sends its bytes",
         [fileA](RestClientState &s) {
             useUrl(s, "{{base}}/anything", "POST");
             s.activeTab().bodyType = "binary";
             s.setBinaryFile(fileA, QString("a.bin"));
         },
         [](const QJsonObject &e) {
             EXPECT_EQ(e["data"].toString(),
                       "data:application/octet-stream;base64," + QString::fromLatin1(QByteArray("\x00\x01binary\xff", 9).toBase64()));
         }},
        {"binary without a file sends the raw text with no default type",
         [](RestClientState &s) {
             useUrl(s, "{{base}}/anything", "POST");
             noHeaderRows(s);
             s.activeTab().bodyType = "binary";
             s.bodyCtrl().setText("plain words");
         },
         [](const QJsonObject &e) {
             EXPECT_EQ(e["data"].toString(), "plain words");
             EXPECT_EQ(headerOf(e, "Content-Type"), "text/plain; charset=utf-8");
         }},
    };
    for (const SendCase &c : cases) {
        SCOPED_TRACE(c.name);
        send(base, c.setup);
        ASSERT_TRUE(tab().response) << tab().errorMsg.toStdString();
        EXPECT_EQ(tab().response->statusCode, 200);
        EXPECT_FALSE(tab().isLoading);
        c.check(echo());
    }
}

// The exact bytes of a url-encoded body and a rewritten query, which the echo shows decoded.
TEST(RestRequestBuilder, EncodesBodyAndQueryComponents) {
    RestSendInput in;
    in.method = "DELETE";
    in.bodyType = "urlencoded";
    in.formRows = {{true, "a key", "x & y/é"}, {true, "empty", ""}, {false, "off", "1"}, {true, "", "no key"}};
    in.paramRows = {{true, "q", "a b&c"}};
    const auto identity = [](const QString &t) { return t; };
    const auto plan = RestRequestBuilder::prepare(in, QUrl("http://h/p?x=1&x=2"), identity);
    EXPECT_EQ(plan.text, "a%20key=x%20%26%20y%2F%C3%A9&empty=");
    EXPECT_EQ(plan.url.query(QUrl::FullyEncoded), "x=2&q=a+b%26c");
    EXPECT_EQ(plan.headers.last(), (QPair<QString, QString>{"Content-Type", "application/x-www-form-urlencoded"}));
    in.method = "HEAD";
    EXPECT_EQ(RestRequestBuilder::prepare(in, QUrl("http://h/"), identity).body, PreparedRequest::Body::none);
}

TEST_F(RestSendingTest, HeadAndOptionsSendNoBody) {
    WF_REQUIRE_SERVER(httpbin, "HTTPBIN");
    const QString base = QStringLiteral("http://%1:%2").arg(httpbin.host).arg(httpbin.port);
    for (const char *method : {"HEAD", "OPTIONS"}) {
        SCOPED_TRACE(method);
        send(base, [method](RestClientState &s) {
            useUrl(s, "{{base}}/anything", method);
            s.bodyCtrl().setText("{\"a\":1}");
        });
        ASSERT_TRUE(tab().response) << tab().errorMsg.toStdString();
        EXPECT_EQ(tab().response->statusCode, 200);
        EXPECT_TRUE(tab().response->bodyBytes.isEmpty());
        const auto plan = RestRequestBuilder::prepare(state->sendInputOfActive(), QUrl(base + "/anything"), replacerFor(base));
        EXPECT_EQ(plan.body, PreparedRequest::Body::none);
        EXPECT_EQ(plan.method, QByteArray(method));
    }
    // The wire reuses its handles: a GET after them is a GET again and brings its body.
    send(base, [](RestClientState &s) { useUrl(s, "{{base}}/anything", "GET"); });
    ASSERT_TRUE(tab().response) << tab().errorMsg.toStdString();
    EXPECT_EQ(echo()["method"].toString(), "GET");
}

// Failures and statuses as the tab and the history show them.
TEST_F(RestSendingTest, OutcomesOfBadInputAndErrorStatuses) {
    WF_REQUIRE_SERVER(httpbin, "HTTPBIN");
    const QString base = QStringLiteral("http://%1:%2").arg(httpbin.host).arg(httpbin.port);

    send(base, [](RestClientState &s) { useUrl(s, "   "); });
    EXPECT_FALSE(tab().response);
    EXPECT_TRUE(tab().errorMsg.isEmpty());

    send(base, [](RestClientState &s) { useUrl(s, "http://exa mple.com/"); });
    EXPECT_TRUE(tab().errorMsg.startsWith("Invalid URL format after variable replacement.\nParse result: "))
        << tab().errorMsg.toStdString();
    EXPECT_FALSE(tab().isLoading);

    send(base, [httpbin](RestClientState &s) { useUrl(s, QStringLiteral("localhost:%1/get").arg(httpbin.port)); });
    EXPECT_FALSE(tab().response);
    EXPECT_TRUE(tab().errorMsg.startsWith("Request Failed:\n")) << tab().errorMsg.toStdString();
    EXPECT_GT(tab().errorMsg.size(), QString("Request Failed:\n").size());

    send(base, [](RestClientState &s) {
        useUrl(s, "{{base}}/status/404");
        addRow(s.activeTab().headerRows, "X-Var", "{{token}}");
    });
    ASSERT_TRUE(tab().response);
    EXPECT_EQ(tab().response->statusCode, 404);
    EXPECT_TRUE(tab().errorMsg.isEmpty());
    const auto history = await(RequestHistoryStorage::load());
    ASSERT_FALSE(history.isEmpty());
    EXPECT_EQ(history.first().statusCode, 404);
    EXPECT_EQ(history.first().url, "{{base}}/status/404"); // as typed
    EXPECT_EQ(QJsonDocument::fromJson(history.first().headers.toUtf8()).object()["X-Var"].toString(), "{{token}}");
}

namespace {

// Keeps every byte a client sent, answers each request with a short 200 and closes.
class RawRecorder : public QTcpServer {
public:
    RawRecorder() {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    raw += socket->readAll();
                    if (raw.contains("\r\n\r\n"))
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    QByteArray raw;
};

} // namespace

// A CR or LF in a header, however it got there, is refused before anything is sent.
TEST_F(RestSendingTest, AHeaderWithALineBreakIsRefusedAndNothingIsSent) {
    const struct {
        const char *what;
        std::function<void(RestClientState &)> setup;
        const char *refused; // the header named in the message; empty: sent
    } cases[] = {
        {"CRLF in a value", [](RestClientState &s) { addRow(s.activeTab().headerRows, "X-A", "1\r\nX-Injected: yes"); }, "X-A"},
        {"LF alone in a value", [](RestClientState &s) { addRow(s.activeTab().headerRows, "X-A", "1\nX-Injected: yes"); }, "X-A"},
        {"CR alone in a value", [](RestClientState &s) { addRow(s.activeTab().headerRows, "X-A", "1\rX-Injected: yes"); }, "X-A"},
        {"CRLF in a name", [](RestClientState &s) { addRow(s.activeTab().headerRows, "X-Injected: yes\r\nX-A", "1"); },
         "X-Injected: yes\\r\\nX-A"},
        {"from a variable", [](RestClientState &s) { addRow(s.activeTab().headerRows, "X-Var", "{{evil}}"); }, "X-Var"},
        {"a bearer token",
         [](RestClientState &s) {
             s.activeTab().authType = "Bearer Token";
             s.authTokenCtrl().setText("t\r\nX-Injected: yes");
         },
         "Authorization"},
        {"an API key header",
         [](RestClientState &s) {
             s.activeTab().authType = "API Key";
             s.apiKeyNameCtrl().setText("X-Key");
             s.apiKeyValueCtrl().setText("k\nX-Injected: yes");
         },
         "X-Key"},
        {"a disabled row is not sent", [](RestClientState &s) { addRow(s.activeTab().headerRows, "X-A", "1\r\nX-Injected: yes", false); },
         ""},
    };
    for (const auto &c : cases) {
        RawRecorder server;
        sending.reset();
        state = std::make_unique<RestClientState>(QString());
        sending = std::make_unique<RestRequestSending>(*state, [base = server.base()](const QString &text) {
            return QString(text).replace("{{base}}", base).replace("{{evil}}", "1\r\nX-Injected: yes");
        });
        useUrl(*state, "{{base}}/h");
        noHeaderRows(*state);
        c.setup(*state);
        await(sending->sendRequest(), 15000);
        if (*c.refused) {
            EXPECT_FALSE(tab().response) << c.what;
            EXPECT_EQ(tab().errorMsg, RestRequestSending::failureText(QString("Header \"%1\" refused: its %2 holds a line break (CR or "
                                                                               "LF), which would send header lines of its own.")
                                                                           .arg(c.refused, QString(c.what).contains("name") ? "name" : "value")))
                << c.what;
            QTest::qWait(50);
            EXPECT_TRUE(server.raw.isEmpty()) << c.what << ": " << server.raw.toStdString();
        } else {
            ASSERT_TRUE(tab().response) << c.what << ": " << tab().errorMsg.toStdString();
            EXPECT_TRUE(server.raw.startsWith("GET /h HTTP/1.1\r\n")) << c.what;
            EXPECT_FALSE(server.raw.contains("X-Injected")) << c.what;
        }
    }
}

// One connection cache for the client: sends in a row to one server go over one kept-alive
// connection, and a cancelled send is aborted, not left running on the shared wire.
TEST_F(RestSendingTest, SendsInARowReuseOneConnectionAndCancelAbortsTheCall) {
    LoopbackHttpServer server([](const HttpExchange &) { return HttpAnswer{200, "{}"}; });
    QList<quint16> ports;
    for (int i = 0; i < 3; ++i) {
        send(server.baseUrl(), [](RestClientState &s) { useUrl(s, "{{base}}/again"); });
        ASSERT_TRUE(tab().response) << tab().errorMsg.toStdString();
    }
    for (const HttpExchange &r : server.requests()) ports << r.peerPort;
    ASSERT_EQ(ports.size(), 3);
    EXPECT_EQ(ports[1], ports[0]);
    EXPECT_EQ(ports[2], ports[0]);

    // A server that never answers and counts the connections closed on it.
    QTcpServer hangs;
    ASSERT_TRUE(hangs.listen(QHostAddress::LocalHost, 0));
    int accepted = 0, closed = 0;
    QObject::connect(&hangs, &QTcpServer::newConnection, &hangs, [&] {
        while (QTcpSocket *socket = hangs.nextPendingConnection()) {
            ++accepted;
            QObject::connect(socket, &QTcpSocket::disconnected, &hangs, [&closed] { ++closed; });
        }
    });
    sending.reset();
    state = std::make_unique<RestClientState>(QString());
    sending = std::make_unique<RestRequestSending>(*state, replacerFor(QStringLiteral("http://127.0.0.1:%1").arg(hangs.serverPort())));
    useUrl(*state, "{{base}}/hangs");
    const QFuture<void> sent = sending->sendRequest();
    ASSERT_TRUE(QTest::qWaitFor([&] { return accepted == 1; }, 5000));
    sending->cancel(tab().id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed == 1; }, 5000)) << "the cancelled call still holds its connection";
    EXPECT_TRUE(QTest::qWaitFor([&] { return sent.isFinished(); }, 5000));
}

// A body past the in-memory size goes to a temporary file; only its shown part is decoded, and
// the history keeps its bounded copy with the whole size.
TEST_F(RestSendingTest, ALargeBodyIsKeptInAFileAndOnlyItsShownPartIsDecoded) {
    const struct {
        const char *what;
        qint64 bytes;
        bool inFile;
    } cases[] = {
        {"at the in-memory size", RestResponse::kInMemoryBytes, false},
        {"one byte past", RestResponse::kInMemoryBytes + 1, true},
        {"three times the shown part", 3 * RestResponse::kShownBytes, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray body(c.bytes, 'b');
        body[0] = 'A';
        body[body.size() - 1] = 'Z';
        LoopbackHttpServer server([&body](const HttpExchange &) { return HttpAnswer{200, body, "text/plain"}; });
        send(server.baseUrl(), [](RestClientState &s) { useUrl(s, "{{base}}/big"); });
        ASSERT_TRUE(tab().response) << tab().errorMsg.toStdString();
        const RestResponse &r = *tab().response;
        EXPECT_EQ(r.size(), c.bytes);
        EXPECT_EQ(bool(r.bodyFile), c.inFile);
        if (c.inFile) {
            EXPECT_TRUE(r.bodyBytes.isEmpty());
            EXPECT_EQ(r.bodyText.size(), std::min(c.bytes, RestResponse::kShownBytes));
            QFile kept(r.bodyFile->fileName());
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.size(), c.bytes);
            EXPECT_TRUE(kept.read(1) == "A");
            kept.seek(c.bytes - 1);
            EXPECT_TRUE(kept.read(1) == "Z");
        } else {
            EXPECT_EQ(r.bodyBytes, body);
            EXPECT_EQ(r.bodyText.size(), c.bytes);
        }
        EXPECT_TRUE(r.bodyText.startsWith('A'));
        const auto history = await(RequestHistoryStorage::load());
        ASSERT_FALSE(history.isEmpty());
        EXPECT_TRUE(history.first().responseTruncated);
        EXPECT_EQ(history.first().responseSize, c.bytes);
    }
}

TEST_F(RestSendingTest, RedirectsAreFollowedAndCredentialsStayOnTheirOrigin) {
    WF_REQUIRE_SERVER(httpbin, "HTTPBIN");
    const QString base = QStringLiteral("http://%1:%2").arg(httpbin.host).arg(httpbin.port);
    const QString other = QStringLiteral("http://%1:%2").arg(httpbin.host, httpbin.extra);

    send(base, [](RestClientState &s) {
        useUrl(s, "{{base}}/redirect/5");
        s.activeTab().authType = "Bearer Token";
        s.authTokenCtrl().setText("t");
    });
    ASSERT_TRUE(tab().response) << tab().errorMsg.toStdString();
    EXPECT_EQ(tab().response->statusCode, 200);
    EXPECT_EQ(headerOf(echo(), "Authorization"), "Bearer t"); // same origin keeps it

    send(base, [](RestClientState &s) { useUrl(s, "{{base}}/redirect/6"); });
    EXPECT_FALSE(tab().response);
    EXPECT_TRUE(tab().errorMsg.startsWith("Request Failed:\n"));

    const QString target = QString::fromLatin1(QUrl::toPercentEncoding(other + "/anything"));
    send(base, [target](RestClientState &s) {
        useUrl(s, "{{base}}/redirect-to?url=" + target);
        addRow(s.activeTab().headerRows, "Cookie", "c=1");
        addRow(s.activeTab().headerRows, "X-Kept", "yes");
        s.activeTab().authType = "API Key";
        s.apiKeyNameCtrl().setText("X-Key");
        s.apiKeyValueCtrl().setText("secret");
    });
    ASSERT_TRUE(tab().response) << tab().errorMsg.toStdString();
    EXPECT_EQ(echo()["url"].toString(), other + "/anything");
    EXPECT_FALSE(hasHeader(echo(), "Cookie"));
    EXPECT_FALSE(hasHeader(echo(), "X-Key"));
    EXPECT_EQ(headerOf(echo(), "X-Kept"), "yes");

    send(base, [target](RestClientState &s) {
        useUrl(s, "{{base}}/redirect-to?url=" + target);
        s.activeTab().authType = "Basic Auth";
        s.authUserCtrl().setText("u");
    });
    ASSERT_TRUE(tab().response);
    EXPECT_FALSE(hasHeader(echo(), "Authorization"));
}

// No cookie set by one answer reaches the next request.
TEST_F(RestSendingTest, CookiesAreNotKept) {
    WF_REQUIRE_SERVER(httpbin, "HTTPBIN");
    const QString base = QStringLiteral("http://%1:%2").arg(httpbin.host).arg(httpbin.port);
    send(base, [](RestClientState &s) { useUrl(s, "{{base}}/cookies/set?flavour=oat"); });
    ASSERT_TRUE(tab().response) << tab().errorMsg.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(tab().response->bodyBytes).object()["cookies"].toObject(), QJsonObject());
}

TEST_F(RestSendingTest, DigestIsAnsweredOnce) {
    WF_REQUIRE_SERVER(apache, "APACHE_DIGEST");
    const QString base = QStringLiteral("http://%1:%2").arg(apache.host).arg(apache.port);
    struct Case {
        const char *name;
        QString path;
        QString password;
        int status;
    } cases[] = {
        {"right password", "/digest/index.json?q=1", apache.password, 200},
        {"wrong password: the second 401 is the answer", "/digest/index.json", "wrong", 401},
        {"no challenge: the first answer", "/open.json", apache.password, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        send(base, [&](RestClientState &s) {
            useUrl(s, "{{base}}" + c.path);
            s.activeTab().authType = "Digest Auth";
            s.authDigestUserCtrl().setText(apache.user);
            s.authDigestPassCtrl().setText(c.password);
            s.authDigestRealmCtrl().setText("not-the-realm");
        });
        ASSERT_TRUE(tab().response) << tab().errorMsg.toStdString();
        EXPECT_EQ(tab().response->statusCode, c.status);
    }
}

// The exchange counts of a Digest answer, seen from the server side.
TEST_F(RestSendingTest, DigestRetriesOnlyAfterAChallenge) {
    int challenges = 0;
    LoopbackHttpServer server([&challenges](const HttpExchange &ex) {
        HttpAnswer a;
        if (ex.path == "/open") return a;
        if (ex.hasHeader("Authorization")) return a;
        ++challenges;
        a.status = 401;
        a.headers = {{"WWW-Authenticate", R"(Digest realm="r", nonce="abc", qop="auth")"}};
        return a;
    });
    for (const char *path : {"/guarded", "/open"}) {
        SCOPED_TRACE(path);
        const qsizetype before = server.requests().size();
        send(server.baseUrl(), [path](RestClientState &s) {
            useUrl(s, QStringLiteral("{{base}}") + path);
            s.activeTab().authType = "Digest Auth";
            s.authDigestUserCtrl().setText("u");
            s.authDigestPassCtrl().setText("never-on-the-wire");
        });
        ASSERT_TRUE(tab().response);
        EXPECT_EQ(tab().response->statusCode, 200);
        const auto seen = server.requests().mid(before);
        ASSERT_EQ(seen.size(), QString(path) == "/open" ? 1 : 2);
        for (const HttpExchange &ex : seen) EXPECT_FALSE(ex.header("Authorization").contains("never-on-the-wire"));
        if (seen.size() == 2) {
            const QByteArray auth = seen[1].header("Authorization");
            EXPECT_TRUE(auth.startsWith("Digest "));
            for (const char *part : {"realm=\"r\"", "nc=00000001", "qop=auth", "uri=\"/guarded\"", "algorithm=MD5"})
                EXPECT_TRUE(auth.contains(part)) << part << " in " << auth.toStdString();
        }
    }
}

// Outcomes land on the tab that sent, whatever is active then; a closed sender gets nothing.
TEST_F(RestSendingTest, OutcomesAreRoutedToTheSendingTab) {
    LoopbackHttpServer server([](const HttpExchange &ex) {
        HttpAnswer a;
        a.body = R"({"path":")" + ex.path.toUtf8() + "\"}";
        a.delayMs = ex.path == "/slow" ? 400 : 0;
        return a;
    });
    sending.reset();
    state = std::make_unique<RestClientState>(server.baseUrl() + "/slow");
    sending = std::make_unique<RestRequestSending>(*state, replacerFor(server.baseUrl()));
    const QString senderId = state->activeTab().id;
    auto slow = sending->sendRequest();
    EXPECT_TRUE(state->activeTab().isLoading);
    EXPECT_TRUE(sending->isRunning(senderId));
    state->newRequest();
    state->urlCtrl().setText(server.baseUrl() + "/fast");
    await(sending->sendRequest());
    await(slow);
    const TabSnapshot *sender = state->tabById(senderId);
    ASSERT_TRUE(sender->response);
    EXPECT_EQ(sender->response->bodyText, R"({"path":"/slow"})");
    EXPECT_FALSE(sender->isLoading);
    EXPECT_GT(sender->responseTimeUs, 300000);
    ASSERT_TRUE(state->activeTab().response);
    EXPECT_EQ(state->activeTab().response->bodyText, R"({"path":"/fast"})");

    // Close the sender mid-request: neither the other tab nor the history gets its outcome.
    state->switchToTab(0);
    const qsizetype historyBefore = await(RequestHistoryStorage::load()).size();
    auto dropped = sending->sendRequest();
    state->closeTab(0);
    EXPECT_FALSE(sending->isRunning(senderId));
    await(dropped);
    QTest::qWait(600); // past the answer's delay: nothing may arrive late
    ASSERT_EQ(state->tabs.size(), 1u);
    EXPECT_EQ(state->activeTab().response->bodyText, R"({"path":"/fast"})");
    EXPECT_EQ(await(RequestHistoryStorage::load()).size(), historyBefore);
}

TEST_F(RestSendingTest, ASilentServerEndsInATimeOutAndCancelStops) {
    LoopbackHttpServer server([](const HttpExchange &) {
        HttpAnswer a;
        a.silent = true;
        return a;
    });
    Preferences::instance().setInt(RestExchange::kTimeoutPreference, 1);
    send(server.baseUrl(), [](RestClientState &s) { useUrl(s, "{{base}}/never"); });
    EXPECT_FALSE(tab().isLoading);
    EXPECT_FALSE(tab().response);
    EXPECT_TRUE(tab().errorMsg.startsWith("Request Failed:\n")) << tab().errorMsg.toStdString();

    Preferences::instance().setInt(RestExchange::kTimeoutPreference, 60);
    state->urlCtrl().setText(server.baseUrl() + "/never");
    auto running = sending->sendRequest();
    ASSERT_TRUE(sending->isRunning(tab().id));
    sending->cancel(tab().id);
    await(running, 5000);
    EXPECT_FALSE(tab().isLoading);
    EXPECT_FALSE(sending->isRunning(tab().id));
    EXPECT_TRUE(tab().errorMsg.startsWith("Request Failed:\n"));
}

// What goes on the wire besides the request's own rows, and what comes back: libcurl's own
// 100-continue wait is not asked for, a compressed answer arrives decoded, and a body that
// trickles in is not a silence however long it takes in all.
TEST_F(RestSendingTest, TheWireCarriesTheRequestAsBuiltAndDecodesTheAnswer) {
    const QByteArray text = QByteArray(5000, 'z') + "end";
    LoopbackHttpServer server([&text](const HttpExchange &ex) {
        HttpAnswer a;
        a.contentType = "text/plain";
        if (ex.path == "/deflated") {
            a.body = qCompress(text).mid(4); // a zlib stream, which is what HTTP calls deflate
            a.headers = {{"Content-Encoding", "deflate"}};
        } else if (ex.path == "/trickle") {
            a.body = "0123456789";
            a.trickleIntervalMs = 150;
        } else {
            a.body = QByteArray::number(ex.body.size());
        }
        return a;
    });
    const QByteArray upload(2 * 1024 * 1024, 'u');
    send(server.baseUrl(), [&upload](RestClientState &s) {
        useUrl(s, "{{base}}/upload", "POST");
        s.bodyCtrl().setText(QString::fromLatin1(upload));
    });
    ASSERT_TRUE(tab().response) << tab().errorMsg.toStdString();
    EXPECT_EQ(tab().response->bodyText, QString::number(upload.size()));
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_FALSE(server.requests().last().hasHeader("Expect"));

    send(server.baseUrl(), [](RestClientState &s) { useUrl(s, "{{base}}/deflated"); });
    ASSERT_TRUE(tab().response) << tab().errorMsg.toStdString();
    EXPECT_EQ(tab().response->bodyBytes, text);

    // Ten bytes 150 ms apart: 1.5 s in all, never 1 s without a byte.
    Preferences::instance().setInt(RestExchange::kTimeoutPreference, 1);
    send(server.baseUrl(), [](RestClientState &s) { useUrl(s, "{{base}}/trickle"); });
    ASSERT_TRUE(tab().response) << tab().errorMsg.toStdString();
    EXPECT_EQ(tab().response->bodyText, "0123456789");
    EXPECT_GT(tab().responseTimeUs, 1000000);
}

// A send that cannot end in a whole answer fails with the reason, and sends nothing it should
// not: an untrusted certificate is refused before the request goes out, and a body cut off by
// the server is a failure, never a short body.
TEST_F(RestSendingTest, AnUntrustedCertificateOrACutBodyFailsWithItsReason) {
    QString why;
    const auto tls = makeLoopbackTls(files.path(), &why);
    ASSERT_TRUE(tls.has_value()) << why.toStdString();
    const auto answer = [](const HttpExchange &) {
        HttpAnswer a;
        a.body = QByteArray(1000, 'c');
        a.closeAfterBodyBytes = 100;
        return a;
    };
    LoopbackHttpServer secure(answer, tls->server);
    LoopbackHttpServer cut(answer);
    const struct {
        const char *what;
        LoopbackHttpServer &server;
        const char *reason;
        qsizetype requests;
    } cases[] = {
        {"self-signed certificate", secure, "certificate", 0},
        {"body cut after 100 of 1000 bytes", cut, "", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        send(c.server.baseUrl(), [](RestClientState &s) {
            useUrl(s, "{{base}}/data");
            s.activeTab().authType = "Bearer Token";
            s.authTokenCtrl().setText("{{token}}");
        });
        EXPECT_FALSE(tab().response);
        EXPECT_TRUE(tab().errorMsg.startsWith("Request Failed:\n")) << tab().errorMsg.toStdString();
        EXPECT_GT(tab().errorMsg.size(), QString("Request Failed:\n").size());
        EXPECT_TRUE(tab().errorMsg.contains(c.reason, Qt::CaseInsensitive)) << tab().errorMsg.toStdString();
        EXPECT_EQ(c.server.requests().size(), c.requests);
    }
}

} // namespace rest_request_sending_test
