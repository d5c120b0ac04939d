#pragma once
// The hub's timestamp converter: the Unix field with its unit badge, the date field, the ten
// zone chips and the grid of eight formats. The rules are Timestamp's; the clock is a seam.
#include <QWidget>
#include <functional>

class QGridLayout;
class QLineEdit;
class QPushButton;
class QHBoxLayout;

namespace QuickUtils {

inline constexpr QRgb kTimestampAccent = 0xFF0EA5E9;

class TimestampPanel : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>; // milliseconds since the epoch
    explicit TimestampPanel(bool dark, Clock clock = {}, QWidget *parent = nullptr);
    QLineEdit *unixField() const { return m_unix; }
    QLineEdit *dateField() const { return m_date; }
    bool millis() const { return m_millis; }
    int zoneIndex() const { return m_zoneIndex; }
    void setNow();
    void toggleUnit();
    void selectZone(int index);
    // Tests: the grid's (label, value) cards as shown.
    QList<QPair<QString, QString>> shownFormats() const;

private:
    void updateDateFromUnix(const QString &text);
    void updateUnixFromDate(const QString &text);
    void redraw();

    Clock m_clock;
    bool m_millis = false;
    int m_zoneIndex = 0;
    QLineEdit *m_unix = nullptr;
    QLineEdit *m_date = nullptr;
    QPushButton *m_badge = nullptr;
    QList<QPushButton *> m_zoneChips;
    QGridLayout *m_grid = nullptr;
    QList<QPair<QString, QString>> m_shown;
};

} // namespace QuickUtils
