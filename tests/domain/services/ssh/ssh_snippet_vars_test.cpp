#include <gtest/gtest.h>

#include "domain/services/ssh/ssh_snippet_vars.h"
#include "support/qt_printers.h"

namespace ssh_snippet_vars_test {

namespace {

TEST(SshSnippetVarsTest, ExtractFindsEachNameOnceInFirstAppearanceOrder) {
    const struct {
        QString command;
        QStringList names;
    } cases[] = {
        {"cp {{ src }} {{dest}} {{src}}", {"src", "dest"}},
        {"echo {{my-var}} {{a.b}} {{}} {{ }}", {}}, // a hyphen, a dot or no name is no placeholder
        {"echo {{Name}} {{name}}", {"Name", "name"}},
        {"{{a}}{{b_2}}{{a}}", {"a", "b_2"}},
        {"echo {{ {{inner}} }}", {"inner"}},
        {"find / -exec ls {} \\;", {}},
        {"{{open", {}},
        {"", {}},
    };
    for (const auto &c : cases) EXPECT_EQ(extractSnippetVars(c.command), c.names) << c.command.toStdString();
}

TEST(SshSnippetVarsTest, ApplyFillsNamesInOrderWithValuesAsTyped) {
    const struct {
        QString command;
        SnippetVarValues values;
        QString result;
    } cases[] = {
        {"cp {{ src }} {{dest}} {{src}}", {{"src", "a b"}, {"dest", "/tmp"}}, "cp a b /tmp a b"},
        {"echo {{my-var}} {{my}}", {{"my", "x"}}, "echo {{my-var}} x"}, // a name is matched whole
        {"echo {{Name}} {{name}}", {{"name", "low"}}, "echo {{Name}} low"},
        {"echo {{a}} {{b}}", {{"a", "{{b}}"}, {"b", "B"}}, "echo B B"}, // a later name inside a value is filled too
        {"echo {{b}} {{a}}", {{"b", "{{a}}"}}, "echo {{a}} {{a}}"},    // a missing name stays
        {"echo {{v}}", {{"v", "\\1 $0 & '\"; rm"}}, "echo \\1 $0 & '\"; rm"},
        {"echo {{v}}", {{"v", ""}}, "echo "},
        {"echo {{ {{v}} }}", {{"v", "x"}}, "echo {{ x }}"},
    };
    for (const auto &c : cases) EXPECT_EQ(applySnippetVars(c.command, c.values), c.result) << c.command.toStdString();
}

} // namespace

} // namespace ssh_snippet_vars_test
