#include "core/messages.h"

#include "core/app_error.h"
#include "core/logger.h"
#include "core/message_catalogue.h"
#include "core/resources.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace modMessageManager {

namespace {
// The answer of a box closed without a button.
qint16 wayOut(const MessageBoxSpec& box) {
    return box.buttons == Buttons::YesNo ? kNo : (box.buttons == Buttons::OKCancel ? kCancel : kOK);
}

constexpr const char* kLanguage = "boxLanguage";

// The texts of Yes, No, OK and Cancel: Thai from 11160, English from 11164.
QString buttonText(Language language, QMessageBox::StandardButton button) {
    const qint32 first = language == Language::English ? 11164 : 11160;
    switch (button) {
    case QMessageBox::Yes: return modFunctions::funLoadResString(first);
    case QMessageBox::No: return modFunctions::funLoadResString(first + 1);
    case QMessageBox::Cancel: return modFunctions::funLoadResString(first + 3);
    default: return modFunctions::funLoadResString(first + 2);
    }
}

// Every box is modal to the application; its event loop keeps timers and
// sockets running. A system-modal box stays on top of other applications; a
// foreground box is raised and activated once shown.
class WidgetPresenter final : public Presenter {
public:
    qint16 show(const MessageBoxSpec& box) override {
        QMessageBox m(QApplication::activeWindow());
        m.setWindowModality(Qt::ApplicationModal);
        m.setWindowTitle(box.title);
        // Plain text: boxes carry workstation names and messages. Qt breaks
        // lines at LF; the composed text keeps CR LF for its callers.
        m.setTextFormat(Qt::PlainText);
        m.setText(QString(box.text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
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
        // A reader that speaks only the focus hears the text with the button.
        const QString text = m.text();
        m.setAccessibleDescription(text);
        const Language language = windowLanguage(m.parentWidget());
        for (QAbstractButton* b : m.buttons()) {
            b->setText(buttonText(language, m.standardButton(b)));
            b->setAccessibleDescription(text);
        }
        if (box.systemModal) m.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (box.foreground) {
            QTimer::singleShot(0, &m, [&m] {
                m.raise();
                m.activateWindow();
            });
        }
        switch (m.exec()) {
        case QMessageBox::Ok: return kOK;
        case QMessageBox::Cancel: return kCancel;
        case QMessageBox::Yes: return kYes;
        case QMessageBox::No: return kNo;
        default:  // closed without a button: the box's way out
            return wayOut(box);
        }
    }
};

Presenter* current = nullptr;
bool logBoxes = false;
}  // namespace

void setWindowLanguage(QWidget* window, Language language) { window->setProperty(kLanguage, int(language)); }

Language windowLanguage(const QWidget* window) {
    for (const QWidget* w = window ? window->window() : nullptr; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        const QVariant said = w->property(kLanguage);
        if (said.isValid()) return Language(said.toInt());
    }
    return Language::Thai;
}

void setPresenter(Presenter* presenter) { current = presenter; }

Presenter& presenter() {
    static WidgetPresenter widgets;
    return current ? *current : widgets;
}

void setBoxesLogged(bool logged) { logBoxes = logged; }
bool boxesLogged() { return logBoxes; }

qint16 present(const MessageBoxSpec& box) {
    if (!logBoxes) return presenter().show(box);
    modGlobalFunctions::subWriteLog(QStringLiteral("modMessageManager: box %1 not shown during the shutdown: %2 - %3")
                                        .arg(box.number)
                                        .arg(box.title, modGlobalFunctions::funLogText(box.text)));
    return wayOut(box);
}

qint16 funMsg(qint32 number, const QVariant& text, const QString& title, const QString& fourth) {
    return guardRaise(QStringLiteral("modMessageManager.funMsgError"),
                      [&] { return present(composeMessage(number, text, title, fourth)); });
}

}  // namespace modMessageManager
