#pragma once
// The colour tool twice over one view: the standalone screen (its own app bar, picker column
// always beside the outputs) and the hub's panel (no bar; beside from a width of 500, stacked
// below that). Each keeps its own colour and history for as long as it lives.
#include <QWidget>

namespace QuickUtils {

class ColorPickerView;

class ColorPickerScreen : public QWidget {
    Q_OBJECT
public:
    explicit ColorPickerScreen(QWidget *parent = nullptr);
    ColorPickerView *view() const { return m_view; }

Q_SIGNALS:
    // The back arrow: the host closes the page when it can.
    void backRequested();

protected:
    void changeEvent(QEvent *e) override;

private:
    void build();
    ColorPickerView *m_view = nullptr;
    bool m_shownDark = false;
};

class ColorPickerPanel : public QWidget {
    Q_OBJECT
public:
    explicit ColorPickerPanel(QWidget *parent = nullptr);
    ColorPickerView *view() const { return m_view; }
    static constexpr int kBesideFrom = 500;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    ColorPickerView *m_view = nullptr;
};

} // namespace QuickUtils

using QuickUtils::ColorPickerScreen;
