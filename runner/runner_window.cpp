#include "runner_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QTimer>

#include "core/utils/log.h"
#include "main.h"
#include "platform/window_geometry.h"

RunnerWindow::RunnerWindow() : m_lifecycle(QString::fromLatin1(kWindowLifecycleChannel)) {
    setWindowTitle(QStringLiteral("Wrenfold"));
    setMinimumSize(420, 480);
    // The designed size, clamped to the screen and centred; or where the last run left it.
    WindowGeometry::restore(this, QSize(1280, 820));
    // The platform's quit request takes the same road as the close button.
    auto *quit = new QAction(this);
    quit->setShortcut(QKeySequence::Quit);
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    addAction(quit);
}

void RunnerWindow::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // The decorations are known once shown: keep the title bar and the bottom on the screen.
    QTimer::singleShot(0, this, [this] { WindowGeometry::fitFrame(this); });
}

void RunnerWindow::closeEvent(QCloseEvent *event) {
    if (m_closeAllowed) {
        WindowGeometry::remember(this);
        event->accept();
        return;
    }
    event->ignore();
    if (m_asking) return;
    m_asking = true;
    m_lifecycle.invokeMethod(QStringLiteral("requestClose"))
        .then(this,
              [this](const QVariant &answer) {
                  m_asking = false;
                  if (!answer.toBool()) return;
                  m_closeAllowed = true;
                  close();
              })
        .onFailed(this, [this](const QException &) {
            // No application answering (it failed to start): let the window close.
            wfLog("Runner") << "requestClose unanswered; closing";
            m_asking = false;
            m_closeAllowed = true;
            close();
        });
}
