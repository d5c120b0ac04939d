#pragma once
// The row of open request tabs above the URL row (36 pixels): one tab per request in order,
// scrolling sideways, and a plus button at the right end that stays visible. A tab shows the
// method badge (three letters at most) in the method's colour, the name cut with an ellipsis
// (a tab is at most 160 pixels wide) and a close mark; the active tab has the surface colour,
// an accent underline and a bolder name. A tap switches to the tab, the close mark closes it
// without switching, the plus opens a new request.
#include <QList>
#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QScrollArea;
class RestClientState;
class RequestTabChip;

class RestRequestTabBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 36;
    static constexpr int kMaxTabWidth = 160;
    explicit RestRequestTabBar(RestClientState &state, QWidget *parent = nullptr);

    void rebuild();
    QList<RequestTabChip *> chips() const { return m_chips; }
    QPushButton *plusButton() const { return m_plus; }
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // The wheel scrolls the row sideways.
    void wheelEvent(QWheelEvent *event) override;

private:
    RestClientState &m_state;
    QScrollArea *m_scroll;
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    QPushButton *m_plus;
    QList<RequestTabChip *> m_chips;
};

// One tab of the bar.
class RequestTabChip : public QWidget {
    Q_OBJECT
public:
    RequestTabChip(const QString &method, const QString &name, bool active, QWidget *parent = nullptr);
    QString badgeText() const;
    QString nameText() const;
    bool isActive() const { return m_active; }
    QPushButton *closeButton() const { return m_close; }

Q_SIGNALS:
    void tapped();
    void closeRequested();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_active;
    class QLabel *m_badge;
    class ElidedLabel *m_name;
    QPushButton *m_close;
};
