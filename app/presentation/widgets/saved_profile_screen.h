#pragma once
// The frame of a screen that lists saved records (the connections list, the SSH host list and
// the account and profile lists after them): a stack whose first page is the list page and
// whose other pages are what the screen opens over it (a form, a session, a hub); the floating
// add button at the list page's lower right; and a new look on a theme or language change.
//
// Who owns what: the screen derives from the frame, lays out its list page (mainPage()), makes
// the add button where it belongs in the tab order and says what it does. The frame owns the
// stack, each page pushed on it (deleted once popped) and the button. A pushed page leaves by
// emitting closed(), backRequested() or closeRequested(); the frame pops it once the signal
// has returned. GUI thread only.
#include <QWidget>
#include <functional>

class QPushButton;
class QStackedLayout;

class SavedProfileScreen : public QWidget {
    Q_OBJECT
public:
    // The page pushed over the list, or null.
    QWidget *currentPage() const;
    void pushPage(QWidget *page);
    // The floating add button, null until the screen makes it.
    QPushButton *addButton() const { return m_add; }

public Q_SLOTS:
    void popPage();

protected:
    // mainName: the object name of the list page.
    explicit SavedProfileScreen(const QString &mainName, QWidget *parent = nullptr);

    QWidget *mainPage() const { return m_main; }
    // Makes the floating add button over the list page; its text is addText().
    QPushButton *makeAddButton(const QString &objectName);
    // Pops the page in front later; for the pages that close through a callback.
    std::function<void()> popLater();

    // The screen's look, and its contents: the frame calls both on a theme or language change.
    virtual void restyle() = 0;
    virtual void rebuild() = 0;
    virtual QString addText() const = 0;
    // The first look, at the end of the screen's construction: restyle() and the add button's.
    void applyStyle();
    void placeAddButton();

    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStackedLayout *m_pages;
    QWidget *m_main;
    QPushButton *m_add = nullptr;
    bool m_dark = false;
    bool m_restyling = false;
};
