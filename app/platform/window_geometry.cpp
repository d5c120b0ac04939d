#include "platform/window_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <algorithm>

#include "platform/preferences.h"

namespace WindowGeometry {
namespace {

const QString kKey = QStringLiteral("window_geometry_v1");

QRect clampedInto(QRect frame, const QRect &available, QSize minimum) {
    const QSize floor = minimum.boundedTo(available.size());
    frame.setSize(frame.size().boundedTo(available.size()).expandedTo(floor));
    frame.moveLeft(std::clamp(frame.left(), available.left(), available.right() + 1 - frame.width()));
    frame.moveTop(std::clamp(frame.top(), available.top(), available.bottom() + 1 - frame.height()));
    return frame;
}

QScreen *screenFor(const QRect &frame) {
    for (QScreen *s : QGuiApplication::screens())
        if (s->availableGeometry().contains(frame.center())) return s;
    return QGuiApplication::primaryScreen();
}

} // namespace

QRect initial(QSize wanted, const QRect &available, QSize minimum) {
    QRect frame(QPoint(0, 0), wanted);
    frame = clampedInto(frame, available, minimum);
    frame.moveCenter(available.center());
    return clampedInto(frame, available, minimum);
}

std::optional<QRect> fitted(const QRect &saved, const QRect &available, QSize minimum) {
    if (!saved.isValid()) return std::nullopt;
    const QRect overlap = saved.intersected(available);
    // A title bar's worth of the window must be on this screen for it to be the same place.
    if (overlap.width() < 100 || overlap.height() < 40) return std::nullopt;
    return clampedInto(saved, available, minimum);
}

QString encode(const QRect &frame, bool maximised) {
    return QStringLiteral("%1 %2 %3 %4 %5").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()).arg(maximised ? 1 : 0);
}

std::optional<std::pair<QRect, bool>> decode(const QString &text) {
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 5) return std::nullopt;
    int v[5];
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        v[i] = parts[i].toInt(&ok);
        if (!ok) return std::nullopt;
    }
    if (v[2] <= 0 || v[3] <= 0) return std::nullopt;
    return std::pair{QRect(v[0], v[1], v[2], v[3]), v[4] == 1};
}

void restore(QWidget *window, QSize wanted) {
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary) {
        window->resize(wanted);
        return;
    }
    const QSize minimum = window->minimumSize();
    if (const auto saved = Preferences::instance().getString(kKey)) {
        if (const auto stored = decode(*saved)) {
            const QRect available = screenFor(stored->first)->availableGeometry();
            if (const auto frame = fitted(stored->first, available, minimum)) {
                window->setGeometry(*frame);
                if (stored->second) window->setWindowState(window->windowState() | Qt::WindowMaximized);
                return;
            }
        }
    }
    window->setGeometry(initial(wanted, primary->availableGeometry(), minimum));
}

void fitFrame(QWidget *window) {
    if (window->isMaximized() || window->isFullScreen()) return;
    QScreen *screen = window->screen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    const QSize extra = frame.size() - window->size(); // the decorations
    if (frame.width() <= available.width() && frame.height() <= available.height() && available.contains(frame)) return;
    const QRect placed = clampedInto(frame, available, window->minimumSize() + extra);
    window->resize(placed.size() - extra);
    window->move(placed.topLeft());
}

void remember(const QWidget *window) {
    const QRect frame = window->isMaximized() || window->isFullScreen() ? window->normalGeometry() : window->geometry();
    if (frame.isValid()) (void)Preferences::instance().setString(kKey, encode(frame, window->isMaximized()));
}

} // namespace WindowGeometry
