#include "presentation/providers/app_values.h"

IntNotifier &commandPaletteNotifier() {
    static IntNotifier n;
    return n;
}
OptionalTextNotifier &pendingSshProfileId() {
    static OptionalTextNotifier n;
    return n;
}
QPointer<QWidget> &appNavigatorKey() {
    static QPointer<QWidget> key;
    return key;
}
