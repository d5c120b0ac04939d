#pragma once
// Answers one collection's saved requests on 127.0.0.1 at a chosen port, each route with its
// newest saved example, and keeps a log of the answers (newest first, at most 300).
//
// `log` and `running` are observed through their change signals. `dispose` releases both:
// later changes are still stored but signal no one, so a request answered after the screen
// closed writes its entry unseen. Owners hold the object through a QSharedPointer.
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

#include "core/utils/app_exception.h"
#include "domain/services/api_mock_server/mock_routes.h"

struct MockLogEntry {
    QDateTime time;
    QString method;
    QString path;
    int status = 0;
    bool matched = false;
};

class MockServerException : public AppException {
public:
    using AppException::AppException;
    void raise() const override { throw *this; }
    MockServerException *clone() const override { return new MockServerException(*this); }
};

class MockHttpListener;

class ApiMockServer : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<MockLogEntry> log READ log NOTIFY logChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    static constexpr int kLogLimit = 300;

    ApiMockServer();
    ~ApiMockServer() override;

    // Throws MockServerException with the text the screen shows unchanged.
    void start(int port, const QList<MockRoute> &routes);
    // Drops open connections; the routes and the log stay.
    void stop();
    void clearLog();
    void dispose();

    static QString derivePath(const QString &url) { return MockRoutes::derivePath(url); }

    const QList<MockRoute> &routes() const { return m_routes; }
    std::optional<int> port() const { return m_port; }
    const QList<MockLogEntry> &log() const { return m_log; }
    bool running() const { return m_running; }
    QHostAddress boundAddress() const; // null while stopped

    // The last step of every answer, after it is closed.
    void _log(const QString &method, const QString &path, int status, bool matched);

signals:
    void logChanged();
    void runningChanged();

private:
    friend class MockHttpListener;
    void setRunning(bool on);

    MockHttpListener *m_server = nullptr;
    QList<MockRoute> m_routes;
    std::optional<int> m_port;
    QList<MockLogEntry> m_log;
    bool m_running = false;
    bool m_logReleased = false;
    bool m_runningReleased = false;
};
Q_DECLARE_METATYPE(MockLogEntry)
