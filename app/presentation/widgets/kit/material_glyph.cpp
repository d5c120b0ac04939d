#include "presentation/widgets/kit/material_glyph.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

namespace {
// The icons the shared screens and overlays use (codepoints of the Material Icons font).
const QHash<QString, char16_t> &table() {
    static const QHash<QString, char16_t> t{
        {"add", 0xe145},           {"apps", 0xe5c3},           {"arrow_forward", 0xe5c8},
        {"auto_awesome", 0xe65f},  {"bolt", 0xea0b},           {"business", 0xe0af},
        {"check", 0xe5ca},         {"check_circle", 0xe86c},   {"close", 0xe5cd},
        {"cloud_off", 0xe2c1},     {"code", 0xe86f},           {"compare_arrows", 0xe915},
        {"data_object", 0xead3},   {"devices", 0xe1b1},        {"dns", 0xe875},
        {"file_download", 0xe2c4}, {"file_upload", 0xe2c6},    {"filter_alt", 0xef4f},
        {"folder", 0xe2c7},        {"forum", 0xe0bf},          {"http", 0xe902},
        {"key_off", 0xeb84},       {"label", 0xe892},          {"label_outline", 0xe893},
        {"link", 0xe157},          {"lock", 0xe897},           {"lock_outline", 0xe899},
        {"open_in_full", 0xf1ce},  {"phonelink_lock", 0xe0dc}, {"remove", 0xe15b},
        {"rocket_launch", 0xeb9b}, {"save", 0xe161},           {"search", 0xe8b6},
        {"send", 0xe163},          {"share", 0xe80d},          {"storage", 0xe1db},
        {"swap_horiz", 0xe8d4},    {"terminal", 0xeb8e},       {"tune", 0xe429},
        {"visibility", 0xe8f4},    {"visibility_off", 0xe8f5}, {"web_asset", 0xe069},
    };
    return t;
}

QString family() {
    static const QString f = [] {
        const QString wanted = QStringLiteral("Material Icons");
        if (QFontDatabase::families().contains(wanted)) return wanted;
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        const QStringList loaded = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return loaded.isEmpty() ? QString() : loaded.first();
    }();
    return f;
}
} // namespace

namespace MaterialGlyph {
QChar codepoint(const QString &name) {
    QString base = name;
    for (const char *suffix : {"_rounded", "_outlined"})
        if (base.endsWith(QLatin1String(suffix))) base.chop(int(qstrlen(suffix)));
    const auto it = table().constFind(base);
    return it == table().constEnd() ? QChar() : QChar(*it);
}

bool available() { return !family().isEmpty(); }

QFont font(qreal pixelSize) {
    QFont f(family());
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color) {
    const QChar c = codepoint(name);
    const qreal size = qMin(rect.width(), rect.height());
    painter.save();
    painter.setPen(color);
    if (c.isNull() || !available()) {
        // Unknown icon or no font: a small dot keeps the layout readable.
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(rect.center(), size / 5, size / 5);
    } else {
        painter.setFont(font(size));
        painter.drawText(rect, Qt::AlignCenter, QString(c));
    }
    painter.restore();
}

QPixmap pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio) {
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p, QRectF(0, 0, size, size), name, color);
    return pm;
}

QIcon icon(const QString &name, const QColor &color, int size) { return QIcon(pixmap(name, color, size)); }
} // namespace MaterialGlyph
