#pragma once
// The cron builder twice over one view: the standalone screen (its own app bar, editor always
// beside the result) and the hub's panel (no bar; beside from a width of 500, stacked below,
// field rows and runs in 300-high boxes). Each starts from the initial fields.
#include <QWidget>

namespace QuickUtils {

class CronBuilderView;

class CronBuilderScreen : public QWidget {
    Q_OBJECT
public:
    explicit CronBuilderScreen(QWidget *parent = nullptr);
    CronBuilderView *view() const { return m_view; }

Q_SIGNALS:
    void backRequested();

private:
    CronBuilderView *m_view = nullptr;
};

class CronBuilderPanel : public QWidget {
    Q_OBJECT
public:
    explicit CronBuilderPanel(QWidget *parent = nullptr);
    CronBuilderView *view() const { return m_view; }
    static constexpr int kBesideFrom = 500;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    CronBuilderView *m_view = nullptr;
};

} // namespace QuickUtils

using QuickUtils::CronBuilderScreen;
