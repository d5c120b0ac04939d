#pragma once
// The one road to an AI chat model: one HTTPS request to the chat API of the configuration's
// kind (Groq and OpenAI chat completions, Anthropic messages, Gemini generateContent), the
// complete answer awaited (no streaming, no retries) and its text returned, cleaned of
// reasoning blocks. Failures are AppException with a readable message.
#include <QFuture>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

#include "domain/models/ai_message.h"
#include "domain/models/ai_provider_config.h"

namespace AiService {

// Sends the messages (those of role system are never sent; the system text is `systemPrompt`,
// or the default one when it is absent or blank). Must be called on a thread with an event
// loop (the UI thread).
QFuture<QString> sendMessage(const AiProviderConfig &config, const QList<AiMessage> &messages,
                             std::optional<QString> systemPrompt = std::nullopt);
// A one-line probe with a 15-second limit; fails with "Koneksi gagal: " + the reason.
QFuture<QString> testConnection(const AiProviderConfig &config);
// Drops <think>/<thinking> blocks, an unclosed one to the end, and what precedes a stray
// closing tag; trims.
QString cleanText(const QString &text);
QString defaultSystemPrompt();
// "[Label status] " + the provider's message, or the first 200 characters of the body.
QString parseError(const QByteArray &body);

// Sends a kind's requests to another address (tests: a loopback server); an empty URL
// restores the provider's public host.
void setBaseUrlForTesting(AiProviderType type, const QUrl &base);
// Limits of one request and of the probe, in milliseconds (tests shorten them).
void setTimeoutsForTesting(int requestMs, int probeMs);

} // namespace AiService
