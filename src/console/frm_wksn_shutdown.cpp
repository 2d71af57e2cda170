/*
 * Builds and runs the modal dialog that orders workstations to log off, shut down or restart.
 * Form_Load, called from the constructor, captures the selected workstation and its session and
 * localizes the texts. It then picks a default target and mode through the same click handlers the
 * options use. Those handlers keep the target, mode, caption, password frame and the confirm
 * button's screen-reader name in step. cmdQuit_Click checks the password while the frame is
 * showing, closes the dialog, then sends the order to the chosen target.
 */
#include "console/frm_wksn_shutdown.h"

#include "console/console.h"
#include "console/console_support.h"
#include "core/app_error.h"
#include "core/design.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/reader_names.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/user.h"
#include "core/workstation.h"
#include "operators/dialog_common.h"
#include "server/carried_commands.h"
#include "server/commands.h"
#include "server/session_engine.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace dialogcommon;
using console::step;

namespace {
// The mode values themselves key optShutdown, serve as the button-group ids and land in
// intShutdownMode. This array only fixes their order.
constexpr int kModes[] = {0, 8, 2};  // top to bottom
}  // namespace

frmWksnShutdown::frmWksnShutdown(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmWksnShutdown"));
    fixedFrame(this);
    for (int i : {0, 2}) lbl.insert(i, plainLabel(this));
    // Each set of options is a group of its own: left to Qt, options are
    // exclusive with every option below their parent, and the modes, on the
    // dialog itself, would untick the targets in the frame instead of one
    // another.
    fra = new QGroupBox(this);
    auto* targets = new QVBoxLayout(fra);
    auto* targetGroup = new QButtonGroup(this);
    for (int i = 0; i <= 2; ++i) {
        optWho.insert(i, new QRadioButton(fra));
        optWho[i]->setObjectName(QStringLiteral("optWho_%1").arg(i));
        targets->addWidget(optWho[i]);
        targetGroup->addButton(optWho[i], i);
    }
    auto* modes = new QVBoxLayout;
    auto* modeGroup = new QButtonGroup(this);
    for (int m : kModes) {
        optShutdown.insert(m, new QRadioButton(this));
        optShutdown[m]->setObjectName(QStringLiteral("optShutdown_%1").arg(m));
        modes->addWidget(optShutdown[m]);
        modeGroup->addButton(optShutdown[m], m);
    }
    fraPasswordFrame = new QFrame(this);
    fraPasswordFrame->setObjectName(QStringLiteral("fraPasswordFrame"));
    lblHelp = plainLabel(fraPasswordFrame);
    lbl.insert(1, plainLabel(fraPasswordFrame));
    txtPassword = passwordBox(fraPasswordFrame, 0);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    auto* password = new QVBoxLayout(fraPasswordFrame);
    password->setContentsMargins(0, 0, 0, 0);
    password->addWidget(lblHelp);
    auto* entry = new QHBoxLayout;
    entry->addWidget(lbl[1]);
    entry->addWidget(txtPassword, 1);
    password->addLayout(entry);
    cmdQuit = button(this);
    cmdQuit->setObjectName(QStringLiteral("cmdQuit"));
    cmdQuit->setDefault(true);
    cmdCancel = button(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbl[0]);
    layout->addWidget(fra);
    layout->addWidget(lbl[2]);
    layout->addLayout(modes);
    layout->addWidget(fraPasswordFrame);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdQuit);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    txtPassword->setMinimumWidth(200);

    arrows_ = new optionarrows::Watch(this);
    for (int i = 0; i <= 2; ++i) {
        connect(optWho[i], &QRadioButton::clicked, this, [this, i] { optWho_Click(i); });
        arrows_->watch(optWho[i]);
    }
    for (int m : kModes) {
        connect(optShutdown[m], &QRadioButton::clicked, this, [this, m] { optShutdown_Click(m); });
        arrows_->watch(optShutdown[m]);
    }
    connect(cmdQuit, &QPushButton::clicked, this, &frmWksnShutdown::cmdQuit_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmWksnShutdown::cmdCancel_Click);
    Form_Load();
}

void frmWksnShutdown::showOver(QWidget* owner) {
    frmWksnShutdown window(owner);
    window.exec();
}

void frmWksnShutdown::showAllRestartOver(QWidget* owner) {
    frmWksnShutdown window(owner);
    // setChecked emits no clicked signal, so each handler is called by hand. This overrides the
    // choices Form_Load made in the constructor.
    window.optWho[1]->setChecked(true);
    window.optWho_Click(1);
    window.optShutdown[2]->setChecked(true);
    window.optShutdown_Click(2);
    window.exec();
}

void frmWksnShutdown::subLocalizeInterface() {
    guardShow(QStringLiteral("frmWksnShutdown.subLocalizeInterfaceError"), [&] {
        modGlobalFunctions::subSetCharset(this, intInterfaceLanguageCharset);
        setWindowTitle(res(10113));
        lbl[0]->setText(res(10114));
        // The selected workstation by its name, as the questions on one
        // workstation name it: the option said only "the selected one".
        optWho[0]->setText(targetName_.isEmpty() ? res(10118)
                                                 : res(10118) + QStringLiteral(": ") + design::shown(targetName_));
        optWho[1]->setText(res(10119));
        optWho[2]->setText(res(10852));
        lbl[2]->setText(res(10115));
        optShutdown[0]->setText(res(10120));
        optShutdown[8]->setText(res(10121));
        optShutdown[2]->setText(res(10122));
        lblHelp->setText(res(10117));
        lbl[1]->setText(res(10116));
        cmdCancel->setText(res(10123));
        nameConfirmation();
        modGlobalFunctions::subNameControls(this);
    });
}

void frmWksnShutdown::Form_Load() {
    target_ = objSelectedWorkstation;
    targetSession_ = target_->SessionID;
    // The name is kept only while some workstation is active. Otherwise it is empty, and option 0
    // shows its bare text.
    step([&] { targetName_ = modFunctions::funAnyActiveWorkstation() ? target_->WorkstationName : QString(); });
    step([&] {
        modGlobalFunctions::subResetFonts(this);
        // Localizing comes after targetName_ is set, so option 0 carries the name. It also comes
        // before the mode step below, which reads its caption from the option's text.
        subLocalizeInterface();
    });
    step([&] {
        // The selected workstation counts only with a state above 0. Otherwise option 0 is
        // disabled and "all" is chosen instead.
        const bool present = modFunctions::funAnyActiveWorkstation() && target_->State > 0;
        if (present) {
            optWho[0]->setChecked(true);
            optWho_Click(0);
        }
        optWho[0]->setEnabled(present);
        if (!present) {
            optWho[1]->setChecked(true);
            optWho_Click(1);
        }
    });
    step([&] {
        optShutdown[8]->setChecked(true);
        optShutdown_Click(8);
    });
}

void frmWksnShutdown::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Form_Activate: the password box takes the focus.
    modGlobalFunctions::funSetFocus(txtPassword);
}

void frmWksnShutdown::optWho_Click(int index) {
    step([&] { intShutdownTarget = static_cast<qint16>(index); });
    step([&] { nameConfirmation(); });
    step([&] {
        // The password is asked for all workstations, and for the selected one at state 4 or
        // above. The "not in use" target never asks.
        const bool ask = index == 1 || (index == 0 && target_ && target_->State >= 4);
        fraPasswordFrame->setVisible(ask);
    });
    step([&] {
        // An option reached with the arrow keys keeps the focus, so the arrows go on moving among
        // the options.
        if (!arrows_->chosenByArrows()) modGlobalFunctions::funSetFocus(txtPassword);
    });
}

void frmWksnShutdown::optShutdown_Click(int index) {
    step([&] {
        intShutdownMode = static_cast<qint16>(index);
        // The caption is the option's current text, so it is empty until subLocalizeInterface has
        // set the texts.
        strShutdownCaption = optShutdown.value(index)->text();
    });
    step([&] {
        cmdQuit->setText(strShutdownCaption);
        // This replaces the plain res(10117) text that subLocalizeInterface gives lblHelp; the
        // lowercased caption is appended to it.
        lblHelp->setText(res(10117) + strShutdownCaption.toLower());
        nameConfirmation();
    });
    step([&] {
        if (!arrows_->chosenByArrows()) modGlobalFunctions::funSetFocus(txtPassword);
    });
}

void frmWksnShutdown::nameConfirmation() {
    // The button shows the chosen mode's caption, as its option does: it is
    // said with the target it applies the mode to.
    const QRadioButton* target = optWho.value(intShutdownTarget);
    // The name stays empty while no mode has been clicked, as during Form_Load's first
    // localization.
    cmdQuit->setAccessibleName(strShutdownCaption.isEmpty() || !target
                                   ? QString()
                                   : modGlobalFunctions::funNameInGroup(modGlobalFunctions::funReaderName(strShutdownCaption),
                                                                        modGlobalFunctions::funReaderName(target->text())));
}

void frmWksnShutdown::cmdQuit_Click() {
    guardShow(QStringLiteral("frmWksnShutdown.cmdQuit_ClickError"), [&] {
        // The frame counts as asking unless it was explicitly hidden. One never shown or hidden
        // explicitly appears along with the dialog.
        const bool asked = !fraPasswordFrame->isHidden() || !fraPasswordFrame->testAttribute(Qt::WA_WState_ExplicitShowHide);
        // A wrong password shows message 3, clears the box and keeps the dialog open for another
        // try.
        if (asked && txtPassword->text() != objCurrentUser.Passwd) {
            modMessageManager::funMsg(3);
            txtPassword->clear();
            modGlobalFunctions::funSetFocus(txtPassword);
            return;
        }
        // The dialog is accepted before the order is sent, so it closes even when the code below
        // throws.
        accept();
        switch (intShutdownTarget) {
        case 0: {
            // The workstation and session kept at load resolve to the record to act on now. If
            // that record is no longer connected, the order fails rather than reaching another
            // machine.
            clsWorkstation& now = *carriedcommands::takenOver(target_, targetSession_);
            if (!sessionengine::isConnected(now))
                throw AppError(kRaisedErrorNumber, QStringLiteral("The workstation \"%1\" is no longer connected")
                                                       .arg(now.WorkstationName));
            // A workstation that refusedWhileAwaited reports as refused gets no order, and no
            // error is raised.
            if (!carriedcommands::refusedWhileAwaited(now)) modFunctions::subWorkstationShutdown(now, intShutdownMode);
            break;
        }
        case 1: modFunctions::subWorkstationShutdownAll(intShutdownMode); break;
        case 2: modFunctions::subWorkstationShutdownUnused(intShutdownMode); break;
        default: break;
        }
    });
}

void frmWksnShutdown::cmdCancel_Click() {
    guardShow(QStringLiteral("frmWksnShutdown.cmdCancel_ClickError"), [&] { reject(); });
}
