#include "runner_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QPointer>
#include <QTimer>

#include "main.h"
#include "platform/window_geometry.h"
#include "sensor_plugin.h"

RunnerWindow::RunnerWindow() {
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

RunnerWindow::~RunnerWindow() = default;

void RunnerWindow::awake(const std::function<void(QMainWindow *)> &startContent) {
    // Placing the content would resize the window to the content's size.
    const QRect frame = geometry();
    if (startContent) startContent(this);
    setGeometry(frame);
    update();
    m_plugins = std::make_unique<PluginRegistry>(this);
    registerGeneratedPlugins(*m_plugins);
    SensorPlugin::registerWith(*m_plugins);
    m_closeHandler = true;
    m_lifecycle = std::make_unique<MethodChannel>(QString::fromLatin1(kWindowLifecycleChannel));
}

void RunnerWindow::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // The decorations are known once shown: keep the title bar and the bottom on the screen.
    QTimer::singleShot(0, this, [this] { WindowGeometry::fitFrame(this); });
}

void RunnerWindow::closeEvent(QCloseEvent *event) {
    if (!m_closeHandler || m_allowCloseOnce) {
        m_allowCloseOnce = false;
        WindowGeometry::remember(this);
        event->accept();
        return;
    }
    event->ignore();
    if (!m_lifecycle) return;
    // No time-out: an unanswered request leaves the window open, and every refused close asks
    // again.
    QPointer<RunnerWindow> self(this);
    m_lifecycle->invokeMethod(QStringLiteral("requestClose")).then(QtFuture::Launch::Sync, [self](QFuture<QVariant> reply) {
        // An error, or an answer that ended without a value, changes nothing.
        if (!self || reply.resultCount() == 0) return;
        const QVariant answer = reply.result();
        if (answer.typeId() != QMetaType::Bool || !answer.toBool()) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (!self) return;
                self->m_allowCloseOnce = true;
                self->close();
            },
            Qt::QueuedConnection);
    });
}
