#pragma once
// What the app icon generator writes, without its page: the iOS icon table and its catalogue
// text, the Android densities, the splash sizes and the pictures themselves. Icons are the source
// resampled to an exact square by area averaging (stretched when the source is not square) and
// encoded as PNG with the codec's defaults; the encoders' failures arrive as AppException.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

namespace app_icons {

struct IosIcon {
    QString file;
    int side;
    QString idiom;
    QString scale;
    QString size;
};
// The 15 icons of "AppIcon.appiconset", in catalogue order.
const QList<IosIcon> &iosIcons();
// "Contents.json": LF line ends, two-space indentation, no line feed after the last brace.
QString iosContentsJson();

struct AndroidDensity {
    QString folder;
    int side;
};
const QList<AndroidDensity> &androidDensities();

struct Splash {
    QString file;
    int width;
    int height;
};
const QList<Splash> &splashes();
// The logo's square on a splash: side 0.4 × the shorter side, centred, rounded half away from zero.
QRect splashLogoRect(int width, int height);

// The five background swatches, in row order.
const QList<QColor> &splashSwatches();

QImage iconImage(const QImage &source, int side);
QByteArray resizePng(const QImage &source, int side);
QImage splashImage(const QImage &source, int width, int height, const QColor &background);
QByteArray splashPng(const QImage &source, int width, int height, const QColor &background);

// The check line of a freshly picked source (a warning or a "✓ " line), from the string table.
QString sourceCheckLine(QSize size);

} // namespace app_icons
