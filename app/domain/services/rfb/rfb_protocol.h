#pragma once
// The client side of RFB (RFC 6143) as a byte-fed reader: the handshake, security and
// initialisation steps and the receive loop, with no socket of its own. RfbClient feeds it
// what the socket delivers; the fuzz target feeds it raw bytes. Any split of the input gives
// the same messages, events and failure.
//
// Versions: a 3.3 or 3.7 server gets its own version back and that version's security
// handshake; every other "RFB" greeting gets 3.8.
// Memory: the receive buffer is read through an offset; a Raw rectangle is applied as it
// arrives and never sits whole in memory; a clipboard text keeps at most 1 MiB; ServerInit
// sizes are checked before the framebuffer is allocated (at most 8192 x 8192).
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "domain/services/rfb/rfb_failure.h"

enum class RfbState { disconnected, connecting, handshaking, authenticating, initializing, connected, error };

QString rfbStateName(RfbState state);

class RfbProtocol {
public:
    static constexpr int kMaxSide = 8192;
    static constexpr int kMaxNameLength = 512;
    static constexpr qsizetype kMaxCutText = 1 << 20;

    struct Sink {
        std::function<void(const QByteArray &)> send;  // one whole client message
        std::function<void(RfbState)> reached;         // authenticating, initializing, connected
        std::function<void()> frame;                   // the end of a FramebufferUpdate
        std::function<void(const QString &)> cutText;  // a ServerCutText
        std::function<void(const RfbFailure &)> failed; // nothing is read after it
    };

    RfbProtocol(std::optional<QString> password, Sink sink);

    // Takes the next bytes of the stream; does nothing once failed or stopped.
    void feed(QByteArrayView bytes);
    // Reads nothing more (the client left).
    void stop();
    bool isStopped() const { return m_step == Step::Done; }

    // The read in progress: a new seq starts a new limit; the wait for a message type has none.
    struct Wait {
        quint64 seq = 0;
        qint64 bytes = 0;
        bool limited = false;
    };
    Wait waiting() const;
    // The failure of the pending read: prefix ("[ServerInit] ") + cause.
    RfbFailure readFailure(const QString &cause) const;
    RfbFailure timeoutFailure(int ms) const;

    int versionMinor() const { return m_minor; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    QString desktopName() const { return m_name; }
    // RGBA, row by row; shared with whoever holds a copy until the next write detaches it.
    const QByteArray &framebuffer() const { return m_fb; }

    // Client messages, each built whole.
    static QByteArray setPixelFormat();
    static QByteArray setEncodings();
    static QByteArray updateRequest(bool incremental, int width, int height);
    static QByteArray keyEvent(quint32 keysym, bool down);
    static QByteArray pointerEvent(int x, int y, int buttonMask);

private:
    enum class Step {
        Version, SecCount, SecType33, RejectLength, RejectText, SecTypes, NoneResult, Challenge, AuthResult,
        AuthReasonLength, AuthReasonText, ServerInit, ServerName, MessageType, UpdateHeader, RectHeader, RawData,
        CopySource, ColourHeader, ColourSkip, CutHeader, CutText, Done,
    };
    void begin(Step step, qint64 bytes);
    bool advance();
    bool streamed() const;
    void finishFixed(const uchar *p);
    void finishStreamed();
    void fail(const QString &message);
    void choose(const QList<int> &types);
    void securityAccepted();
    void initDone();
    void rectDone();
    void frameDone();
    void applyRaw(const uchar *p, qint64 pixels);
    void copyRect(int sx, int sy);
    void send(const QByteArray &message);

    std::optional<QString> m_password;
    Sink m_sink;
    QByteArray m_buf;
    qsizetype m_off = 0;
    Step m_step = Step::Version;
    qint64 m_need = 12;
    qint64 m_done = 0; // bytes taken so far by a streamed step
    quint64 m_seq = 1;
    int m_minor = 8;
    quint32 m_authCode = 0;
    QByteArray m_text;
    int m_width = 0, m_height = 0;
    QString m_name;
    QByteArray m_fb;
    int m_rectsLeft = 0;
    int m_rx = 0, m_ry = 0, m_rw = 0, m_rh = 0;
};
