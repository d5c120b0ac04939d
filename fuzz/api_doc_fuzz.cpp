// A saved request from an imported collection: URL, header text, body text and an example
// body, separated by lines of "---". Every writer takes it without throwing; the JSON export
// reads back as the tree it was written from; the YAML holds no character a reader refuses and
// loads with libyaml to that same tree; the cURL text leaves nothing but option letters and
// line continuations outside its quotes.
#include <yaml.h>

#include "domain/services/api_workspace/rest_api_doc_service.h"
#include "fuzz_input.h"
#include "utils/api_doc_generator.h"

namespace {
bool shellSafe(const QString &command) {
    bool quoted = false;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted) {
            if (c == QLatin1Char('\\')) {
                // Either a continuation or the escaped quote of '\''.
                if (i + 1 >= command.size() || (command.at(i + 1) != QLatin1Char('\n') && command.at(i + 1) != QLatin1Char('\''))) return false;
                ++i;
            } else if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char(' ') && c != QLatin1Char('-') &&
                       c != QLatin1Char('_') && c != QLatin1Char('\n')) {
                return false;
            }
        }
    }
    return !quoted;
}

// A node as JSON: a quoted scalar is text; a plain one null, a boolean, a number where it is
// written as JSON writes one, else text (the writer quotes any text that would read otherwise).
Json treeOf(yaml_document_t &doc, yaml_node_t *node) {
    fuzz::require(node != nullptr);
    switch (node->type) {
    case YAML_SCALAR_NODE: {
        const std::string text(reinterpret_cast<const char *>(node->data.scalar.value), node->data.scalar.length);
        if (node->data.scalar.style != YAML_PLAIN_SCALAR_STYLE) return text;
        if (text == "null" || text == "~") return nullptr;
        if (text == "true" || text == "false") return text == "true";
        const Json number = Json::parse(text, nullptr, false);
        if (number.is_number()) return number;
        return text;
    }
    case YAML_SEQUENCE_NODE: {
        Json list = Json::array();
        for (yaml_node_item_t *item = node->data.sequence.items.start; item < node->data.sequence.items.top; ++item)
            list.push_back(treeOf(doc, yaml_document_get_node(&doc, *item)));
        return list;
    }
    case YAML_MAPPING_NODE: {
        Json object = Json::object();
        for (yaml_node_pair_t *pair = node->data.mapping.pairs.start; pair < node->data.mapping.pairs.top; ++pair) {
            const yaml_node_t *key = yaml_document_get_node(&doc, pair->key);
            fuzz::require(key != nullptr && key->type == YAML_SCALAR_NODE);
            const std::string name(reinterpret_cast<const char *>(key->data.scalar.value), key->data.scalar.length);
            fuzz::require(!object.contains(name));
            object[name] = treeOf(doc, yaml_document_get_node(&doc, pair->value));
        }
        return object;
    }
    default: fuzz::require(false);
    }
    return nullptr;
}

Json loadYaml(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    yaml_parser_t parser;
    fuzz::require(yaml_parser_initialize(&parser) == 1);
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()));
    yaml_document_t doc;
    fuzz::require(yaml_parser_load(&parser, &doc) == 1);
    const Json tree = treeOf(doc, yaml_document_get_root_node(&doc));
    yaml_document_delete(&doc);
    yaml_parser_delete(&parser);
    return tree;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QStringList parts = fuzz::textOf(data, size).split(QStringLiteral("\n---\n"));
    ApiRequest r;
    r.id = QStringLiteral("r-1");
    r.name = parts.value(0).left(40);
    r.method = parts.value(0).section(QLatin1Char(' '), 0, 0);
    r.url = parts.value(0);
    r.headers = parts.value(1);
    r.body = parts.value(2);
    r.collectionId = QStringLiteral("c");
    SavedResponse e;
    e.id = QStringLiteral("e-1");
    e.requestId = r.id;
    e.statusCode = 200;
    e.responseBody = parts.value(3);
    ApiCollection c;
    c.id = QStringLiteral("c");
    c.name = r.name;
    const QList<ApiRequest> requests = {r};
    const QList<SavedResponse> examples = {e};

    const Json tree = RestApiDocService::_buildOpenApi(c, examples, requests);
    const auto json = json::parse(RestApiDocService::openApiJson(c, examples, requests));
    fuzz::require(json.has_value() && *json == tree);
    const QString yaml = RestApiDocService::openApiYaml(c, examples, requests);
    for (const QChar ch : yaml) {
        const char16_t u = ch.unicode();
        fuzz::require((u >= 0x20 || u == '\n' || u == '\t') && (u < 0x7F || u > 0x9F) && u != 0x2028 && u != 0x2029);
    }
    fuzz::require(loadYaml(yaml) == tree);
    fuzz::require(shellSafe(RestApiDocService::_curl(r)));
    RestApiDocService::markdown(c, examples, {}, requests);
    RestApiDocService::html(c, examples, {}, requests);
    ApiDocGenerator::generateMarkdown(c, examples, {}, requests);
    ApiDocGenerator::generate(c, examples, {}, requests);
    return 0;
}
