// The first-run wizard's window: its design, loading, texts, the navigation
// between its pages with the skips of steps already done (tested at each
// press), the field rules and the closing.
#include "setup/frm_setup_wizard.h"

#include "core/time_box.h"

#include "core/app_error.h"
#include "core/helpers.h"
#include "core/messages.h"
#include "core/reader_names.h"
#include "core/resources.h"
#include "core/time_box.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "operators/dialog_common.h"
#include "options/options_model.h"
#include "setup/setup_common.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QList>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>

// Raised by Form_Load and lowered again both by Form_Unload and by the destructor, so it reads
// false once the wizard has closed, whichever way that happened.
bool blnSetupWizardOpen = false;

namespace {
// Shorthand for a resource text looked up by its number through modFunctions::funLoadResString.
QString res(qint32 number) { return modFunctions::funLoadResString(number); }

// Each statement of the handlers that ignore errors runs even when the one
// before it failed.
template <class F>
void ignoring(F&& statement) {
    // Any exception from the statement is caught and dropped, so the caller goes on to its next
    // statement whatever happened.
    try {
        statement();
    } catch (...) {
    }
}

// Draws the icon from the parent's style at size by size pixels, so the parent must be a live
// widget; the label keeps the icon at its top centre.
QLabel* picture(QWidget* parent, QStyle::StandardPixmap which, int size) {
    auto* label = new QLabel(parent);
    label->setPixmap(parent->style()->standardIcon(which).pixmap(size, size));
    label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return label;
}
}  // namespace

// The order matters: design creates every widget, connectHandlers wires their signals to the
// handlers, and Form_Load then fills in values. Because the handlers are already wired, the values
// Form_Load sets run them (a password text fires passwordsRule).
frmSetupWizard::frmSetupWizard(QWidget* owner) : QDialog(owner) {
    design();
    connectHandlers();
    Form_Load();
}

// Also lowers the flag when the dialog is destroyed without passing through Form_Unload.
frmSetupWizard::~frmSetupWizard() { blnSetupWizardOpen = false; }

// ------------------------------------------------------------------- design

void frmSetupWizard::design() {
    setObjectName(QStringLiteral("frmSetupWizard"));
    setModal(true);
    // A title bar with only a close button, with no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Each label is filed in lbl under its index, and later code reaches it only by that number:
    // texts in subInitSteps, enabling in txtLogin_Change, showing in txtNewPassword_Change.
    const auto label = [this](QWidget* parent, int index) {
        QLabel* l = dialogcommon::plainLabel(parent);
        l->setObjectName(QStringLiteral("lbl_%1").arg(index));
        lbl.add(index, l);
        return l;
    };
    // A one-line field with a length cap that selects its whole text when it takes the focus.
    const auto box = [](QWidget* parent, const char* name, int maxLength) {
        auto* b = new QLineEdit(parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setMaxLength(maxLength);
        dialogcommon::selectAllOnFocus(b);
        return b;
    };
    const auto passwordBox = [](QWidget* parent, const char* name) {
        // Password fields hold at most 20 characters.
        QLineEdit* b = dialogcommon::passwordBox(parent, 20);
        b->setObjectName(QString::fromLatin1(name));
        dialogcommon::selectAllOnFocus(b);
        return b;
    };

    // The welcome page.
    fraWelcome = new QFrame(this);
    fraWelcome->setObjectName(QStringLiteral("fraWelcome"));
    // imgIcon[1] is the 64-pixel welcome icon; imgIcon[0] below is the 40-pixel icon in the step
    // header.
    imgIcon.add(1, picture(fraWelcome, QStyle::SP_ComputerIcon, 64));
    lblWelcomeTitle = dialogcommon::plainLabel(fraWelcome);
    lblWelcomeText = dialogcommon::plainLabel(fraWelcome);
    lblWelcomeHelp = dialogcommon::plainLabel(fraWelcome);
    for (QLabel* l : {lblWelcomeTitle, lblWelcomeText, lblWelcomeHelp}) l->setWordWrap(true);
    {
        auto* h = new QHBoxLayout(fraWelcome);
        h->addWidget(imgIcon[1], 0, Qt::AlignTop);
        auto* v = new QVBoxLayout;
        v->addWidget(lblWelcomeTitle);
        v->addSpacing(12);
        v->addWidget(lblWelcomeText);
        v->addStretch();
        v->addWidget(lblWelcomeHelp);
        h->addLayout(v, 1);
    }

    // The step container: a header, then one frame per step.
    fraWizardContainer = new QFrame(this);
    fraWizardContainer->setObjectName(QStringLiteral("fraWizardContainer"));
    auto* container = new QVBoxLayout(fraWizardContainer);
    container->setContentsMargins(0, 0, 0, 0);
    auto* header = new QFrame(fraWizardContainer);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Base);
    lblConfigStepTitle = dialogcommon::plainLabel(header);
    lblConfigStepDescription = dialogcommon::plainLabel(header);
    lblConfigStepDescription->setWordWrap(true);
    imgIcon.add(0, picture(header, QStyle::SP_ComputerIcon, 40));
    {
        auto* h = new QHBoxLayout(header);
        auto* v = new QVBoxLayout;
        v->addWidget(lblConfigStepTitle);
        v->addWidget(lblConfigStepDescription);
        h->addLayout(v, 1);
        h->addWidget(imgIcon[0]);
    }
    container->addWidget(header);
    auto* rule = new QFrame(fraWizardContainer);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    container->addWidget(rule);

    // Six slots so that a step number indexes its grid directly; grids[0] stays null and is never
    // used.
    QGridLayout* grids[6] = {};
    for (int i = 1; i <= 5; ++i) {
        auto* f = new QFrame(fraWizardContainer);
        f->setObjectName(QStringLiteral("fraStep_%1").arg(i));
        fraStep.add(i, f);
        QLabel* intro = dialogcommon::plainLabel(f);
        intro->setObjectName(QStringLiteral("lblStepIntro_%1").arg(i));
        intro->setWordWrap(true);
        lblStepIntro.add(i, intro);
        auto* v = new QVBoxLayout(f);
        v->addWidget(intro);
        v->addSpacing(8);
        grids[i] = new QGridLayout;
        grids[i]->setColumnStretch(2, 1);
        v->addLayout(grids[i]);
        v->addStretch();
        container->addWidget(f, 1);
    }
    // Pairs a warning icon filed in img with a wrapping label filed in lbl: img[0]/lbl[13] on step
    // 1 and img[1]/lbl[10] on step 3, the latter shown only while the administrator password is
    // empty.
    const auto warning = [&](int imageIndex, int labelIndex, QWidget* parent) {
        QLabel* p = picture(parent, QStyle::SP_MessageBoxWarning, 24);
        img.add(imageIndex, p);
        QLabel* text = label(parent, labelIndex);
        text->setWordWrap(true);
        auto* h = new QHBoxLayout;
        h->addWidget(p, 0, Qt::AlignTop);
        h->addWidget(text, 1);
        return h;
    };

    // Step 1: workstation places and lock-down.
    dtpNumWorkstations = new QSpinBox(fraStep[1]);
    dtpNumWorkstations->setObjectName(QStringLiteral("dtpNumWorkstations"));
    // The same 3 to 24 bounds that subInitSteps clamps the loaded count to.
    dtpNumWorkstations->setRange(3, 24);
    chkWksnLockdown = new QCheckBox(fraStep[1]);
    chkWksnLockdown->setObjectName(QStringLiteral("chkWksnLockdown"));
    grids[1]->addWidget(label(fraStep[1], 0), 0, 0);
    grids[1]->addWidget(dtpNumWorkstations, 0, 1);
    grids[1]->addWidget(chkWksnLockdown, 1, 0, 1, 3);
    grids[1]->addLayout(warning(0, 13, fraStep[1]), 2, 0, 1, 3);

    // Step 2: a first tariff.
    dtpRechargeTime = new QTimeEdit(fraStep[2]);
    dtpRechargeTime->setObjectName(QStringLiteral("dtpRechargeTime"));
    dtpRechargeTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    dialogcommon::selectSectionOnClick(dtpRechargeTime);
    timebox::adopt(dtpRechargeTime);
    // This icon blinks while the recharge time is 00:00:00. Keeping its size when hidden stops the
    // row from shifting at each blink.
    imgRechargeTimeReq = picture(fraStep[2], QStyle::SP_MessageBoxWarning, 16);
    imgRechargeTimeReq->setObjectName(QStringLiteral("imgRechargeTimeReq"));
    QSizePolicy keep = imgRechargeTimeReq->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    imgRechargeTimeReq->setSizePolicy(keep);
    txtRechargePrice = box(fraStep[2], "txtRechargePrice", 7);
    txtRechargePrice->setMaximumWidth(90);
    dtpRechargeValidity = new QSpinBox(fraStep[2]);
    dtpRechargeValidity->setObjectName(QStringLiteral("dtpRechargeValidity"));
    // The count of the validity period; its unit comes from cmbRechargeValidityType.
    dtpRechargeValidity->setRange(1, 30);
    cmbRechargeValidityType = new QComboBox(fraStep[2]);
    cmbRechargeValidityType->setObjectName(QStringLiteral("cmbRechargeValidityType"));
    txtRechargeCaption = box(fraStep[2], "txtRechargeCaption", 50);
    const auto row = [](std::initializer_list<QWidget*> widgets) {
        auto* h = new QHBoxLayout;
        for (QWidget* w : widgets) h->addWidget(w);
        h->addStretch();
        return h;
    };
    grids[2]->addWidget(label(fraStep[2], 2), 0, 0);
    grids[2]->addLayout(row({dtpRechargeTime, imgRechargeTimeReq}), 0, 1, 1, 2);
    grids[2]->addWidget(label(fraStep[2], 6), 1, 0);
    grids[2]->addLayout(row({txtRechargePrice}), 1, 1, 1, 2);
    grids[2]->addWidget(label(fraStep[2], 8), 2, 0);
    grids[2]->addLayout(row({dtpRechargeValidity, cmbRechargeValidityType}), 2, 1, 1, 2);
    grids[2]->addWidget(label(fraStep[2], 7), 3, 0);
    grids[2]->addWidget(txtRechargeCaption, 3, 1, 1, 2);

    // Step 3: the administrator password.
    txtNewPassword = passwordBox(fraStep[3], "txtNewPassword");
    txtCheckNewPassword = passwordBox(fraStep[3], "txtCheckNewPassword");
    grids[3]->addWidget(label(fraStep[3], 9), 0, 0);
    grids[3]->addWidget(txtNewPassword, 0, 1);
    grids[3]->addWidget(label(fraStep[3], 3), 1, 0);
    grids[3]->addWidget(txtCheckNewPassword, 1, 1);
    grids[3]->addLayout(warning(1, 10, fraStep[3]), 2, 0, 1, 3);

    // Step 4: the first operator.
    txtLogin = box(fraStep[4], "txtLogin", 20);
    txtFullName = box(fraStep[4], "txtFullName", 50);
    txtUserPasswd = passwordBox(fraStep[4], "txtUserPasswd");
    txtUserPasswdCheck = passwordBox(fraStep[4], "txtUserPasswdCheck");
    grids[4]->addWidget(label(fraStep[4], 5), 0, 0);
    grids[4]->addWidget(txtLogin, 0, 1);
    grids[4]->addWidget(label(fraStep[4], 4), 1, 0);
    grids[4]->addWidget(txtFullName, 1, 1, 1, 2);
    grids[4]->addWidget(label(fraStep[4], 11), 2, 0);
    grids[4]->addWidget(txtUserPasswd, 2, 1);
    grids[4]->addWidget(label(fraStep[4], 12), 3, 0);
    grids[4]->addWidget(txtUserPasswdCheck, 3, 1);
    // The operator's other fields start disabled; txtLogin_Change enables them once a login is
    // typed.
    for (QWidget* w : std::initializer_list<QWidget*>{txtFullName, txtUserPasswd, txtUserPasswdCheck, lbl[4], lbl[11], lbl[12]})
        w->setEnabled(false);

    // Step 5: the end.
    chkOptionsNow = new QCheckBox(fraStep[5]);
    chkOptionsNow->setObjectName(QStringLiteral("chkOptionsNow"));
    grids[5]->addWidget(chkOptionsNow, 0, 0, 1, 3);

    // The buttons.
    cmdBack = dialogcommon::button(this);
    cmdNext = dialogcommon::button(this);
    cmdCancel = dialogcommon::button(this);
    cmdFinish = dialogcommon::button(this);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdFinish->setObjectName(QStringLiteral("cmdFinish"));
    // With Next as the default button, Return advances the page; subUpdateSteps moves the default
    // to Finish on the last page.
    cmdNext->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdBack);
    buttons->addWidget(cmdNext);
    buttons->addWidget(cmdFinish);
    buttons->addSpacing(12);
    buttons->addWidget(cmdCancel);
    auto* bottomRule = new QFrame(this);
    bottomRule->setFrameShape(QFrame::HLine);
    bottomRule->setFrameShadow(QFrame::Sunken);

    auto* layout = new QVBoxLayout(this);
    // Both frames take the same stretch. Only one of them is visible at a time, welcome on page 0
    // and the container after it.
    layout->addWidget(fraWelcome, 1);
    layout->addWidget(fraWizardContainer, 1);
    layout->addWidget(bottomRule);
    layout->addLayout(buttons);
    setMinimumSize(560, 380);

    // The blink period of imgRechargeTimeReq: it shows for 500 ms, then hides for 500 ms.
    tmrRechargeTimeReq.setInterval(500);
}

void frmSetupWizard::connectHandlers() {
    connect(cmdNext, &QPushButton::clicked, this, [this] { cmdNext_Click(); });
    connect(cmdBack, &QPushButton::clicked, this, [this] { cmdBack_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdFinish, &QPushButton::clicked, this, [this] { cmdFinish_Click(); });
    connect(dtpRechargeTime, &QTimeEdit::timeChanged, this, [this] { dtpRechargeTime_Change(); });
    connect(&tmrRechargeTimeReq, &QTimer::timeout, this, [this] { tmrRechargeTimeReq_Timer(); });
    connect(txtNewPassword, &QLineEdit::textChanged, this, [this] { txtNewPassword_Change(); });
    connect(txtCheckNewPassword, &QLineEdit::textChanged, this, [this] { txtCheckNewPassword_Change(); });
    connect(txtLogin, &QLineEdit::textChanged, this, [this] { txtLogin_Change(); });
    connect(txtUserPasswd, &QLineEdit::textChanged, this, [this] { txtUserPasswd_Change(); });
    connect(txtUserPasswdCheck, &QLineEdit::textChanged, this, [this] { txtUserPasswdCheck_Change(); });
    // The price box gets its check when it loses the focus, and eventFilter spots that loss.
    txtRechargePrice->installEventFilter(this);
}

// ------------------------------------------------------------------ loading

void frmSetupWizard::Form_Load() {
    guardShow(QStringLiteral("frmSetupWizard.Form_LoadError"), [&] {
        blnSetupWizardOpen = true;
        modGlobalFunctions::subResetFonts(this);
        // The two titles stand out in the face the reset gave every control.
        QFont title = lblWelcomeTitle->font();
        title.setBold(true);
        lblConfigStepTitle->setFont(title);
        // The welcome title is the bold step-title face at one and a half times its point size,
        // for example 8 pt becomes 12 pt.
        title.setPointSizeF(title.pointSizeF() * 1.5);
        lblWelcomeTitle->setFont(title);
        subLocalizeInterface();
        subInitSteps();
        cmdBack->setVisible(false);
        cmdFinish->setVisible(false);
        fraWelcome->setVisible(true);
        fraWizardContainer->setVisible(false);
        // Page 0 is the welcome page; steps 1 to 5 follow it.
        intCurrentStep = 0;
    });
    // Set after the guarded block, so both buttons are usable even when the loading failed
    // part-way.
    cmdNext->setEnabled(true);
    cmdBack->setEnabled(true);
    // The recharge time starts at 00:00:00, so the warning icon blinks until a time is set;
    // dtpRechargeTime_Change then stops the timer.
    tmrRechargeTimeReq.start();
    // The empty-password warning shows only when no administrator password was loaded into the
    // box.
    ignoring([&] {
        const bool empty = txtNewPassword->text().isEmpty();
        lbl[10]->setVisible(empty);
        img[1]->setVisible(empty);
    });
}

// The first activation puts the focus on Next, so Return leaves the welcome page.
void frmSetupWizard::Form_Activate() { ignoring([&] { modGlobalFunctions::funSetFocus(cmdNext); }); }

bool frmSetupWizard::eventFilter(QObject* watched, QEvent* event) {
    // The price check runs when the focus leaves the box for another part of this dialog, as
    // setupcommon::isFocusLoss judges it; the event still goes on to QDialog.
    if (watched == txtRechargePrice && setupcommon::isFocusLoss(event, this)) txtRechargePrice_LostFocus();
    return QDialog::eventFilter(watched, event);
}

bool frmSetupWizard::event(QEvent* event) {
    // activated_ makes Form_Activate run on the first activation only, not each time the window
    // comes back to the front.
    if (event->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        Form_Activate();
    }
    return QDialog::event(event);
}

void frmSetupWizard::subLocalizeInterface() {
    guardShow(QStringLiteral("frmSetupWizard.subLocalizeInterfaceError"), [&] {
        modGlobalFunctions::subSetCharset(this, intInterfaceLanguageCharset);
        setWindowTitle(res(10000) + QStringLiteral(" - ") + res(10015));
        lblWelcomeTitle->setText(res(10016));
        lblWelcomeText->setText(res(10017));
        lblWelcomeHelp->setText(res(10018));
        cmdBack->setText(res(10019));
        cmdNext->setText(res(10020));
        cmdCancel->setText(res(10021));
        cmdFinish->setText(res(10035));
        const qint32 intros[] = {10025, 10028, 10031, 10034, 10038};
        // intros[i - 1] holds the intro text of step i; for example, step 3 gets text 10031.
        for (int i = 1; i <= 5; ++i) lblStepIntro[i]->setText(res(intros[i - 1]));
        modGlobalFunctions::subNameControls(this);
    });
}

void frmSetupWizard::subInitSteps() {
    guardShow(QStringLiteral("frmSetupWizard.subInitStepsError"), [&] {
        lbl[0]->setText(res(10224));
        lbl[13]->setText(res(10790));
        dtpNumWorkstations->setToolTip(res(10499));
        chkWksnLockdown->setText(res(10584));
        chkWksnLockdown->setToolTip(res(10737));
        // The count this program loaded, within the places the step offers.
        dtpNumWorkstations->setValue(std::clamp<qint32>(lngWorkstationCount, 3, 24));
        chkWksnLockdown->setChecked(false);

        lbl[2]->setText(res(10228));
        lbl[6]->setText(res(10229));
        lbl[8]->setText(res(10231));
        lbl[7]->setText(res(10230));
        dtpRechargeTime->setTime(QTime(0, 0));
        // Called directly because setting a time equal to the current one emits no timeChanged.
        // The button, timer and icon must still match 00:00:00.
        dtpRechargeTime_Change();
        txtRechargePrice->setText(QStringLiteral("0"));
        cmbRechargeValidityType->clear();
        // The five entries carry codes 0 to 4 as item data, with texts 10995 to 10999; index 2
        // selects code 2.
        for (int code = 0; code <= 4; ++code) cmbRechargeValidityType->addItem(res(10995 + code), code);
        cmbRechargeValidityType->setCurrentIndex(2);

        lbl[10]->setText(res(10785));
        lbl[9]->setText(res(10786));
        lbl[3]->setText(res(10787));
        // Each setText runs a password handler. After the first, the boxes can differ and Next and
        // Back are disabled; the second makes them equal and enables both again.
        txtNewPassword->setText(strAdminPassword);
        txtCheckNewPassword->setText(strAdminPassword);

        lbl[5]->setText(res(10766));
        lbl[4]->setText(res(10767));
        lbl[11]->setText(res(10786));
        lbl[12]->setText(res(10787));
        chkOptionsNow->setText(res(10788));
        // The steps' controls are named for a screen reader after these texts.
        modGlobalFunctions::subNameAfter(cmbRechargeValidityType,
                                         modGlobalFunctions::funNameInGroup(modGlobalFunctions::funReaderName(lbl[8]->text()), res(11105)));
        modGlobalFunctions::subNameControls(this);
    });
}

// --------------------------------------------------------------- navigation

void frmSetupWizard::cmdNext_Click() {
    guardShow(QStringLiteral("frmSetupWizard.cmdNext_ClickError"), [&] {
        // Enter in the price box presses Next before the box has lost the
        // focus, so its check would come only once the page had gone (and the
        // finishing fail on the price); the box is checked here as its focus
        // loss checks it, and the page stays while the price is no number.
        if (intCurrentStep == 2 &&
            (txtRechargePrice->hasFocus() || !optionsmodel::readLocaleNumber(txtRechargePrice->text(), nullptr)) &&
            !setupcommon::checkPriceBox(txtRechargePrice))
            return;
        ++intCurrentStep;
        // Steps already done are skipped, and this is tested at each press. From step 1 with
        // tariffs present, the wizard goes to 3; from 3 with operators present, it goes to 5.
        if (intCurrentStep == 2 && rsRecharges.hasRows()) ++intCurrentStep;
        if (intCurrentStep == 4 && rsUsers.hasRows()) ++intCurrentStep;
        subUpdateSteps();
    });
}

void frmSetupWizard::cmdBack_Click() {
    guardShow(QStringLiteral("frmSetupWizard.cmdBack_ClickError"), [&] {
        // This mirrors cmdNext_Click in reverse order. From 5 with operators present it goes to 3,
        // and from 3 with tariffs present it goes to 1.
        --intCurrentStep;
        if (intCurrentStep == 4 && rsUsers.hasRows()) --intCurrentStep;
        if (intCurrentStep == 2 && rsRecharges.hasRows()) --intCurrentStep;
        subUpdateSteps();
    });
}

void frmSetupWizard::subUpdateSteps() {
    guardShow(QStringLiteral("frmSetupWizard.subUpdateStepsError"), [&] {
        const int page = intCurrentStep;
        // What the page shows comes first, then the focus goes to where the
        // page starts, and only then is the rest hidden or switched off:
        // hidden or switched off with the focus on it (a field where Return
        // pressed Next, Next itself on the last page), a control passed the
        // focus on to the next one, "< Back" or a check box, which a reader
        // was told before the page's own control.
        QList<std::pair<QWidget*, bool>> parts{{fraWelcome, page == 0},         {cmdBack, page != 0},
                                               {cmdNext, page != 5},            {cmdFinish, page == 5},
                                               {fraWizardContainer, page != 0}};
        for (int i = 1; i <= 5; ++i) parts.append({fraStep[i], i == page});
        for (const auto& [part, shown] : parts)
            if (shown) part->setVisible(true);
        // Next is the default on pages 0 to 4 and Finish on page 5, so Return always presses the
        // visible button.
        cmdNext->setDefault(page != 5);
        cmdNext->setEnabled(true);
        cmdFinish->setDefault(page == 5);

        // Title and description texts by page; row 0 is unused because the welcome page has no
        // header.
        static const qint32 headers[][2] = {{0, 0}, {10023, 10024}, {10026, 10027}, {10029, 10030}, {10032, 10033}, {10036, 10037}};
        if (page >= 1 && page <= 5) {
            lblConfigStepTitle->setText(res(headers[page][0]));
            lblConfigStepDescription->setText(res(headers[page][1]));
        }
        // Where the focus starts on each page, indexed by page number.
        QWidget* const starts[] = {cmdNext, dtpNumWorkstations, dtpRechargeTime, txtNewPassword, txtLogin, chkOptionsNow};
        if (page >= 0 && page <= 5) modGlobalFunctions::funSetFocus(starts[page]);
        // On the tariff page, Next works only once a recharge time other than 00:00:00 is set, the
        // same rule dtpRechargeTime_Change keeps.
        if (page == 2) cmdNext->setEnabled(dtpRechargeTime->time() != QTime(0, 0));
        for (const auto& [part, shown] : parts)
            if (!shown) part->setVisible(false);
    });
}

// -------------------------------------------------------------- field rules

void frmSetupWizard::dtpRechargeTime_Change() {
    // A time of 00:00:00 counts as no time: Next is disabled and the icon blinks until a time is
    // given.
    const bool none = dtpRechargeTime->time() == QTime(0, 0);
    ignoring([&] { cmdNext->setEnabled(!none); });
    ignoring([&] {
        if (none) tmrRechargeTimeReq.start();
        else tmrRechargeTimeReq.stop();
    });
    ignoring([&] { imgRechargeTimeReq->setVisible(none); });
}

void frmSetupWizard::tmrRechargeTimeReq_Timer() {
    // Each tick flips the icon, which makes it blink. isVisibleTo(this) judges its own state even
    // while its step frame is hidden.
    ignoring([&] { imgRechargeTimeReq->setVisible(!imgRechargeTimeReq->isVisibleTo(this)); });
}

void frmSetupWizard::txtRechargePrice_LostFocus() {
    guardShow(QStringLiteral("frmSetupWizard.txtRechargePrice_LostFocusError"),
              [&] { setupcommon::checkPriceBox(txtRechargePrice); });
}

// While the two boxes differ, both Next and Back are disabled, so the page can't be left until
// they match. Two empty boxes count as matching.
void frmSetupWizard::passwordsRule(const QLineEdit* first, const QLineEdit* second) {
    const bool same = first->text() == second->text();
    ignoring([&] { cmdNext->setEnabled(same); });
    ignoring([&] { cmdBack->setEnabled(same); });
}

void frmSetupWizard::txtNewPassword_Change() {
    passwordsRule(txtNewPassword, txtCheckNewPassword);
    const bool empty = txtNewPassword->text().isEmpty();
    // Warns only while the administrator password is empty, whatever the check box holds.
    ignoring([&] { lbl[10]->setVisible(empty); });
    ignoring([&] { img[1]->setVisible(empty); });
}

void frmSetupWizard::txtCheckNewPassword_Change() { passwordsRule(txtNewPassword, txtCheckNewPassword); }

void frmSetupWizard::txtLogin_Change() {
    // Any non-empty login enables the full name, the passwords and their labels (lbl 4, 11, 12);
    // clearing the login disables them again.
    const bool named = !txtLogin->text().isEmpty();
    for (QWidget* w : std::initializer_list<QWidget*>{txtFullName, txtUserPasswd, txtUserPasswdCheck})
        ignoring([&] { w->setEnabled(named); });
    for (int i : {4, 11, 12}) ignoring([&] { lbl[i]->setEnabled(named); });
}

void frmSetupWizard::txtUserPasswd_Change() { passwordsRule(txtUserPasswd, txtUserPasswdCheck); }
void frmSetupWizard::txtUserPasswdCheck_Change() { passwordsRule(txtUserPasswd, txtUserPasswdCheck); }

// ------------------------------------------------------------------ closing

void frmSetupWizard::cmdCancel_Click() {
    // Cancel goes through the same confirmation as every other way of closing.
    guardShow(QStringLiteral("frmSetupWizard.cmdCancel_ClickError"), [&] { Form_Unload(); });
}

// Escape and any other rejection also pass through Form_Unload, so an unfinished setup asks before
// it closes.
void frmSetupWizard::reject() { Form_Unload(); }

void frmSetupWizard::closeEvent(QCloseEvent* event) {
    // The close is always refused here; Form_Unload closes through done() once it has decided to.
    // The visibility test leaves a close of an already hidden dialog alone.
    event->ignore();
    if (isVisible()) Form_Unload();
}

void frmSetupWizard::Form_Unload() {
    // Until setup has finished, message 73 must be answered yes. Any other answer, or a failure
    // showing the message (answer stays kNo), keeps the wizard open.
    if (!blnSetupFinished) {
        qint16 answer = modMessageManager::kNo;
        ignoring([&] { answer = modMessageManager::funMsg(73); });
        if (answer != modMessageManager::kYes) return;
    }
    blnSetupWizardOpen = false;
    tmrRechargeTimeReq.stop();
    // The dialog's result is Accepted only when setup finished, and Rejected otherwise.
    QDialog::done(blnSetupFinished ? QDialog::Accepted : QDialog::Rejected);
}

namespace modFunctions {
void subShowSetupWizard(QWidget* owner) {
    // The wizard lives on the stack: exec blocks until Form_Unload calls done(), then the
    // destructor runs and lowers blnSetupWizardOpen.
    frmSetupWizard wizard(owner);
    wizard.exec();
}
}  // namespace modFunctions
