#pragma once
// libpq as a table of its functions. The module "wrenfold_libpq" (plugins/libpq) links the
// library and hands the table out the first time a PostgreSQL connection is made, so the
// application library does not link libpq, and start-up maps neither it nor what it pulls in
// (LDAP, SASL, GnuTLS). The PostgreSQL code calls libpq through the table (pq().PQexec(...));
// declarations, types and constants still come from libpq-fe.h. Qt resolves OpenSSL the
// same way.
#include <QtPlugin>
#include <libpq-fe.h>

// Every libpq function the application calls.
#define WF_LIBPQ_FUNCTIONS(X) \
    X(PQcancel) X(PQclear) X(PQcmdTuples) X(PQconnectPoll) X(PQconnectStartParams) \
    X(PQconnectdbParams) X(PQconsumeInput) X(PQenterPipelineMode) X(PQerrorMessage) X(PQexec) \
    X(PQexitPipelineMode) X(PQfinish) X(PQflush) X(PQfname) X(PQfreeCancel) X(PQfreemem) X(PQftype) \
    X(PQgetCancel) X(PQgetCopyData) X(PQgetResult) X(PQgetisnull) X(PQgetlength) X(PQgetvalue) \
    X(PQisBusy) X(PQnfields) X(PQntuples) X(PQpipelineStatus) X(PQpipelineSync) X(PQputCopyData) \
    X(PQputCopyEnd) X(PQresultErrorField) X(PQresultErrorMessage) X(PQresultStatus) \
    X(PQsendDescribePrepared) X(PQsendPrepare) X(PQsendQuery) X(PQsendQueryParams) \
    X(PQsetNoticeReceiver) X(PQsetSingleRowMode) X(PQsetnonblocking) X(PQsocket) X(PQstatus)

struct LibpqFunctions {
#define WF_LIBPQ_FIELD(name) decltype(&::name) name = nullptr;
    WF_LIBPQ_FUNCTIONS(WF_LIBPQ_FIELD)
#undef WF_LIBPQ_FIELD
};

// What the module exports.
class LibpqModule {
public:
    virtual ~LibpqModule() = default;
    virtual const LibpqFunctions &functions() const = 0;
};
#define WF_LIBPQ_MODULE_IID "org.wrenfold.LibpqModule/1"
Q_DECLARE_INTERFACE(LibpqModule, WF_LIBPQ_MODULE_IID)

// The table, the module loaded now when it is not yet; throws AppException with the reason
// when it cannot be loaded. Any thread.
const LibpqFunctions &pq();
