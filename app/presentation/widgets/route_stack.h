#pragma once
// A stack of pages in one area of the window: the first page stays, pages pushed above it
// cover the area until they are popped. The desktop layout gives every tool screen a stack of
// its own (pages a tool pushes stay inside its tab); the home screen holds the root stack that
// covers the whole window. A pushed page closes itself by emitting backRequested(), closed()
// or closeRequested(); a page without any of them gets a thin bar with a back arrow.
#include <QList>
#include <QPointer>
#include <QStackedWidget>
#include <functional>

class RouteStack : public QStackedWidget {
    Q_OBJECT
public:
    explicit RouteStack(QWidget *first = nullptr, QWidget *parent = nullptr);

    // The first page; set once (tests and hosts that build the first page later).
    void setFirstPage(QWidget *first);
    QWidget *firstPage() const { return m_first; }
    // The page in front.
    QWidget *top() const;
    int depth() const { return int(m_pages.size()) + (m_first ? 1 : 0); }
    bool canPop() const { return !m_pages.isEmpty(); }

    // Covers the area with `page`; `onClosed` runs when it has been popped.
    void push(QWidget *page, std::function<void()> onClosed = {});
    // Removes the top page (never the first one); false when there is none.
    bool pop();
    void popToFirst();

    // The stack that holds `widget` (its nearest ancestor stack), or null.
    static RouteStack *nearest(QWidget *widget);
    // The outermost stack of the window that holds `widget` (the root stack), or null.
    static RouteStack *root(QWidget *widget);
    // Pushes onto the nearest stack of `from`, else the root stack; deletes the page when the
    // window has none.
    static void pushFrom(QWidget *from, QWidget *page, std::function<void()> onClosed = {});

Q_SIGNALS:
    void pagesChanged();

protected:
    // A back request (the platform's Back key) closes the top page and never leaves the stack.
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Entry {
        QPointer<QWidget> frame; // what the stack shows: the page, or its frame with a back bar
        std::function<void()> onClosed;
    };
    QWidget *m_first = nullptr;
    QList<Entry> m_pages;
};
