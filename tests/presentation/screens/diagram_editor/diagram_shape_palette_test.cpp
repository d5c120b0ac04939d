// The shape palette in a shown editor: the sections a search shows, a tile's click and its drop
// on the canvas, the connect-mode row, and importing a picture through the file picker (sizes,
// a file that does not decode, a screen closed while decoding).
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "presentation/screens/diagram_editor/diagram_shape_palette.h"
#include "presentation/widgets/file_picker.h"
#include "support/test_env.h"
#include "diagram_screen_fixture.h"

namespace diagram_shape_palette_test {

namespace {

using diagram_fixture::ShownEditor;

class DiagramPaletteTest : public testenv::PreferencesTest {
protected:
    void TearDown() override {
        FilePicker::setAnswerForTesting({});
        testenv::PreferencesTest::TearDown();
    }
};

QStringList shown(ShownEditor &w) {
    QStringList out;
    for (QLabel *h : w.visible<QLabel>("diagramPaletteHeading")) out << h->text();
    for (QWidget *t : w.visible<QWidget>("diagramPaletteTile")) out << t->toolTip();
    for (QLabel *n : w.visible<QLabel>("diagramNoShapes")) out << n->text();
    return out;
}

bool waitFor(const std::function<bool()> &done) {
    for (int i = 0; i < 300 && !done(); ++i) QTest::qWait(10);
    return done();
}

} // namespace

TEST_F(DiagramPaletteTest, SearchClickAndDrop) {
    ShownEditor w;
    EXPECT_EQ(w.screen->palette()->width(), DiagramShapePalette::kWidth);
    EXPECT_EQ(w.visible<QWidget>("diagramPaletteTile").size(), 44 + 27);
    QLineEdit *search = w.one<QLineEdit>("diagramShapeSearch");
    search->setText("GO");
    EXPECT_EQ(shown(w), (QStringList{"GENERAL", "LANGUAGES & TECH", "Hexagon", "Pentagon", "Octagon", "Go"}));
    search->setText("xyz");
    EXPECT_EQ(shown(w), QStringList{"No shapes"});
    search->setText("ellip");
    QWidget *tile = w.one<QWidget>("diagramPaletteTile");
    QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_EQ(w.s().doc.nodes.size(), 1);
    EXPECT_EQ(w.s().doc.nodes[0].shape, diagram::Shape::ellipse);
    EXPECT_EQ(w.s().doc.nodes[0].center(), w.cmd()._viewportCenterInCanvas());

    // A technology tile dropped on the canvas: the top-left 37 and 45 from the snapped point.
    w.s().pan = {0, 0};
    w.s().zoom = 1;
    w.s().doc.snap = true;
    w.s().doc.gridSize = 20;
    w.screen->interaction().paletteDrop(QPointF(107, 95), std::nullopt, QString("docker"));
    ASSERT_EQ(w.s().doc.nodes.size(), 2);
    EXPECT_EQ(w.s().doc.nodes[1].pos, QPointF(100 - 37, 100 - 45));

    QPushButton *connect = w.one<QPushButton>("diagramConnectMode");
    connect->click();
    EXPECT_TRUE(w.s().connectMode);
    EXPECT_TRUE(w.one<QPushButton>("diagramConnectMode")->isChecked());
}

TEST_F(DiagramPaletteTest, ImportedPictureSizesAndFailures) {
    QTemporaryDir dir;
    const QString tall = dir.filePath("tall.png"), broken = dir.filePath("broken.png");
    QImage(200, 800, QImage::Format_ARGB32).save(tall);
    QFile junk(broken);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    QString answer = tall;
    FilePicker::setAnswerForTesting([&](FilePicker::Kind, const QString &) { return std::optional<QString>(answer); });

    ShownEditor w;
    w.one<QPushButton>("diagramImportImage")->click();
    ASSERT_TRUE(waitFor([&] { return w.s().doc.nodes.size() == 1; }));
    const diagram::Node &pic = w.s().doc.nodes[0];
    EXPECT_EQ(pic.shape, diagram::Shape::image);
    EXPECT_EQ(pic.size, QSizeF(200, 500));
    EXPECT_TRUE(pic.id.startsWith("img"));
    EXPECT_TRUE(w.s()._images.contains(pic.id));

    answer = broken;
    w.one<QPushButton>("diagramImportImage")->click();
    QTest::qWait(150);
    EXPECT_EQ(w.s().doc.nodes.size(), 1) << "a file that does not decode adds nothing";

    answer = tall;
    w.screen->_importImage();
    w.screen->dispose();
    QTest::qWait(150);
    EXPECT_EQ(w.s().doc.nodes.size(), 1) << "nothing after the screen closed";
}

} // namespace diagram_shape_palette_test
