#pragma once
// Defers building a screen to the frame after the wrapper is first placed; until then it is an
// empty box filling the space. A wrapper removed before that never builds its screen.
#include <QPointer>
#include <QWidget>
#include <functional>

class LazyScreen : public QWidget {
    Q_OBJECT
public:
    explicit LazyScreen(std::function<QWidget *()> build, QWidget *parent = nullptr);
    bool isReady() const { return m_child != nullptr; }
    QWidget *child() const { return m_child; }

Q_SIGNALS:
    void backRequested();

private:
    std::function<QWidget *()> m_build;
    QPointer<QWidget> m_child;
};
