#pragma once
// Building blocks of the settings sheet and the narrow settings tab: the language pills, a
// tile row, a card and a section label.
#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;

// A small rounded pill: filled with the primary colour and bold while selected.
class LangPill : public QWidget {
    Q_OBJECT
public:
    LangPill(QString label, bool selected, std::function<void()> onTap, QWidget *parent = nullptr);
    const QString &label() const { return m_label; }
    bool isSelected() const { return m_selected; }
    void tap();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_label;
    bool m_selected;
    std::function<void()> m_onTap;
};

namespace SettingsUi {
// "🇮🇩 ID" and "🇺🇸 EN" side by side, switching LocaleProvider.
QWidget *languagePills(QWidget *parent);
// A row: glyph in a tinted box, title over subtitle, then `trailing` (a chevron when null and
// `onTap` is given). The whole row is tappable when `onTap` is given.
QWidget *tile(const QString &icon, const QColor &iconColor, const QString &title, const QString &subtitle,
              std::function<void()> onTap, QWidget *trailing, QWidget *parent);
// A rounded card holding `child`.
QWidget *card(QWidget *child, QWidget *parent);
QWidget *sectionLabel(const QString &text, QWidget *parent);
} // namespace SettingsUi
