#pragma once
// The entry operation of the application and its root object.
#include <QFuture>
#include <QStackedLayout>
#include <QStringList>
#include <QWidget>

#include "platform/method_channel.h"
#include "platform/window_launcher.h"

class QMainWindow;

extern const char *const kWindowLifecycleChannel; // "app/window_lifecycle"

// What the close dialog is told about the live sessions.
struct SessionSummary {
    int database = 0, ssh = 0, sftp = 0;
    bool any() const { return database + ssh + sftp > 0; }
    QString text() const; // "2 DB session, 1 SFTP session"
};

class TessmarkApp : public QWidget {
    Q_OBJECT
public:
    TessmarkApp(bool showOnboarding, LaunchOptions options, QWidget *parent = nullptr);
    ~TessmarkApp() override;

    // True when the window may close: the screens hand over their pending work and the stores
    // flush; then it asks about what is left (sessions, unsaved edits), ends the sessions and
    // flushes again.
    QFuture<bool> confirmClose();
    QWidget *currentScreen() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QFuture<bool> askAndClose();
    void showScreen(QWidget *screen);
    QWidget *buildHome(bool compact);
    void applyTheme();
    QFuture<QVariant> handleWindowMethod(const MethodCall &call);

    bool m_showOnboarding;
    LaunchOptions m_options;
    QStackedLayout *m_stack;
    MethodChannel m_channel;
};

// Runs the start-up sequence and places the root object in `window`. `arguments` exclude
// the program path. The registry lives until the window is destroyed.
void appMain(const QStringList &arguments, QMainWindow *window);
