#include "presentation/widgets/kit/styled_label.h"

#include <QLabel>

#include "core/theme/app_theme.h"

QLabel *styledLabel(const QString &text, const QColor &color, int pixelSize, int weight, QWidget *parent) {
    return styleLabel(new QLabel(text, parent), color, pixelSize, weight);
}

void applyLabelStyle(QLabel *label, const QColor &color, int pixelSize, int weight) {
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    label->setFont(f);
    setLabelColor(label, color);
}

void setLabelColor(QLabel *label, const QColor &color) {
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(AppTheme::css(color)));
}
