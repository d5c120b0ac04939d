#pragma once
// The response pane of the active tab: the error view when the tab has an error text (also a
// URL that did not parse), else the response view, else the empty view.
//
// Response view: the status chip (2xx green, 3xx amber, below 200 blue, 400 and above the
// theme's error colour) with the code and its status text, the time in whole milliseconds,
// the size in KB with two decimals, and Copy (the formatted body), Download and Save; then the
// Body / Headers (n) switch, which belongs to the screen (all tabs), and below it the sorted
// headers view or the JSON viewer with its copy icon. The pane is rebuilt only when what it
// shows changed, so a large body is not laid out again at every rebuild of the screen.
#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "domain/services/rest_client/rest_response.h"

class QLabel;
class QStackedWidget;
class QVBoxLayout;
#include "presentation/widgets/json_viewer/json_response_viewer.h"
class RestClientState;

class RestResponsePane : public QWidget {
    Q_OBJECT
public:
    explicit RestResponsePane(RestClientState &state, QWidget *parent = nullptr);

    // The REST-collections issue hands the "Save as Example" dialog in here.
    void setSaveAction(std::function<void(const RestResponse &)> action) { m_onSave = std::move(action); }
    void refresh();

    enum class View { empty, error, response };
    View view() const { return m_view; }
    JsonResponseViewer *viewer() const { return m_viewer; }
    QWidget *headersView() const { return m_headersView; }

    // The status chip's colour of a code.
    static QColor statusColor(int statusCode);
    // "n header" and the clipboard text of all headers (sorted by name, "name: value" lines).
    static QString headerCountText(int count);
    static QString headersClipboardText(QList<QPair<QString, QString>> headers);
    // "Saved 1.5 KB → name" for the download message.
    static QString savedMessage(qint64 bytes, const QString &path);

    // The actions, as the buttons run them.
    void copyBody();
    QFuture<void> downloadResponseFile(const RestResponse &response, const QString &urlText);

private:
    void build();
    QWidget *buildError(const QString &message);
    QWidget *buildEmpty();
    QWidget *buildResponse(const RestResponse &response, qint64 elapsedUs);
    QWidget *buildHeaders(const RestResponse &response);

    RestClientState &m_state;
    std::function<void(const RestResponse &)> m_onSave;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    View m_view = View::empty;
    QString m_shownKey;
    QPointer<JsonResponseViewer> m_viewer;
    QPointer<QWidget> m_headersView;
};
