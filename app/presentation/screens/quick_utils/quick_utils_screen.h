#pragma once
// The quick utilities hub: fifteen tools, one shown at a time, listed in a 200-wide sidebar
// (600 and wider) or a scrolling bottom bar. Each tool is built afresh when chosen and
// cross-faded in over 200 ms; the left tool's widget is deleted when the fade ends. Leaving a
// tool that holds unsaved work asks first.
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <array>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QVariantAnimation;

namespace QuickUtils {

enum class QuickTool {
    qr, timestamp, password, colorPicker, cronBuilder, csvViewer, uuid, sqlFormat, cidr, textDiff, jsonModel,
    encoder, regex, hash, jsonFmt
};
inline constexpr int kQuickToolCount = 15;

struct QuickToolRow {
    QuickTool tool;
    const char *label;
    const char *description; // a string-table key (qu_…) or the text itself
    const char *shortLabel;
    QRgb colour;
    const char *icon;        // Material rounded glyph name
    const char *contentKey;
};
const std::array<QuickToolRow, kQuickToolCount> &quickToolTable();
// "_QuickTool.qr" and so on.
QString quickToolName(QuickTool tool);
// The sidebar's description: the key's text, or the text as written.
QString quickToolDescription(const QuickToolRow &row);

class QuickToolEntry;

class QuickUtilsScreen : public QWidget {
    Q_OBJECT
public:
    explicit QuickUtilsScreen(QWidget *parent = nullptr);
    QuickTool selectedTool() const { return m_selected; }
    // The content shown now (the one fading in while a fade runs).
    QWidget *content() const { return m_current; }
    QString contentKey() const;
    bool isNarrow() const { return m_narrow; }
    // Asks first when the shown tool holds unsaved work; selecting the selected tool does nothing.
    void selectTool(QuickTool tool);
    // Tests: ends a running fade at once.
    void finishFade();
    QList<QuickToolEntry *> entries() const { return m_entries; }
    QScrollArea *bottomBar() const { return m_bar; }

Q_SIGNALS:
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showTool(QuickTool tool);
    QWidget *buildContent(QuickTool tool);
    void applyLayout();
    void placeContent();
    // Narrow: scrolls the bottom bar so the chosen tool's entry is in view.
    void scheduleReveal();
    void revealSelected();

    QuickTool m_selected = QuickTool::qr;
    bool m_narrow = false;
    bool m_laidOut = false;
    QBoxLayout *m_body = nullptr;
    QWidget *m_bodyHost = nullptr;
    QWidget *m_contentHost = nullptr;
    QPointer<QWidget> m_current;
    QPointer<QWidget> m_leaving;
    QVariantAnimation *m_fade = nullptr;
    QList<QuickToolEntry *> m_entries;
    QScrollArea *m_bar = nullptr; // the bottom bar, narrow only
};

// One tool in the sidebar or the bottom bar.
class QuickToolEntry : public QWidget {
    Q_OBJECT
public:
    QuickToolEntry(const QuickToolRow &row, bool bottomBar, QWidget *parent = nullptr);
    QuickTool tool() const { return m_row.tool; }
    bool isSelected() const { return m_selected; }
    bool isBottomBar() const { return m_bottom; }
    void setSelected(bool selected);

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void restyle();

    QuickToolRow m_row;
    bool m_bottom;
    bool m_selected = false;
    double m_level = 0;
    QVariantAnimation *m_anim = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_sub = nullptr;
};

} // namespace QuickUtils

using QuickUtils::QuickUtilsScreen;
