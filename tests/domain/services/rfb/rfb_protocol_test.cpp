#include <QCryptographicHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "domain/services/rfb/rfb_protocol.h"
#include "rfb_wire.h"

namespace rfb_protocol_test {

namespace {

using namespace rfbwire;

// Everything the reader reports, in order, so two runs can be compared.
struct Trace {
    QStringList lines;
    QByteArray lastFrame;
};

Trace run(const QByteArray &input, const QList<qsizetype> &cuts, const std::optional<QString> &password = std::nullopt) {
    Trace t;
    std::unique_ptr<RfbProtocol> proto;
    RfbProtocol::Sink sink;
    sink.send = [&](const QByteArray &m) { t.lines << "send " + QString::fromLatin1(m.toHex()); };
    sink.reached = [&](RfbState s) { t.lines << "state " + rfbStateName(s); };
    sink.frame = [&] {
        t.lastFrame = proto->framebuffer();
        t.lines << "frame " + QString::fromLatin1(QCryptographicHash::hash(t.lastFrame, QCryptographicHash::Sha1).toHex());
    };
    sink.cutText = [&](const QString &text) { t.lines << "cut " + text; };
    sink.failed = [&](const RfbFailure &f) { t.lines << "failed " + f.text(); };
    proto = std::make_unique<RfbProtocol>(password, sink);
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        proto->feed(QByteArrayView(input).sliced(from, cut - from));
        from = cut;
    }
    proto->feed(QByteArrayView(input).sliced(from));
    return t;
}
Trace run(const QByteArray &input) { return run(input, {}); }

// The RGBA pixel at (x, y) of a w-wide frame.
QByteArray pixel(const QByteArray &frame, int w, int x, int y) { return frame.mid((y * w + x) * 4, 4); }
const QByteArray kRed("\xFF\x00\x00\xFF", 4), kGreen("\x00\xFF\x00\xFF", 4), kNone(4, '\0');

TEST(RfbProtocol, AnySplitOfTheInputGivesTheSameEvents) {
    const QByteArray input = connected(4, 3) + updateHeader(3) + rect(0, 0, 2, 2, 0) + rawPixels(2, 2, 255, 0, 0) +
                             rect(1, 1, 2, 2, 1) + u16(0) + u16(0) + rect(0, 0, 4, 3, quint32(-223)) + QByteArray(1, '\x02') +
                             QByteArray("\x01\x00\x00\x00\x00\x02", 6).left(6) + QByteArray(12, 'c') + cutText("copied") +
                             QByteArray(1, '\x07');
    const Trace whole = run(input);
    ASSERT_TRUE(whole.lines.last().startsWith("failed Exception: Pesan tidak dikenal: 7")) << whole.lines.join('\n').toStdString();
    ASSERT_TRUE(whole.lines.contains("cut copied"));
    QList<qsizetype> everyByte;
    for (qsizetype i = 1; i < input.size(); ++i) {
        everyByte << i;
        ASSERT_EQ(run(input, {i}).lines, whole.lines) << "split at " << i;
    }
    EXPECT_EQ(run(input, everyByte).lines, whole.lines);
}

TEST(RfbProtocol, RawAndCopyRectClipPerAxisAndCopyOverlapsCorrectly) {
    // A 4x3 frame; a Raw 3x2 at x 2 reaches past the right edge and a Raw 1x2 at y 2 past the
    // bottom: only the columns and rows inside are written, nothing wraps into the next row.
    const QByteArray clip = connected(4, 3) + updateHeader(2) + rect(2, 0, 3, 2, 0) + rawPixels(3, 2, 255, 0, 0) +
                            rect(0, 2, 1, 2, 0) + rawPixels(1, 2, 0, 255, 0);
    const Trace t = run(clip);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const QByteArray expected = (y < 2 && x >= 2) ? kRed : (x == 0 && y == 2) ? kGreen : kNone;
            EXPECT_EQ(pixel(t.lastFrame, 4, x, y), expected) << x << "," << y;
        }

    // Column x of row 0 holds x+1 in red; CopyRect moves row 0 columns 0..2 to columns 1..3
    // (overlapping): the result must be what a copy of the unchanged source gives.
    QByteArray row;
    for (int x = 0; x < 4; ++x) row += bytes({0, 0, x + 1, 0});
    const QByteArray overlap = connected(4, 1) + updateHeader(2) + rect(0, 0, 4, 1, 0) + row + rect(1, 0, 3, 1, 1) + u16(0) + u16(0);
    const Trace o = run(overlap);
    const int expectedRed[4] = {1, 1, 2, 3};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(uchar(pixel(o.lastFrame, 4, x, 0)[0]), expectedRed[x]) << x;

    // A copy whose source lies partly outside copies only the inside part.
    const QByteArray outside = connected(4, 1) + updateHeader(2) + rect(0, 0, 4, 1, 0) + row + rect(0, 0, 3, 1, 1) + u16(2) + u16(0);
    const Trace s = run(outside);
    const int expectedOutside[4] = {3, 4, 3, 4};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(uchar(pixel(s.lastFrame, 4, x, 0)[0]), expectedOutside[x]) << x;
}

TEST(RfbProtocol, OlderServersGetTheirOwnVersionAndHandshake) {
    const QByteArray challenge(16, 'x');
    struct Case {
        const char *name;
        QByteArray input;
        std::optional<QString> password;
        QStringList sentPrefix; // the client's first messages, hex
        QString end;            // the last line
    } cases[] = {
        {"3.3 None: one U32 type, no result", greeting(3) + u32(1) + serverInit(2, 2),
         std::nullopt, {"send 524642203030332e3030330a", "state authenticating", "state initializing", "send 01"}, "send 03000000000000020002"},
        {"3.3 VNC authentication, failure without a reason", greeting(3) + u32(2) + challenge + u32(1), QStringLiteral("pw"),
         {"send 524642203030332e3030330a", "state authenticating"}, "failed Exception: Password VNC salah (kode: 1)"},
        {"3.3 refusal: type 0 then a reason", greeting(3) + u32(0) + u32(4) + "busy", std::nullopt,
         {"send 524642203030332e3030330a"}, "failed Exception: Server menolak: busy"},
        {"3.7 None from the list, no result", greeting(7) + QByteArray("\x02\x01\x02", 3) + serverInit(2, 2), std::nullopt,
         {"send 524642203030332e3030370a", "state authenticating", "send 01", "state initializing", "send 01"}, "send 03000000000000020002"},
        {"3.7 VNC authentication failure: no reason follows", greeting(7) + QByteArray("\x01\x02", 2) + challenge + u32(1),
         QStringLiteral("pw"), {"send 524642203030332e3030370a", "state authenticating", "send 02"},
         "failed Exception: Password VNC salah (kode: 1)"},
        {"3.889 (Apple) is answered with 3.8", QByteArray("RFB 003.889\n") + QByteArray("\x01\x01", 2) + u32(0) + serverInit(2, 2),
         std::nullopt, {"send 524642203030332e3030380a"}, "send 03000000000000020002"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Trace t = run(c.input, {}, c.password);
        ASSERT_GE(t.lines.size(), c.sentPrefix.size()) << t.lines.join('\n').toStdString();
        EXPECT_EQ(t.lines.mid(0, c.sentPrefix.size()), c.sentPrefix) << t.lines.join('\n').toStdString();
        EXPECT_EQ(t.lines.last(), c.end) << t.lines.join('\n').toStdString();
    }
}

TEST(RfbProtocol, ClientMessagesAreExactlyAsTabled) {
    EXPECT_EQ(RfbProtocol::setPixelFormat().toHex(), "000000002018000100ff00ff00ff100800000000");
    EXPECT_EQ(RfbProtocol::setEncodings().toHex(), "020000020000000000000001");
    EXPECT_EQ(RfbProtocol::updateRequest(true, 1920, 1080).toHex(), "03010000000007800438");
    EXPECT_EQ(RfbProtocol::keyEvent(0xFF0D, true).toHex(), "040100000000ff0d");
    EXPECT_EQ(RfbProtocol::pointerEvent(10, 20, 5).toHex(), "0505000a0014");
}

TEST(RfbProtocol, ClipboardTextKeepsAtMostOneMebibyte) {
    const QByteArray big(RfbProtocol::kMaxCutText + 100, 'z');
    const Trace t = run(connected() + cutText(big) + QByteArray(1, '\x02'));
    ASSERT_FALSE(t.lines.filter(QRegularExpression("^cut ")).isEmpty());
    EXPECT_EQ(t.lines.filter(QRegularExpression("^cut ")).first().size(), 4 + RfbProtocol::kMaxCutText);
}

} // namespace

} // namespace rfb_protocol_test
