#include "presentation/widgets/styled_label.h"

#include <QLabel>

#include "core/theme/app_theme.h"

QLabel *styledLabel(const QString &text, const QColor &color, int pixelSize, int weight, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    l->setFont(f);
    setLabelColor(l, color);
    return l;
}

void setLabelColor(QLabel *label, const QColor &color) {
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(AppTheme::css(color)));
}
