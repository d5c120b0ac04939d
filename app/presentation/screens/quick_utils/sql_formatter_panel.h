#pragma once
// The hub's SQL formatter: the input, Format, the UPPER switch (read at the next Format, the
// shown result stays) and, once there is a result, its box with Copy.
#include <QWidget>

class QFrame;
class QLabel;
class QPlainTextEdit;
class ToggleSwitch;

namespace QuickUtils {

inline constexpr QRgb kSqlAccent = 0xFFF59E0B;

class SqlFormatterPanel : public QWidget {
    Q_OBJECT
public:
    explicit SqlFormatterPanel(QWidget *parent = nullptr);
    QPlainTextEdit *input() const { return m_input; }
    const QString &result() const { return m_result; }
    void format();

private:
    QPlainTextEdit *m_input = nullptr;
    ToggleSwitch *m_upper = nullptr;
    QFrame *m_box = nullptr;
    QLabel *m_output = nullptr;
    QString m_result;
};

} // namespace QuickUtils
