#pragma once
// A viewer on a live session to the small RFB fake, and the client's input read back from what
// the fake received.
#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <memory>

#include "domain/services/rfb/rfb_fake_server.h"
#include "domain/services/rfb/rfb_wire.h"
#include "core/theme/app_theme.h"
#include "presentation/providers/remote_desktop_provider.h"
#include "presentation/screens/remote_desktop/vnc_viewer_screen.h"
#include "support/await.h"

namespace rdviewer {

// One input message the client sent: a pointer event (mask, x, y) or a key event (down,
// keysym), or a framebuffer update request (incremental).
struct Sent {
    char type = 0; // 'p', 'k', 'u'
    int a = 0, b = 0, c = 0;
    bool operator==(const Sent &) const = default;
};
inline Sent pointer(int mask, int x, int y) { return {'p', mask, x, y}; }
inline Sent key(bool down, int keysym) { return {'k', down ? 1 : 0, keysym, 0}; }

inline int u16At(const QByteArray &b, qsizetype i) { return (uchar(b[i]) << 8) | uchar(b[i + 1]); }

// The pointer, key and update-request messages in `bytes` (the client's part after ClientInit).
inline QList<Sent> parse(const QByteArray &bytes) {
    QList<Sent> out;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const uchar t = uchar(bytes[i]);
        if (t == 5 && i + 6 <= bytes.size()) {
            out << pointer(uchar(bytes[i + 1]), u16At(bytes, i + 2), u16At(bytes, i + 4));
            i += 6;
        } else if (t == 4 && i + 8 <= bytes.size()) {
            out << key(bytes[i + 1] != 0, (u16At(bytes, i + 4) << 16) | u16At(bytes, i + 6));
            i += 8;
        } else if (t == 0 && i + 20 <= bytes.size()) { // SetPixelFormat
            i += 20;
        } else if (t == 2 && i + 4 <= bytes.size()) { // SetEncodings
            i += 4 + 4 * u16At(bytes, i + 2);
        } else if (t == 3 && i + 10 <= bytes.size()) {
            out << Sent{'u', uchar(bytes[i + 1]), 0, 0};
            i += 10;
        } else {
            break;
        }
    }
    return out;
}

inline QList<Sent> only(const QList<Sent> &all, char type) {
    QList<Sent> out;
    for (const Sent &s : all)
        if (s.type == type) out << s;
    return out;
}

// Saves the widget as WF_SCREENSHOT_DIR/rd-name-theme.png when the folder is given.
inline void shot(QWidget *w, const QString &name) {
    const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    QTest::qWait(350);
    w->grab().save(QStringLiteral("%1/rd-%2-%3.png").arg(dir, name, AppTheme::isDark() ? "dark" : "light"));
}

struct LiveViewer {
    std::unique_ptr<rfbfake::FakeRfbServer> fake;
    RemoteDesktopProvider store;
    RemoteDesktopProfile profile;
    std::shared_ptr<ActiveRdSession> session;
    std::unique_ptr<VncViewerScreen> viewer;
    qsizetype mark = 0;

    // A session to a fake desktop of w x h, the viewer opened on it at 800 x 600.
    explicit LiveViewer(int w, int h, bool viewOnly = false, QByteArray extra = {}) {
        fake = std::make_unique<rfbfake::FakeRfbServer>(rfbwire::connected(w, h) + extra);
        profile = RemoteDesktopProfile::create(
            {.alias = "desk", .host = "127.0.0.1", .port = int(fake->serverPort()), .viewOnly = viewOnly});
        session = testawait::await(store.connect(profile), 20000);
        if (session->status != RdConnectionStatus::connected) return;
        viewer = std::make_unique<VncViewerScreen>(profile, session->client, store);
        viewer->resize(800, 600);
        viewer->show();
        QCoreApplication::processEvents();
        // The version, the security choice and ClientInit (14 bytes), then the pixel format,
        // the encodings and the first request.
        testawait::spinUntil([this] { return !only(parse(tail(14)), 'u').isEmpty(); }, 5000);
        settle();
    }
    ~LiveViewer() {
        viewer.reset();
        store.dispose();
    }
    bool ok() const { return viewer != nullptr; }
    VncDesktopView *view() const { return viewer->desktopView(); }
    QByteArray tail(qsizetype from) const { return fake->received.mid(from); }
    // Takes what arrived so far as read: later calls see only what follows.
    void settle() {
        testawait::spinUntil([] { return false; }, 50);
        mark = fake->received.size();
    }
    // The messages since the last settle, once `count` of `type` arrived (or after 3 s).
    QList<Sent> since(char type, int count) {
        testawait::spinUntil([&] { return only(parse(tail(mark)), type).size() >= count; }, 3000);
        testawait::spinUntil([] { return false; }, 30);
        return only(parse(tail(mark)), type);
    }
    // A whole-screen Raw update of one colour, shown once it has been wrapped.
    bool frame(int w, int h, uchar r, uchar g, uchar b) {
        fake->send(rfbwire::updateHeader(1) + rfbwire::rect(0, 0, w, h, 0) + rfbwire::rawPixels(w, h, r, g, b));
        return testawait::spinUntil(
            [&] {
                const QImage &img = view()->image();
                return img.size() == QSize(w, h) && img.pixelColor(0, 0) == QColor(r, g, b);
            },
            5000);
    }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, at, view()->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(view(), &e);
    }
    void wheel(QPointF at, int dy) {
        QWheelEvent e(at, view()->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view(), &e);
    }
    // Whether the view took the key.
    bool keyEvent(QEvent::Type type, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {},
                  bool repeat = false) {
        QKeyEvent e(type, k, mods, text, repeat);
        QCoreApplication::sendEvent(view(), &e);
        return e.isAccepted();
    }
};

} // namespace rdviewer
