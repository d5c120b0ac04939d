#pragma once
// The encoder and decoder: Base64, URL and JWT tabs over one stack, each tab keeping its texts
// while another is shown. Standalone it has a title bar with the tab bar under the title;
// embedded in the hub the tab bar stands on a strip of its own. The rules are Encoders'.
#include <QWidget>
#include <optional>

#include "utils/json_text.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace QuickUtils {

// Base64 and URL: an input, Encode and Decode, a read-only output.
class EncoderTextTab : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Base64, Url };
    explicit EncoderTextTab(Kind kind, QWidget *parent = nullptr);
    QPlainTextEdit *input() const { return m_input; }
    QPlainTextEdit *output() const { return m_output; }
    void encode();
    void decode();
    void copyOutput();

private:
    Kind m_kind;
    QPlainTextEdit *m_input = nullptr;
    QPlainTextEdit *m_output = nullptr;
};

class JwtTab : public QWidget {
    Q_OBJECT
public:
    explicit JwtTab(QWidget *parent = nullptr);
    QPlainTextEdit *token() const { return m_token; }
    const std::optional<JsonText::Value> &header() const { return m_header; }
    const std::optional<JsonText::Value> &payload() const { return m_payload; }
    const QString &error() const { return m_error; }
    // Tests: the shown texts.
    QString headerText() const;
    QString payloadText() const;
    bool clockLineShown() const;

private:
    void decodeJwt();
    void rebuild();

    QPlainTextEdit *m_token = nullptr;
    std::optional<JsonText::Value> m_header;
    std::optional<JsonText::Value> m_payload;
    QString m_error;
    QString m_decodedToken;
    bool m_decodedOnce = false;
    QVBoxLayout *m_results = nullptr;
    QLabel *m_headerView = nullptr;
    QLabel *m_payloadView = nullptr;
    QWidget *m_clockLine = nullptr;
};

class EncoderDecoderScreen : public QWidget {
    Q_OBJECT
public:
    explicit EncoderDecoderScreen(bool embedded, QWidget *parent = nullptr);
    bool embedded() const { return m_embedded; }
    QTabBar *tabBar() const { return m_tabs; }
    EncoderTextTab *base64Tab() const { return m_base64; }
    EncoderTextTab *urlTab() const { return m_url; }
    JwtTab *jwtTab() const { return m_jwt; }

Q_SIGNALS:
    void backRequested();

private:
    bool m_embedded;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_stack = nullptr;
    EncoderTextTab *m_base64 = nullptr;
    EncoderTextTab *m_url = nullptr;
    JwtTab *m_jwt = nullptr;
};

} // namespace QuickUtils

using QuickUtils::EncoderDecoderScreen;
