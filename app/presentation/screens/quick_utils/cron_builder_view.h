#pragma once
// The cron builder's two columns, shared by the standalone screen and the hub panel: the
// editor (mode chips, one row per field or the typed expression, presets) and the result (the
// expression with copy, its five parts, the description, the next runs). The differences are
// one variant record; the rules are the model's (domain/services/quick_utils/cron_model.h).
// A typed expression that was not copied counts as unsaved work.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include "domain/services/quick_utils/cron_model.h"
#include "presentation/widgets/unsaved_changes.h"

class QBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace QuickUtils {

struct CronPreset {
    QString label, expression;
    const char *key = nullptr; // the panel's string-table key of the label
};

struct CronViewVariant {
    const Cron::CronVariant *model;
    bool panel = false;
    QString modeLabel;            // before the mode chips ("Mode:")
    const char *visualKey, *customKey; // null: fixed "Visual" / "Custom"
    const char *expressionLabelKey, *fieldNoteKey, *presetsKey, *cardTitleKey, *copiedKey;
    const char *cellKeys[5];
    const char *nextRunsKey, *emptyRunsKey;
    const char *allValuesKey, *stepKey, *valueKey, *fromKey, *toKey;
    // Chip labels per field type: a key, or the fixed text where the key is null.
    const char *typeKeys[5];
    QString typeTexts[5];
    QString listHint; // empty: the text of cron_multi_hint
    QString copyTooltip;
    QList<CronPreset> presets;
};
const CronViewVariant &screenCronVariant();
const CronViewVariant &panelCronVariant();

inline constexpr QRgb kCronAccent = 0xFF10B981;

class CronBuilderView : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    explicit CronBuilderView(const CronViewVariant &variant, QWidget *parent = nullptr);

    Cron::CronState &state() { return m_state; }
    const CronViewVariant &variant() const { return m_variant; }
    // The clock of the runs and the times until them (tests fix it).
    void setClock(std::function<QDateTime()> clock);
    void setBeside(bool beside);
    bool beside() const { return m_beside; }
    // Rebuilds the editor and the result from the state.
    void rebuild();
    void setCustomMode(bool custom);
    void applyPreset(const QString &expression);
    void copyExpression();

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

private:
    void buildEditor(QVBoxLayout *col);
    QWidget *fieldRow(int index);
    QWidget *numInput(const QString &label, int value, int lo, int hi, std::function<void(int)> set);
    void refreshResult();
    QString text(const char *key) const;

    const CronViewVariant &m_variant;
    Cron::CronState m_state;
    std::function<QDateTime()> m_clock;
    bool m_beside = true;
    QString m_copied; // the expression last copied
    QBoxLayout *m_outer = nullptr;
    QVBoxLayout *m_editorLayout = nullptr;
    QVBoxLayout *m_resultLayout = nullptr;
    QList<QLabel *> m_pills;
};

} // namespace QuickUtils
