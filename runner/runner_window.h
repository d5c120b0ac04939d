#pragma once
// The native window that hosts the application. It closes only when the application
// answers true to "requestClose" on the window channel.
#include <QMainWindow>

#include "platform/method_channel.h"

class RunnerWindow : public QMainWindow {
    Q_OBJECT
public:
    RunnerWindow();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    MethodChannel m_lifecycle;
    bool m_closeAllowed = false;
    bool m_asking = false;
};
