#pragma once
// The dark-theme choice, kept under "theme_is_dark" (light until the user picks dark).
#include <QFuture>

#include "core/utils/store.h"

class ThemeProvider : public Store {
    Q_OBJECT
public:
    ThemeProvider(); // reads the stored choice
    bool isDark() const { return m_dark; }
    QFuture<void> toggle();
    void setDark(bool dark);

private:
    void load();
    bool m_dark = false;
};
