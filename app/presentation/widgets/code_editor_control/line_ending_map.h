#pragma once
// Keeps the host's line breaks while the editor edits a text whose every break is one "\n"
// (QTextDocument turns "\r\n", a lone "\r" and U+2029 into paragraph breaks). Each break keeps
// the form it came in with; a break typed in the editor takes the form of the host text's
// first break ("\n" when it had none). Offsets convert both ways: a host offset between the
// "\r" and the "\n" of a CRLF maps to the break itself.
#include <QString>
#include <vector>

class LineEndingMap {
public:
    enum class Break : quint8 { Lf, CrLf, Cr, ParagraphSeparator };

    // The editor's form of a host text; the breaks' forms are remembered.
    QString load(const QString &host);
    // Follows an edit of the editor's text from `before` to `after`. The breaks outside the
    // changed span keep their forms; `hint` is where the edit began (from the document's change
    // signal), so a change inside a run of equal characters lands where it happened.
    void follow(const QString &before, const QString &after, int hint);
    // The same for one known edit: at editor offset `position`, after `breaksBefore` breaks,
    // `removed` became `inserted`. Costs the edit's size plus a shift of the later CRLF offsets,
    // never a pass over the text.
    void edit(int position, int breaksBefore, QStringView removed, QStringView inserted);
    // The host's form of a span of the editor's text whose breaks are all new ones.
    QString newToHost(QStringView text) const;
    QString toHost(const QString &text) const;

    int toHost(int offset) const;
    int toEditor(int hostOffset) const;
    // True when every break is "\n": the two forms are the same text.
    bool isIdentity() const { return m_notLf == 0; }
    // Units the host's text has more than the editor's (one per CRLF).
    int hostExtra() const { return int(m_crlfAt.size()); }
    Break newBreak() const { return m_new; }

private:
    void index(const QString &text);

    std::vector<Break> m_breaks;
    std::vector<int> m_crlfAt; // editor offsets of the CRLF breaks, ascending
    Break m_new = Break::Lf;
    qsizetype m_notLf = 0; // breaks whose form is not "\n"
};
