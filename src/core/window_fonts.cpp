// One face for every control of a window, and the interface character set.

#include "core/resources.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QHeaderView>
#include <QWidget>

namespace {
QList<QWidget*> windowAndControls(QWidget* window) {
    QList<QWidget*> all{window};
    all += window->findChildren<QWidget*>();
    return all;
}
}  // namespace

namespace resources {
QString interfaceFontFace() { return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(); }

void useInterfaceFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(kInterfaceFontPoints);
    QApplication::setFont(font);
}
}  // namespace resources

namespace modGlobalFunctions {
void subResetFonts(QWidget* window) {
    if (!window) return;
    // A font that sets only its face: size, weight and style come from the
    // application's default font, as an emptied font would.
    QFont face;
    face.setFamilies({resources::interfaceFontFace()});
    for (QWidget* control : windowAndControls(window)) {
        // A grid's header rows follow the grid's own font.
        if (qobject_cast<QHeaderView*>(control))
            control->setFont(QFont());
        else
            control->setFont(face);
    }
}

void subSetCharset(QWidget* window, qint16 charset) {
    if (!window) return;
    for (QWidget* control : windowAndControls(window)) control->setProperty("charset", charset);
}
}  // namespace modGlobalFunctions
