// The diagram document's JSON text: which keys are written and when, the reading rules
// (integers apart from floats, anchors, shapes, defaults), and a golden document with every
// shape and every optional field.
#include <gtest/gtest.h>

#include <functional>

#include "core/utils/app_exception.h"
#include "core/utils/json.h"
#include "presentation/screens/diagram_editor/diagram_records.h"

namespace diagram_records_test {

namespace {

using diagram::Document;
using diagram::Edge;
using diagram::Node;

QString text(const Json &j) { return json::dump(j); }

Json parsed(const char *text) {
    const auto j = json::parse(QString::fromUtf8(text));
    if (!j) throw std::runtime_error("test text is not JSON");
    return *j;
}

Node plain() {
    Node n;
    n.id = "a";
    n.size = {100, 60};
    return n;
}

const char *const kGolden =
R"json({"name":"Golden","nodes":[{"id":"s0","t":0,"x":0.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s1","t":1,"x":50.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s2","t":2,"x":100.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s3","t":3,"x":150.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s4","t":4,"x":200.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s5","t":5,"x":250.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s6","t":6,"x":300.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s7","t":7,"x":350.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s8","t":8,"x":400.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s9","t":9,"x":450.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s10","t":10,"x":500.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s11","t":11,"x":550.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s12","t":12,"x":600.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s13","t":13,"x":650.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s14","t":14,"x":700.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s15","t":15,"x":750.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s16","t":16,"x":800.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s17","t":17,"x":850.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s18","t":18,"x":900.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s19","t":19,"x":950.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s20","t":20,"x":1000.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s21","t":21,"x":1050.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s22","t":22,"x":1100.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s23","t":23,"x":1150.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s24","t":24,"x":1200.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s25","t":25,"x":1250.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s26","t":26,"x":1300.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s27","t":27,"x":1350.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s28","t":28,"x":1400.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s29","t":29,"x":1450.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s30","t":30,"x":1500.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s31","t":31,"x":1550.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s32","t":32,"x":1600.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s33","t":33,"x":1650.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s34","t":34,"x":1700.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s35","t":35,"x":1750.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s36","t":36,"x":1800.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s37","t":37,"x":1850.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s38","t":38,"x":1900.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s39","t":39,"x":1950.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s40","t":40,"x":2000.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s41","t":41,"x":2050.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s42","t":42,"x":2100.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s43","t":43,"x":2150.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s44","t":44,"x":2200.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"s45","t":45,"x":2250.0,"y":0.0,"w":40.0,"h":30.0,"l":"","c":4282090230},)json"
    R"json({"id":"full","t":45,"x":2600.0,"y":-12.5,"w":100.0,"h":60.0,"l":"Line one\nline two","c":4282090230,"ic":"docker","im":"iVBORw0KGgo=","ik":"b3","sc":4278190080,"sw":0.0,"op":0.5,"fs":18.0,"bd":false,"it":true,"fc":4294967295,"al":0}],"edges":[{"id":"e1","f":"s0","t":"full","l":"yes","p":[[10.0,20.0],[30.5,40.0]],"d":true,"sc":3,"ec":5,"o":false,"sa":[0.5,0.0],"ta":[1.0,0.5],"m":120.0,"ma":1,"cv":true,"lc":4293467747,"lw":2.5},)json"
    R"json({"id":"e2","f":"s1","t":"s2","l":"","p":[],"d":false,"sc":0,"ec":1,"o":true}],"grid":false,"gridSize":10.0,"gridStyle":1,"snap":true,"bg":4279308561})json";

} // namespace

TEST(DiagramJson, WritesOptionalKeysOnlyUnderTheirCondition) {
    Node bold = plain();
    bold.bold = false;
    Node italic = plain();
    italic.italic = true;
    Node picture = plain();
    picture.image = "AAAA";
    picture.imageKey = "b2";
    Edge noMid("e", "a", "b", {.midAxis = 1});
    Edge withMid("e", "a", "b", {.mid = 40, .midAxis = 1, .curved = true});
    const struct {
        const char *name;
        Json written;
        const char *expected;
    } cases[] = {
        {"node at its defaults: the eight keys", plain().toJson(),
         R"({"id":"a","t":0,"x":0.0,"y":0.0,"w":100.0,"h":60.0,"l":"","c":4282090230})"},
        {"bold off is written as false", bold.toJson(),
         R"({"id":"a","t":0,"x":0.0,"y":0.0,"w":100.0,"h":60.0,"l":"","c":4282090230,"bd":false})"},
        {"italic on is written as true", italic.toJson(),
         R"({"id":"a","t":0,"x":0.0,"y":0.0,"w":100.0,"h":60.0,"l":"","c":4282090230,"it":true})"},
        {"picture inline", picture.toJson(),
         R"({"id":"a","t":0,"x":0.0,"y":0.0,"w":100.0,"h":60.0,"l":"","c":4282090230,"im":"AAAA","ik":"b2"})"},
        {"picture out of line: the key, no text", picture.toJson(false),
         R"({"id":"a","t":0,"x":0.0,"y":0.0,"w":100.0,"h":60.0,"l":"","c":4282090230,"ik":"b2"})"},
        {"no mid: neither m nor ma, and an empty p", noMid.toJson(),
         R"({"id":"e","f":"a","t":"b","l":"","p":[],"d":false,"sc":0,"ec":1,"o":true})"},
        {"mid: ma right after m", withMid.toJson(),
         R"({"id":"e","f":"a","t":"b","l":"","p":[],"d":false,"sc":0,"ec":1,"o":true,"m":40.0,"ma":1,"cv":true})"},
    };
    for (const auto &c : cases) EXPECT_EQ(text(c.written), QString::fromUtf8(c.expected)) << c.name;
}

TEST(DiagramJson, ReadsByTheTypeRules) {
    using Check = std::function<void(const Document &)>;
    const Check fails;
    const struct {
        const char *name;
        const char *document;
        Check check; // empty: the text must be refused
    } cases[] = {
        {"anchor of one element is none", R"({"edges":[{"id":"e","f":"a","t":"b","sa":[0.5]}]})",
         [](const Document &d) { EXPECT_FALSE(d.edges[0].sourceAnchor); }},
        {"anchor as a word is none", R"({"edges":[{"id":"e","f":"a","t":"b","sa":"top"}]})",
         [](const Document &d) { EXPECT_FALSE(d.edges[0].sourceAnchor); }},
        {"anchor pair", R"({"edges":[{"id":"e","f":"a","t":"b","ta":[1,0.5]}]})",
         [](const Document &d) { EXPECT_EQ(d.edges[0].targetAnchor, QPointF(1, 0.5)); }},
        {"anchor pair holding a word", R"({"edges":[{"id":"e","f":"a","t":"b","sa":["a",1]}]})", fails},
        {"waypoint of one number", R"({"edges":[{"id":"e","f":"a","t":"b","p":[[1]]}]})", fails},
        {"waypoint's extra numbers are ignored", R"({"edges":[{"id":"e","f":"a","t":"b","p":[[1,2,3]]}]})",
         [](const Document &d) { EXPECT_EQ(d.edges[0].points, QList<QPointF>{QPointF(1, 2)}); }},
        {"shape index past the last", R"({"nodes":[{"id":"a","t":46,"x":0,"y":0,"w":1,"h":1}]})", fails},
        {"shape absent is a rectangle, coordinates as integers", R"({"nodes":[{"id":"a","x":3,"y":4,"w":1,"h":1}]})",
         [](const Document &d) {
             EXPECT_EQ(d.nodes[0].shape, diagram::Shape::rectangle);
             EXPECT_EQ(d.nodes[0].pos, QPointF(3, 4));
         }},
        {"shape null is a rectangle", R"({"nodes":[{"id":"a","t":null,"x":0,"y":0,"w":1,"h":1}]})",
         [](const Document &d) { EXPECT_EQ(d.nodes[0].shape, diagram::Shape::rectangle); }},
        {"the last shape", R"({"nodes":[{"id":"a","t":45,"x":0,"y":0,"w":1,"h":1}]})",
         [](const Document &d) { EXPECT_EQ(d.nodes[0].shape, diagram::Shape::image); }},
        {"missing coordinate", R"({"nodes":[{"id":"a","x":0,"w":1,"h":1}]})", fails},
        {"colour written as a float", R"({"nodes":[{"id":"a","x":0,"y":0,"w":1,"h":1,"c":4282090230.0}]})", fails},
        {"alignment written as a float", R"({"nodes":[{"id":"a","x":0,"y":0,"w":1,"h":1,"al":1.0}]})", fails},
        {"bold as a number", R"({"nodes":[{"id":"a","x":0,"y":0,"w":1,"h":1,"bd":0}]})", fails},
        {"node that is not an object", R"({"nodes":[1]})", fails},
        {"grid size as an integer, defaults", R"({"gridSize":10})",
         [](const Document &d) {
             EXPECT_EQ(d.gridSize, 10.0);
             EXPECT_EQ(d.name, "Untitled");
             EXPECT_TRUE(d.grid);
             EXPECT_FALSE(d.snap);
             EXPECT_FALSE(d.bg);
             EXPECT_TRUE(d.nodes.isEmpty());
         }},
        {"name that is not text", R"({"name":5})", fails},
        {"edge without its target", R"({"edges":[{"id":"e","f":"a"}]})", fails},
    };
    for (const auto &c : cases) {
        if (!c.check) {
            EXPECT_THROW(Document::read(parsed(c.document)), AppException) << c.name;
            continue;
        }
        try {
            c.check(Document::read(parsed(c.document)));
        } catch (const AppException &e) {
            ADD_FAILURE() << c.name << ": " << e.message().toStdString();
        }
    }
}

TEST(DiagramJson, GoldenDocumentReadsAndWritesBackUnchanged) {
    const Document d = Document::read(parsed(kGolden));
    ASSERT_EQ(d.nodes.size(), 47);
    for (int i = 0; i < diagram::kShapeCount; ++i) EXPECT_EQ(int(d.nodes[i].shape), i);
    const Node &full = d.nodes.last();
    EXPECT_EQ(full.label, "Line one\nline two");
    EXPECT_EQ(full.stroke, 0xFF000000);
    EXPECT_EQ(full.strokeWidth, 0.0);
    EXPECT_FALSE(full.bold);
    EXPECT_EQ(full.align, 0);
    EXPECT_EQ(d.edges[0].sourceAnchor, QPointF(0.5, 0));
    EXPECT_EQ(d.edges[0].mid, 120.0);
    EXPECT_EQ(d.edges[0].endCap, diagram::cap::crowsFoot);
    EXPECT_EQ(d.bg, 0xFF111111);
    EXPECT_EQ(text(d.toJson()), QString::fromUtf8(kGolden));
    EXPECT_EQ(Document::read(d.toJson()), d);
}

} // namespace diagram_records_test
