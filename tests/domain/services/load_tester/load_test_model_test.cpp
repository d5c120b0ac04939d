#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/services/load_tester/load_test_model.h"

namespace load_test_model_test {

using namespace loadtest;

namespace {
ProjectPtr filledProject() {
    auto p = std::make_shared<Project>("Shop", "base = http://h");
    p->varsExpanded = true;
    auto g = std::make_shared<Group>("");
    g->expanded = true;
    auto s = std::make_shared<Step>("Buy", "PATCH");
    s->url.setText("{{base}}/buy");
    s->headers.setText("A: 1\nB: 2");
    s->body.setText("{\"n\": 1}");
    s->extract.setText("id = data.id");
    s->expectStatus.setText("2xx");
    s->contains.setText("done");
    s->expanded = true;
    s->latencies = {1, 2};
    s->ok = 2;
    s->statusCodes = {{200, 2}};
    g->steps << s << std::make_shared<Step>("Weird", "OPTIONS");
    p->groups << g;
    return p;
}
} // namespace

TEST(LoadTestModel, JsonRoundTripKeepsTextsAndDropsFlagsAndCounters) {
    const ProjectPtr p = filledProject();
    const Json j = p->toJson();
    EXPECT_EQ(j.dump(), R"({"name":"Shop","vars":"base = http://h","groups":[{"name":"","steps":[)"
                        R"({"name":"Buy","method":"PATCH","url":"{{base}}/buy","headers":"A: 1\nB: 2","body":"{\"n\": 1}",)"
                        R"("extract":"id = data.id","expect":"2xx","contains":"done"},)"
                        R"({"name":"Weird","method":"OPTIONS","url":"","headers":"","body":"","extract":"","expect":"","contains":""}]}]})");
    const ProjectPtr back = Project::fromJson(j);
    EXPECT_EQ(back->toJson(), j);
    EXPECT_FALSE(back->varsExpanded);
    ASSERT_EQ(back->groups.size(), 1);
    EXPECT_FALSE(back->groups[0]->expanded);
    const StepPtr s = back->groups[0]->steps[0];
    EXPECT_FALSE(s->expanded);
    EXPECT_TRUE(s->latencies.isEmpty());
    EXPECT_EQ(s->ok + s->networkFail + s->assertFail, 0);
    EXPECT_TRUE(s->statusCodes.isEmpty());
}

TEST(LoadTestModel, ReadingFillsDefaultsAndRefusesWrongKinds) {
    struct Case {
        const char *json;
        const char *expected; // toJson of what was read; nullptr: unreadable
    } cases[] = {
        {R"({})", R"({"name":"App","vars":"","groups":[]})"},
        {R"({"name":null,"vars":null,"groups":null})", R"({"name":"App","vars":"","groups":[]})"},
        {R"({"name":"","other":5})", R"({"name":"","vars":"","groups":[]})"},
        {R"({"groups":[{}]})", R"({"name":"App","vars":"","groups":[{"name":"Group","steps":[]}]})"},
        {R"({"groups":[{"steps":[{"url":"u"}]}]})",
         R"({"name":"App","vars":"","groups":[{"name":"Group","steps":[{"name":"Step","method":"GET","url":"u","headers":"","body":"","extract":"","expect":"","contains":""}]}]})"},
        {R"({"groups":[{"steps":[{"url":5}]}]})", nullptr},
        {R"({"name":1})", nullptr},
        {R"({"groups":{}})", nullptr},
        {R"({"groups":[3]})", nullptr},
        {R"({"groups":[{"steps":"x"}]})", nullptr},
        {R"([])", nullptr},
    };
    for (const Case &c : cases) {
        const Json j = Json::parse(c.json);
        if (c.expected)
            EXPECT_EQ(Project::fromJson(j)->toJson().dump(), c.expected) << c.json;
        else
            EXPECT_THROW(Project::fromJson(j), AppException) << c.json;
    }
}

TEST(LoadTestModel, TheSampleApp) {
    const ProjectPtr p = defaultProject();
    EXPECT_EQ(p->name.text(), "App 1");
    const QStringList vars = p->vars.text().split('\n');
    ASSERT_EQ(vars.size(), 3);
    EXPECT_TRUE(vars[0].startsWith("base_url = https://") && vars[0].contains("example.com") && !vars[0].endsWith('/'));
    EXPECT_TRUE(vars[1].startsWith("email = ") && vars[1].endsWith("example.com"));
    EXPECT_EQ(vars[2], "password = quokka");
    ASSERT_EQ(p->groups.size(), 2);
    EXPECT_EQ(p->groups[0]->toJson().dump(),
              R"({"name":"Auth","steps":[{"name":"Login","method":"POST","url":"{{base_url}}/login","headers":"Content-Type: application/json",)"
              R"("body":"{\n  \"email\": \"{{email}}\",\n  \"password\": \"{{password}}\"\n}","extract":"token = token","expect":"","contains":""}]})");
    EXPECT_EQ(p->groups[1]->toJson().dump(),
              R"({"name":"Profile","steps":[{"name":"Get Profile","method":"GET","url":"{{base_url}}/me","headers":"Authorization: Bearer {{token}}",)"
              R"("body":"","extract":"","expect":"","contains":""}]})");
    EXPECT_TRUE(p->groups[0]->steps[0]->expanded);
    EXPECT_FALSE(p->groups[1]->steps[0]->expanded);
    EXPECT_FALSE(p->groups[0]->expanded || p->groups[1]->expanded);
    EXPECT_NE(defaultProject(), defaultProject()) << "built fresh each time";
}

TEST(LoadTestModel, ResetResultsEmptiesTheCounters) {
    Step s("S");
    s.latencies = {3};
    s.ok = 1;
    s.networkFail = 2;
    s.assertFail = 3;
    s.statusCodes = {{0, 2}};
    s.resetResults();
    EXPECT_TRUE(s.latencies.isEmpty() && s.statusCodes.isEmpty());
    EXPECT_EQ(s.ok + s.networkFail + s.assertFail, 0);
}

} // namespace load_test_model_test
