#pragma once
// A small tabbed web browser: each tab is its own browsing view (one profile for the whole
// browser), with bookmarks and a history that live only as long as the screen. The home page
// and the search endpoint are options with a search engine's addresses as defaults.
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "domain/services/browser/browser_rules.h"

class BrowsingView;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace browser_screen {

inline const QString kChromeUserAgent = QStringLiteral(
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36");

struct BrowserTab {
    QString title;
    QString url;
    bool isLoading = false;
    int progress = 0;
    BrowsingView *controller = nullptr;
};

enum class SidePanel { none, bookmarks, history };

class ProgressLine;
class AddressPill;

// The addresses are settings with a search engine's as defaults; tests point them at loopback.
struct BrowserOptions {
    QString home = QStringLiteral("https://www.google.com");
    QString search = QStringLiteral("https://www.google.com/search");
    QString storageRoot; // the profile's folder; empty: the application-support folder
};

} // namespace browser_screen

class BrowserScreen : public QWidget {
    Q_OBJECT
public:
    using Options = browser_screen::BrowserOptions;
    explicit BrowserScreen(Options options = {}, QWidget *parent = nullptr);
    ~BrowserScreen() override;

    const QList<browser_screen::BrowserTab> &tabs() const { return m_tabs; }
    int activeIndex() const;
    const browser_screen::BrowserTab *activeTab() const;
    const QList<BrowserBookmark> &bookmarks() const { return m_bookmarks; }
    const QStringList &history() const { return m_history; }
    browser_screen::SidePanel sidePanel() const { return m_sidePanel; }
    QString addressText() const;

    QString normalizeUrl(const QString &input) const;
    void openNewTab(const QString &url = QString());
    void navigate(const QString &input);
    void switchTab(int index);
    void closeTab(int index);
    bool isBookmarked() const;
    void toggleBookmark();
    void setSidePanel(browser_screen::SidePanel panel);

private:
    void buildToolbar(QVBoxLayout *column);
    void connectTab(BrowsingView *view);
    int indexOf(const BrowsingView *view) const;
    void onStarted(BrowsingView *view);
    void onFinished(BrowsingView *view, bool ok);
    void showActive();
    void refresh();
    void refreshTabBar();
    void refreshAddressBar();
    void refreshPanel();

    Options m_options;
    QList<browser_screen::BrowserTab> m_tabs;
    int m_activeIndex = 0;
    QList<BrowserBookmark> m_bookmarks;
    QStringList m_history;
    browser_screen::SidePanel m_sidePanel = browser_screen::SidePanel::none;

    QHBoxLayout *m_chips = nullptr;
    QPushButton *m_reloadButton = nullptr;
    QPushButton *m_starButton = nullptr;
    QPushButton *m_bookmarksButton = nullptr;
    QPushButton *m_historyButton = nullptr;
    QLabel *m_lock = nullptr;
    browser_screen::AddressPill *m_pill = nullptr;
    QLineEdit *m_urlField = nullptr;
    browser_screen::ProgressLine *m_progress = nullptr;
    QWidget *m_panel = nullptr;
    QVBoxLayout *m_panelLayout = nullptr;
    QStackedWidget *m_pages = nullptr;
};
