#pragma once
// The small chip of the query editor's toolbar (read-only switch, transaction mode, commit and
// rollback): a Material icon of 13 px and a bold 10-point label, with a tooltip.
// Active: icon and label in the colour on a 14 % tint of it, bordered at 60 %. Inactive: the
// muted text colour, no fill, a faint outline. Disabled: the muted colour at 35 %, no taps;
// fill and border follow the active flag as above.
// The spec functions below hold the chips' rules; the screen places the chips.
#include <QAbstractButton>
#include <QColor>
#include <QString>

class QueryEditorCore;

class SafetyChip : public QAbstractButton {
    Q_OBJECT
public:
    struct Spec {
        bool active = false;
        QColor color;
        QString icon;
        QString label;
        QString tooltip;
        bool enabled = true;
    };

    explicit SafetyChip(QWidget *parent = nullptr);
    explicit SafetyChip(const Spec &spec, QWidget *parent = nullptr);
    void setSpec(const Spec &spec);
    const Spec &spec() const { return m_spec; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Spec m_spec;
};

namespace SqlEditorChips {

// "Read-Only" in amber, active while the editor is read-only; a tap is core.toggleReadOnly().
SafetyChip::Spec readOnly(const QueryEditorCore &core);
// "Transaction" in the theme's tertiary colour, active while the mode is on, enabled only when
// the engine has manual transactions; a tap is core.toggleTransaction().
SafetyChip::Spec transaction(const QueryEditorCore &core);
// Shown while a transaction is open, always active: "Commit" in green, "Rollback" in the
// theme's error colour.
SafetyChip::Spec commit();
SafetyChip::Spec rollback();
// The badge shown while a transaction is open.
inline const QString txOpenBadge = QStringLiteral("TX OPEN");

} // namespace SqlEditorChips
