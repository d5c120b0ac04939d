#pragma once
// The small pieces of the cloud domains screen: the header icon button, the account tile with
// its animated chosen look, the vendor tile of the add-account dialog and the tip chip.
#include <QColor>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QTimer;
class QVariantAnimation;

// The icon at 17 in the colour on an 8 % tint of it, padding 6, at least 32 × 32.
QPushButton *cloudIconBtn(const QString &icon, const QColor &color, const QString &tooltip, std::function<void()> onPress,
                          QWidget *parent = nullptr);

// One saved account in the sidebar. A tap chooses it, a long press (500 ms) asks to delete it;
// the change between the chosen and the plain look takes 180 ms.
class CloudAccountTile : public QWidget {
    Q_OBJECT
public:
    CloudAccountTile(const QString &name, const QString &type, bool chosen, QWidget *parent = nullptr);
    void setChosen(bool chosen);
    bool isChosen() const { return m_chosen; }
    // How far the look is towards chosen, 0 to 1.
    qreal chosenLook() const { return m_look; }
    static constexpr int kLongPressMs = 500;
    static constexpr int kLookMs = 180;

Q_SIGNALS:
    void tapped();
    void longPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void restyleTitle();

    QString m_type;
    bool m_chosen;
    qreal m_look;
    bool m_longFired = false;
    QTimer *m_press;
    QVariantAnimation *m_animation;
    QLabel *m_title;
};

// A vendor of the add-account dialog: logo box, label and a chevron; a tap runs onTap.
class CloudVendorTile : public QPushButton {
    Q_OBJECT
public:
    CloudVendorTile(const QString &logo, const QString &label, const QColor &color, std::function<void()> onTap,
                    QWidget *parent = nullptr);
};

// One tip: an amber-tinted box with a tips icon and the wrapping text.
QWidget *cloudInfoChip(const QString &tip, QWidget *parent = nullptr);

// The kind's logo letters in a 32 × 32 box tinted with its colour.
QWidget *cloudLogoBox(const QString &logo, const QColor &color, QWidget *parent = nullptr);
