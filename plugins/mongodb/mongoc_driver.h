#pragma once
// The MongoDB client of MongoDriver (app/domain/services/db/mongodb_driver.h) over libmongoc
// and libbson, built as a library of its own and loaded on the first MongoDB connection.
#include <QObject>

#include "domain/services/db/mongodb_driver.h"

class MongocDriver : public QObject, public MongoDriver {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.wrenfold.MongoDriver/1")
    Q_INTERFACES(MongoDriver)
public:
    // libmongoc's one-time set-up, its own log lines silenced: they could carry addresses.
    MongocDriver();
    std::unique_ptr<MongoConnection> connect(const MongoConnectOptions &options) override;
};
