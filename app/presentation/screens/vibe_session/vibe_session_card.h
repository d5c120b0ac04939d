#pragma once
// One saved vibe session in the list: its tool, host, folder, ports and usage, the state of its
// live session, and the buttons that launch, preview, copy the ssh line, disconnect and the
// More menu. The card only shows; the list screen does what its actions ask.
#include <QFrame>
#include <QPointer>
#include <functional>
#include <optional>

#include "domain/models/vibe_session_profile.h"

class QPushButton;
class QVariantAnimation;

namespace VibeList {

struct CardActions {
    std::function<void()> launch, edit, remove, duplicate, copyCommand, openPreview;
    std::function<void()> disconnect; // empty unless live
};

struct CardState {
    QString sshLabel;
    bool live = false;
    bool connecting = false;
    bool failed = false;
    std::optional<int> reorderIndex; // set: the card shows its drag handle
};

// The icon and colour of each AI tool.
struct ProviderVisual {
    QString icon;
    QColor color;
    static ProviderVisual of(VibeAiProvider provider);
};

class VibeSessionCard : public QFrame {
    Q_OBJECT
public:
    static constexpr const char *kDragMime = "application/x-wrenfold-vibe-card";

    VibeSessionCard(VibeProfileRef profile, CardState state, CardActions actions, QWidget *parent = nullptr);

    const VibeProfileRef &profile() const { return m_profile; }
    const CardState &state() const { return m_state; }
    QColor statusColor() const;
    QWidget *dragHandle() const { return m_handle; }
    QString badgeText() const; // empty when not live
    // The More menu's entries run as chosen: "edit", "duplicate", "delete".
    void choose(const QString &entry);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void applyLook(qreal hover);

    VibeProfileRef m_profile;
    CardState m_state;
    CardActions m_actions;
    QWidget *m_handle = nullptr;
    QVariantAnimation *m_hover = nullptr;
    QPoint m_pressAt;
};

} // namespace VibeList
