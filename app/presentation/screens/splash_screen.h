#pragma once
// Minimal splash until the animated one lands: shows the name briefly, then the next screen.
#include <QWidget>
#include <functional>

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    using NextBuilder = std::function<QWidget *()>;
    explicit SplashScreen(NextBuilder next, QWidget *parent = nullptr);

Q_SIGNALS:
    // The screen that replaces the splash.
    void finished(QWidget *next);

private:
    NextBuilder m_next;
};
