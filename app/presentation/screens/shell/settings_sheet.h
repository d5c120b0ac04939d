#pragma once
// The settings sheet: theme, language, AI provider and key, and the doors to export/import and
// cloud sync. A modal sheet rising from the bottom of the window, 85 % of its height.
#include <QWidget>

namespace SettingsSheet {
// Opens the sheet over the window of `context` and returns at once; returns the sheet.
QWidget *show(QWidget *context);
} // namespace SettingsSheet
