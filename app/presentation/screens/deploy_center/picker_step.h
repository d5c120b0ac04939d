#pragma once
// A picker sheet's step listing: it settles with the sheet as context; a result of an older step
// (the sheet's generation moved on) or one arriving after the sheet is done is dropped, and
// either outcome ends the loading and rebuilds the sheet.
#include <QFuture>
#include <QObject>
#include <QString>
#include <functional>
#include <utility>

#include "presentation/widgets/table_tool_support.h"

namespace DeployPicker {

// The sheet's own fields, by reference: the sheet outlives every listing that settles.
struct StepGuard {
    QObject *sheet;
    const int &generation;
    const bool &done;
    bool &loading;
    QString &error;
    std::function<void()> rebuild;
};

template <typename T, typename Apply>
void loadStep(const StepGuard &g, QFuture<T> future, Apply apply, std::function<QString(const QString &)> errorText) {
    const int gen = g.generation;
    table_tools::onSettled(
        g.sheet, std::move(future),
        [g, gen, apply](const T &value) {
            if (gen != g.generation || g.done) return;
            apply(value);
            g.loading = false;
            g.rebuild();
        },
        [g, gen, errorText](const QString &message) {
            if (gen != g.generation || g.done) return;
            g.error = errorText(message);
            g.loading = false;
            g.rebuild();
        });
}

} // namespace DeployPicker
