#pragma once
// The CSV viewer twice over one view: the standalone screen (tool id "csv_viewer": its own app
// bar with Back, green) and the hub's panel (a toolbar row above a divider, cyan).
#include <QWidget>

namespace QuickUtils {

class CsvViewerView;

class CsvViewerScreen : public QWidget {
    Q_OBJECT
public:
    explicit CsvViewerScreen(QWidget *parent = nullptr);
    CsvViewerView *view() const { return m_view; }

Q_SIGNALS:
    void backRequested();

private:
    CsvViewerView *m_view = nullptr;
};

class CsvViewerPanel : public QWidget {
    Q_OBJECT
public:
    explicit CsvViewerPanel(QWidget *parent = nullptr);
    CsvViewerView *view() const { return m_view; }

private:
    CsvViewerView *m_view = nullptr;
};

} // namespace QuickUtils

using QuickUtils::CsvViewerScreen;
