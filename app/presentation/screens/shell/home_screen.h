#pragma once
// The top of the home shell. In a compact window it shows one tool, or the explorer or
// terminal of one saved profile; otherwise the desktop layout when it is at least 720 pixels
// wide and the narrow layout below that, chosen again whenever the width crosses 720. The
// layout that is left stays alive, hidden, with its opened tools, session tabs and their
// edits, and comes back as it was when the width crosses back; only replaying the onboarding
// starts fresh ones. It holds the window's root page stack: pages pushed there cover the
// whole window.
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class RouteStack;
class DesktopHome;
class NarrowHome;

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    HomeScreen(std::optional<QString> view, bool compact, std::optional<QString> profileId, QWidget *parent = nullptr);

    const std::optional<QString> &view() const { return m_view; }
    bool compact() const { return m_compact; }
    const std::optional<QString> &profileId() const { return m_profileId; }

    enum class Layout { none, desktop, narrow, compactTool, profileLoader, onboarding };
    Layout layout() const { return m_layout; }
    QWidget *layoutWidget() const { return m_current; }
    // The layout shown (null when the other one or something else is).
    DesktopHome *desktop() const;
    NarrowHome *narrow() const;
    // The layouts built so far, shown or kept hidden.
    DesktopHome *keptDesktop() const;
    NarrowHome *keptNarrow() const;
    RouteStack *rootStack() const { return m_root; }

    static constexpr int kDesktopMinWidth = 720;
    static bool isDesktopWidth(qreal width) { return width >= kDesktopMinWidth; }
    // The 33 tool ids a compact window can show on its own.
    static const QStringList &compactToolIds();

    // Shows the onboarding pages in place of everything; when they end, a fresh layout.
    void replayOnboarding();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void chooseLayout();
    void startOnboarding();
    // Shows `widget` in place of everything else, which is discarded (the kept layouts too).
    void setCurrent(QWidget *widget, Layout layout);
    // Shows a kept layout, building it first when needed; the other one stays hidden.
    void showLayout(Layout layout);
    void discardAll();
    // Going wide: the pages the narrow layout pushed over the whole window close (their edits
    // settled first), so the wide layout is what shows; a declined question keeps them.
    void closeNarrowPages();

    std::optional<QString> m_view;
    bool m_compact;
    std::optional<QString> m_profileId;
    RouteStack *m_root = nullptr;
    bool m_settlingNarrowPages = false;
    QWidget *m_holder = nullptr;
    QWidget *m_current = nullptr;
    QPointer<DesktopHome> m_desktop;
    QPointer<NarrowHome> m_narrow;
    Layout m_layout = Layout::none;
};

// Opens one saved profile in a compact window: a spinner while the saved connections load,
// then the explorer (or, with `ssh`, the terminal) of the profile, or a not-found page.
class ProfileLoaderScreen : public QWidget {
    Q_OBJECT
public:
    ProfileLoaderScreen(QString profileId, bool ssh, QWidget *parent = nullptr);
    enum class State { loading, found, notFound };
    State state() const { return m_state; }
    QWidget *content() const { return m_content; }

private:
    void rebuild();
    QString m_profileId;
    bool m_ssh;
    State m_state = State::loading;
    QWidget *m_content = nullptr;
};
