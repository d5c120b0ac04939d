#pragma once
// The explorer's row of open tabs: tap to show, × to close, right click for the tab menu,
// drag a tab onto another to move it in front of that one.
#include <QScrollArea>

class ExplorerWorkspace;
class QHBoxLayout;

class ExplorerTabBar : public QScrollArea {
    Q_OBJECT
public:
    ExplorerTabBar(ExplorerWorkspace *screen, QWidget *parent);

    static constexpr int kHeight = 38;
    static const char *const kMimeType;

    void refresh();
    // The tab widget at a position (object name "explorerTab"), for tests.
    QWidget *tabAt(int position) const;

private:
    ExplorerWorkspace *m_screen;
    QWidget *m_row;
    QHBoxLayout *m_layout;
    QString m_signature;
};
