// A notebook's Markdown cell through Qt's reader and the styling pass: no image or other
// resource is asked for, and no image is left in the text for a layout to ask for. (The
// layout itself is left to the view's tests: its glyph and font caches grow with every new
// character and are kept for the process, which LeakSanitizer would count.)
#include <QGuiApplication>
#include <QTextBlock>

#include "fuzz_input.h"
#include "presentation/widgets/markdown_document.h"

namespace {

QGuiApplication &app() {
    static int argc = 1;
    static char name[] = "markdown_view_fuzz";
    static char *argv[] = {name, nullptr};
    static const bool offscreen = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }();
    (void)offscreen;
    static QGuiApplication instance(argc, argv);
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    (void)app();
    MarkdownLook look;
    look.text = Qt::black;
    look.dim = Qt::gray;
    look.primary = Qt::blue;
    look.codeBackground = Qt::lightGray;
    look.border = Qt::darkGray;
    MarkdownDocument doc;
    doc.setSource(fuzz::textOf(data, size), look);
    (void)markdown_style::_mdRuns(doc);
    fuzz::require(doc.resourceRequests() == 0);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) fuzz::require(!it.fragment().charFormat().isImageFormat());
    return 0;
}
