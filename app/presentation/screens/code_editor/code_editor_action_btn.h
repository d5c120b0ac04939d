#pragma once
// The workspace's small icon button: an 18-pixel icon in its colour on a rounded area that tints
// under the pointer, with its tooltip shown above it (the open-project sheet's server rows).
#include <QColor>
#include <QPushButton>
#include <QString>
#include <functional>

class ActionBtn : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kIconSize = 18;

    ActionBtn(const QString &icon, const QString &tooltip, const QColor &color, std::function<void()> onTap,
              QWidget *parent = nullptr);
    const QString &iconName() const { return m_icon; }
    QColor color() const { return m_color; }
    // Where the tooltip's top left corner goes, in global coordinates: centred over the button.
    QPoint tooltipPosition() const;

protected:
    bool event(QEvent *event) override;

private:
    QString m_icon;
    QColor m_color;
};
