#pragma once
// The AI chat's full-page preview of an HTML block: the HTML loaded once, with no base address,
// into a confined web view (WebView: its scripts run inside the page and reach nothing else);
// a cover with a spinner until the page has finished, on either outcome; copy and refresh.
#include <QString>
#include <QWidget>

class WebView;

class HtmlPreviewScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSnackMs = 1000;
    explicit HtmlPreviewScreen(const QString &html, QWidget *parent = nullptr);

    const QString &html() const { return m_html; }
    WebView *webView() const { return m_view; }
    bool isLoading() const { return m_loading; }

    void copy();
    void refresh();

Q_SIGNALS:
    // The close button: the page's route stack pops it.
    void closeRequested();
    // Every page-finished callback, after the cover is gone.
    void pageFinished(bool ok);

private:
    void setLoading(bool loading);

    QString m_html;
    WebView *m_view = nullptr;
    QWidget *m_cover = nullptr;
    bool m_loading = true;
};
