#pragma once
// The GraphQL client's schema documentation panel (the screen's end drawer) and its one-line
// name prompt.
//
// Explorer: "SCHEMA DOCS" with a close button, a search ("Search types & fields…", trimmed and
// lower-cased, matching type, field and input-field names), then one tile per listed type:
// scalars and "__" types never; root types first, then the rest, each group by name in code
// units (upper case first). A tile starts open for a root type or while a filter is set; its
// body (enum chips, then field rows, or input-field rows when there are no fields) is made when
// it first opens, so a schema of thousands of types lists at once.
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "presentation/screens/graphql_client/graphql_support.h"

class QLineEdit;
class QVBoxLayout;
class CardDialog;

class GraphqlSchemaExplorer : public QWidget {
    Q_OBJECT
public:
    struct Palette {
        QColor fieldName, fieldType, accent, muted, onSurface, surface;
    };
    static Palette paletteFor(bool dark);

    GraphqlSchemaExplorer(GqlSchema schema, bool dark, QWidget *parent = nullptr);

    // The listed types in order, for a filter already trimmed and lower-cased.
    static QList<const GqlType *> visibleTypes(const GqlSchema &schema, const QString &filter);
    // "name(a: Int, b: String!): Type".
    static QString fieldSignature(const GqlField &field);
    static QString kindIcon(const QString &kind);

    QLineEdit *searchField() const { return m_search; }
    const QString &filter() const { return m_filter; }
    // The names of the listed tiles and whether each is open.
    QList<QPair<QString, bool>> tiles() const;
    void setTileOpen(int index, bool open);

Q_SIGNALS:
    void closeRequested();

private:
    static constexpr int kFirstTiles = 40;
    static constexpr int kLaterTiles = 200;
    void rebuild();
    void addTiles(int count);
    QWidget *typeTile(const GqlType &type, bool root);

    GqlSchema m_schema;
    bool m_dark;
    Palette m_palette;
    QLineEdit *m_search;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QString m_filter;
    QList<const GqlType *> m_pending; // listed types without a tile yet
    int m_generation = 0;
};

namespace GqlTextPrompt {
// A card with the title, one field 420 px wide that has the focus at once and shows the hint,
// "Cancel" and a filled button with the action label. `done` gets the text as typed (confirm
// or Enter), or none (Cancel, dismissed). Object names: "gqlPromptDialog", "gqlPromptField",
// "dialogCancel", "dialogConfirm".
CardDialog *ask(QWidget *host, const QString &title, const QString &hint, const QString &confirmLabel,
                std::function<void(std::optional<QString>)> done);
} // namespace GqlTextPrompt
