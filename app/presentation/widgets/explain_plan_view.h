#pragma once
// A query execution plan drawn as an indented tree of cards, one per operation, with its
// figures as chips; the operation that costs the most by itself is marked. The view does not
// scroll: hosts put it in a scroll area.
#include "domain/models/explain_node.h"

#include <QColor>
#include <QWidget>
#include <optional>

class ExplainPlanView : public QWidget {
    Q_OBJECT
public:
    ExplainPlanView(ExplainNode root, std::optional<QString> rawJson, QString engineLabel,
                    std::optional<QString> note = std::nullopt, QWidget *parent = nullptr);

    const ExplainNode &root() const { return m_root; }
    const std::optional<QString> &rawJson() const { return m_rawJson; }
    const QString &engineLabel() const { return m_engineLabel; }
    const std::optional<QString> &note() const { return m_note; }

    // The theme roles the view uses.
    struct Colors {
        QColor primary;
        QColor secondary;
        QColor error;
        QColor muted;
        QColor banner;
        QColor outline;
        static Colors current();
    };

    enum class OpIcon { Warning, Bolt, Merge, Sort, Function, Grid, Layers, Dataset };
    struct OpStyle {
        OpIcon icon;
        QColor color;
    };

    // Icon and colour of an operator kind (a node type, access type or block name).
    static OpStyle _opStyle(const QString &text, const Colors &colors);
    // 1.2K, 1.5M, 999, 2.50, -2.0K.
    static QString _fmtNum(double v);
    // Largest self cost of any node of the tree, the root included.
    static double _maxSelfCost(const ExplainNode &root);

private:
    ExplainNode m_root;
    std::optional<QString> m_rawJson;
    QString m_engineLabel;
    std::optional<QString> m_note;
};
