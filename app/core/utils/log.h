#pragma once
// Diagnostic lines carry a bracketed tag, e.g. wfLog("SessionPool") << "evicted" << id;
#include <QDebug>

#define wfLog(tag) qDebug().noquote() << "[" tag "]"
