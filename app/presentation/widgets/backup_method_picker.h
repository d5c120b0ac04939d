#pragma once
// The control with which backup, export and import screens choose how dumps are made
// (the databases' own programs or the built-in engine), with a dialog for the program paths.
#include <QDialog>
#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "core/theme/app_theme.h"
#include "domain/services/backup/backup_settings.h"

class QBoxLayout;
class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QPushButton;
class QVariantAnimation;

class BackupMethodCard : public QFrame {
    Q_OBJECT
public:
    BackupMethodCard(BackupMethod method, const QString &icon, const QString &title, const QString &subtitle,
                     const AppTheme::ColorScheme &colors, QWidget *parent = nullptr);
    BackupMethod method() const { return m_method; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected, bool animate = true);

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateRadio();
    BackupMethod m_method;
    AppTheme::ColorScheme m_colors;
    bool m_selected = false;
    qreal m_highlight = 0; // 0 plain .. 1 highlighted
    QLabel *m_radio = nullptr;
    QVariantAnimation *m_animation = nullptr;
};

class BackupMethodPicker : public QWidget {
    Q_OBJECT
public:
    using ChangeCallback = std::function<void(BackupMethod)>;

    // The highlight shows the method the host passes in: a host calls setMethod() with the
    // method its callback received. `settings` defaults to BackupSettings::instance().
    BackupMethodPicker(BackupMethod method, ChangeCallback onChanged, const AppTheme::ColorScheme &colors,
                       QWidget *parent = nullptr, BackupSettings *settings = nullptr);

    BackupMethod method() const { return m_method; }
    void setMethod(BackupMethod method);
    // Opens the program-path dialog (as the "Path CLI" link does).
    QDialog *openPathDialog();

protected:
    // Below 360 pixels (the backup screen's form column) the two cards stand one above the
    // other, so their subtitles keep room to wrap.
    void resizeEvent(QResizeEvent *event) override;

private:
    void choose(BackupMethod method);
    void updateHint(bool animate);

    BackupMethod m_method;
    ChangeCallback m_onChanged;
    AppTheme::ColorScheme m_colors;
    BackupSettings *m_settings;
    BackupMethodCard *m_cliCard = nullptr;
    BackupMethodCard *m_nativeCard = nullptr;
    QLabel *m_hintIcon = nullptr;
    QLabel *m_hintText = nullptr;
    QGraphicsOpacityEffect *m_hintOpacity = nullptr;
    QVariantAnimation *m_hintAnimation = nullptr;
    QBoxLayout *m_cards = nullptr;
};

class PathSettingsDialog : public QDialog {
    Q_OBJECT
public:
    PathSettingsDialog(const AppTheme::ColorScheme &colors, BackupSettings &settings, QWidget *parent = nullptr);
    bool detectionFinished() const { return m_detected; }

Q_SIGNALS:
    void detectionDone();
    void saved();

private:
    QLineEdit *pathField(const QString &objectName, const QString &placeholder, const QString &value);
    QWidget *statusRow(QLabel *&value, const QString &objectName);
    void showDetection(const QString &mysqlDump, const QString &pgDump);
    void setStatus(QLabel *label, const QString &detected);
    void save();

    AppTheme::ColorScheme m_colors;
    BackupSettings &m_settings;
    QLineEdit *m_mysqlDump = nullptr;
    QLineEdit *m_pgDump = nullptr;
    QWidget *m_mysqlStatusRow = nullptr;
    QWidget *m_pgStatusRow = nullptr;
    QLabel *m_mysqlStatus = nullptr;
    QLabel *m_pgStatus = nullptr;
    QPushButton *m_save = nullptr;
    bool m_detected = false;
    bool m_saving = false;
};
