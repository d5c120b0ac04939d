#pragma once
// Stores of subsystems that are not built yet. Each is the least the start-up sequence and
// the close road need; the issue that builds a subsystem replaces its store with the real
// one in a file of its own.
#include <QColor>
#include <QFuture>
#include <QString>
#include <QTimer>
#include <functional>

#include "core/utils/async.h"
#include "core/utils/store.h"

#define WF_PLACEHOLDER_STORE(Name, loadName)                                                                                     \
    class Name : public Store {                                                                                                  \
    public:                                                                                                                      \
        QFuture<void> loadName() { return async::ready(); }                                                                      \
    };


