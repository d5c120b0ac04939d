#pragma once
// libpq's functions for LibpqFunctions (app/domain/services/db/libpq_api.h), built as a library
// of its own and loaded on the first PostgreSQL connection.
#include <QObject>

#include "domain/services/db/libpq_api.h"

class LibpqTable : public QObject, public LibpqModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.wrenfold.LibpqModule/1")
    Q_INTERFACES(LibpqModule)
public:
    LibpqTable();
    const LibpqFunctions &functions() const override { return m_functions; }

private:
    LibpqFunctions m_functions;
};
