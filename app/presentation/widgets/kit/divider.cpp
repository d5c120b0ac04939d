#include "presentation/widgets/kit/divider.h"

#include <QPainter>
#include <QWidget>

#include "core/theme/app_theme.h"

namespace {

// Painted rather than styled, so that a line in the theme's colour follows a change of theme.
class DividerLine : public QWidget {
public:
    DividerLine(const QColor &color, Qt::Orientation orientation, int indent, QWidget *parent)
        : QWidget(parent), m_color(color), m_indent(indent) {
        if (orientation == Qt::Horizontal)
            setFixedHeight(1);
        else
            setFixedWidth(1);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect().adjusted(m_indent, 0, 0, 0), m_color.isValid() ? m_color : AppTheme::colors().outlineVariant);
    }

private:
    QColor m_color;
    int m_indent;
};

} // namespace

namespace Kit {

QWidget *divider(QWidget *parent, const QColor &color, Qt::Orientation orientation, int indent) {
    return new DividerLine(color, orientation, indent, parent);
}

} // namespace Kit
