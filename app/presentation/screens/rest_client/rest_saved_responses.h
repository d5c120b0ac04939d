#pragma once
// Example responses kept with saved requests: the "Save as Example" dialog, the SAVED RESPONSES
// section under the URL row, and the small texts they show.
#include <QDateTime>
#include <QFuture>
#include <QString>
#include <functional>
#include <optional>

#include "domain/models/api_collection.h"
#include "domain/models/saved_response.h"
#include "domain/services/rest_client/rest_response.h"
#include "presentation/widgets/card_dialog.h"

class ApiWorkspaceProvider;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RestTreeHost;

namespace RestSavedResponses {
// "just now" under a minute (and for a time in the future), then whole minutes, hours, days.
QString relativeTime(const QDateTime &then, const QDateTime &now = QDateTime::currentDateTime());
// The status code and its reason text ("200 OK").
QString defaultName(int statusCode);
// The first root request, collections in the store's order and requests by name, whose URL
// contains the path of the URL text or whose own path the URL text's path contains.
std::optional<ApiRequest> preselect(const ApiWorkspaceProvider &store, const QString &urlText);
// The method in its colour on a 15 % tint of it.
QLabel *methodBadge(const QString &method, QWidget *parent = nullptr);
// The section, or null while there are no saved responses.
QWidget *buildSection(RestTreeHost *screen, bool &open);
} // namespace RestSavedResponses

class RestSaveExampleDialog : public CardDialog {
    Q_OBJECT
public:
    // The URL text (trimmed), method and response of the active tab, captured when it opens.
    RestSaveExampleDialog(RestTreeHost *screen, ApiWorkspaceProvider &store, const QString &urlText, const QString &method,
                          const RestResponse &response, int responseTimeMs);

    QLineEdit *nameField() const { return m_name; }
    QComboBox *collectionBox() const { return m_collections; }
    QComboBox *requestBox() const { return m_requests; }
    QPushButton *saveButton() const { return m_save; }
    std::optional<QString> chosenCollection() const { return m_collectionId; }
    std::optional<QString> chosenRequest() const { return m_requestId; }
    void chooseCollection(const QString &collectionId);
    void chooseRequest(const std::optional<QString> &requestId);
    QFuture<void> save();

private:
    void fillRequests();

    RestTreeHost *m_screen;
    ApiWorkspaceProvider &m_store;
    QString m_url;
    QString m_method;
    RestResponse m_response;
    int m_timeMs;
    QString m_defaultName;
    std::optional<QString> m_collectionId;
    std::optional<QString> m_requestId;
    QLineEdit *m_name = nullptr;
    QComboBox *m_collections = nullptr;
    QComboBox *m_requests = nullptr;
    QLabel *m_requestLabel = nullptr;
    QPushButton *m_save = nullptr;
};
