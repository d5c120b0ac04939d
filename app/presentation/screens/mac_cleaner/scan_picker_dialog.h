#pragma once
// The cleaner's scan picker: every category with a box, grouped, and "Scan N" to scan the
// chosen ones. It opens with all but the three slow categories chosen, whatever was chosen
// before, and answers the chosen ids, or nothing when it is closed another way.
#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "domain/services/cleaner/category.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/dialog_outcome.h"

class QCheckBox;
class QLabel;
class QPushButton;

class _ScanPickerDialog : public CardDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 480;
    static constexpr int kMaxHeight = 640;
    // The ids the picker starts without.
    static const QSet<QString> &slowIds();

    _ScanPickerDialog(QWidget *host, const QList<Category> &categories);
    // Opens a picker over the window of `host`.
    static QFuture<std::optional<QSet<QString>>> ask(QWidget *host, const QList<Category> &categories);

    const QSet<QString> &picked() const { return _picked; }
    QFuture<std::optional<QSet<QString>>> answer() const { return m_outcome.future(); }

    void _toggle(const QString &id);
    void _selectAll();
    void _selectNone();

private:
    void refresh();

    QList<Category> m_categories; // for their ids, names and groups only
    QSet<QString> _picked;
    QList<QPair<QString, QCheckBox *>> m_boxes;
    QLabel *m_count = nullptr;
    QLabel *m_footer = nullptr;
    QPushButton *m_scan = nullptr;
    DialogOutcome<QSet<QString>> m_outcome;
};
