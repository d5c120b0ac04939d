#pragma once
// The texts the manager's two file panels share: a string-table entry by key, and a name in
// double quotes as their messages show it.
#include <QString>

#include "core/l10n/app_strings.h"

namespace SftpPanelText {
inline QString s(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }
inline QString quoted(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }
} // namespace SftpPanelText
