#pragma once
// The base of the five broker panels of the streaming hub: each carries its console log
// (LogMixin) and its SSH tunnel choice (TunnelMixin). A panel is attached once the hub holds it
// and detached when it goes; lines that arrive outside that time are dropped.
#include <QFuture>
#include <QWidget>
#include <functional>

#include "presentation/screens/streaming_hub/hub_parts.h"
#include "presentation/screens/streaming_hub/ssh_choice.h"

namespace StreamingHub {

class BrokerPanel : public QWidget {
    Q_OBJECT
public:
    explicit BrokerPanel(TunnelMixin::ProfileSource profiles = {}, QWidget *parent = nullptr);

    LogMixin &log() { return m_log; }
    const LogMixin &log() const { return m_log; }
    TunnelMixin &tunnelChoice() { return *m_tunnelChoice; }
    void add(const QString &line) { m_log.add(line); }

    void attach() { m_log.setAttached(true); }
    bool attached() const { return m_log.attached(); }
    // Releases what the panel holds; the hub calls it before the panel goes.
    virtual void dispose() { m_log.setAttached(false); }

protected:
    // Runs one action as the panel's busy work: `setBusy(true)`, the action, a failure logged as
    // "✖ " + its message, then `setBusy(false)` while the panel is still shown. Never fails.
    QFuture<void> runBusy(std::function<QFuture<void>()> action, std::function<void(bool)> setBusy);

private:
    LogMixin m_log;
    TunnelMixin *m_tunnelChoice;
};

} // namespace StreamingHub
