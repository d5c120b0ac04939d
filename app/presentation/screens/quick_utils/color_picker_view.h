#pragma once
// The colour picker's two columns, shared by the standalone screen and the hub panel: the
// picker (saturation-value square, hue and alpha sliders, preview and HEX field, R, G and B
// sliders) and the outputs (text forms, contrast tiles, tones, history, material swatches and,
// on the screen, the popular palettes). What differs between the two is one variant record.
// All the colour rules are the model's (domain/services/quick_utils/colour_model.h).
#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>
#include <functional>

#include "domain/services/quick_utils/colour_model.h"

class QLabel;
class QLineEdit;
class QBoxLayout;
class QVBoxLayout;

namespace QuickUtils {

struct ColorPickerVariant {
    bool panel = false;
    int pickerWidth = 320;
    int squareHeight = 180;
    int outlineRadius = 10;
    qreal outlineOpacity = 0.20;
    int ringRadius = 9;
    int dotRadius = 5;
    qreal dotOpacity = 0.50;
    QString hueLabel;
    double alphaMax = 1;   // the alpha slider's range: 0..1 or 0..255
    int alphaSteps = 0;    // 0: continuous
    double alphaShown = 100; // the indicator shows alpha × this
    int labelWidth = 20, indicatorWidth = 28, trackHeight = 14, thumbRadius = 8;
    int previewSize = 52;
    bool previewCopies = false;
    const char *formatsHeaderKey = nullptr; // null: the fixed "FORMAT OUTPUT"
    const char *contrastKey, *whiteKey, *blackKey, *sampleKey, *toneKey, *historyKey;
    QString materialHeader;
    int toneSize = 48, toneGap = 4, materialSize = 36;
    bool tooltips = true; // tones and history
    bool palettes = true;
};
const ColorPickerVariant &screenPickerVariant();
const ColorPickerVariant &panelPickerVariant();

inline constexpr QRgb kColorPickerAccent = 0xFFEC4899;

// The saturation-value square; repaints only when hue, saturation or value change.
class SvSquare : public QWidget {
    Q_OBJECT
public:
    SvSquare(const ColorPickerVariant &variant, QWidget *parent = nullptr);
    void setHsv(double hue, double saturation, double value);
    int paintCount() const { return m_paints; }
    std::function<void(double x, double y, double w, double h)> onPick;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    const ColorPickerVariant &m_variant;
    double m_hue = -1, m_sat = -1, m_val = -1;
    int m_paints = 0;
};

// A gradient track with a white thumb; with steps the value moves in that many equal steps.
class GradientTrack : public QWidget {
    Q_OBJECT
public:
    GradientTrack(double maximum, int steps, int height, int thumbRadius, QWidget *parent = nullptr);
    void setStops(const QList<QColor> &stops);
    void setValue(double v);
    double value() const { return m_value; }
    // Moves as a drag to that fraction of the track would, and reports the change.
    void dragTo(double fraction);
    std::function<void(double)> onChange;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    double m_max;
    int m_steps, m_thumb;
    double m_value = 0;
    QList<QColor> m_stops;
};

class ColorPickerView : public QWidget {
    Q_OBJECT
public:
    explicit ColorPickerView(const ColorPickerVariant &variant, QWidget *parent = nullptr);

    Colour::PickerState &state() { return m_state; }
    const ColorPickerVariant &variant() const { return m_variant; }
    // Lays the columns beside (true) or stacked; the panel decides by its width.
    void setBeside(bool beside);
    bool beside() const { return m_beside; }
    // Refreshes every part from the state (the HEX field first, unless an entry is typed).
    void refresh();
    // Puts the text on the clipboard, records the colour and shows the notice for 1 s.
    void copy(const QString &text, const QString &label);

    SvSquare *square() const { return m_square; }
    GradientTrack *track(const QString &name) const;
    QLineEdit *hexField() const { return m_hex; }
    QString indicator(const QString &name) const;
    // Widths of the tiles of one palette row as laid out now.
    QList<int> paletteTileWidths(int row) const;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void buildPicker(QVBoxLayout *col);
    void addSlider(QVBoxLayout *col, const QString &name, const QString &label, double max, int steps,
                   std::function<void(double)> change, bool indicator);
    void rebuildOutputs();
    QWidget *sectionHeader(const QString &text) const;
    QWidget *swatch(const QColor &c, int size, const QString &tooltip, std::function<void()> tap);
    void applyAndRefresh(const QColor &c, Colour::Source source);

    const ColorPickerVariant &m_variant;
    Colour::PickerState m_state;
    bool m_beside = true;
    QWidget *m_pickerColumn = nullptr;
    QWidget *m_outputs = nullptr;
    QVBoxLayout *m_outputLayout = nullptr;
    QBoxLayout *m_outer = nullptr;
    QWidget *m_divider = nullptr;
    QWidget *m_scroll = nullptr;
    SvSquare *m_square = nullptr;
    QLineEdit *m_hex = nullptr;
    QWidget *m_preview = nullptr;
    QMap<QString, GradientTrack *> m_tracks;
    QMap<QString, QLabel *> m_indicators;
    QList<QList<QWidget *>> m_paletteTiles;
};

} // namespace QuickUtils
