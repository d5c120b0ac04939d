#pragma once
// Helpers shared by the engine session tests: waiting on futures with a limit and showing
// rows compactly in expectations.
#include <QFuture>
#include <QStringList>
#include <stdexcept>

#include "core/utils/async.h"
#include "core/utils/row.h"

namespace sessiontest {

template <typename T> T await(QFuture<T> f, int timeoutMs = 30000) {
    if (!async::waitFor(f, timeoutMs)) throw std::runtime_error("future did not finish in time");
    return async::take(f);
}

// The message a future failed with; empty when it succeeded.
template <typename T> QString failureOf(QFuture<T> f, int timeoutMs = 30000) {
    if (!async::waitFor(f, timeoutMs)) return QStringLiteral("<did not finish>");
    const auto e = async::errorOf(f);
    return e ? displayMessage(e) : QString();
}

// "k=v,k=v | k=v,k=v" over the given keys; NULL for null, <absent> for a missing key.
inline QString show(const Rows &rows, const QStringList &keys) {
    QStringList out;
    for (const Row &r : rows) {
        QStringList parts;
        for (const QString &k : keys)
            parts << k + QLatin1Char('=') +
                         (!r.contains(k) ? QStringLiteral("<absent>") : r.isNull(k) ? QStringLiteral("NULL") : r.text(k));
        out << parts.join(QLatin1Char(','));
    }
    return out.join(QStringLiteral(" | "));
}

} // namespace sessiontest
