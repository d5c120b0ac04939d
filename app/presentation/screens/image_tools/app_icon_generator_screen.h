#pragma once
// The app icon generator's page: one source picture turned into the iOS icon set with its
// "Contents.json", the Android launcher icons and three splash pictures, written below a folder
// chosen per run, then that folder shown through UrlLauncher. The image editor pushes it over
// itself; it takes nothing and returns nothing and keeps nothing between visits.
//
// A run writes one file per turn of the event loop on the UI thread, each section reading its
// switch when it starts, so the page stays live; closing the page stops the run before the
// next file and the folder is not opened. Any failure ends the run with "❌ Error: " and the
// failure's text; files already written stay.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;
class ToggleSwitch;

class AppIconGeneratorScreen : public QWidget {
    Q_OBJECT
public:
    explicit AppIconGeneratorScreen(QWidget *parent = nullptr);

    const QStringList &log() const { return m_log; }
    bool isGenerating() const { return m_generating; }
    bool hasSource() const { return !m_sourceImage.isNull(); }

    void pick();
    void generate();

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Run;
    void step(std::shared_ptr<Run> run);
    void writeFile(const QString &path, const QByteArray &bytes);
    void makeFolder(const QString &path);
    void logMsg(const QString &line);
    void refresh();
    void rebuildCard();
    void rebuildSwatches();
    void restyle();

    QByteArray m_sourceBytes;
    QImage m_sourceImage;
    QString m_sourceName;
    bool m_generating = false;
    QStringList m_log;
    bool m_genIos = true;
    bool m_genAndroid = true;
    bool m_genSplash = true;
    QColor m_splashBg = QColor(QRgb(0xFFFFFF));
    bool m_shownDark = false;

    QPushButton *m_card = nullptr;
    QVBoxLayout *m_cardLayout = nullptr;
    ToggleSwitch *m_iosSwitch = nullptr;
    ToggleSwitch *m_androidSwitch = nullptr;
    ToggleSwitch *m_splashSwitch = nullptr;
    QWidget *m_swatchRow = nullptr;
    QList<QPushButton *> m_swatches;
    QPushButton *m_generateButton = nullptr;
    QLabel *m_logBox = nullptr;
};
