#pragma once
// A terminal's monitor strip (the local and the SSH terminal): a monitor icon, a horizontally scrollable row of four
// chips (CPU, RAM, Disk, Load in blue, green, amber and violet; label in small text, value in
// bold monospace) and a close button that hides the monitor. It follows its LocalMonitor.
#include <QFrame>
#include <QList>

#include "core/theme/app_theme.h"

class QLabel;

namespace lterm {
class LocalMonitor;
}

class LocalMonitorHeader : public QFrame {
    Q_OBJECT
public:
    LocalMonitorHeader(lterm::LocalMonitor *monitor, const AppTheme::ColorScheme &colors, QWidget *parent = nullptr);
    QStringList shownValues() const;

private:
    void refresh();
    lterm::LocalMonitor *m_monitor;
    QList<QLabel *> m_values;
};
