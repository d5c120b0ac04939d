#pragma once
// The diagram editor's inspector at the right edge (244 logical pixels): "Shape Format" for the
// primary node, "Connector Format" for the selected connector (both when both are set, node
// rows first) and "Diagram" for the document when nothing is selected. It keeps no state: the
// screen rebuilds it after every change, so it always shows the stored values.
//
// Contract:
// - Every control is one undo point through DiagramCommands; selection-wide controls go
//   through `_applyToSel`, size and position reach the primary node only.
// - Steppers have no text entry: plus and minus pass the value moved by the step and limited
//   to the control's range; a stored value outside it is shown as stored.
// - The opacity slider reports every position it passes; each is its own undo point.
// - A none choice of a drop-down (shape, caps) is ignored.
#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "presentation/screens/diagram_editor/diagram_commands.h"

class QVBoxLayout;

// One round colour dot (or a rounded square swatch) with a ring when it is the current value.
class DiagramColorDot : public QAbstractButton {
    Q_OBJECT
public:
    DiagramColorDot(const QColor &fill, int side, double radius, QWidget *parent = nullptr);
    void setRing(double width, const QColor &color);
    void setIconName(const QString &name, const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill, m_ring, m_iconColor;
    double m_radius = 0, m_ringWidth = 1;
    QString m_icon;
};

class DiagramInspector : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 244;
    static constexpr int kMinWindowWidth = 760;

    explicit DiagramInspector(DiagramCommands &commands, QWidget *parent = nullptr);

    // The label dialogs and the view commands belong to the screen.
    std::function<void(const QString &nodeId)> editLabel;
    std::function<void(const QString &edgeId)> editEdgeLabel;

    void rebuild();
    QString title() const { return m_title; }

    // Row builders, public so the floating bars share them.
    static QWidget *_sectionTitle(const QString &title, QWidget *parent);
    static QWidget *_colorRow(std::optional<qint64> current, const std::function<void(std::optional<qint64>)> &changed,
                              bool allowNull, const QList<qint64> &extra, QWidget *parent);
    struct StepperOptions {
        double step = 10, min = -100000, max = 100000;
        int labelWidth = 22;
        std::function<QString(double)> fmt;
    };
    static QWidget *_stepper(const QString &label, const std::function<void(double)> &changed, double value,
                             const StepperOptions &options, QWidget *parent);
    static QWidget *_sliderRow(const std::function<void(double)> &changed, const std::function<QString(double)> &format, double value,
                               QWidget *parent);
    static QWidget *_toggleRow(const QString &label, bool on, const std::function<void(bool)> &changed, QWidget *parent);
    static QWidget *_inspectorBtn(const QString &icon, const QString &label, const std::function<void()> &tap, bool danger,
                                  QWidget *parent);
    static QWidget *_miniBtn(const QString &icon, const QString &tooltip, const std::function<void()> &tap, QWidget *parent);

private:
    void nodeRows(const diagram::Node &primary);
    void edgeRows(const diagram::Edge &edge);
    void _diagramFormat();
    QWidget *_shapeSwitcher(const diagram::Node &primary);
    QWidget *toggleGroup(const QList<std::pair<QString, QString>> &iconsAndTips, const QList<bool> &pressed,
                         const std::function<void(int)> &tap);
    QWidget *labelButton(bool empty, const std::function<void()> &tap);
    void add(QWidget *w) const;
    void gap(int h) const;

    DiagramCommands &m_cmd;
    QString m_shownKey; // what the rows show now
    QVBoxLayout *m_rows = nullptr;
    QString m_title;
};
