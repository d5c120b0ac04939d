#pragma once
// The run log's view: the lines of the workspace's run log painted row by row, oldest at the
// top. However fast lines arrive, it repaints at most once per frame, then scrolls to the newest
// line over 150 ms with an ease-out curve.
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QList>

#include "presentation/screens/code_editor/code_editor_state.h"

class QPropertyAnimation;
class QTimer;

class CodeEditorRunLog : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The lines stay the state's; the view only reads them.
    CodeEditorRunLog(const QList<TermLine> *lines, QWidget *parent = nullptr);

    // The lines changed: the next frame repaints and scrolls to the end.
    void linesChanged();
    void setDark(bool dark);
    int rowHeight() const { return m_rowHeight; }
    // How often the view has painted (the benchmark reads it).
    int paintCount() const { return m_paints; }
    bool framePending() const;

    // The colour of a line by its leading status sign (also the new-project progress log's).
    static QColor lineColor(const QString &text, bool dark);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void frame();
    void updateRange();

    const QList<TermLine> *m_lines;
    QTimer *m_frame;
    QPropertyAnimation *m_scroll;
    QElapsedTimer m_sinceFrame;
    int m_rowHeight = 16;
    // The widest line painted so far: long lines scroll sideways instead of being cut.
    int m_widest = 0;
    int m_paints = 0;
    bool m_dark = false;
};
