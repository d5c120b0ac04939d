#pragma once
// The last page of the narrow layout: the bottom-bar tools, theme, menu management, language,
// AI provider and key, tutorials, onboarding replay, backup and sync, about and learning hub.
#include <QFuture>
#include <QWidget>

#include "presentation/widgets/coach_mark_overlay.h"

class QScrollArea;

struct TutorialPickerRow {
    TutorialId id;
    QString title, subtitle, icon;
    QColor color;
};

class NarrowSettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit NarrowSettingsTab(QWidget *parent = nullptr);

    static const QList<TutorialPickerRow> &tutorialRows();
    // The refusal text of a fifth bottom-bar tool, by language code.
    static QString bottomBarLimitMessage(const QString &languageCode);

    // A bottom-bar switch flipped by the user.
    void setSlotEnabled(const QString &slotId, bool on);
    QWidget *openTutorialPicker();
    // A picker row chosen: clears the tutorial's flag, then leads to it.
    void chooseTutorial(TutorialId id);
    // Leads to the screen of a tutorial: a page of the narrow layout (asked through the
    // signals below) or a tool pushed over it.
    void navigateToTutorial(TutorialId id);
    // Clears the onboarding flag and asks the home shell to show the onboarding again.
    void replayOnboarding();

Q_SIGNALS:
    void replayOnboardingRequested();
    void homeTutorialRequested();
    void pageRequested(int page);

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void scheduleRebuild();
    QScrollArea *m_scroll = nullptr;
    bool m_rebuildQueued = false;
};
