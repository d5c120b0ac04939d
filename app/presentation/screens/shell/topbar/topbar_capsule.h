#pragma once
// A small rounded capsule of the desktop tab bar (an icon and a short bold text) that opens a
// pop-up when clicked, and the pop-up frame anchored under it.
#include <QColor>
#include <QFrame>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QVBoxLayout;

class TopbarCapsule : public QWidget {
    Q_OBJECT
public:
    explicit TopbarCapsule(QWidget *parent = nullptr);

    struct Look {
        QString icon;
        QColor iconColor;
        QString text;
        QColor textColor;
        QColor fill;
        QColor border;
    };
    void setLook(const Look &look);
    const Look &look() const { return m_look; }
    QString text() const;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_icon;
    QLabel *m_text;
    Look m_look;
};

// A capsule's pop-up (280 or 320 wide): a top-level popup placed 6 pixels under the anchor's
// bottom-left corner, kept on the anchor's screen. Closes on a click outside or Escape.
class TopbarPopupFrame : public QFrame {
    Q_OBJECT
public:
    explicit TopbarPopupFrame(QWidget *anchor, int width = 280);
    void showUnderAnchor();

    // Shows a new frame under `anchor` holding what `build` makes (parented to the frame). The
    // action handed to `build` closes the frame, then runs `onFullView`.
    using Builder = std::function<QWidget *(std::function<void()> closeThenFullView, QWidget *frame)>;
    static TopbarPopupFrame *open(QWidget *anchor, int width, const QString &objectName, std::function<void()> onFullView,
                                  const Builder &build);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_anchor;
};

// The head of a capsule's pop-up, added to its column: `icon`, `title`, a button to the tool's
// full view (object name `fullViewName`) that runs `onFullView`, and a divider under them.
void addTopbarPopupHeader(QVBoxLayout *column, QLabel *icon, QLabel *title, const QString &fullViewName, const QString &tooltip,
                          std::function<void()> onFullView);
// Tabular figures, so that countdowns do not jitter.
QFont tabularFont(QFont font);
