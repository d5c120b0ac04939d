#pragma once
// The home shell. Minimal until the shell lands: names the window and the chosen view.
#include <QWidget>
#include <optional>

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    HomeScreen(std::optional<QString> view, bool compact, std::optional<QString> profileId, QWidget *parent = nullptr);

    const std::optional<QString> &view() const { return m_view; }
    bool compact() const { return m_compact; }

private:
    std::optional<QString> m_view;
    bool m_compact;
    std::optional<QString> m_profileId;
};
