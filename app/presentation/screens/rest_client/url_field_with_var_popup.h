#pragma once
// The request URL field. While its text holds {{name}} variables it shows, under the field, a
// popup of those variables with their values in the active environment; a row's value can be
// edited and saved back, or added to the active environment when it lacks the variable. The
// popup opens on focus or on typing with focus, stays while hovered or edited, and goes 150 ms
// after the field lost focus or 100 ms after the pointer left it.
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ApiWorkspaceProvider;

class VarPopupRow : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const QString &value)> onSave;
        std::function<void()> onEditStart;
        std::function<void()> onClose;
    };
    VarPopupRow(const QString &name, Callbacks callbacks, QWidget *parent = nullptr);
    // A rebuild: the value shown; a row being edited keeps the user's text.
    void setValue(const QString &value, bool defined);
    void startEdit();
    void save();
    void cancel();

    bool isEditing() const { return m_editing; }
    bool isDefined() const { return m_defined; }
    QLabel *chip() const { return m_chip; }
    QPushButton *valueBox() const { return m_valueBox; }
    QLineEdit *editor() const { return m_editor; }

private:
    void updateView();

    QString m_name;
    QString m_value;
    bool m_defined = false;
    bool m_editing = false;
    Callbacks m_callbacks;
    QLabel *m_chip;
    QPushButton *m_valueBox;
    QWidget *m_editRow;
    QLineEdit *m_editor;
};

class UrlFieldWithVarPopup : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kPopupWidth = 420;
    static constexpr int kFocusLossWaitMs = 150;
    static constexpr int kPointerExitWaitMs = 100;
    explicit UrlFieldWithVarPopup(QWidget *parent = nullptr);
    ~UrlFieldWithVarPopup() override;

    static QStringList extractVarKeys(const QString &url);

    QFrame *popup() const { return m_popup; }
    bool isShown() const { return m_shown; }
    bool isHovering() const { return m_hovering; }
    bool isEditing() const { return m_editing; }
    QLabel *popupEnvLabel() const { return m_envLabel; }
    // The rows in the order shown.
    QList<VarPopupRow *> popupRows() const;
    VarPopupRow *popupRow(const QString &name) const { return m_rows.value(name); }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onUrlChanged();
    void showPopupIfNeeded();
    void buildOverlayEntry();
    void saveValue(const QString &name, const QString &value, bool defined);
    void closePopupFromInteraction();
    void removeOverlay();
    void place();

    ApiWorkspaceProvider &m_store;
    QPointer<QFrame> m_popup;
    QVBoxLayout *m_rowsLayout = nullptr;
    QLabel *m_envLabel = nullptr;
    QHash<QString, VarPopupRow *> m_rows;
    QStringList m_order;
    bool m_shown = false;
    bool m_hovering = false;
    bool m_editing = false;
};
