#pragma once
// What the broker panels' tests share: a panel shown in the hub (attached), its newest console
// line, a panel pointed at a harness server, and connecting again until a server that is
// (re)starting accepts.
#include <QString>
#include <memory>
#include <utility>

#include "support/await.h"
#include "support/test_env.h"

namespace panelchecks {

template <typename P, typename... Args> std::unique_ptr<P> attached(Args &&...args) {
    auto p = std::make_unique<P>(std::forward<Args>(args)...);
    p->attach();
    return p;
}

template <typename P> QString lastLine(const P &p) { return p.log().logs().value(p.log().logs().size() - 1); }

template <typename P> void pointAt(P &p, const testenv::Server &s) {
    p.hostCtrl()->setText(s.host);
    p.portCtrl()->setText(QString::number(s.port));
}

// Connects `p` again and again (each try at most 10 s) until it is connected, at most `ms`.
template <typename P> bool connectsWithin(P &p, int ms) {
    return testawait::spinUntil([&] {
        testawait::await(p.connectNow(), 10000);
        return p.isConnected();
    }, ms);
}

} // namespace panelchecks
