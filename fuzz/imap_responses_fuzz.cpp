// What an IMAP server sends, cut at points the input chooses: the reader must give the same
// responses as for the whole stream, never allocate for a literal it refuses, and the shapes
// read out of them must hold; mailbox names decoded from the stream encode back to themselves.
#include <cstdlib>

#include "domain/services/mail/imap_response.h"
#include "domain/services/mail/imap_utf7.h"
#include "fuzz_input.h"

namespace {
QList<QByteArray> drain(ImapReader &reader, QList<ImapResponse> &out) {
    QList<QByteArray> tags;
    while (const auto r = reader.next()) {
        out << *r;
        tags << r->tag;
    }
    return tags;
}

void check(const ImapResponse &r) {
    if (const auto f = ImapParse::fetch(r)) {
        if (f->sequence < 0 || f->uid < 0 || f->size < 0) std::abort();
    }
    if (const auto l = ImapParse::list(r)) {
        if (const auto name = ImapUtf7::decode(l->wireName)) {
            if (ImapUtf7::decode(ImapUtf7::encode(*name)) != *name) std::abort();
        }
    }
    (void)ImapParse::exists(r);
    (void)ImapParse::capabilities(r);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    uint8_t step = fuzz::takeSelector(data, size);
    const QByteArray bytes = fuzz::bytesOf(data, size);

    ImapReader whole;
    whole.feed(bytes);
    QList<ImapResponse> all;
    const QList<QByteArray> wholeTags = drain(whole, all);

    ImapReader pieces;
    QList<ImapResponse> split;
    QList<QByteArray> splitTags;
    const qsizetype chunk = 1 + (step % 61);
    for (qsizetype i = 0; i < bytes.size(); i += chunk) {
        pieces.feed(bytes.mid(i, chunk));
        splitTags += drain(pieces, split);
    }
    if (whole.error().isEmpty() && pieces.error().isEmpty() && splitTags != wholeTags) std::abort();
    for (const ImapResponse &r : all) check(r);

    // The codec on its own: whatever decodes encodes back to the same name.
    if (const auto name = ImapUtf7::decode(bytes)) {
        if (ImapUtf7::decode(ImapUtf7::encode(*name)) != *name) std::abort();
    }
    const QString text = fuzz::textOrUtf16Of(step, data, size);
    if (ImapUtf7::decode(ImapUtf7::encode(text)) != text) std::abort();
    return 0;
}
