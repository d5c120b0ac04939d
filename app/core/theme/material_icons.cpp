#include "core/theme/material_icons.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QRegularExpression>

#include "core/utils/log.h"

namespace {

const QStringList kFontFiles = {
    QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"),
    QStringLiteral("/usr/share/fonts/truetype/material-icons/MaterialIcons-Regular.ttf"),
};
const QStringList kCodepointFiles = {
    QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"),
    QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/codepoints"),
    QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/codepoints"),
};

// Enough to keep the common controls and the painted rows drawn when the name table of the
// package is missing.
const QHash<QString, char32_t> &builtInNames() {
    static const QHash<QString, char32_t> names = {
        {QStringLiteral("add"), 0xe145},
        {QStringLiteral("apps"), 0xe5c3},
        {QStringLiteral("arrow_back"), 0xe5c4},
        {QStringLiteral("arrow_forward"), 0xe5c8},
        {QStringLiteral("auto_awesome"), 0xe65f},
        {QStringLiteral("bolt"), 0xea0b},
        {QStringLiteral("business"), 0xe0af},
        {QStringLiteral("check"), 0xe5ca},
        {QStringLiteral("check_circle"), 0xe86c},
        {QStringLiteral("chevron_right"), 0xe5cc},
        {QStringLiteral("close"), 0xe5cd},
        {QStringLiteral("cloud_off"), 0xe2c1},
        {QStringLiteral("code"), 0xe86f},
        {QStringLiteral("compare_arrows"), 0xe915},
        {QStringLiteral("content_copy"), 0xe14d},
        {QStringLiteral("data_object"), 0xead3},
        {QStringLiteral("delete"), 0xe872},
        {QStringLiteral("devices"), 0xe1b1},
        {QStringLiteral("dns"), 0xe875},
        {QStringLiteral("edit"), 0xe3c9},
        {QStringLiteral("error"), 0xe000},
        {QStringLiteral("file_download"), 0xe2c4},
        {QStringLiteral("file_upload"), 0xe2c6},
        {QStringLiteral("filter_alt"), 0xef4f},
        {QStringLiteral("folder"), 0xe2c7},
        {QStringLiteral("forum"), 0xe0bf},
        {QStringLiteral("home"), 0xe88a},
        {QStringLiteral("http"), 0xe902},
        {QStringLiteral("info"), 0xe88e},
        {QStringLiteral("info_outline"), 0xe88f},
        {QStringLiteral("key_off"), 0xeb84},
        {QStringLiteral("label"), 0xe892},
        {QStringLiteral("label_outline"), 0xe893},
        {QStringLiteral("link"), 0xe157},
        {QStringLiteral("lock"), 0xe897},
        {QStringLiteral("lock_outline"), 0xe899},
        {QStringLiteral("more_vert"), 0xe5d4},
        {QStringLiteral("open_in_full"), 0xf1ce},
        {QStringLiteral("phonelink_lock"), 0xe0dc},
        {QStringLiteral("play_arrow"), 0xe037},
        {QStringLiteral("radio_button_checked"), 0xe837},
        {QStringLiteral("radio_button_unchecked"), 0xe836},
        {QStringLiteral("refresh"), 0xe5d5},
        {QStringLiteral("remove"), 0xe15b},
        {QStringLiteral("rocket_launch"), 0xeb9b},
        {QStringLiteral("save"), 0xe161},
        {QStringLiteral("search"), 0xe8b6},
        {QStringLiteral("send"), 0xe163},
        {QStringLiteral("settings"), 0xe8b8},
        {QStringLiteral("share"), 0xe80d},
        {QStringLiteral("stop"), 0xe047},
        {QStringLiteral("storage"), 0xe1db},
        {QStringLiteral("swap_horiz"), 0xe8d4},
        {QStringLiteral("terminal"), 0xeb8e},
        {QStringLiteral("tune"), 0xe429},
        {QStringLiteral("visibility"), 0xe8f4},
        {QStringLiteral("visibility_off"), 0xe8f5},
        {QStringLiteral("warning"), 0xe002},
        {QStringLiteral("web_asset"), 0xe069},
    };
    return names;
}

struct State {
    QString family; // empty when the font could not be loaded
    QHash<QString, char32_t> names;
};

const State &state() {
    static const State s = [] {
        State st;
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            for (const QString &path : kFontFiles) {
                if (!QFile::exists(path)) continue;
                const int id = QFontDatabase::addApplicationFont(path);
                const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
                if (!families.isEmpty()) {
                    st.family = families.first();
                    break;
                }
            }
        }
        for (const QString &path : kCodepointFiles) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) continue;
            st.names = MaterialIcons::parseCodepoints(f.readAll());
            if (!st.names.isEmpty()) break;
        }
        if (st.family.isEmpty()) wfLog("MaterialIcons") << "icon font not installed";
        if (st.names.isEmpty()) st.names = builtInNames();
        return st;
    }();
    return s;
}

class GlyphIconEngine : public QIconEngine {
public:
    GlyphIconEngine(QString text, QColor color, QString family, int size)
        : m_text(std::move(text)), m_color(color), m_family(std::move(family)), m_size(size) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override {
        QColor c = m_color;
        if (mode == QIcon::Disabled) c.setAlphaF(c.alphaF() * 0.38);
        QFont f(m_family);
        f.setPixelSize(qMax(1, qMin(rect.width(), rect.height())));
        f.setStyleStrategy(QFont::PreferAntialias);
        painter->save();
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->setFont(f);
        painter->setPen(c);
        painter->drawText(rect, Qt::AlignCenter, m_text);
        painter->restore();
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(m_size, m_size)}; }
    QIconEngine *clone() const override { return new GlyphIconEngine(m_text, m_color, m_family, m_size); }
    QString key() const override { return QStringLiteral("wf-glyph"); }
    bool isNull() override { return false; }

private:
    QString m_text;
    QColor m_color;
    QString m_family;
    int m_size;
};

} // namespace

QHash<QString, char32_t> MaterialIcons::parseCodepoints(const QByteArray &text) {
    static const QRegularExpression line(QStringLiteral("^\\s*\"?([a-z0-9_]+)\"?\\s*:?\\s+([0-9a-fA-F]{4,6})\\s*,?\\s*$"),
                                         QRegularExpression::MultilineOption);
    QHash<QString, char32_t> names;
    auto it = line.globalMatch(QString::fromUtf8(text));
    while (it.hasNext()) {
        const auto m = it.next();
        bool ok = false;
        const uint cp = m.captured(2).toUInt(&ok, 16);
        if (ok && cp > 0) names.insert(m.captured(1), char32_t(cp));
    }
    return names;
}

bool MaterialIcons::available() { return !state().family.isEmpty(); }

std::optional<char32_t> MaterialIcons::codePoint(const QString &name) {
    const State &st = state();
    auto it = st.names.constFind(name);
    if (it != st.names.constEnd()) return *it;
    auto b = builtInNames().constFind(name);
    if (b != builtInNames().constEnd()) return *b;
    for (const QLatin1String suffix : {QLatin1String("_rounded"), QLatin1String("_outlined")})
        if (name.endsWith(suffix)) return codePoint(name.chopped(suffix.size()));
    return std::nullopt;
}

QString MaterialIcons::glyph(const QString &name) {
    const auto cp = codePoint(name);
    if (!cp) return {};
    const char32_t c = *cp;
    return QString::fromUcs4(&c, 1);
}

QFont MaterialIcons::font(int pixelSize) {
    QFont f(state().family);
    f.setPixelSize(qMax(1, pixelSize));
    return f;
}

QIcon MaterialIcons::icon(const QString &name, const QColor &color, int size) {
    if (!available()) return {};
    return QIcon(new GlyphIconEngine(glyph(name), color, state().family, size));
}

QPixmap MaterialIcons::pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio) {
    const QIcon i = icon(name, color, size);
    if (i.isNull()) return {};
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    i.paint(&p, QRect(0, 0, size, size));
    return pm;
}

void MaterialIcons::paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color) {
    const qreal size = qMin(rect.width(), rect.height());
    const QString text = glyph(name);
    painter.save();
    if (text.isEmpty() || !available()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(rect.center(), size / 5, size / 5);
    } else {
        QFont f = font(qRound(size));
        f.setStyleStrategy(QFont::PreferAntialias);
        painter.setFont(f);
        painter.setPen(color);
        painter.drawText(rect, Qt::AlignCenter, text);
    }
    painter.restore();
}
