#include "core/theme/app_theme.h"

#include <QApplication>
#include <QStyleFactory>

namespace AppTheme {
QPalette lightTheme() {
    QPalette p;
    p.setColor(QPalette::Window, QColor("#F8FAFC"));
    p.setColor(QPalette::WindowText, QColor("#0F172A"));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, QColor("#0F172A"));
    p.setColor(QPalette::Button, QColor("#FFFFFF"));
    p.setColor(QPalette::ButtonText, QColor("#0F172A"));
    p.setColor(QPalette::Highlight, QColor("#6366F1"));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}
QPalette darkTheme() {
    QPalette p;
    p.setColor(QPalette::Window, QColor("#0B1120"));
    p.setColor(QPalette::WindowText, QColor("#E2E8F0"));
    p.setColor(QPalette::Base, QColor("#0F172A"));
    p.setColor(QPalette::Text, QColor("#E2E8F0"));
    p.setColor(QPalette::Button, QColor("#1E293B"));
    p.setColor(QPalette::ButtonText, QColor("#E2E8F0"));
    p.setColor(QPalette::Highlight, QColor("#818CF8"));
    p.setColor(QPalette::HighlightedText, QColor("#0F172A"));
    return p;
}
void apply(bool dark) {
    if (auto *fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    QApplication::setPalette(dark ? darkTheme() : lightTheme());
}
} // namespace AppTheme
