#pragma once
// The page that runs a mock server for one REST collection: the routes are built once from the
// collection's requests and their newest saved examples, the user picks a port, starts and
// stops the server, copies its base URL and watches the request log.
//
// Closing the page stops the server without waiting and releases its observed values; the
// server object is shared, so an answer still finishing after the close logs unseen.
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "domain/models/api_collection.h"
#include "domain/models/saved_response.h"
#include "domain/services/api_mock_server/api_mock_server.h"

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

class ApiMockServerScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideBySideWidth = 720;

    ApiMockServerScreen(const QList<ApiRequest> &requests, const QList<SavedResponse> &savedResponses, const QString &collectionName,
                        QWidget *parent = nullptr);
    ~ApiMockServerScreen() override;

    static QList<MockRoute> _buildRoutes(const QList<ApiRequest> &requests, const QList<SavedResponse> &savedResponses);
    static QString _two(int n);

    void _start();
    void _stop();
    QString _baseUrl() const;

    // ---- state, for tests ----
    const QSharedPointer<ApiMockServer> &server() const { return m_server; }
    const QList<MockRoute> &routes() const { return m_routes; }
    const QString &collectionName() const { return m_collectionName; }
    std::optional<QString> error() const { return m_error; }
    QLineEdit *portField() const { return m_port; }
    bool sideBySide() const;
    QStringList routeTexts() const; // one line per route row: method, path, status, marker tooltip
    QStringList logTexts() const;   // one line per log row as shown

signals:
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildUi();
    QWidget *controlBar();
    QWidget *routesPanel();
    QWidget *routeRow(const MockRoute &route);
    QWidget *logPanel();
    QWidget *logRow(const MockLogEntry &entry);
    static QWidget *methodBadge(const QString &method, const QColor &color);
    static QLabel *sectionHeader(const QString &title);
    void updateControls();
    void redrawLog();
    void setError(const std::optional<QString> &text);
    void _snack(const QString &text, bool isError = false);
    void placePanels();

    QSharedPointer<ApiMockServer> m_server;
    QList<MockRoute> m_routes;
    QString m_collectionName;
    std::optional<QString> m_error;

    QLabel *m_dot = nullptr;
    QLabel *m_state = nullptr;
    QLineEdit *m_port = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_stopButton = nullptr;
    QWidget *m_urlRow = nullptr;
    QLabel *m_url = nullptr;
    QWidget *m_errorRow = nullptr;
    QLabel *m_errorText = nullptr;
    QBoxLayout *m_panels = nullptr;
    QWidget *m_routesPanel = nullptr;
    QWidget *m_logPanel = nullptr;
    QWidget *m_vLine = nullptr;
    QWidget *m_hLine = nullptr;
    QStackedWidget *m_logStack = nullptr;
    QVBoxLayout *m_logRows = nullptr;
    QTimer *m_logRedraw = nullptr;
};
