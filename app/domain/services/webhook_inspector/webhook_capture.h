#pragma once
// What the webhook inspector keeps of a received request and the texts it makes of one: the
// body as text, the JSON check and its formatted form, the cURL command, the times, and the
// fixed reply the user sets. Plain functions, so the fuzz target reaches them.
#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

struct WebhookHttpRequest;

struct WebhookCapture {
    int id = 0;
    QString method; // as received
    QString path;   // percent-encoding kept
    QString query;  // without "?"
    QString body;   // UTF-8 text, or "<N byte biner>"
    QString remote; // "?" when unknown
    QList<QPair<QString, QString>> headers; // lower-case names, arrival order, repeated ones joined
    QDateTime time;
    int microseconds = 0; // below the millisecond, 0 to 999

    bool isJson() const;
};

// The reply the user sets for requests that are not forwarded.
struct WebhookReplyFields {
    QString status = QStringLiteral("200");
    QString contentType = QStringLiteral("application/json");
    QString body = QStringLiteral("{\"ok\":true}");
};

struct WebhookReply {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
};

namespace WebhookText {
// Strict UTF-8, else "<" + size + " byte biner>".
QString bodyText(const QByteArray &bytes);
QList<QPair<QString, QString>> headerMap(const QList<QPair<QByteArray, QByteArray>> &lines);
// The capture of a read request; `tooLargeNote` replaces the body of one over the limit.
WebhookCapture captureOf(const WebhookHttpRequest &request, int id, const QString &remote, const QDateTime &time, int microseconds,
                         const QString &tooLargeNote);
// Two-space indent and ": "; the text itself when it is no JSON.
QString pretty(const QString &text);
QString asCurl(const WebhookCapture &capture, const QString &portText);
// Single-quoted shell word.
QString shellWord(const QString &text);
QString time(const QDateTime &t);       // HH:mm:ss
QString detailTime(const QDateTime &t, int microseconds); // yyyy-MM-dd HH:mm:ss.zzz, then the microseconds when not zero
quint32 methodColor(const QString &method);
bool isMediaType(const QString &text);
WebhookReply fixedReply(const WebhookReplyFields &fields);
// The port text as the server reads it: a whole number, else 8088.
int portOf(const QString &text);
// A target on one of this machine's addresses (or a loopback/any name) at the server's own port.
bool pointsAtItself(const QUrl &target, int ownPort, const QList<QHostAddress> &localAddresses);
} // namespace WebhookText
