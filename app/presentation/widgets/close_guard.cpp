#include "presentation/widgets/close_guard.h"

#include <QPromise>
#include <memory>

#include "core/utils/async.h"

namespace CloseGuards {

CloseGuard *asking(QWidget *widget) {
    auto *guard = qobject_cast<CloseGuard *>(widget);
    return guard && guard->closeNeedsQuestion() ? guard : nullptr;
}

QList<QPointer<QWidget>> asking(QWidget *root, bool withChildren) {
    QList<QPointer<QWidget>> out;
    if (!root) return out;
    if (asking(root)) out << QPointer<QWidget>(root);
    if (withChildren)
        for (QWidget *w : root->findChildren<QWidget *>())
            if (asking(w)) out << QPointer<QWidget>(w);
    return out;
}

namespace {
void askNext(QList<QPointer<QWidget>> left, const std::shared_ptr<QPromise<bool>> &promise) {
    while (!left.isEmpty() && !asking(left.first().data())) left.removeFirst();
    if (left.isEmpty()) {
        promise->addResult(true);
        promise->finish();
        return;
    }
    QWidget *w = left.takeFirst().data();
    const QFuture<bool> answer = asking(w)->confirmClose();
    // Every ending counts: a dismissed question (no value) is staying.
    async::ended(answer).then(w, [answer, left, promise] {
        bool go = false;
        try {
            go = answer.resultCount() > 0 && answer.result();
        } catch (...) {
        }
        if (!go) {
            promise->addResult(false);
            promise->finish();
            return;
        }
        askNext(left, promise);
    });
}
} // namespace

QFuture<bool> confirmAll(const QList<QPointer<QWidget>> &guards) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    askNext(guards, promise);
    return promise->future();
}

} // namespace CloseGuards
