/*
 * Sets up a batch of new cards: enabled or pending, with or without a recharge tariff picked from
 * a grid, a quantity of 1 to 10000 kept in a text box and an up-down spinner together, a card type
 * and comment, and output to a list folder or to a template file. The constructor builds the
 * widgets and then loads the user's saved choices from one settings section; the first show
 * localizes every text. A tariff row change copies that tariff into selected_, and tariffLoaded_
 * records whether it has been copied. The inRowChange_ flag keeps the grid's own row signal from
 * re-entering the handler while the code moves the row itself. blnCardMassAddOpen is true from
 * load to unload.
 */
#include "dialogs/frm_card_mass_add.h"

#include "core/app_error.h"
#include "core/helpers.h"
#include "core/reader_names.h"
#include "core/registry_settings.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/up_down.h"
#include "database/journal.h"
#include "database/queries.h"
#include "dialogs/dialog_support.h"
#include "journals/flex_grid.h"
#include "operators/dialog_common.h"
#include "options/options_hooks.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace dialogs;

// Set at the start of Form_Load and cleared once by Form_Unload.
bool blnCardMassAddOpen = false;

namespace {
// The four column widths that setUpTariffGrid gives the recharge grid.
const int kGridWidths[4] = {800, 650, 1000, 40000};
// The settings section from which every saved choice of this dialog is read.
const QString kSection = QStringLiteral("Card Generation");
// The top of the quantity range, used by the spinner and by the check on a restored quantity.
constexpr qint32 kMaxCards = 10000;

// Reads one setting of the section as a DWORD or a string, giving `fallback` when it is absent.
QVariant userSetting(const QString& name, const QVariant& fallback, qint32 type) {
    return modINIFileFunctions::GetRegUserSettings(resources::registryName(), kSection, name, fallback, type);
}

// A switch saved as 0 or 1, read as the dialog reads it: compared with 0
// (absent: 0) and then with 1 (absent: 1), so that an absent value means 1.
void restoreSwitch(const QString& name, QRadioButton* whenZero, QRadioButton* whenOne) {
    // The two buttons share an exclusive group, so when a value is absent the second tick replaces
    // the first. A saved 0 ticks only whenZero, and a saved 1 ticks only whenOne. Any other value
    // ticks neither, and the group is left with no choice.
    if (userSetting(name, 0, modINIFileFunctions::REG_DWORD).toInt() == 0) whenZero->setChecked(true);
    if (userSetting(name, 1, modINIFileFunctions::REG_DWORD).toInt() == 1) whenOne->setChecked(true);
}

// Each pair of options shares an exclusive group, so ticking one unticks its partner.
QRadioButton* option(QWidget* parent, QButtonGroup* group, const char* name) {
    auto* o = new QRadioButton(parent);
    o->setObjectName(QLatin1String(name));
    group->addButton(o);
    return o;
}

// The label is stored in the control array under `index`, so subLocalizeInterface can reach it as
// lbl[index] to set its text. Heading labels are bold.
QLabel* stepLabel(QWidget* parent, ControlArray<QLabel>& array, int index, bool heading) {
    QLabel* l = dialogcommon::plainLabel(parent);
    l->setObjectName(QStringLiteral("lbl_%1").arg(index));
    if (heading) {
        QFont font = l->font();
        font.setBold(true);
        l->setFont(font);
    }
    array.add(index, l);
    return l;
}
}  // namespace

// design must run before Form_Load, which fills and restores the widgets that design creates.
frmCardMassAdd::frmCardMassAdd(QWidget* owner) : QDialog(owner) {
    dialogcommon::fixedFrame(this);
    design();
    Form_Load();
}

// Form_Unload returns at once after its first run, so closing through done and then destroying the
// dialog clears the flag only once.
frmCardMassAdd::~frmCardMassAdd() { Form_Unload(); }

void frmCardMassAdd::design() {
    body_ = new QWidget(this);
    QWidget* b = body_;
    auto* mode = new QButtonGroup(this);
    auto* recharge = new QButtonGroup(this);
    auto* output = new QButtonGroup(this);
    optCrdCreateEnabled = option(b, mode, "optCrdCreateEnabled");
    optCrdCreatePending = option(b, mode, "optCrdCreatePending");
    optNoRecharge = option(b, recharge, "optNoRecharge");
    optRecharge = option(b, recharge, "optRecharge");
    optCrdNumList = option(b, output, "optCrdNumList");
    optCrdNumTemplate = option(b, output, "optCrdNumTemplate");

    // A boxed frame with 1-pixel margins draws the border around the tariff grid.
    shp3 = new QFrame(b);
    shp3->setFrameShape(QFrame::Box);
    fxgRecharges = new FlexGrid(shp3);
    fxgRecharges->setObjectName(QStringLiteral("fxgRecharges"));
    fxgRecharges->setMinimumSize(420, 180);
    auto* frame = new QVBoxLayout(shp3);
    frame->setContentsMargins(1, 1, 1, 1);
    frame->addWidget(fxgRecharges);

    txtCardQuantity = new QLineEdit(b);
    txtCardQuantity->setObjectName(QStringLiteral("txtCardQuantity"));
    txtCardQuantity->setMaximumWidth(70);
    dialogcommon::selectAllOnFocus(txtCardQuantity);
    udCardQuantity = new UpDown(b);
    udCardQuantity->setRange(1, kMaxCards);
    udCardQuantity->setSingleStep(1);
    cmbCrdType = new QComboBox(b);
    cmbCrdType->setObjectName(QStringLiteral("cmbCrdType"));
    txtCrdComment = new QLineEdit(b);
    txtCrdComment->setObjectName(QStringLiteral("txtCrdComment"));
    txtCrdListPath = new QLineEdit(b);
    txtCrdListPath->setObjectName(QStringLiteral("txtCrdListPath"));
    dialogcommon::selectAllOnFocus(txtCrdListPath);
    cmdCrdListPath = dialogcommon::button(b);
    cmdCrdListPath->setText(QStringLiteral("..."));
    txtCrdTemplatePath = new QLineEdit(b);
    txtCrdTemplatePath->setObjectName(QStringLiteral("txtCrdTemplatePath"));
    dialogcommon::selectAllOnFocus(txtCrdTemplatePath);
    cmdCrdTemplatePath = dialogcommon::button(b);
    cmdCrdTemplatePath->setText(QStringLiteral("..."));
    // The two buttons belong to the dialog, not to the body. Because Generate is the default
    // button, Enter in a text box presses it without the focus leaving that box.
    cmdGenerate = dialogcommon::button(this);
    cmdGenerate->setObjectName(QStringLiteral("cmdGenerate"));
    cmdGenerate->setDefault(true);
    cmdCancel = dialogcommon::button(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    // Headings and options span all three columns. Labelled rows put the label in column 0 and the
    // control in columns 1 and 2, while path boxes take columns 0 and 1 with their browse button
    // in column 2.
    auto* grid = new QGridLayout(b);
    int row = 0;
    grid->addWidget(stepLabel(b, lbl, 4, true), row++, 0, 1, 3);
    grid->addWidget(optCrdCreateEnabled, row++, 0, 1, 3);
    grid->addWidget(optCrdCreatePending, row++, 0, 1, 3);
    grid->addWidget(stepLabel(b, lbl, 1, true), row++, 0, 1, 3);
    grid->addWidget(optNoRecharge, row++, 0, 1, 3);
    grid->addWidget(optRecharge, row++, 0, 1, 3);
    grid->addWidget(shp3, row++, 0, 1, 3);
    grid->addWidget(stepLabel(b, lbl, 2, true), row++, 0, 1, 3);
    auto* quantity = new QHBoxLayout;
    quantity->setSpacing(0);
    quantity->addWidget(txtCardQuantity);
    quantity->addWidget(udCardQuantity);
    quantity->addStretch();
    grid->addWidget(stepLabel(b, lbl, 0, false), row, 0);
    grid->addLayout(quantity, row++, 1, 1, 2);
    grid->addWidget(stepLabel(b, lbl, 19, false), row, 0);
    grid->addWidget(cmbCrdType, row++, 1, 1, 2);
    grid->addWidget(stepLabel(b, lbl, 20, false), row, 0);
    grid->addWidget(txtCrdComment, row++, 1, 1, 2);
    grid->addWidget(stepLabel(b, lbl, 3, true), row++, 0, 1, 3);
    grid->addWidget(optCrdNumList, row++, 0, 1, 3);
    grid->addWidget(txtCrdListPath, row, 0, 1, 2);
    grid->addWidget(cmdCrdListPath, row++, 2);
    grid->addWidget(optCrdNumTemplate, row++, 0, 1, 3);
    grid->addWidget(txtCrdTemplatePath, row, 0, 1, 2);
    grid->addWidget(cmdCrdTemplatePath, row++, 2);
    grid->addWidget(stepLabel(b, lbl, 5, true), row++, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdGenerate);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(body_, 1);
    layout->addLayout(buttons);
    resize(560, 680);

    // Only the button turning on runs its handler. The partner that is unticked at the same moment
    // does not, so each change of choice runs exactly one handler.
    const auto whenChosen = [this](QRadioButton* o, void (frmCardMassAdd::*handler)()) {
        connect(o, &QRadioButton::toggled, this, [this, handler](bool on) {
            if (on) (this->*handler)();
        });
    };
    whenChosen(optRecharge, &frmCardMassAdd::optRecharge_Click);
    whenChosen(optNoRecharge, &frmCardMassAdd::optNoRecharge_Click);
    whenChosen(optCrdNumList, &frmCardMassAdd::optCrdNumList_Click);
    whenChosen(optCrdNumTemplate, &frmCardMassAdd::optCrdNumTemplate_Click);
    connect(fxgRecharges, &FlexGrid::rowColChange, this, &frmCardMassAdd::fxgRecharges_RowColChange);
    connect(fxgRecharges, &FlexGrid::clickedCell, this, &frmCardMassAdd::fxgRecharges_Click);
    // Entering the grid from the keyboard is treated like a click, so a keyboard user can also
    // load the current row.
    connect(fxgRecharges, &FlexGrid::enteredByKeyboard, this, &frmCardMassAdd::fxgRecharges_Click);
    connect(udCardQuantity, &UpDown::valueChanged, this, &frmCardMassAdd::udCardQuantity_Change);
    // After a spinner arrow is pressed, the focus goes back to the box with its text selected, but
    // only when funSetFocus reports success.
    const auto toBox = [this] {
        if (modGlobalFunctions::funSetFocus(txtCardQuantity)) txtCardQuantity->selectAll();
    };
    connect(udCardQuantity, &UpDown::upClicked, this, toBox);
    connect(udCardQuantity, &UpDown::downClicked, this, toBox);
    connect(cmdCrdListPath, &QPushButton::clicked, this, &frmCardMassAdd::cmdCrdListPath_Click);
    connect(cmdCrdTemplatePath, &QPushButton::clicked, this, &frmCardMassAdd::cmdCrdTemplatePath_Click);
    connect(cmdGenerate, &QPushButton::clicked, this, &frmCardMassAdd::cmdGenerate_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmCardMassAdd::cmdCancel_Click);
    // The filter on the quantity box handles its keys and its loss of focus.
    txtCardQuantity->installEventFilter(this);
}

// ------------------------------------------------------------ life

void frmCardMassAdd::Form_Load() {
    // The flag is set outside the guard, so it stays set even if loading fails; Form_Unload clears
    // it.
    blnCardMassAddOpen = true;
    guardShow(QStringLiteral("frmCardMassAdd.Form_LoadError"), [this] {
        modGlobalFunctions::subResetFonts(this);
        restoreSwitch(QStringLiteral("Card Pending"), optCrdCreateEnabled, optCrdCreatePending);
        restoreSwitch(QStringLiteral("Card Recharged"), optNoRecharge, optRecharge);
        // subFillRecharges may tick optNoRecharge and disable optRecharge when there are no
        // tariffs, which overrides the switch just restored.
        setUpTariffGrid(fxgRecharges, kGridWidths);
        subFillRecharges();
        qint32 saved = 0;
        // The saved tariff row is stored as a string. Text that does not parse gives 0, meaning no
        // row.
        if (!quantityOf(userSetting(QStringLiteral("Recharge Index"), QStringLiteral("0"), modINIFileFunctions::REG_SZ).toString(),
                        saved))
            saved = 0;
        // Row 0 is the header, so the last tariff is row rows()-1. For example, a saved 7 with
        // three tariffs (four grid rows) becomes 3. A grid with only the header gives 0.
        saved = std::min(saved, fxgRecharges->rows() - 1);
        // If recharge is ticked and the grid is enabled, the row is loaded now. If recharge is
        // allowed but not ticked, only the row number is kept, and optRecharge_Click loads it when
        // recharge is ticked.
        if (saved > 0 && optRecharge->isChecked() && fxgRecharges->isEnabled()) selectRow(saved);
        else if (saved > 0 && optRecharge->isEnabled()) selected_.row = saved;
        // A saved quantity that is no number of 1 to 10000 gives 1.
        qint32 quantity = 1;
        if (!quantityOf(userSetting(QStringLiteral("Card Quantity"), QStringLiteral("1"), modINIFileFunctions::REG_SZ).toString(),
                        quantity) ||
            quantity < 1 || quantity > kMaxCards)
            quantity = 1;
        // The change handler is called directly so the box shows the value whether or not setValue
        // signals a change.
        udCardQuantity->setValue(quantity);
        udCardQuantity_Change();
        restoreSwitch(QStringLiteral("Output Template"), optCrdNumList, optCrdNumTemplate);
        // Never saved: the export folder, as the journals' exports start in
        // it, or the home folder when it does not exist (a desktop folder
        // that this computer lacks would only fail the first batch).
        const QString exportFolder = QDir(strLastExportPath).exists() ? strLastExportPath : QDir::homePath() + u'/';
        const QString list = userSetting(QStringLiteral("Card List Path"), exportFolder, modINIFileFunctions::REG_SZ).toString();
        // ensureDefaultCardTemplate runs on every load, even when a template path is saved,
        // because it is evaluated as the fallback argument.
        const QString sheet =
            userSetting(QStringLiteral("Card Template Path"), ensureDefaultCardTemplate(), modINIFileFunctions::REG_SZ).toString();
        const QString comment = userSetting(QStringLiteral("Card Comment"), QString(), modINIFileFunctions::REG_SZ).toString();
        for (const auto& [box, text] : {std::pair{txtCrdListPath, list}, std::pair{txtCrdTemplatePath, sheet},
                                        std::pair{txtCrdComment, comment}}) {
            box->setText(text);
            // The caret is placed at the end so the tail of a long path stays in view.
            box->setCursorPosition(static_cast<int>(text.size()));
        }
        cmbCrdType->clear();
        // The first entry is a fixed resource text carrying the data 1, followed by the known card
        // types, which carry no data. Index 0 is the default.
        cmbCrdType->addItem(res(10526), 1);
        for (const QString& type : arrCardTypes) cmbCrdType->addItem(type);
        cmbCrdType->setCurrentIndex(0);
        const QString type = userSetting(QStringLiteral("Card Type"), QString(), modINIFileFunctions::REG_SZ).toString();
        // The saved type is matched by its displayed text, and the first equal entry wins. If
        // nothing matches, the first entry stays selected.
        for (int i = 0; i < cmbCrdType->count(); ++i)
            if (cmbCrdType->itemText(i) == type) {
                cmbCrdType->setCurrentIndex(i);
                break;
            }
    });
}

void frmCardMassAdd::Form_Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    blnCardMassAddOpen = false;
}

// The flag is cleared when the dialog closes, not only when it is destroyed.
void frmCardMassAdd::done(int result) {
    Form_Unload();
    QDialog::done(result);
}

// While a batch is running, Escape and Cancel do nothing.
void frmCardMassAdd::reject() {
    if (batchRunning_) return;
    QDialog::reject();
}

void frmCardMassAdd::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // activated_ becomes true only after Form_Activate has returned.
    activateOnceShown(this, activationScheduled_, [this] {
        Form_Activate();
        activated_ = true;
    });
}

void frmCardMassAdd::Form_Activate() {
    guardShow(QStringLiteral("frmCardMassAdd.Form_ActivateError"), [this] { subLocalizeInterface(); });
}

void frmCardMassAdd::subLocalizeInterface() {
    // The label indices match those given to stepLabel. Headings and the quantity label go through
    // shown(), while labels 19 and 20 take the plain resource text.
    guardShow(QStringLiteral("frmCardMassAdd.subLocalizeInterfaceError"), [this] {
        modGlobalFunctions::subSetCharset(this, intInterfaceLanguageCharset);
        setWindowTitle(res(10000) + QStringLiteral(" - ") + res(10918));
        lbl[0]->setText(shown(res(10925)));
        lbl[1]->setText(shown(res(10922)));
        lbl[2]->setText(shown(res(10923)));
        lbl[3]->setText(shown(res(10924)));
        lbl[4]->setText(shown(res(10932)));
        lbl[5]->setText(shown(res(10372)));
        lbl[19]->setText(res(10527));
        lbl[20]->setText(res(10528));
        optCrdNumList->setText(res(10926));
        optCrdNumTemplate->setText(res(10927));
        optNoRecharge->setText(res(10930));
        optRecharge->setText(res(10931));
        optCrdCreatePending->setText(res(10934));
        optCrdCreateEnabled->setText(res(10933));
        setTariffHeaders(fxgRecharges);
        fxgRecharges->setToolTip(res(10471));
        cmdCancel->setText(res(10928));
        cmdGenerate->setText(res(10929));
        // The folder browser's title and prompt are kept here, so that browser follows the
        // interface language.
        listTitle_ = res(10936);
        listPrompt_ = res(10935);
        // Controls are named only after all texts are set.
        modGlobalFunctions::subNameControls(this);
    });
}

void frmCardMassAdd::cmdCancel_Click() {
    guardShow(QStringLiteral("frmCardMassAdd.cmdCancel_ClickError"), [this] { reject(); });
}

// ------------------------------------------------------------ tariffs

void frmCardMassAdd::subFillRecharges() {
    guardRaise(QStringLiteral("frmCardMassAdd.subFillRechargesError"), [this] {
        QVector<Tariff> tariffs;
        // When the database is closed the tariff list stays empty, so the grid is filled empty and
        // recharge is forced off.
        if (blnDBOpen) {
            modFunctionsDB::subQueryRecharges(true, false, false, false);
            tariffs = tariffsOf(rsQueryRecharges);
        }
        fillTariffGrid(fxgRecharges, tariffs);
        rows_.clear();
        if (tariffs.isEmpty()) {
            // Ticking optNoRecharge runs optNoRecharge_Click, which clears selected_ and enables
            // Generate.
            optNoRecharge->setChecked(true);
            optRecharge->setEnabled(false);
            return;
        }
        // rows_[i-1] holds the tariff shown in grid row i.
        rows_ = tariffs;
        // With tariffs present, the grid is usable only while recharge is ticked.
        fxgRecharges->setEnabled(optRecharge->isChecked());
    });
}

void frmCardMassAdd::selectRow(int row) {
    // Any row signal raised by setRow is ignored under the flag, and the handler then runs exactly
    // once, directly.
    inRowChange_ = true;
    fxgRecharges->setRow(row);
    inRowChange_ = false;
    fxgRecharges_RowColChange();
}

void frmCardMassAdd::fxgRecharges_RowColChange() {
    if (inRowChange_) return;
    guardShow(QStringLiteral("frmCardMassAdd.fxgRecharges_RowColChangeError"), [this] {
        FlexGrid* g = fxgRecharges;
        const int r = g->row();
        // The handler acts only on an enabled grid and a tariff row from 1 to rows_.size(). For
        // example, with three tariffs, row 2 loads rows_.at(1).
        if (!g->isEnabled() || r < 1 || r > rows_.size()) return;
        inRowChange_ = true;
        // The scope guard clears the flag even if a step below throws.
        const auto done = qScopeGuard([this] { inRowChange_ = false; });
        // The previous row is pulled back within the grid before the highlight moves off it.
        if (selected_.row > g->rows() - 1) selected_.row = g->rows() - 1;
        g->setCol(0);
        g->moveHighlight(selected_.row, r);
        selected_.row = r;
        const Tariff& t = rows_.at(r - 1);
        selected_.time = t.time;
        selected_.unlimited = t.unlimited;
        selected_.price = t.price;
        // The validity is rounded to the nearest integer; under the default rounding mode 2.5
        // gives 2 and 3.5 gives 4.
        selected_.validity = static_cast<qint32>(std::nearbyint(t.validity));
        selected_.validityType = t.validityType;
        // The caption is taken from grid column 3 of the chosen row.
        selected_.caption = g->textMatrix(r, 3);
        tariffLoaded_ = true;
        cmdGenerate->setEnabled(true);
    });
}

void frmCardMassAdd::fxgRecharges_Click() {
    guardShow(QStringLiteral("frmCardMassAdd.fxgRecharges_ClickError"), [this] {
        // While no row has been taken, a click or Enter runs the row change itself, so the current
        // row is loaded even if the grid reported no change.
        if (selected_.row == 0) fxgRecharges_RowColChange();
    });
}

void frmCardMassAdd::optRecharge_Click() {
    // The grid stays disabled when there are no tariffs.
    fxgRecharges->setEnabled(!rows_.isEmpty());
    // A row restored from the saved choices is selected now, so that a
    // positive row always carries its tariff's values.
    if (selected_.row > 0 && selected_.row <= rows_.size() && !tariffLoaded_) selectRow(selected_.row);
    // With no row chosen, Generate stays off until a tariff row is picked.
    cmdGenerate->setEnabled(selected_.row > 0);
}

void frmCardMassAdd::optNoRecharge_Click() {
    fxgRecharges->setEnabled(false);
    // The highlight is moved off the old row before selected_ is reset, because the move needs
    // that row number.
    fxgRecharges->moveHighlight(selected_.row, 0);
    selected_ = dialogs::SelectedTariff{};
    // With this flag false, ticking recharge again reloads a remembered row.
    tariffLoaded_ = false;
    cmdGenerate->setEnabled(true);
}

void frmCardMassAdd::optCrdNumList_Click() {
    // Exactly one of the two path boxes, with its browse button, is enabled at a time.
    txtCrdTemplatePath->setEnabled(false);
    cmdCrdTemplatePath->setEnabled(false);
    txtCrdListPath->setEnabled(true);
    cmdCrdListPath->setEnabled(true);
}

void frmCardMassAdd::optCrdNumTemplate_Click() {
    txtCrdTemplatePath->setEnabled(true);
    cmdCrdTemplatePath->setEnabled(true);
    txtCrdListPath->setEnabled(false);
    cmdCrdListPath->setEnabled(false);
}

// ------------------------------------------------------------ quantity

void frmCardMassAdd::udCardQuantity_Change() {
    // Rewriting an equal text would move the caret under the operator's typing.
    const QString text = QString::number(udCardQuantity->value());
    if (txtCardQuantity->text() != text) txtCardQuantity->setText(text);
}

// A number beyond the limits becomes the nearer limit, in the box and in the
// spinner alike: the box shows what a batch would make.
void frmCardMassAdd::txtCardQuantity_LostFocus() {
    // Text that does not parse is left as it is, and the spinner keeps its value.
    qint32 q = 0;
    if (!quantityOf(txtCardQuantity->text(), q)) return;
    const qint32 within = std::clamp(q, udCardQuantity->minimum(), udCardQuantity->maximum());
    // For example, 25000 becomes 10000 and 0 becomes 1, both in the box and in the spinner.
    if (within != q) txtCardQuantity->setText(QString::number(within));
    udCardQuantity->setValue(within);
}

// Generate may be reached without leaving the box (Enter): the quantity
// confirmed and saved is the one made.
void frmCardMassAdd::settleQuantity() {
    // The clamp runs first, and then the spinner's value is written back to the box. Unparsable
    // text such as "abc" is therefore replaced by the spinner's current value.
    txtCardQuantity_LostFocus();
    udCardQuantity_Change();
}

bool frmCardMassAdd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtCardQuantity) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Before any key acts, a number within the limits goes into the spinner.
            qint32 q = 0;
            // Syncing before a key acts makes Up and Down step from the typed number. For example,
            // with "40" in the box and 12 in the spinner, Up gives 41.
            if (quantityOf(txtCardQuantity->text(), q) && q != udCardQuantity->value() &&
                q >= udCardQuantity->minimum() && q <= udCardQuantity->maximum())
                udCardQuantity->setValue(q);
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                if (key->key() == Qt::Key_Up) udCardQuantity->stepUp();
                else udCardQuantity->stepDown();
                // The key is consumed so the line edit does not also handle Up or Down. The
                // spinner's change signal then rewrites the box.
                return true;
            }
            // Keys that dropsQuantityKey rejects never reach the box.
            if (dropsQuantityKey(key)) return true;
            break;
        }
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Selecting the whole text after a step lets the next typed digits replace it.
            if (key == Qt::Key_Up || key == Qt::Key_Down) txtCardQuantity->selectAll();
            break;
        }
        case QEvent::FocusOut: txtCardQuantity_LostFocus(); break;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------------ paths

void frmCardMassAdd::cmdCrdListPath_Click() {
    guardShow(QStringLiteral("frmCardMassAdd.cmdCrdListPath_ClickError"), [this] {
        // Browsing starts from the current path. An empty result, such as a cancelled browse,
        // leaves the box unchanged.
        const QString folder = optionsHooks().browseFolder(this, listTitle_, listPrompt_, txtCrdListPath->text());
        if (!folder.isEmpty()) txtCrdListPath->setText(folder);
    });
}

void frmCardMassAdd::cmdCrdTemplatePath_Click() {
    guardShow(QStringLiteral("frmCardMassAdd.cmdCrdTemplatePath_ClickError"), [this] {
        // The box itself is passed along with its text, the desktop folder and resource texts for
        // the file browser.
        modGlobalFunctions::subBrowseFile(txtCrdTemplatePath, txtCrdTemplatePath->text(),
                                          modSpecialFolders::funGetSpecialFolderPath(modSpecialFolders::CSIDL_DESKTOP),
                                          res(10937), res(10000) + QStringLiteral(" - ") + res(10938), true);
    });
}
