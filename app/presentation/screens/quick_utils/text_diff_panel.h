#pragma once
// The hub's text diff: two inputs side by side, Compare, the summary (+n green, -n red, a tick
// and "identical" when both are 0) and the rows (added green, removed red on 12 % tints).
// The diff runs in a worker on copies of the texts, so a large pair never freezes the window:
// a second Compare cancels the running one, a busy mark shows meanwhile, and a result lands
// only while the panel is shown (hiding it cancels the run). A pair that differs beyond the
// edit bound shows a note instead of rows.
#include <QAbstractListModel>
#include <QFuture>
#include <QWidget>
#include <atomic>
#include <memory>

#include "domain/services/quick_utils/text_diff.h"

class QFrame;
class QLabel;
class QListView;
class QPlainTextEdit;
class QPushButton;
class BusySpinner;

namespace QuickUtils {

inline constexpr QRgb kDiffAdded = 0xFF22C55E;
inline constexpr QRgb kDiffRemoved = 0xFFEF4444;

class DiffRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setRows(QList<TextDiff::DiffRow> rows);
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<TextDiff::DiffRow> m_rows;
};

class TextDiffPanel : public QWidget {
    Q_OBJECT
public:
    explicit TextDiffPanel(QWidget *parent = nullptr);
    ~TextDiffPanel() override;
    QPlainTextEdit *textA() const { return m_a; }
    QPlainTextEdit *textB() const { return m_b; }
    void compare();
    bool busy() const { return m_running != nullptr; }
    bool shown() const { return m_shown; }
    const TextDiff::DiffResult &result() const { return m_result; }
    // Tests: smaller limits to reach the other path and the bound with small texts.
    void setLimits(TextDiff::DiffLimits limits) { m_limits = limits; }

Q_SIGNALS:
    void compared();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void cancelRunning();
    void land(TextDiff::DiffResult result);

    QPlainTextEdit *m_a = nullptr;
    QPlainTextEdit *m_b = nullptr;
    BusySpinner *m_busy = nullptr;
    QWidget *m_summary = nullptr;
    QLabel *m_plus = nullptr;
    QLabel *m_minus = nullptr;
    QLabel *m_identical = nullptr;
    QLabel *m_tooDifferent = nullptr;
    QListView *m_list = nullptr;
    QFrame *m_rowsBox = nullptr;
    DiffRowsModel *m_model = nullptr;
    std::shared_ptr<std::atomic_bool> m_running;
    TextDiff::DiffResult m_result;
    TextDiff::DiffLimits m_limits;
    bool m_shown = false;
};

} // namespace QuickUtils
