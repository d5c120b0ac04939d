#pragma once
// The one road to an AI chat model: one HTTPS POST to the chat API of the configuration's kind
// (Groq and OpenAI chat completions, Anthropic messages, Gemini generateContent), the complete
// answer awaited (no streaming, no retries) and its text returned, cleaned of reasoning blocks.
//
// Hosts are fixed: api.groq.com, api.openai.com, api.anthropic.com and
// generativelanguage.googleapis.com, certificates verified. The key travels only in a header
// ("Authorization: Bearer", "x-api-key", "x-goog-api-key"), never in a URL; redirects are not
// followed (a 3xx fails like any status but 200), so no key header reaches another host; the
// model id is escaped as one path segment. No failure text holds the key.
//
// Time limits: a request has 60 s for the whole answer (a server that sends slowly is cut off
// too), testConnection 15 s for the whole call.
//
// Failures are AppException (text form "Exception: " + message), messages in Indonesian:
//   "API Key belum diset. Silakan atur di Settings → AI Assistant."  (nothing is sent)
//   "[Label status] " + the provider's error message or the first 200 characters of the body
//   "Label: response kosong ...", "...: jawaban terpotong ...", "...: jawaban diblokir ..."
//   "Label: waktu habis menunggu response ...", "Gagal menghubungi Label: " + network error,
//   "Label: format response tidak dikenal"
// with Label one of "Groq", "OpenAI", "Claude", "Gemini".
//
// Threads: call on a thread with an event loop (the UI thread). Each thread keeps one network
// manager, so connections to a provider are reused between calls. Calls are independent and
// may overlap.
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <optional>

#include "domain/models/ai_message.h"
#include "domain/models/ai_provider_config.h"

namespace AiService {

// Sends the messages (those of role system are never sent; the system text is `systemPrompt`,
// or the default one when it is absent or blank).
QFuture<QString> sendMessage(const AiProviderConfig &config, const QList<AiMessage> &messages,
                             std::optional<QString> systemPrompt = std::nullopt);
// A one-line probe with a 15-second limit; fails with "Koneksi gagal: " + the reason.
QFuture<QString> testConnection(const AiProviderConfig &config);
// Drops <think>/<thinking> blocks, an unclosed one to the end, and what precedes a stray
// closing tag; trims.
QString cleanText(const QString &text);
QString defaultSystemPrompt();
// The provider's message of a refused request; for an HTML page its text content (tags,
// scripts and styles dropped, white space folded); else the body; at most 200 characters.
QString parseError(const QByteArray &body);
// The answer text of a response of the kind with this status and body; AppException with the
// messages above when there is none ("[Groq 500] Internal Server Error: …" with the reason
// phrase when one is given and the body is an HTML page).
QString readAnswer(AiProviderType type, int status, const QByteArray &body, const QString &reason = {});

// Redirects: one to the same scheme, host and port is followed (at most 5, the same request and
// key again); one elsewhere is not, and fails naming where it pointed, so the key reaches no
// other host.
constexpr int kMaxRedirects = 5;

// Test seam only, never a setting or an environment variable: either would let the keys be
// sent elsewhere. Sends a kind's requests to another address (a loopback server); an empty URL
// restores the provider's public host.
void setBaseUrlForTesting(AiProviderType type, const QUrl &base);
// Limits of one request and of the probe, in milliseconds.
void setTimeoutsForTesting(int requestMs, int probeMs);
// Certificate authorities trusted beside the system's (a loopback TLS server's own
// certificate); empty: the system's alone.
void setTrustedCertificatesForTesting(const QList<QSslCertificate> &certificates);

} // namespace AiService
