#pragma once
// The frame of the pickers' search dialogs (connections, database names): a barrier of black
// at 35 % over the whole window holding a panel at most 480 x 540, 24 free at the sides and 64
// above and below, whose list takes only the height its rows need and scrolls beyond it. A
// click on the barrier or Escape dismisses it. Subclasses build the panel's column (header,
// search, the scroll area over the list host, an empty-result text), then call startOverlay.
#include <QFrame>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

// One listed row of a picker; a tap (press and release inside) runs onTap.
class SearchListRow : public QFrame {
public:
    SearchListRow(std::function<void()> onTap, QWidget *parent);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onTap;
};

class SearchListOverlay : public QWidget {
    Q_OBJECT
public:
    explicit SearchListOverlay(QWidget *window);

    // As the close button, the barrier or Escape: closes without a choice.
    virtual void dismiss() = 0;

protected:
    // The panel's parts that the subclass fills.
    struct Parts {
        QLabel *count = nullptr;
        QLineEdit *search = nullptr;
        QVBoxLayout *list = nullptr;
        QLabel *empty = nullptr;
    };
    // Builds the panel (object names `name` + "Panel" and + "Close"): a header of the icon in the
    // primary colour, the bold title (cut when the header is short of room), the count in muted
    // text and a close button; the search field; the list; the empty-result text.
    Parts buildPanel(const QPalette &colors, const QString &name, const QString &icon, const QString &title,
                     const QString &count, const QString &searchHint);
    // Watches the window's size, covers it, shows the layer and gives `focus` the keyboard.
    void startOverlay(QWidget *focus);
    // Sizes and centres the panel after the list changed.
    void place();
    // Ends the layer once: hides it, stops watching the window and deletes it later. False when
    // it had ended already.
    bool endOverlay();

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    QFrame *m_panel = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_listHost = nullptr;

private:
    bool m_ended = false;
};
