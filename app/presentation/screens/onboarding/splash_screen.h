#pragma once
// The animated start screen: about 3.9 s of orbiting rings and timed status lines, then it
// hands over to the next screen. It waits for nothing and loads nothing.
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

class QSvgRenderer;

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    using NextBuilder = std::function<QWidget *()>;
    explicit SplashScreen(NextBuilder next, QWidget *parent = nullptr);
    ~SplashScreen() override;

    static const QStringList &statusLines();
    static constexpr int kStartDelayMs = 500;
    static constexpr int kStepMs = 480;
    static constexpr int kExitDelayMs = 600;
    static constexpr int kExitFadeMs = 400;

    int statusIndex() const { return m_index; }
    QString statusText() const { return statusLines().at(m_index); }
    bool isDone() const { return m_done; }
    // The progress bar's fill (0 to 1) at this moment, animation included.
    qreal progress() const;

Q_SIGNALS:
    // The screen that replaces the splash; emitted once.
    void finished(QWidget *next);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void step(int line);
    void setIndex(int index);
    void finish();
    qreal now() const;

    NextBuilder m_next;
    QElapsedTimer m_clock;
    QTimer m_frame;
    QSvgRenderer *m_logo;
    int m_index = 0;
    int m_previousIndex = -1;
    qreal m_statusChangedAt = -1e9;
    qreal m_progressFrom = 0, m_progressTo = 0, m_progressChangedAt = 0;
    bool m_done = false;
    qreal m_exitStartedAt = -1;
    bool m_finished = false;
};
