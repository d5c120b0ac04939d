#pragma once
// libcurl's functions for CurlFunctions (app/platform/curl_api.h), built as a library of its
// own and loaded the first time the application needs curl.
#include <QObject>

#include "platform/curl_api.h"

class CurlTable : public QObject, public CurlModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.wrenfold.CurlModule/1")
    Q_INTERFACES(CurlModule)
public:
    // libcurl's process-wide set-up, once, before any handle is made.
    CurlTable();
    const CurlFunctions &functions() const override { return m_functions; }

private:
    CurlFunctions m_functions;
};
