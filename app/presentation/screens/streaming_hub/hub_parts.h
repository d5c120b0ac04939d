#pragma once
// What every broker panel of the streaming hub is built from: the console log (LogMixin, shown
// by Console) and the form pieces (field, btn, sectionLabel, statusDot). The hub's own fixed
// texts are not looked up in the string table.
#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <utility>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class QWidget;

namespace StreamingHub {

inline constexpr QRgb kAccent = 0xFF7C3AED;
inline constexpr QRgb kConsoleBackground = 0xFF0D1117;
inline constexpr QRgb kConsoleRed = 0xFFFF6B6B;
inline constexpr QRgb kConsoleGreen = 0xFF4ADE80;
inline constexpr QRgb kDotConnected = 0xFF10B981;
inline constexpr QRgb kDotIdle = 0xFF6B7280;
inline constexpr int kLogLimit = 500;

// The colour of a console line, by how it starts.
QColor lineColor(const QString &line);

// A panel's console lines, oldest first, never more than 500. Lines arrive only while the
// panel is attached to the screen; late results of a panel that is gone are dropped.
class LogMixin {
public:
    void add(const QString &line);
    const QStringList &logs() const { return m_logs; }
    void setAttached(bool attached) { m_attached = attached; }
    bool attached() const { return m_attached; }
    // Called after each added line (the console batches its redraw to the next turn).
    void setListener(std::function<void()> listener) { m_listener = std::move(listener); }
    // Lines added since the listener last took them (the oldest may have gone meanwhile).
    int takeAdded();

private:
    QStringList m_logs;
    bool m_attached = false;
    int m_added = 0;
    std::function<void()> m_listener;
};

// The console of one panel over its log: dark in both themes, the newest line at the bottom,
// held there unless the user scrolled up; one redraw per event-loop turn however many lines came.
class Console : public QFrame {
    Q_OBJECT
public:
    explicit Console(LogMixin &log, QWidget *parent = nullptr);
    bool showsPlaceholder() const;
    QPlainTextEdit *view() const { return m_view; }
    QStringList shownLines() const;
    QColor shownColor(int line) const;
    // The redraws done so far (tests read that a burst costs one).
    int redraws() const { return m_redraws; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void queue();
    void flush();
    void anchorBottom();

    LogMixin &m_log;
    QPlainTextEdit *m_view;
    QLabel *m_placeholder;
    QStackedLayout *m_stack;
    bool m_queued = false;
    int m_redraws = 0;
};

// A labelled single-line field with a filled background; the label sits inside the box.
class FieldBox : public QFrame {
    Q_OBJECT
public:
    FieldBox(const QString &label, bool mono, bool obscure, QWidget *parent = nullptr);
    QLineEdit *edit() const { return m_edit; }
    QString label() const;
    bool mono() const { return m_mono; }
    bool obscure() const { return m_obscure; }
    void setLabel(const QString &label);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    QLabel *m_label;
    QLineEdit *m_edit;
    bool m_mono;
    bool m_obscure;
    bool m_shownDark = false;
};

struct FieldOptions {
    bool mono = true;
    bool obscure = false;
};
// A FieldBox over a new text holder with `text`; `flex` is its stretch in the row it joins.
FieldBox *field(const QString &label, const QString &text = {}, FieldOptions options = {}, QWidget *parent = nullptr);

struct ButtonOptions {
    QColor color = QColor::fromRgba(kAccent);
    bool filled = true;
};
// An action button, the icon before the label; disabled without an action.
QPushButton *btn(const QString &label, const QString &icon, std::function<void()> action, ButtonOptions options = {},
                 QWidget *parent = nullptr);
// A small bold heading in the theme's secondary text colour.
QLabel *sectionLabel(const QString &text, QWidget *parent = nullptr);
// A row of the form added to `into`: the widgets side by side, 8 px apart, each with its stretch.
QHBoxLayout *fieldRow(QBoxLayout *into, std::initializer_list<std::pair<QWidget *, int>> cells);
// The column of a panel's connected section, in a widget of its own (returned in `section`).
QVBoxLayout *sectionColumn(QWidget *&section);

// MQTT's and NATS's connected section: SUBSCRIBE (a name with Subscribe) and PUBLISH (a name,
// the message and Publish); `nameLabel` is "Topic" or "Subject".
struct PubSubFields {
    FieldBox *subscribeName = nullptr;
    FieldBox *publishName = nullptr;
    FieldBox *message = nullptr;
};
QWidget *pubSubSection(const QString &nameLabel, const QString &defaultName, std::function<void()> subscribe,
                       std::function<void()> publish, PubSubFields &fields);

// A small filled circle: green when connected, grey otherwise.
QLabel *statusDot(bool connected, QWidget *parent = nullptr);
void setStatusDot(QLabel *dot, bool connected);

} // namespace StreamingHub
