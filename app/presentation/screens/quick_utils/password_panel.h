#pragma once
// The hub's password generator: length and count sliders, the five set boxes, the strength box
// and the batch of results, each coloured by character class with its own copy button. The
// rules are Passwords'.
#include <QStringList>
#include <QWidget>

#include "domain/services/quick_utils/password_model.h"

class QBoxLayout;
class QCheckBox;
class QLabel;
class QProgressBar;
class QSlider;
class QVBoxLayout;

namespace QuickUtils {

inline constexpr QRgb kPasswordAccent = 0xFF10B981;

class PasswordPanel : public QWidget {
    Q_OBJECT
public:
    explicit PasswordPanel(bool dark, QWidget *parent = nullptr);
    const Passwords::Options &options() const { return m_options; }
    const QStringList &passwords() const { return m_passwords; }
    void setOptions(const Passwords::Options &options);
    void generate();
    // Tests: the strength line, the bar (0..1000), the pool line and each card's number.
    QString strengthText() const;
    int barValue() const;
    QString poolText() const;
    QStringList cardNumbers() const;
    QCheckBox *box(int i) const { return m_boxes[i]; }
    // The rich text of one result, coloured by class.
    static QString colouredHtml(const QString &password, bool dark);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshStrength();
    void rebuildResults();
    void applyLayout();

    bool m_dark;
    Passwords::Options m_options;
    QStringList m_passwords;
    QBoxLayout *m_split = nullptr;
    QWidget *m_settings = nullptr;
    QWidget *m_resultsCol = nullptr;
    QSlider *m_length = nullptr;
    QSlider *m_count = nullptr;
    QLabel *m_lengthValue = nullptr;
    QLabel *m_countValue = nullptr;
    QCheckBox *m_boxes[5] = {};
    QLabel *m_strength = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_pool = nullptr;
    QVBoxLayout *m_cards = nullptr;
    QList<QLabel *> m_numbers;
};

} // namespace QuickUtils
