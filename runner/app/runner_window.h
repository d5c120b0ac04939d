#pragma once
// The native window that hosts the application. Once started (`awake`) it is its own close
// handler: every close it refuses asks "requestClose" on the window channel, and only the
// answer true lets the next close through. Closing it, the last window, ends the application.
#include <QMainWindow>
#include <functional>
#include <memory>

#include "platform/method_channel.h"
#include "plugin_registry.h"

class RunnerWindow : public QMainWindow {
    Q_OBJECT
public:
    RunnerWindow();
    ~RunnerWindow() override;

    // In this order: the content (the window keeps its frame), the platform plug-ins, the
    // sensor channel, the window as its own close handler, then the window channel.
    void awake(const std::function<void(QMainWindow *)> &startContent);

    bool allowCloseOnce() const { return m_allowCloseOnce; }
    const PluginRegistry *plugins() const { return m_plugins.get(); }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<MethodChannel> m_lifecycle;
    std::unique_ptr<PluginRegistry> m_plugins;
    bool m_allowCloseOnce = false;
    bool m_closeHandler = false;
};
