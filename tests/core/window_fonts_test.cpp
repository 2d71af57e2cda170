// One face for every control of a window; the interface character set.

#include "core/resources.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
// Gives the button and the grid's column header a bold 20-point Courier font of their own, and the
// window a 14-point Serif font, so a reset has explicit fonts to override.
struct FontsWindow {
    FontsWindow() {
        auto* layout = new QVBoxLayout(&window);
        label = new QLabel("label");
        button = new QPushButton("button");
        grid = new QTableWidget(2, 2);
        layout->addWidget(label);
        layout->addWidget(button);
        layout->addWidget(grid);
        QFont odd("Courier", 20, QFont::Bold);
        button->setFont(odd);
        grid->horizontalHeader()->setFont(odd);
        // The window's font is set after the children's own fonts, so the button and the header
        // keep their odd font until the reset.
        window.setFont(QFont("Serif", 14));
    }
    QWidget window;
    QLabel* label;
    QPushButton* button;
    QTableWidget* grid;
};
}  // namespace

TEST(WindowFonts, EveryControlShowsTheInterfaceFaceAndHeadersFollowTheirGrid) {
    FontsWindow w;
    modGlobalFunctions::subResetFonts(&w.window);
    const QString face = resources::interfaceFontFace();
    // An empty face would make the family checks below pass or fail for the wrong reason.
    ASSERT_FALSE(face.isEmpty());
    for (QWidget* control : QList<QWidget*>{&w.window, w.label, w.button, w.grid, w.grid->viewport(),
                                            w.grid->horizontalHeader(), w.grid->verticalHeader()})
        EXPECT_EQ(control->font().family(), face) << control->metaObject()->className();
    // The earlier sizes and weights are gone with the old fonts.
    EXPECT_FALSE(w.button->font().bold());
    // The button's own 20-point size is gone after the reset; it now matches the label.
    EXPECT_EQ(w.button->font().pointSize(), w.label->font().pointSize());
    // The header's font is taken from its grid after the reset.
    EXPECT_EQ(w.grid->horizontalHeader()->font(), w.grid->font());
}

TEST(WindowFonts, CharsetIsKeptOnEveryControl) {
    FontsWindow w;
    // The number is stored as a "charset" property on the window and on each control, the header
    // included.
    modGlobalFunctions::subSetCharset(&w.window, 222);
    for (QWidget* control : QList<QWidget*>{&w.window, w.label, w.button, w.grid->horizontalHeader()})
        EXPECT_EQ(control->property("charset").toInt(), 222);
    // Null windows return without raising for both helpers.
    modGlobalFunctions::subSetCharset(nullptr, 0);  // nothing to do, no failure
    modGlobalFunctions::subResetFonts(nullptr);
}
