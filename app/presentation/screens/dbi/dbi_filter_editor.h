#pragma once
// The editor of one worksheet filter: the kind that suits the field (or Top-N) and that
// kind's values, bounds or ranking. It touches no database and no store.
//
// - "Terapkan" answers the initial filter with its kind set to the current one and only that
//   kind's members replaced; "Batal", Escape or the dimmed area answer nothing.
// - Texts typed stay while the kind is switched; the checked values are an ordered set that
//   keeps selections the offered list does not show.
// - A range bound that is empty, no number, NaN or infinite is no bound.
//
// Object names for tests: the card "dbiFilterEditor", the chips "dbiFilterKind:<kind>", the
// fields "dbiFilterMin", "dbiFilterMax", "dbiFilterFrom", "dbiFilterTo", "dbiFilterTopN", the
// drop-downs "dbiFilterAgg", "dbiFilterMeasure", the checks "dbiFilterValue", the empty text
// "dbiFilterNoValues", the actions "dialogCancel" and "dialogConfirm".
#include <QFuture>
#include <QList>
#include <QStringList>
#include <optional>

#include "domain/models/dbi_models.h"
#include "presentation/widgets/card_dialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

class _FilterEditorDialog : public CardDialog {
    Q_OBJECT
public:
    static QFuture<std::optional<DbiFilterDef>> ask(QWidget *host, const DbiFilterDef &filter, const QStringList &values,
                                                   const QList<DbiField> &measures);
    _FilterEditorDialog(QWidget *host, DbiFilterDef filter, QStringList values, QList<DbiField> measures);

    // The two kinds offered: the one that suits the data type, then topN.
    static QList<DbiFilterKind> offeredKinds(DbiDataType type);
    static QString kindLabel(DbiFilterKind kind);

    DbiFilterKind currentKind() const { return m_kind; }
    void setKind(DbiFilterKind kind);
    const QStringList &selectedValues() const { return m_selected; }
    // What "Terapkan" answers.
    DbiFilterDef applied() const;

Q_SIGNALS:
    void answered(const std::optional<DbiFilterDef> &filter);

private:
    void showEditor();
    QWidget *pickEditor();
    QWidget *rangeEditor();
    QWidget *dateEditor();
    QWidget *topNEditor();

    DbiFilterDef m_initial;
    QStringList m_values;
    QList<DbiField> m_measures;
    DbiFilterKind m_kind;
    QStringList m_selected;
    DbiAgg m_rankAgg;
    std::optional<QString> m_rankMeasure;

    QList<QPushButton *> m_chips;
    QWidget *m_editors[4] = {};
    QLineEdit *m_min = nullptr;
    QLineEdit *m_max = nullptr;
    QLineEdit *m_from = nullptr;
    QLineEdit *m_to = nullptr;
    QLineEdit *m_topN = nullptr;
    QComboBox *m_agg = nullptr;
    QComboBox *m_measure = nullptr;
};
