#include "core/messages.h"

#include "core/app_error.h"
#include "core/resources.h"
#include "core/settings.h"

#include <QApplication>
#include <QMessageBox>

namespace modMessageManager {

namespace {
class WidgetPresenter final : public Presenter {
public:
    qint16 show(const MessageBoxSpec& box) override {
        QMessageBox m(QApplication::activeWindow());
        m.setWindowTitle(box.title);
        m.setText(box.text);
        m.setTextFormat(Qt::PlainText);
        switch (box.icon) {
        case Icon::Critical: m.setIcon(QMessageBox::Critical); break;
        case Icon::Question: m.setIcon(QMessageBox::Question); break;
        case Icon::Warning: m.setIcon(QMessageBox::Warning); break;
        case Icon::Information: m.setIcon(QMessageBox::Information); break;
        case Icon::None: break;
        }
        QMessageBox::StandardButton first = QMessageBox::Ok, second = QMessageBox::NoButton;
        if (box.buttons == Buttons::OKCancel) second = QMessageBox::Cancel;
        if (box.buttons == Buttons::YesNo) { first = QMessageBox::Yes; second = QMessageBox::No; }
        m.setStandardButtons(second == QMessageBox::NoButton ? first : (first | second));
        m.setDefaultButton(box.defaultButton == 2 && second != QMessageBox::NoButton ? second : first);
        if (box.systemModal || box.foreground) m.setWindowFlag(Qt::WindowStaysOnTopHint, box.systemModal);
        if (box.foreground) { m.raise(); m.activateWindow(); }
        switch (m.exec()) {
        case QMessageBox::Cancel: return kCancel;
        case QMessageBox::Yes: return kYes;
        case QMessageBox::No: return kNo;
        default: return box.buttons == Buttons::YesNo ? kNo : (box.buttons == Buttons::OKCancel ? kCancel : kOK);
        }
    }
};

Presenter* current = nullptr;
}  // namespace

void setPresenter(Presenter* presenter) { current = presenter; }

Presenter& presenter() {
    static WidgetPresenter widgets;
    return current ? *current : widgets;
}

qint16 funMsg(qint32 number, const QVariant& text, const QString& title, const QString& fourth) {
    return guardRaise(QStringLiteral("modMessageManager.funMsgError"), [&]() -> qint16 {
        MessageBoxSpec box;
        box.number = number;
        const QString appTitle = modFunctions::funLoadResString(10000);
        box.title = title.isEmpty() ? appTitle : appTitle + QStringLiteral(" - ") + title;
        // The full catalogue is composed by the message-catalogue table.
        switch (number) {
        case 0:
            box.text = text.toString();
            box.icon = Icon::Information;
            break;
        case 1:
            box.text = text.toString();
            box.icon = Icon::Critical;
            break;
        default:
            box.text = text.toString();
            break;
        }
        Q_UNUSED(fourth);
        return presenter().show(box);
    });
}

}  // namespace modMessageManager
