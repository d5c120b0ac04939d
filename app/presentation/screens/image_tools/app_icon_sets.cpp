#include "presentation/screens/image_tools/app_icon_sets.h"

#include "core/l10n/app_strings.h"
#include "utils/image_codec.h"

#include <QPainter>
#include <cmath>

namespace app_icons {

const QList<IosIcon> &iosIcons() {
    static const QList<IosIcon> icons{
        {"Icon-20@2x.png", 40, "iphone", "2x", "20x20"},
        {"Icon-20@3x.png", 60, "iphone", "3x", "20x20"},
        {"Icon-29@2x.png", 58, "iphone", "2x", "29x29"},
        {"Icon-29@3x.png", 87, "iphone", "3x", "29x29"},
        {"Icon-40@2x.png", 80, "iphone", "2x", "40x40"},
        {"Icon-40@3x.png", 120, "iphone", "3x", "40x40"},
        {"Icon-60@2x.png", 120, "iphone", "2x", "60x60"},
        {"Icon-60@3x.png", 180, "iphone", "3x", "60x60"},
        {"Icon-20.png", 20, "ipad", "1x", "20x20"},
        {"Icon-29.png", 29, "ipad", "1x", "29x29"},
        {"Icon-40.png", 40, "ipad", "1x", "40x40"},
        {"Icon-76.png", 76, "ipad", "1x", "76x76"},
        {"Icon-76@2x.png", 152, "ipad", "2x", "76x76"},
        {"Icon-83.5@2x.png", 167, "ipad", "2x", "83.5x83.5"},
        {"Icon-1024.png", 1024, "ios-marketing", "1x", "1024x1024"},
    };
    return icons;
}

QString iosContentsJson() {
    QStringList objects;
    for (const IosIcon &icon : iosIcons()) {
        objects << QStringLiteral("    {\n"
                                  "      \"filename\" : \"%1\",\n"
                                  "      \"idiom\" : \"%2\",\n"
                                  "      \"scale\" : \"%3\",\n"
                                  "      \"size\" : \"%4\"\n"
                                  "    }")
                       .arg(icon.file, icon.idiom, icon.scale, icon.size);
    }
    return QStringLiteral("{\n  \"images\" : [\n") + objects.join(QStringLiteral(",\n")) +
           QStringLiteral("\n  ],\n"
                          "  \"info\" : {\n"
                          "    \"author\" : \"wrenfold\",\n"
                          "    \"version\" : 1\n"
                          "  }\n"
                          "}");
}

const QList<AndroidDensity> &androidDensities() {
    static const QList<AndroidDensity> densities{
        {"mipmap-mdpi", 48}, {"mipmap-hdpi", 72}, {"mipmap-xhdpi", 96}, {"mipmap-xxhdpi", 144}, {"mipmap-xxxhdpi", 192}};
    return densities;
}

const QList<Splash> &splashes() {
    static const QList<Splash> list{{"splash-portrait-1080x1920.png", 1080, 1920},
                                    {"splash-ios-1242x2688.png", 1242, 2688},
                                    {"splash-square-2048x2048.png", 2048, 2048}};
    return list;
}

QRect splashLogoRect(int width, int height) {
    const double s = std::min(width, height) * 0.4;
    const int side = int(std::lround(s));
    return QRect(int(std::lround((width - s) / 2)), int(std::lround((height - s) / 2)), side, side);
}

const QList<QColor> &splashSwatches() {
    static const QList<QColor> swatches{QColor(QRgb(0xFFFFFF)), QColor(QRgb(0x000000)), QColor(QRgb(0x8B5CF6)), QColor(QRgb(0x0EA5E9)),
                                        QColor(QRgb(0x10B981))};
    return swatches;
}

QImage iconImage(const QImage &source, int side) { return ImageCodec::resizeArea(source, side, side); }

QByteArray resizePng(const QImage &source, int side) { return ImageCodec::encodePng(iconImage(source, side)); }

QImage splashImage(const QImage &source, int width, int height, const QColor &background) {
    QImage canvas(width, height, QImage::Format_ARGB32);
    canvas.fill(QColor(background.red(), background.green(), background.blue(), 255));
    const QRect logo = splashLogoRect(width, height);
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(logo.topLeft(), iconImage(source, logo.width()));
    painter.end();
    return canvas;
}

QByteArray splashPng(const QImage &source, int width, int height, const QColor &background) {
    return ImageCodec::encodePng(splashImage(source, width, height, background));
}

QString sourceCheckLine(QSize size) {
    const int w = size.width(), h = size.height();
    if (w == h && w < 1024)
        return QStringLiteral("⚠ ") + AppStrings::of("appicon_resolution") + QLatin1Char(' ') + QString::number(w) +
               QStringLiteral("px ") + AppStrings::of("appicon_low_res_warn");
    if (w == h)
        return QStringLiteral("✓ ") + AppStrings::of("appicon_source") + QStringLiteral(": %1×%2.").arg(w).arg(h);
    return QStringLiteral("⚠ ") + AppStrings::of("appicon_not_square") + QStringLiteral(" (%1×%2). ").arg(w).arg(h) +
           AppStrings::of("appicon_resize_forced");
}

} // namespace app_icons
