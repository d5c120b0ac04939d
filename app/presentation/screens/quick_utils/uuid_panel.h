#pragma once
// The hub's UUID generator: a count slider (1-50, not regenerating), the uppercase and hyphens
// switches (regenerating), Generate, Copy all, and one row per UUID with its copy button.
#include <QStringList>
#include <QWidget>

#include "domain/services/quick_utils/uuid_cidr.h"

class QSlider;
class QLabel;
class QVBoxLayout;
class ToggleSwitch;

namespace QuickUtils {

inline constexpr QRgb kUuidAccent = 0xFF8B5CF6;

class UuidPanel : public QWidget {
    Q_OBJECT
public:
    explicit UuidPanel(QWidget *parent = nullptr);
    const QStringList &uuids() const { return m_uuids; }
    int count() const { return m_count; }
    // Tests: the random source in place of OpenSSL's.
    void setRandomSource(QuickIds::RandomBytes random) { m_random = std::move(random); }
    void generate();

private:
    void rebuildRows();

    int m_count = 1;
    bool m_upper = false;
    bool m_hyphens = true;
    QStringList m_uuids;
    QuickIds::RandomBytes m_random;
    QSlider *m_slider = nullptr;
    QLabel *m_countLabel = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

} // namespace QuickUtils
