#pragma once
// The numbered message boxes. Every box of the program goes through funMsg,
// which composes it and hands it to the presenter: QMessageBox in the program,
// a scripted presenter in tests.

#include <QString>
#include <QVariant>

class QWidget;

namespace modMessageManager {

enum class Buttons { OK, OKCancel, YesNo };
enum class Icon { None, Critical, Question, Warning, Information };

// Results as the callers test them.
inline constexpr qint16 kOK = 1, kCancel = 2, kYes = 6, kNo = 7;

struct MessageBoxSpec {
    qint32 number = 0;   // catalogue number; -1 for the log writer's own box
    QString text;
    QString title;       // complete title as shown
    Buttons buttons = Buttons::OK;
    Icon icon = Icon::None;
    int defaultButton = 1;  // 1 first, 2 second
    bool systemModal = false;
    bool foreground = false;
};

class Presenter {
public:
    virtual ~Presenter() = default;
    virtual qint16 show(const MessageBoxSpec& box) = 0;
};

// The language of a window's texts, which the buttons of a box shown over it
// speak: Thai, unless the window or one that owns it says otherwise (the
// options are English).
enum class Language { Thai, English };
void setWindowLanguage(QWidget* window, Language language);
Language windowLanguage(const QWidget* window);

// nullptr restores the default presenter (QMessageBox owned by the active
// window): its buttons say the program's own texts in that window's
// language, with their keys (Qt's are English), the default is the row's,
// and a screen reader that speaks only the focus hears the box's text with
// each button.
void setPresenter(Presenter* presenter);
Presenter& presenter();

// Once the orderly shutdown has begun, no box is shown: a box that traffic
// queued (or any other) would wait for a click that never comes, and the
// program would never end. Each is written to the log instead and answered
// with the box's way out (No, Cancel, OK).
void setBoxesLogged(bool logged);
bool boxesLogged();
// Shows the box through the presenter, or logs it while boxes are logged.
qint16 present(const MessageBoxSpec& box);

// text: a text, or a number for boxes that show a count.
qint16 funMsg(qint32 number, const QVariant& text = {}, const QString& title = {}, const QString& fourth = {});

}  // namespace modMessageManager
