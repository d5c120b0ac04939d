#pragma once
// The chat's list of saved sessions (newest first): switch, create and delete. At most 260
// pixels high, the rows scroll inside; every store change redraws it.
#include <QWidget>
#include <functional>

class AiAssistantProvider;
class QVBoxLayout;

class AiSessionsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 260;
    // `collapse` closes the panel (the screen's flag).
    AiSessionsPanel(AiAssistantProvider &store, std::function<void()> collapse, QWidget *parent = nullptr);
    QSize sizeHint() const override;

    // A row's actions, as its taps do them.
    void pick(const QString &sessionId);
    void remove(const QString &sessionId);
    void createNew();

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();

    AiAssistantProvider &m_store;
    std::function<void()> m_collapse;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    bool m_queued = false;
};
