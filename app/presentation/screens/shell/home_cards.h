#pragma once
// The painted cards of the home pages: a tile with its glyph box and badge at the top and the
// title and subtitle below (core tools, vibe coding, hero cards), a wide row form, and the
// small counters and pills around them.
#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

struct TileSpec {
    enum class Form { tile, wide };
    Form form = Form::tile;
    QString icon;
    QString title;
    QString subtitle; // empty: no subtitle line
    QString badge;    // empty: no badge
    QColor accent;
    bool gradient = false; // filled with a gradient of the accent (white text)
    bool arrow = false;    // wide form: a forward arrow at the end
    int height = 88;
};

class ToolTile : public QWidget {
    Q_OBJECT
public:
    ToolTile(TileSpec spec, std::function<void()> onTap, QWidget *parent = nullptr);
    const TileSpec &spec() const { return m_spec; }
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TileSpec m_spec;
    std::function<void()> m_onTap;
};

// A plain area that reacts to a left click anywhere in it.
class TapArea : public QWidget {
public:
    explicit TapArea(std::function<void()> onTap, QWidget *parent = nullptr);
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onTap;
};

namespace HomeCards {
// A section heading: a short accent bar and the title in small spaced capitals.
QWidget *sectionLabel(const QString &title, QWidget *parent);
// A small rounded pill with a glyph and a text.
QWidget *pill(const QString &icon, const QString &text, const QColor &color, QWidget *parent);
// Runs `refresh` on a later turn of the event loop, once however often it is asked before
// then. Change events (theme, language) arrive while the toolkit walks the widget tree, so a
// rebuild must never delete widgets inside them.
void refreshLater(QObject *context, bool &queued, std::function<void()> refresh);
// A holder whose content is replaced as a whole when the stores change.
QWidget *slot(QWidget *parent);
void replaceSlot(QWidget *slot, QWidget *content);
} // namespace HomeCards
