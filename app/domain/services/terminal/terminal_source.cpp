#include "domain/services/terminal/terminal_source.h"

#include "domain/services/terminal/terminal_emulator.h"

bool TerminalSource::sendLine(const QString &text) {
    if (!isLive()) return false;
    write(text.toUtf8() + lineEnd());
    return true;
}

void TerminalSource::wireTerminal() {
    TerminalEmulator *emulator = terminal();
    if (!emulator) return;
    connect(emulator, &TerminalEmulator::outputReady, this, [this](const QByteArray &bytes) { write(bytes); });
    connect(emulator, &TerminalEmulator::sizeChanged, this, [this](int columns, int rows) { resize(columns, rows); });
}

void TerminalSource::receive(const QByteArray &bytes) {
    if (bytes.isEmpty()) return;
    if (TerminalEmulator *emulator = terminal()) emulator->feed(bytes);
    emit dataArrived(bytes);
}

void TerminalSource::reportEnded(const QString &reason) {
    if (m_ended) return;
    m_ended = true;
    m_endReason = reason;
    emit ended(reason);
}

void TerminalSource::reportRestarted() {
    if (!m_ended) return;
    m_ended = false;
    m_endReason.clear();
    emit restarted();
}
