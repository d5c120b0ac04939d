#pragma once
// The three values of a local port forward, asked for in a small dialog. No range check: a
// port that cannot be bound (in use, negative, above 65535) fails when the caller opens the
// forward.
#include <QFuture>
#include <QString>
#include <optional>

class QWidget;

struct PortForwardSpec {
    int localPort = 0; // 0: any free port
    QString remoteHost; // as seen from the SSH server; never empty
    int remotePort = 0;
    bool operator==(const PortForwardSpec &) const = default;
};

namespace PortForwardInput {
// A port field's text, trimmed: decimal digits or "0x" and hexadecimal digits, either after an
// optional "+" or "-"; none for anything else (and for a value beyond an int).
std::optional<int> parsePort(const QString &text);
// What Open does with the three texts: none (the dialog stays open) when a port is no integer
// or the trimmed host is empty.
std::optional<PortForwardSpec> read(const QString &local, const QString &host, const QString &remote);
} // namespace PortForwardInput

// The forward to open, or none when the dialog is cancelled or dismissed.
QFuture<std::optional<PortForwardSpec>> showPortForwardDialog(QWidget *host);
