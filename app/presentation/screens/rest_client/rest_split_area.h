#pragma once
// The request section strip with the split below it: the request pane (the section of the
// active tab's reqTab), the divider and the response pane, sharing the height as
// RestClientState::splitHeights says. Dragging the divider moves the split for every tab.
#include <QString>
#include <QWidget>

class DraggableDivider;
class RestClientState;
class RestRequestStrip;
class RestResponsePane;

class RestSplitArea : public QWidget {
    Q_OBJECT
public:
    explicit RestSplitArea(RestClientState &state, QWidget *parent = nullptr);

    void refresh();
    RestRequestStrip *strip() const { return m_strip; }
    RestResponsePane *responsePane() const { return m_response; }
    DraggableDivider *divider() const { return m_divider; }
    QWidget *requestPane() const { return m_request; }
    // The section shown in the request pane now.
    QWidget *requestContent() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    // The request pane's content for the active tab's reqTab.
    QWidget *buildRequestTabContent();

    RestClientState &m_state;
    RestRequestStrip *m_strip;
    QWidget *m_request;
    QWidget *m_content = nullptr;
    QString m_contentKey;
    DraggableDivider *m_divider;
    RestResponsePane *m_response;
};
