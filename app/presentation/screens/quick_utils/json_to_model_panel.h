#pragma once
// The hub's JSON to model generator: the JSON input, the root class name, the language
// (regenerating at once when the input is not blank), Generate, the error box and the output
// box headed "n class · language" with Copy. The rules are JsonModel's.
#include <QWidget>

#include "domain/services/quick_utils/json_to_model.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace QuickUtils {

inline constexpr QRgb kJsonModelAccent = 0xFF10B981;

class JsonToModelPanel : public QWidget {
    Q_OBJECT
public:
    explicit JsonToModelPanel(QWidget *parent = nullptr);
    QPlainTextEdit *input() const { return m_input; }
    QLineEdit *rootName() const { return m_root; }
    QComboBox *language() const { return m_language; }
    const JsonModel::Generated &generated() const { return m_generated; }
    QString header() const;
    void generate();

private:
    QPlainTextEdit *m_input = nullptr;
    QLineEdit *m_root = nullptr;
    QComboBox *m_language = nullptr;
    QLabel *m_error = nullptr;
    QFrame *m_box = nullptr;
    QLabel *m_header = nullptr;
    QLabel *m_output = nullptr;
    JsonModel::Generated m_generated;
};

} // namespace QuickUtils
