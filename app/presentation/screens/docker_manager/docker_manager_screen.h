#pragma once
// The Docker manager tool: a header with the engine's version, a tab bar and three tabs,
// the Docker file generator, the container monitor and the images. The monitor and images
// tabs live only while shown: leaving one deletes it (the monitor's log follower with it) and
// coming back makes it anew. The generator keeps its typed work across tab changes (hidden,
// it still answers for its unsaved changes).
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <QFuture>
#include <QString>
#include <QStringList>

#include "presentation/screens/docker_manager/docker_generator_tab.h" // generator() converts its QPointer

class QLabel;
class QButtonGroup;
class QVBoxLayout;

class DockerManagerScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QColor kAccent{0x24, 0x96, 0xED};

    explicit DockerManagerScreen(QWidget *parent = nullptr);

    int currentTab() const;
    void showTab(int index);
    QWidget *currentTabWidget() const { return m_current; }
    // The version badge's text once the lookup ended (empty text: nothing shown).
    QString versionText() const;

    DockerGeneratorTab *generator() const { return m_generator; }

Q_SIGNALS:
    void versionLookedUp(const QString &text);

private:
    QWidget *header();
    void styleTabs();
    void lookUpVersion();

    bool m_dark;
    QButtonGroup *m_tabs = nullptr;
    QStringList m_tabIcons;
    QColor m_muted;
    QVBoxLayout *m_tabArea = nullptr;
    QPointer<QWidget> m_current;
    QPointer<DockerGeneratorTab> m_generator;
    QLabel *m_version = nullptr;
};

// The version lookup of the badge: the Engine API when it answers, else `docker --version`.
QFuture<QString> dockerVersionText();
