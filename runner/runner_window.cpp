#include "runner_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QTimer>

#include "core/utils/log.h"
#include "main.h"

RunnerWindow::RunnerWindow() : m_lifecycle(QString::fromLatin1(kWindowLifecycleChannel)) {
    setWindowTitle(QStringLiteral("Wrenfold"));
    resize(1280, 820);
    setMinimumSize(420, 480);
    // The platform's quit request takes the same road as the close button.
    auto *quit = new QAction(this);
    quit->setShortcut(QKeySequence::Quit);
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    addAction(quit);
}

void RunnerWindow::closeEvent(QCloseEvent *event) {
    if (m_closeAllowed) {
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
