#include "gmime_mail.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
// GIO's headers name a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")
#include <memory>
#include <mutex>

#include "core/utils/app_exception.h"

namespace {
void ensureInit() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

template <typename T> struct Unref {
    void operator()(T *p) const {
        if (p) g_object_unref(p);
    }
};
template <typename T> using Ref = std::unique_ptr<T, Unref<T>>;

QByteArray utf8(const QString &s) { return s.toUtf8(); }

bool sevenBit(const QByteArray &bytes) {
    for (char c : bytes)
        if (uchar(c) >= 0x80) return false;
    return true;
}

// A UTF-8 text part, quoted-printable only when the text is not 7-bit.
GMimeObject *textPart(const char *subtype, const QString &text) {
    GMimeTextPart *part = g_mime_text_part_new_with_subtype(subtype);
    const QByteArray bytes = utf8(text);
    // The UTF-8 bytes as they are (set_text would convert them to a "best" charset).
    Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    Ref<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(GMIME_PART(part), content.get());
    g_mime_text_part_set_charset(part, "utf-8");
    g_mime_part_set_content_encoding(GMIME_PART(part),
                                     sevenBit(bytes) ? GMIME_CONTENT_ENCODING_7BIT : GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    return GMIME_OBJECT(part);
}

GMimeObject *attachmentPart(const MailAttachmentFile &file) {
    const QFileInfo info(file.path);
    const QByteArray type = file.contentType.section(QLatin1Char('/'), 0, 0).toUtf8();
    const QByteArray subtype = file.contentType.section(QLatin1Char('/'), 1).toUtf8();
    GError *error = nullptr;
    GMimeStream *stream = g_mime_stream_fs_open(QFile::encodeName(file.path).constData(), O_RDONLY, 0, &error);
    if (!stream) {
        const QString why = error ? QString::fromUtf8(error->message) : QString();
        if (error) g_error_free(error);
        throw AppException(QStringLiteral("Lampiran tidak bisa dibaca: ") + info.fileName() + QStringLiteral(" (") + why +
                           QLatin1Char(')'));
    }
    GMimePart *part = g_mime_part_new_with_type(type.constData(), subtype.constData());
    Ref<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT));
    g_object_unref(stream);
    g_mime_part_set_content(part, content.get());
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    GMimeContentDisposition *disposition = g_mime_content_disposition_new();
    g_mime_content_disposition_set_disposition(disposition, GMIME_DISPOSITION_ATTACHMENT);
    const QByteArray name = utf8(info.fileName());
    g_mime_param_list_set_parameter(g_mime_content_disposition_get_parameters(disposition), "filename", name.constData());
    g_mime_param_list_set_parameter(g_mime_content_disposition_get_parameters(disposition), "size",
                                    QByteArray::number(info.size()).constData());
    const QByteArray modified = info.lastModified().toString(Qt::RFC2822Date).toUtf8();
    g_mime_param_list_set_parameter(g_mime_content_disposition_get_parameters(disposition), "modification-date",
                                    modified.constData());
    g_mime_object_set_content_disposition(GMIME_OBJECT(part), disposition);
    g_object_unref(disposition);
    return GMIME_OBJECT(part);
}

QString text(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

void addresses(InternetAddressList *list, QStringList &out) {
    if (!list) return;
    for (int i = 0; i < internet_address_list_length(list); ++i) {
        InternetAddress *a = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(a)) out << text(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)));
    }
}

struct Walk {
    MailContent *content;
};

void visit(GMimeObject *, GMimeObject *part, gpointer data) {
    MailContent &c = *static_cast<Walk *>(data)->content;
    if (!GMIME_IS_PART(part)) return;
    GMimeContentType *type = g_mime_object_get_content_type(part);
    const QString mime = type ? text(g_mime_content_type_get_media_type(type)).toLower() + QLatin1Char('/') +
                                    text(g_mime_content_type_get_media_subtype(type)).toLower()
                              : QString();
    if (g_mime_part_is_attachment(GMIME_PART(part))) {
        MailAttachmentInfo info;
        info.fileName = text(g_mime_part_get_filename(GMIME_PART(part)));
        info.contentType = mime;
        if (GMimeContentDisposition *d = g_mime_object_get_content_disposition(part))
            info.size = text(g_mime_content_disposition_get_parameter(d, "size")).toLongLong();
        c.attachments << info;
        return;
    }
    if (!GMIME_IS_TEXT_PART(part)) return;
    if (mime == QLatin1String("text/plain") && c.plainText.isEmpty()) {
        char *t = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
        c.plainText = text(t);
        g_free(t);
    } else if (mime == QLatin1String("text/html") && c.htmlText.isEmpty()) {
        char *t = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
        c.htmlText = text(t);
        g_free(t);
    }
}
} // namespace

void GMimeMail::writeMessage(const MailDraft &draft, const QString &path) {
    ensureInit();
    Ref<GMimeMessage> message(g_mime_message_new(TRUE));
    GMimeObject *root = GMIME_OBJECT(message.get());
    const QByteArray fromName = utf8(draft.fromName.isEmpty() ? draft.fromEmail : draft.fromName);
    const QByteArray fromEmail = utf8(draft.fromEmail);
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, fromName.constData(), fromEmail.constData());
    for (const QString &to : draft.to)
        g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_TO, nullptr, utf8(to).constData());
    for (const QString &cc : draft.cc)
        g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_CC, nullptr, utf8(cc).constData());
    g_mime_message_set_subject(message.get(), utf8(draft.subject).constData(), "utf-8");
    GDateTime *date = g_date_time_new_from_unix_local(draft.date.toSecsSinceEpoch());
    g_mime_message_set_date(message.get(), date);
    g_date_time_unref(date);
    g_mime_message_set_message_id(message.get(), utf8(draft.messageId).constData());
    if (!g_mime_object_get_header(root, "MIME-Version")) g_mime_object_set_header(root, "MIME-Version", "1.0", nullptr);
    if (draft.reply) {
        g_mime_object_set_header(root, "In-Reply-To", utf8(draft.inReplyTo).constData(), nullptr);
        g_mime_object_set_header(root, "References", utf8(draft.references).constData(), nullptr);
    }

    Ref<GMimeObject> body;
    if (draft.reply) {
        GMimeMultipart *mixed = g_mime_multipart_new_with_subtype("mixed");
        Ref<GMimeObject> html(textPart("html", draft.htmlBody));
        g_mime_multipart_add(mixed, html.get());
        body.reset(GMIME_OBJECT(mixed));
    } else {
        GMimeMultipart *alternative = g_mime_multipart_new_with_subtype("alternative");
        Ref<GMimeObject> plain(textPart("plain", draft.plainBody));
        Ref<GMimeObject> html(textPart("html", draft.htmlBody));
        g_mime_multipart_add(alternative, plain.get());
        g_mime_multipart_add(alternative, html.get());
        if (draft.attachments.isEmpty()) {
            body.reset(GMIME_OBJECT(alternative));
        } else {
            GMimeMultipart *mixed = g_mime_multipart_new_with_subtype("mixed");
            g_mime_multipart_add(mixed, GMIME_OBJECT(alternative));
            g_object_unref(alternative);
            body.reset(GMIME_OBJECT(mixed));
        }
    }
    for (const MailAttachmentFile &file : draft.attachments) {
        Ref<GMimeObject> part(attachmentPart(file));
        g_mime_multipart_add(GMIME_MULTIPART(body.get()), part.get());
    }
    g_mime_message_set_mime_part(message.get(), body.get());

    GError *error = nullptr;
    Ref<GMimeStream> out(
        g_mime_stream_fs_open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600, &error));
    if (!out) {
        const QString why = error ? QString::fromUtf8(error->message) : QString();
        if (error) g_error_free(error);
        throw AppException(QStringLiteral("Pesan tidak bisa ditulis: ") + why);
    }
    GMimeFormatOptions *options = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    const ssize_t written = g_mime_object_write_to_stream(root, options, out.get());
    g_mime_format_options_free(options);
    if (written < 0 || g_mime_stream_flush(out.get()) != 0) throw AppException(QStringLiteral("Pesan tidak bisa ditulis."));
}

MailContent GMimeMail::read(const QByteArray &bytes) {
    ensureInit();
    MailContent c;
    Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    Ref<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message) return c;
    c.subject = text(g_mime_message_get_subject(message.get()));
    c.messageId = text(g_mime_message_get_message_id(message.get()));
    GMimeObject *root = GMIME_OBJECT(message.get());
    c.inReplyTo = text(g_mime_object_get_header(root, "In-Reply-To")).trimmed();
    c.references = text(g_mime_object_get_header(root, "References")).trimmed();
    if (InternetAddressList *from = g_mime_message_get_from(message.get()); from && internet_address_list_length(from) > 0) {
        InternetAddress *a = internet_address_list_get_address(from, 0);
        c.fromName = text(internet_address_get_name(a));
        if (INTERNET_ADDRESS_IS_MAILBOX(a)) c.fromEmail = text(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)));
    }
    addresses(g_mime_message_get_to(message.get()), c.to);
    addresses(g_mime_message_get_cc(message.get()), c.cc);
    if (GDateTime *d = g_mime_message_get_date(message.get())) c.date = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(d));
    Walk walk{&c};
    g_mime_message_foreach(message.get(), visit, &walk);
    return c;
}

QString GMimeMail::decodeHeader(const QByteArray &raw) {
    ensureInit();
    char *decoded = g_mime_utils_header_decode_text(nullptr, raw.constData());
    const QString out = text(decoded);
    g_free(decoded);
    return out;
}
