#pragma once
// The hub's CIDR calculator: the input (initially 192.168.1.0/24, calculated once when the
// panel is made), Calculate or Enter, the error box, and one row per result with its copy button.
#include <QWidget>

#include "domain/services/quick_utils/uuid_cidr.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace QuickUtils {

inline constexpr QRgb kCidrAccent = 0xFF0EA5E9;

class CidrPanel : public QWidget {
    Q_OBJECT
public:
    explicit CidrPanel(QWidget *parent = nullptr);
    QLineEdit *input() const { return m_input; }
    const QuickIds::CidrResult &result() const { return m_result; }
    void calculate();

private:
    QLineEdit *m_input = nullptr;
    QLabel *m_error = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QuickIds::CidrResult m_result;
};

} // namespace QuickUtils
