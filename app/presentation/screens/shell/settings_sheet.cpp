#include "presentation/screens/shell/settings_sheet.h"

namespace SettingsSheet {
QWidget *show(QWidget *context) {
    Q_UNUSED(context);
    return nullptr;
}
} // namespace SettingsSheet
