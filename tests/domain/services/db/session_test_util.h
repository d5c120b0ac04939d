#pragma once
// Helpers shared by the engine session tests: waiting on futures with a limit and showing
// rows compactly in expectations.
#include <QStringList>

#include "core/utils/row.h"
#include "support/await.h"

namespace sessiontest {

using testawait::await;
using testawait::failureOf;

// "k=v,k=v | k=v,k=v" over the given keys; NULL for null, <absent> for a missing key.
inline QString show(const Rows &rows, const QStringList &keys) {
    QStringList out;
    for (const Row &r : rows) {
        QStringList parts;
        for (const QString &k : keys)
            parts << k + QLatin1Char('=') +
                         (!r.contains(k) ? QStringLiteral("<absent>")
                          : r.isNull(k)  ? QStringLiteral("NULL")
                                         : r.text(k));
        out << parts.join(QLatin1Char(','));
    }
    return out.join(QStringLiteral(" | "));
}

} // namespace sessiontest
