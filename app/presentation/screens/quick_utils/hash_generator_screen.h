#pragma once
// The hash generator: MD5, SHA-1, SHA-256 and SHA-512 of the typed text, live, each with a copy
// button. Standalone it sits under a title bar; embedded in the hub it is the column alone.
#include <QWidget>

#include "domain/services/quick_utils/digests.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace QuickUtils {

class HashGeneratorScreen : public QWidget {
    Q_OBJECT
public:
    explicit HashGeneratorScreen(bool embedded, QWidget *parent = nullptr);
    bool embedded() const { return m_embedded; }
    QPlainTextEdit *input() const { return m_input; }
    const Digests::All &digests() const { return m_digests; }
    // Tests: the shown text and copy button of a box (0 MD5 .. 3 SHA-512).
    QLabel *valueLabel(int i) const { return m_values[i]; }
    QPushButton *copyButton(int i) const { return m_copies[i]; }

Q_SIGNALS:
    void backRequested();

private:
    void generateHashes();

    bool m_embedded;
    QPlainTextEdit *m_input = nullptr;
    Digests::All m_digests;
    QString m_hashedText;
    QLabel *m_values[4] = {};
    QPushButton *m_copies[4] = {};
};

} // namespace QuickUtils

using QuickUtils::HashGeneratorScreen;
