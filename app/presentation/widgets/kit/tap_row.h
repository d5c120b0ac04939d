#pragma once
#include <QWidget>
#include <functional>

namespace Kit {

// A row that acts on a left press released inside it (a drag that leaves the row does not).
class TapRow : public QWidget {
public:
    explicit TapRow(std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onTap;
};

} // namespace Kit
