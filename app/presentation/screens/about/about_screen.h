#pragma once
// The about page: name, version, platform, description, key features, the author with
// copyable contact details, the donate card and what the application is built with.
#include <QString>
#include <QWidget>
#include <functional>

class AboutScreen : public QWidget {
    Q_OBJECT
public:
    explicit AboutScreen(std::function<void()> onBack = {}, QWidget *parent = nullptr);

    // The running platform's name as the page shows it ("macOS", "Linux").
    static QString platformName();
    // "Developer Workbench for macOS" in the given language.
    static QString platformSubtitle(const QString &languageCode);
    // The description, a blank line and "🖥 Running on: macOS".
    static QString platformDesc(const QString &languageCode);
    // The contact values shown in the developer section, in order.
    static QStringList contactValues();

    // Puts the text on the clipboard and confirms it with a floating message.
    void copy(const QString &text);
    // The back button: onBack when given, else backRequested() for a host that pushed the page.
    void goBack();

Q_SIGNALS:
    void backRequested();

private:
    std::function<void()> m_onBack;
};
