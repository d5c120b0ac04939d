// What an RFB server sends: the handshake, security and ServerInit readers and the receive
// loop take it byte by byte from the network. Any input must end in a failure text or a wait,
// never a crash; nothing is allocated past the ServerInit limits; any split of the input gives
// the same messages, events and failure. The first byte picks the password (none, empty, one)
// and the chunk size of the split run.
#include "domain/services/rfb/rfb_protocol.h"
#include "fuzz_input.h"

namespace {

QStringList trace(const QByteArray &input, const std::optional<QString> &password, qsizetype chunk) {
    QStringList lines;
    RfbProtocol *self = nullptr;
    RfbProtocol::Sink sink;
    sink.send = [&](const QByteArray &m) { lines << QString::fromLatin1(m.toHex()); };
    sink.reached = [&](RfbState s) { lines << rfbStateName(s); };
    sink.frame = [&] {
        fuzz::require(self->framebuffer().size() == qsizetype(self->width()) * self->height() * 4);
        lines << QStringLiteral("frame %1").arg(qHash(self->framebuffer()));
    };
    sink.cutText = [&](const QString &text) {
        fuzz::require(text.size() <= RfbProtocol::kMaxCutText);
        lines << QStringLiteral("cut %1").arg(text.size());
    };
    sink.failed = [&](const RfbFailure &f) { lines << f.text(); };
    RfbProtocol protocol(password, sink);
    self = &protocol;
    for (qsizetype from = 0; from < input.size(); from += chunk) protocol.feed(QByteArrayView(input).sliced(from, qMin(chunk, input.size() - from)));
    fuzz::require(protocol.width() <= RfbProtocol::kMaxSide && protocol.height() <= RfbProtocol::kMaxSide);
    fuzz::require(protocol.framebuffer().size() <= qsizetype(RfbProtocol::kMaxSide) * RfbProtocol::kMaxSide * 4);
    fuzz::require(protocol.desktopName().size() <= RfbProtocol::kMaxNameLength);
    lines << QString::number(protocol.waiting().bytes);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QByteArray input = fuzz::bytesOf(data, size);
    const std::optional<QString> password = (selector & 3) == 0 ? std::nullopt
                                            : (selector & 3) == 1 ? std::optional<QString>(QString())
                                                                  : std::optional<QString>(QStringLiteral("secret"));
    const qsizetype chunk = qsizetype(selector >> 2) + 1;
    fuzz::require(trace(input, password, chunk) == trace(input, password, qMax<qsizetype>(1, input.size())));
    return 0;
}
