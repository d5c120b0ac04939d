#include "presentation/screens/shell/narrow_home.h"

NarrowHome::NarrowHome(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("narrowHome")); }
