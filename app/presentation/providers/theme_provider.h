#pragma once
// Minimal theme store until the view-preference stores land: the dark flag only.
#include "core/utils/store.h"

class ThemeProvider : public Store {
    Q_OBJECT
public:
    ThemeProvider();
    bool isDark() const { return m_dark; }
    void setDark(bool dark);

private:
    bool m_dark = false;
};
