#include "presentation/widgets/donate_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/store_registry.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "presentation/providers/locale_provider.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/label.h"

namespace {

const QString kDefaultPage = QStringLiteral("https://saweria.co/korvatin");
const QColor kOrange(0xFF9D2A);
const QColor kDonatePink(0xFF5C7C);

QString languageCode() {
    StoreRegistry *registry = StoreRegistry::current();
    if (!registry) return QStringLiteral("en");
    try {
        return registry->get<LocaleProvider>().languageCode();
    } catch (const std::logic_error &) {
        return QStringLiteral("en");
    }
}

// The card's texts: the string table's when it has them, else these (the table's fixed key
// list does not hold the donate keys).
QString text(const QString &key) {
    static const QHash<QString, QPair<QString, QString>> own = {
        {QStringLiteral("donate_title"), {QStringLiteral("Dukung Pengembangan"), QStringLiteral("Support Development")}},
        {QStringLiteral("donate_sub"),
         {QStringLiteral("Traktir kopi developer via Saweria ☕"), QStringLiteral("Buy the developer a coffee via Saweria ☕")}},
        {QStringLiteral("donate_tooltip"),
         {QStringLiteral("Dukung pengembangan via Saweria"), QStringLiteral("Support development via Saweria")}},
    };
    const QString value = AppStrings::of(key);
    if (value != key) return value;
    const auto pair = own.value(key);
    return languageCode() == QLatin1String("id") ? pair.first : pair.second;
}

} // namespace

QString DonateButton::pageAddress() {
    const QString saved = Preferences::instance().getString(QStringLiteral("donate_url")).value_or(QString()).trimmed();
    return saved.isEmpty() ? kDefaultPage : saved;
}

DonateButton::DonateButton(bool compact, QWidget *parent) : QWidget(parent), m_compact(compact) {
    setObjectName(compact ? QStringLiteral("donatePill") : QStringLiteral("donateCard"));
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    if (compact) {
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(6);
        row->addWidget(Kit::iconLabel(QStringLiteral("favorite"), Qt::white, 13, this));
        auto *label = Kit::label(QStringLiteral("Donate"), Qt::white, 12, 700, this);
        label->setObjectName(QStringLiteral("donateText"));
        row->addWidget(label);
        setToolTip(text(QStringLiteral("donate_tooltip")));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(14);
        auto *box = new QLabel(this);
        box->setFixedSize(42, 42);
        box->setAlignment(Qt::AlignCenter);
        box->setPixmap(MaterialIcons::pixmap(QStringLiteral("favorite"), Qt::white, 22, devicePixelRatioF()));
        box->setStyleSheet(QStringLiteral("background: rgba(255,255,255,51); border-radius: 10px;"));
        row->addWidget(box);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = Kit::label(text(QStringLiteral("donate_title")), Qt::white, 15, 700, this);
        title->setObjectName(QStringLiteral("donateTitle"));
        auto *sub = Kit::label(text(QStringLiteral("donate_sub")), AppTheme::withOpacity(Qt::white, 0.9), 12, 400, this);
        sub->setObjectName(QStringLiteral("donateSub"));
        sub->setWordWrap(true);
        texts->addWidget(title);
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        row->addWidget(Kit::iconLabel(QStringLiteral("open_in_new"), Qt::white, 18, this));
    }
}

void DonateButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, m_compact ? -2 : -4);
    const qreal radius = m_compact ? r.height() / 2 : 16;
    QPainterPath shadow;
    shadow.addRoundedRect(r.translated(0, m_compact ? 2 : 3), radius, radius);
    p.fillPath(shadow, AppTheme::withOpacity(QColor(0xFF7A4D), m_compact ? 0.35 : 0.30));
    QLinearGradient g = m_compact ? QLinearGradient(r.topLeft(), r.topRight()) : QLinearGradient(r.topLeft(), r.bottomRight());
    g.setColorAt(0, kOrange);
    g.setColorAt(1, kDonatePink);
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, g);
    if (underMouse()) p.fillPath(path, QColor(255, 255, 255, 24));
}

void DonateButton::mousePressEvent(QMouseEvent *event) { event->accept(); }

void DonateButton::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
}

void DonateButton::open() {
    const QString address = pageAddress();
    try {
        if (!UrlLauncher::open(QUrl(address))) FloatingMessage::show(this, QStringLiteral("Tidak bisa membuka ") + address);
    } catch (const AppException &e) {
        FloatingMessage::show(this, QStringLiteral("Gagal membuka donasi: ") + displayMessage(e));
    } catch (const std::exception &e) {
        FloatingMessage::show(this, QStringLiteral("Gagal membuka donasi: ") + QString::fromUtf8(e.what()));
    }
}
