#pragma once
// A modal layer over the whole window: dims it with black at 45 % and holds one panel. A click
// on the dimmed area or Escape closes the layer unless it is made non-dismissible; closing in
// any way emits closed() and deletes it. Enter presses the panel's default button, as in a
// dialog.
#include <QPointer>
#include <QWidget>

class QPushButton;

class ModalOverlay : public QWidget {
    Q_OBJECT
public:
    // Covers the window of `host`.
    explicit ModalOverlay(QWidget *host);

    // Shows the layer above everything else in the window and gives it the focus.
    void open();
    QWidget *panel() const { return m_panel; }
    void setDismissible(bool on) { m_dismissible = on; }
    bool isDismissible() const { return m_dismissible; }
    // Whether Enter presses the default button (on unless a form keeps Enter for its fields).
    void setEnterConfirms(bool on) { m_enterConfirms = on; }

Q_SIGNALS:
    void closed();

protected:
    void setPanel(QWidget *panel);
    // Where the panel goes inside the window's rectangle.
    virtual QRect panelGeometry(const QRect &area) const = 0;
    // The button Enter presses: a shown, enabled push button of the panel marked default.
    virtual QPushButton *defaultButton() const;
    void relayout();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<QWidget> m_panel;
    bool m_dismissible = true;
    bool m_enterConfirms = true;
    bool m_closedEmitted = false;
};
