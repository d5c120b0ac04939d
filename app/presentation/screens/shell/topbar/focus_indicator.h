#pragma once
// The focus capsule of the desktop tab bar and its pop-up, which starts a focus session with
// an optional time limit or stops the running one.
#include <QPointer>
#include <QWidget>
#include <functional>

#include "presentation/screens/shell/topbar/topbar_capsule.h"

class FocusController;
class QPushButton;
class QLabel;
class QTimer;
class BusySpinner;

class FocusPopup : public QWidget {
    Q_OBJECT
public:
    // `messageAnchor`: the widget whose window shows the floating messages.
    FocusPopup(FocusController &controller, std::function<void()> onFullView, QWidget *messageAnchor, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    int chosenMinutes() const { return m_minutes; }
    void chooseMinutes(int minutes);
    // Starts or stops the session.
    void toggle();
    QString bigText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void snack(const QString &text);
    void showLastError();

    FocusController &m_controller;
    std::function<void()> m_onFullView;
    QPointer<QWidget> m_messageAnchor;
    bool m_busy = false;
    int m_minutes = 0;
    QString m_shownError;
    QLabel *m_lock = nullptr;
    QLabel *m_big = nullptr;
    QLabel *m_domains = nullptr;
    QWidget *m_chips = nullptr;
    QPushButton *m_button = nullptr;
    BusySpinner *m_spinner = nullptr;
};

class TopbarFocus : public TopbarCapsule {
    Q_OBJECT
public:
    // `controller` defaults to FocusController::instance().
    explicit TopbarFocus(std::function<void()> onOpenFullView, QWidget *parent = nullptr, FocusController *controller = nullptr);

    void openPopup();
    FocusPopup *popup() const { return m_popup; }

private:
    void updateLook();

    std::function<void()> m_onOpenFullView;
    FocusController &m_controller;
    QTimer *m_refresh = nullptr;
    QPointer<FocusPopup> m_popup;
    QPointer<TopbarPopupFrame> m_frame;
};
