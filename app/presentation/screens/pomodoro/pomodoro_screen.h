#pragma once
// The pomodoro tool: mode selector, countdown ring, duration chips, the block-distractions
// row, start/pause and stop, and the statistics of a chosen period with its history. Every
// store notification (so every tick) redraws it; the only state of its own is the period,
// "Hari Ini" at every opening. Closing it changes nothing in the store.
#include <QAbstractButton>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "presentation/providers/pomodoro_provider.h"

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

// The countdown ring: 1 − remaining ÷ duration in the mode's colour with round ends, the
// countdown in its centre and the mode's label under it.
class PomodoroRing : public QWidget {
    Q_OBJECT
public:
    explicit PomodoroRing(QWidget *parent = nullptr);
    void display(double progress, const QColor &color, const QString &time, const QString &label);
    double progress() const { return m_progress; }
    const QString &timeText() const { return m_time; }
    const QString &labelText() const { return m_label; }
    QSize sizeHint() const override { return {260, 260}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double m_progress = 0;
    QColor m_color;
    QString m_time, m_label;
};

// A round button drawn by hand (style sheets drop a radius of half the side): a filled circle
// with a border and its icon centred.
class PomodoroRoundButton : public QAbstractButton {
    Q_OBJECT
public:
    PomodoroRoundButton(int side, QWidget *parent = nullptr);
    void setLook(const QColor &fill, const QColor &border);
    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_side;
    QColor m_fill, m_border;
};

class PomodoroScreen : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    // Defaults: the application's store and the current local time.
    explicit PomodoroScreen(PomodoroProvider *provider = nullptr, Clock clock = {}, QWidget *parent = nullptr);

    const QString &period() const { return m_period; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void redraw();
    void rebuildHistory(const QList<PomodoroSession> &kept);
    void _changeState(int mode);
    void _setCustomDuration(int minutes);
    void _startTimer();
    void _pauseTimer();
    void _resetTimer();

    PomodoroProvider &m_provider;
    Clock m_clock;
    QString m_period;
    bool m_shownDark = false;
    QList<QPushButton *> m_modes;
    QList<QVariantAnimation *> m_modeFades;
    int m_shownMode = -1;
    PomodoroRing *m_ring = nullptr;
    QList<QPushButton *> m_chips;
    QPushButton *m_blockRow = nullptr;
    PomodoroRoundButton *m_main = nullptr;
    PomodoroRoundButton *m_stop = nullptr;
    QComboBox *m_periodBox = nullptr;
    QLabel *m_workTotal = nullptr;
    QLabel *m_breakTotal = nullptr;
    QLabel *m_historyHeading = nullptr;
    QWidget *m_historyCard = nullptr;
    QVBoxLayout *m_historyRows = nullptr;
    QString m_lookKey;    // what the chips, the block row and the main button show
    QString m_historyKey; // what the history card shows, to skip rebuilding it on a tick
};
