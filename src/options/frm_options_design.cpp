// The design of the options dialog: the tab strip over seven pages, the lock
// frame and the two buttons. Every control is made by ctl(), which names it as
// designed and registers it with the dialog; captions start as "_" until the
// texts are set.
#include "core/reader_names.h"
#include "core/time_box.h"
#include "core/twips.h"
#include "core/up_down.h"
#include "operators/dialog_common.h"
#include "operators/lock_pictures.h"
#include "options/frm_options.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <type_traits>

namespace {
// A list box that keeps its entries in text order, without regard to case.
class SortedItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    // Orders entries by text without regard to case, so "apple" sorts before "Banana". Texts that
    // differ only in case fall back to the case-sensitive comparison, so "ABC" and "abc" still get
    // a fixed order ("ABC" first) and are never treated as equal.
    bool operator<(const QListWidgetItem& other) const override {
        const int c = text().compare(other.text(), Qt::CaseInsensitive);
        // A non-zero c settles the order case-insensitively. Only when c is zero does the plain
        // comparison decide, which keeps the ordering strict and repeatable for the list's sort.
        return c != 0 ? c < 0 : text() < other.text();
    }
};

// One titled group of a page: a title bar and a grid of rows under it.
struct Group {
    // The group's outer frame. It holds the title bar and the grid and is placed in the page
    // column.
    QFrame* box;
    // The grid under the title. Callers that need custom placement use it directly, as do the
    // column stretches.
    QGridLayout* grid;
    // The next free grid row. line() and lineSpan() advance it; add() and tail() do not, so a
    // caller pairing them must increment it by hand.
    int row = 0;

    // Puts one widget into the current row without advancing it. It is the left half of an
    // add()/tail() pair that ends with an explicit ++row.
    void add(QWidget* w, int columnSpan = 1, int column = 0) { grid->addWidget(w, row, column, 1, columnSpan); }
    // Fills the current row left to right, one widget per column starting at column 0. For
    // example, {label, box, button} lands in columns 0, 1 and 2, and then the row advances.
    void line(std::initializer_list<QWidget*> widgets) {
        int c = 0;
        for (QWidget* w : widgets) grid->addWidget(w, row, c++);
        ++row;
    }
    // A column span of -1 makes the widget reach the grid's last column. The post-increment moves
    // on to the next row after placing it.
    void lineSpan(QWidget* w) { grid->addWidget(w, row++, 0, 1, -1); }
    // Several controls side by side in one cell from `column` to the end.
    void tail(int column, std::initializer_list<QWidget*> widgets, bool stretch = true) {
        // The controls share one horizontal box inside a single grid cell, so they keep their
        // natural widths instead of being forced into the grid's columns.
        auto* h = new QHBoxLayout;
        // Zero margins keep the nested row aligned with the widgets in the grid's other rows.
        h->setContentsMargins(0, 0, 0, 0);
        for (QWidget* w : widgets) h->addWidget(w);
        // The trailing stretch pushes the controls to the left. Passing false instead lets them
        // widen to fill the cell.
        if (stretch) h->addStretch();
        // A span of -1 makes the cell run from `column` to the grid's last column.
        grid->addLayout(h, row, column, 1, -1);
    }
};

// Builds a framed group in `column` from a title label and an empty grid, and returns both so the
// page code can fill the rows.
Group group(QBoxLayout* column, QLabel* title) {
    auto* box = new QFrame;
    box->setFrameShape(QFrame::StyledPanel);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 4);
    v->setSpacing(4);
    // The title bar uses the highlight colours of the palette, so it follows the running style.
    title->setAutoFillBackground(true);
    title->setBackgroundRole(QPalette::Highlight);
    title->setForegroundRole(QPalette::HighlightedText);
    title->setIndent(4);
    v->addWidget(title);
    auto* grid = new QGridLayout;
    // There are side margins only: the title bar above sits flush against the frame while the rows
    // are inset by 6 pixels.
    grid->setContentsMargins(6, 0, 6, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    v->addLayout(grid);
    // The group is appended to the column, so groups stack in the order the page code creates
    // them.
    column->addWidget(box);
    // Controls alike in two groups say their group's title too.
    modGlobalFunctions::subSetGroupTitle(box, title);
    // Aggregate initialisation leaves row at its default of 0, so the first line goes directly
    // under the title.
    return {box, grid};
}

// Makes the page's own layout a horizontal row of columns. Constructing it with `page` as parent
// installs it on the page.
QHBoxLayout* columns(QFrame* page) {
    auto* h = new QHBoxLayout(page);
    h->setContentsMargins(4, 4, 4, 4);
    h->setSpacing(8);
    return h;
}

// Stretch factor 1 on each column makes the page's columns share the width equally.
QVBoxLayout* column(QHBoxLayout* columns) {
    auto* v = new QVBoxLayout;
    v->setSpacing(8);
    // Each column is a nested layout of the page row, not a widget, so groups added to it become
    // direct children of the page's layout tree.
    columns->addLayout(v, 1);
    return v;
}

// Turns a button into a small icon-only button. Clearing the text removes the "_" placeholder that
// ctl() gave it.
void pictureButton(QPushButton* b, QStyle::StandardPixmap picture) {
    b->setText(QString());
    b->setIcon(QApplication::style()->standardIcon(picture));
    // The fixed 26 by 22 size keeps every browse, open and preview button the same size whatever
    // the icon.
    b->setFixedSize(26, 22);
}

// Sets up a time picker showing hours, minutes and seconds. `earliestSeconds` becomes the minimum
// time: 1 gives 00:00:01, so a zero duration cannot be picked, while the default 0 allows
// midnight.
void timePicker(QTimeEdit* t, int earliestSeconds = 0) {
    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // The seconds are converted to milliseconds because the time is built from milliseconds since
    // midnight.
    t->setMinimumTime(QTime::fromMSecsSinceStartOfDay(earliestSeconds * 1000));
    dialogcommon::selectSectionOnClick(t);
    timebox::adopt(t);
}

// Places `grid` inside `shape` and makes it a read-only table where a click selects one whole row.
QTableWidget* gridIn(QFrame* shape, QTableWidget* grid) {
    shape->setFrameShape(QFrame::Box);
    shape->setFrameShadow(QFrame::Plain);
    auto* v = new QVBoxLayout(shape);
    v->setContentsMargins(1, 1, 1, 1);  // the grid one pixel inside its border
    v->addWidget(grid);
    // With no edit triggers, cells cannot be typed into; changes reach the table only through the
    // page's own boxes and buttons.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The row header is hidden and rows are 18 pixels high by default.
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(18);
    // The grid itself has no frame; the plain box of `shape` around it is the only border drawn.
    grid->setFrameShape(QFrame::NoFrame);
    return grid;
}
}  // namespace

// Names the control and registers it in both the design-order list and the name lookup. Controls
// made outside ctl(), such as the password boxes or a group's frame, come through here directly.
template <class T>
T* frmOptions::adopt(T* c, const QString& name) {
    c->setObjectName(name);
    // Appending keeps controls_ in creation order, which is the order the dialog's controls()
    // hands out.
    controls_ << c;
    // QHash::insert replaces an earlier entry of the same name. A repeated name would therefore
    // keep only the last control findable by name, while both would stay in controls_.
    byName_.insert(name, c);
    return c;
}

// Creates a control of type T under `parent`, registers it through adopt(), and applies the
// defaults shared by every control of that kind.
template <class T>
T* frmOptions::ctl(QWidget* parent, const QString& name) {
    T* c = adopt(new T(parent), name);
    // Every button kind (push, check and radio buttons derive from QAbstractButton) and every
    // label starts with the "_" placeholder caption until the texts are set.
    if constexpr (std::is_base_of_v<QAbstractButton, T> || std::is_same_v<T, QLabel>) c->setText(QStringLiteral("_"));
    // Plain text format means a caption is shown literally and is never parsed as rich text.
    if constexpr (std::is_same_v<T, QLabel>) c->setTextFormat(Qt::PlainText);
    // With auto-default off, Enter does not go to whichever push button has the focus; it goes
    // only to the button setDefaultButton() chose.
    if constexpr (std::is_same_v<T, QPushButton>) c->setAutoDefault(false);
    return c;
}

// The indexed form builds a control-array name: "chkWksnLock" with index 4 becomes
// "chkWksnLock_4".
template <class T>
T* frmOptions::ctl(QWidget* parent, const QString& name, int index) {
    return ctl<T>(parent, name + u'_' + QString::number(index));
}

// Makes caption label number `index`, named for example "lbl_37", and files it under that number
// in the lbl array so it can be found by its design number.
QLabel* frmOptions::newLabel(QWidget* parent, int index) {
    QLabel* l = ctl<QLabel>(parent, QStringLiteral("lbl"), index);
    lbl.add(index, l);
    return l;
}

// Builds a value spinner and its read-out label. The label is returned through `buddy` so the
// caller's member pointer is set at the same time.
UpDown* frmOptions::spinner(QWidget* parent, const QString& name, QLabel*& buddy, const QString& buddyName, int minimum,
                            int maximum, int step) {
    auto* u = ctl<UpDown>(parent, name);
    buddy = ctl<QLabel>(parent, buddyName);
    // The read-out is a framed, centred box 40 pixels wide, so values of different lengths do not
    // shift the row.
    buddy->setFrameShape(QFrame::StyledPanel);
    buddy->setAlignment(Qt::AlignCenter);
    buddy->setFixedWidth(40);
    // The range and step are set after both controls exist and before the pairing, and the
    // caller's bounds are applied unchanged.
    u->setRange(minimum, maximum);
    u->setSingleStep(step);
    u->setBuddy(buddy);
    return u;
}

// QHash::value returns a null pointer for a name that was never registered, so unknown names give
// nullptr instead of adding an entry.
QWidget* frmOptions::control(const QString& name) const { return byName_.value(name); }

void frmOptions::designFrame() {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    // CustomizeWindowHint with only the title and close hints leaves a title bar with just a close
    // button and no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    tbsTabs = ctl<QTabBar>(this, QStringLiteral("tbsTabs"));
    tbsTabs->setExpanding(false);
    // The tab strip neither stretches its tabs nor scrolls them.
    tbsTabs->setUsesScrollButtons(false);  // every tab in sight
    // One standard picture per page. It is indexed i - 1 because the tabs and pages are numbered
    // from 1.
    static const QStyle::StandardPixmap kTabPictures[] = {
        QStyle::SP_ComputerIcon, QStyle::SP_DesktopIcon, QStyle::SP_DriveNetIcon, QStyle::SP_FileDialogListView,
        QStyle::SP_FileDialogDetailedView, QStyle::SP_DirIcon, QStyle::SP_FileDialogInfoView};
    // The tab texts start as the "_" placeholder, like the other captions.
    for (int i = 1; i <= 7; ++i) tbsTabs->addTab(QApplication::style()->standardIcon(kTabPictures[i - 1]), QStringLiteral("_"));

    // Every page is added to cell (0, 0) of one grid, so the pages are stacked in the same place
    // and only the visible one shows.
    auto* pages = new QGridLayout;
    pages->setContentsMargins(0, 0, 0, 0);
    for (int i = 1; i <= 7; ++i) {
        // The pages are named "fraOptions_1" to "fraOptions_7", matching their index in
        // fraOptions.
        QFrame* page = ctl<QFrame>(this, QStringLiteral("fraOptions"), i);
        page->setFrameShape(QFrame::NoFrame);
        // Every page counts for the dialog's size: switching pages does not resize it.
        QSizePolicy policy = page->sizePolicy();
        // A hidden page still counts for the layout's size, so the dialog is as large as its
        // largest page from the start.
        policy.setRetainSizeWhenHidden(true);
        page->setSizePolicy(policy);
        // Only page 1 is visible when the dialog is built.
        page->setVisible(i == 1);
        fraOptions.add(i, page);
        pages->addWidget(page, 0, 0);
    }
    // The page contents are designed only after all seven frames exist, so each design function
    // receives its frame from fraOptions by number.
    designGeneralPage(fraOptions[1]);
    designWorkstationsPage(fraOptions[2]);
    designServicePage(fraOptions[3]);
    designCardsPage(fraOptions[4]);
    designTariffsPage(fraOptions[5]);
    designGoodsPage(fraOptions[6]);
    designStatsPage(fraOptions[7]);

    // The lock: the toggle, the two state labels and, over them, the password entry.
    fraLocked = ctl<QFrame>(this, QStringLiteral("fraLocked"));
    fraLocked->setFrameShape(QFrame::NoFrame);
    // The lock toggle is a checkable push button, not a check box, so it can show only the lock
    // picture with no caption.
    chkLocked = ctl<QPushButton>(fraLocked, QStringLiteral("chkLocked"));
    chkLocked->setText(QString());
    chkLocked->setCheckable(true);
    chkLocked->setIconSize(QSize(24, 24));
    chkLocked->setFixedSize(34, 32);
    lblLocked = ctl<QLabel>(fraLocked, QStringLiteral("lblLocked"));
    // Only lblLocked shows at first: the dialog opens in its locked look.
    lblUnlocked = ctl<QLabel>(fraLocked, QStringLiteral("lblUnlocked"));
    lblUnlocked->hide();
    fraAdminPassword = ctl<QFrame>(fraLocked, QStringLiteral("fraAdminPassword"));
    fraAdminPassword->setFrameShape(QFrame::NoFrame);
    // Filling its background lets the password frame paint over the state labels that share its
    // cell.
    fraAdminPassword->setAutoFillBackground(true);
    lblLockedPassword = ctl<QLabel>(fraAdminPassword, QStringLiteral("lblLockedPassword"));
    // The password box comes from dialogcommon::passwordBox(), not ctl(), so it gets its name and
    // registration through adopt() here.
    txtLockedPassword = adopt(dialogcommon::passwordBox(fraAdminPassword, 0), QStringLiteral("txtLockedPassword"));
    cmdUnlockOptions = ctl<QPushButton>(fraAdminPassword, QStringLiteral("cmdUnlockOptions"));
    cmdUnlockOptions->setText(QString());
    // The unlock button shows lock picture 2, while the toggle starts with picture 1.
    cmdUnlockOptions->setIcon(lockpictures::picture(2));
    auto* entry = new QHBoxLayout(fraAdminPassword);
    entry->setContentsMargins(0, 0, 0, 0);
    entry->addWidget(lblLockedPassword);
    entry->addWidget(txtLockedPassword, 1);
    entry->addWidget(cmdUnlockOptions);
    // The password entry stays hidden until it is asked for.
    fraAdminPassword->hide();
    // lblLocked, lblUnlocked and fraAdminPassword all occupy cell (0, 1). Which one is seen
    // depends only on which of them is visible.
    auto* lockLayout = new QGridLayout(fraLocked);
    lockLayout->setContentsMargins(0, 0, 0, 0);
    lockLayout->addWidget(chkLocked, 0, 0);
    lockLayout->addWidget(lblLocked, 0, 1);
    lockLayout->addWidget(lblUnlocked, 0, 1);
    lockLayout->addWidget(fraAdminPassword, 0, 1);
    lockLayout->setColumnStretch(1, 1);
    fraLocked->setMinimumWidth(360);
    // This must come after chkLocked is created, because it sets the toggle's icon and its
    // "picture" property.
    setLockPicture(1);

    cmdSave = ctl<QPushButton>(this, QStringLiteral("cmdSave"));
    cmdCancel = ctl<QPushButton>(this, QStringLiteral("cmdCancel"));
    cmdSave->setMinimumWidth(90);
    cmdCancel->setMinimumWidth(90);
    // Both cmdSave and cmdUnlockOptions exist by now. setDefaultButton() clears the default flag
    // on the unlock button, leaving Save as the only default.
    setDefaultButton(cmdSave);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(fraLocked);
    bottom->addStretch();
    bottom->addWidget(cmdSave);
    bottom->addWidget(cmdCancel);
    // The dialog's layout from top to bottom: the tab strip, the framed page area with stretch 1
    // (so it takes any extra height), 8 pixels of space, then the lock and buttons row.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    layout->addWidget(tbsTabs);
    auto* pageBox = new QFrame;
    pageBox->setFrameShape(QFrame::StyledPanel);
    // Installing the grid on pageBox moves the seven pages, created as children of the dialog,
    // under pageBox, so they show inside its frame.
    pageBox->setLayout(pages);
    layout->addWidget(pageBox, 1);
    layout->addSpacing(8);
    layout->addLayout(bottom);
}

void frmOptions::designGeneralPage(QFrame* page) {
    QHBoxLayout* cols = columns(page);
    QVBoxLayout* left = column(cols);
    QVBoxLayout* right = column(cols);

    // The left column holds the general settings, session types and time ratios; the right column
    // holds the workstation link, the database and the connection test.
    Group various = group(left, newLabel(page, 37));
    cmbLanguage = ctl<QComboBox>(page, QStringLiteral("cmbLanguage"));
    txtMonSymbol = ctl<QLineEdit>(page, QStringLiteral("txtMonSymbol"));
    // The currency symbol box accepts at most 4 characters.
    txtMonSymbol->setMaxLength(4);
    txtMonSymbol->setMaximumWidth(60);
    txtMonFormat = ctl<QLineEdit>(page, QStringLiteral("txtMonFormat"));
    dtpNumDaysInMonth = ctl<QDateEdit>(page, QStringLiteral("dtpNumDaysInMonth"));
    dtpNumDaysInMonth->setDisplayFormat(QStringLiteral("dd"));
    // The date picker shows only the day ("dd") over a 31-day December, so it works as a chooser
    // of a number from 1 to 31.
    dtpNumDaysInMonth->setDateRange(QDate(2004, 12, 1), QDate(2004, 12, 31));
    dtpNumDaysInMonth->setMaximumWidth(60);
    dialogcommon::selectSectionOnClick(dtpNumDaysInMonth);
    various.line({newLabel(page, 41), cmbLanguage});
    various.line({newLabel(page, 9), txtMonSymbol});
    various.line({newLabel(page, 10), txtMonFormat});
    various.line({newLabel(page, 44), dtpNumDaysInMonth});
    // Column 1 stretches so the input boxes widen with the group while the captions keep their
    // width.
    various.grid->setColumnStretch(1, 1);

    Group usage = group(left, newLabel(page, 14));
    chkUsageSelfServicePrePaid = ctl<QCheckBox>(page, QStringLiteral("chkUsageSelfServicePrePaid"));
    chkUsageSelfServicePostPaid = ctl<QCheckBox>(page, QStringLiteral("chkUsageSelfServicePostPaid"));
    chkUsageCards = ctl<QCheckBox>(page, QStringLiteral("chkUsageCards"));
    chkUsageClients = ctl<QCheckBox>(page, QStringLiteral("chkUsageClients"));
    // The default-session frame is fra(1), and the radio buttons below are placed inside it.
    QFrame* defaults = ctl<QFrame>(page, QStringLiteral("fra"), 1);
    fra.add(1, defaults);
    auto* defaultsLayout = new QVBoxLayout(defaults);
    defaultsLayout->setContentsMargins(0, 0, 0, 0);
    defaultsLayout->setSpacing(3);
    auto* defaultGroup = new QButtonGroup(this);
    auto* switches = new QVBoxLayout;
    switches->setSpacing(3);
    // Each switch is paired with the optUsageDefault index of the same session type. The loop
    // places them in this order, so each radio lines up beside its switch: 5, 1, 2, 4 from top to
    // bottom.
    const std::pair<QCheckBox*, int> rows[] = {
        {chkUsageSelfServicePrePaid, 5}, {chkUsageSelfServicePostPaid, 1}, {chkUsageCards, 2}, {chkUsageClients, 4}};
    for (const auto& [sw, index] : rows) {
        switches->addWidget(sw);
        QRadioButton* o = ctl<QRadioButton>(defaults, QStringLiteral("optUsageDefault"), index);
        // The radio has no caption; the switch beside it names the session type.
        o->setText(QString());
        optUsageDefault.add(index, o);
        // The button group's id equals the array index, so the checked default can be read as 1,
        // 2, 4 or 5.
        defaultGroup->addButton(o, index);
        defaultsLayout->addWidget(o);
    }
    // The self-service defaults are hidden from the start.
    optUsageDefault[1]->hide();
    optUsageDefault[5]->hide();
    // The switches fill column 0 and the default radios column 1. Column 0 takes the extra width.
    usage.grid->addLayout(switches, 0, 0);
    usage.grid->addWidget(defaults, 0, 1);
    usage.grid->setColumnStretch(0, 1);

    Group ratio = group(left, newLabel(page, 36));
    // group() built this frame outside ctl(), so adopt() names it "fra_3" and it is filed as
    // fra(3).
    fra.add(3, adopt(ratio.box, QStringLiteral("fra_3")));
    txtDisconConRatio = ctl<QLineEdit>(page, QStringLiteral("txtDisconConRatio"));
    udDisconConRatio = ctl<UpDown>(page, QStringLiteral("udDisconConRatio"));
    txtOffPeak = ctl<QLineEdit>(page, QStringLiteral("txtOffPeak"));
    udOffPeak = ctl<UpDown>(page, QStringLiteral("udOffPeak"));
    // The two percentage boxes are centred, 48 pixels wide and limited to 4 characters.
    for (QLineEdit* box : {txtDisconConRatio, txtOffPeak}) {
        box->setAlignment(Qt::AlignCenter);
        box->setMaxLength(4);
        box->setFixedWidth(48);
    }
    // Both percentage spinners run from 0 to 200.
    for (UpDown* u : {udDisconConRatio, udOffPeak}) u->setRange(0, 200);
    // The stop picker is created before the start picker, matching the order they show in the row:
    // stop, caption 13, start.
    dtpOffPeakHourStop = ctl<QTimeEdit>(page, QStringLiteral("dtpOffPeakHourStop"));
    dtpOffPeakHourStart = ctl<QTimeEdit>(page, QStringLiteral("dtpOffPeakHourStart"));
    timePicker(dtpOffPeakHourStop);
    timePicker(dtpOffPeakHourStart);
    // The caption goes in column 0 and the value row from column 1 to the end; the explicit ++row
    // that follows closes the line.
    ratio.add(newLabel(page, 11));
    ratio.tail(1, {txtDisconConRatio, udDisconConRatio, newLabel(page, 21)});
    ++ratio.row;
    ratio.add(newLabel(page, 12));
    ratio.tail(1, {txtOffPeak, udOffPeak, newLabel(page, 22)});
    ++ratio.row;
    ratio.add(newLabel(page, 17));
    ratio.tail(1, {dtpOffPeakHourStop, newLabel(page, 13), dtpOffPeakHourStart});
    ++ratio.row;
    // The stretch at the foot keeps the groups at the top of the column when the page is taller
    // than they are.
    left->addStretch();

    Group link = group(right, newLabel(page, 34));
    cmbBindInterface = ctl<QComboBox>(page, QStringLiteral("cmbBindInterface"));
    cmbBindInterface->setMinimumWidth(200);
    optWksnCnxAuto = ctl<QRadioButton>(page, QStringLiteral("optWksnCnxAuto"));
    optWksnCnxManual = ctl<QRadioButton>(page, QStringLiteral("optWksnCnxManual"));
    // The button group makes automatic and manual connection one exclusive pair.
    auto* cnxGroup = new QButtonGroup(this);
    cnxGroup->addButton(optWksnCnxAuto);
    cnxGroup->addButton(optWksnCnxManual);
    txtPortNum = ctl<QLineEdit>(page, QStringLiteral("txtPortNum"));
    txtPortNum->setMaximumWidth(80);
    link.line({newLabel(page, 30), cmbBindInterface});
    link.lineSpan(optWksnCnxAuto);
    link.lineSpan(optWksnCnxManual);
    link.add(newLabel(page, 3));
    link.tail(1, {txtPortNum});
    ++link.row;
    link.grid->setColumnStretch(1, 1);

    Group db = group(right, newLabel(page, 35));
    txtDBPath = ctl<QLineEdit>(page, QStringLiteral("txtDBPath"));
    cmdDBPath = ctl<QPushButton>(page, QStringLiteral("cmdDBPath"));
    pictureButton(cmdDBPath, QStyle::SP_DirOpenIcon);
    // Like the lock's box, the database password box comes from passwordBox(), so adopt() names
    // it.
    txtDBPasswd = adopt(dialogcommon::passwordBox(page, 0), QStringLiteral("txtDBPasswd"));
    chkBackupDB = ctl<QCheckBox>(page, QStringLiteral("chkBackupDB"));
    txtDBBackupPath = ctl<QLineEdit>(page, QStringLiteral("txtDBBackupPath"));
    cmdDBBackupPath = ctl<QPushButton>(page, QStringLiteral("cmdDBBackupPath"));
    pictureButton(cmdDBBackupPath, QStyle::SP_DirOpenIcon);
    chkBackupDBSendToWksn = ctl<QCheckBox>(page, QStringLiteral("chkBackupDBSendToWksn"));
    chkCompactDB = ctl<QCheckBox>(page, QStringLiteral("chkCompactDB"));
    // The path box sits in the stretching column 1, with its browse button in column 2.
    db.line({newLabel(page, 4), txtDBPath, cmdDBPath});
    db.line({newLabel(page, 43), txtDBPasswd});
    db.lineSpan(chkBackupDB);
    // The backup path uses the same three-column layout as the database path, so both browse
    // buttons line up.
    db.line({newLabel(page, 47), txtDBBackupPath, cmdDBBackupPath});
    db.lineSpan(chkBackupDBSendToWksn);
    db.lineSpan(chkCompactDB);
    db.grid->setColumnStretch(1, 1);

    Group test = group(right, newLabel(page, 39));
    chkCnxTesting = ctl<QCheckBox>(page, QStringLiteral("chkCnxTesting"));
    txtTestServerName = ctl<QLineEdit>(page, QStringLiteral("txtTestServerName"));
    txtTestServerPort = ctl<QLineEdit>(page, QStringLiteral("txtTestServerPort"));
    txtTestServerPort->setMaximumWidth(80);
    chkWksnNotification = ctl<QCheckBox>(page, QStringLiteral("chkWksnNotification"));
    test.lineSpan(chkCnxTesting);
    test.line({newLabel(page, 40), txtTestServerName});
    test.add(newLabel(page, 42));
    test.tail(1, {txtTestServerPort});
    ++test.row;
    test.lineSpan(chkWksnNotification);
    test.grid->setColumnStretch(1, 1);
    right->addStretch();
}

void frmOptions::designWorkstationsPage(QFrame* page) {
    QHBoxLayout* cols = columns(page);
    QVBoxLayout* left = column(cols);
    QVBoxLayout* right = column(cols);

    Group general = group(left, newLabel(page, 38));
    // The workstation count runs from 1 to 50 and the follow interval from 1 to 30. Each value is
    // shown in its read-out label.
    udNberWorkstations = spinner(page, QStringLiteral("udNberWorkstations"), lblNberWorkstations,
                                 QStringLiteral("lblNberWorkstations"), 1, 50);
    udFollowInterval = spinner(page, QStringLiteral("udFollowInterval"), lblFollowInterval, QStringLiteral("lblFollowInterval"), 1, 30);
    cmbWksnDefaultState = ctl<QComboBox>(page, QStringLiteral("cmbWksnDefaultState"));
    cmbWksnDefaultMode = ctl<QComboBox>(page, QStringLiteral("cmbWksnDefaultMode"));
    chkStartForceWksnsConnected = ctl<QCheckBox>(page, QStringLiteral("chkStartForceWksnsConnected"));
    chkEnablePause = ctl<QCheckBox>(page, QStringLiteral("chkEnablePause"));
    chkEnableLoggingURLs = ctl<QCheckBox>(page, QStringLiteral("chkEnableLoggingURLs"));
    cmbURLtimespan = ctl<QComboBox>(page, QStringLiteral("cmbURLtimespan"));
    general.add(newLabel(page, 0));
    // The read-out label comes before the spinner, so the value reads left of its arrows.
    general.tail(1, {lblNberWorkstations, udNberWorkstations});
    ++general.row;
    general.add(newLabel(page, 77));
    general.tail(1, {lblFollowInterval, udFollowInterval, newLabel(page, 78)});
    ++general.row;
    general.line({newLabel(page, 31), cmbWksnDefaultState});
    general.line({newLabel(page, 83), cmbWksnDefaultMode});
    general.lineSpan(chkStartForceWksnsConnected);
    general.lineSpan(chkEnablePause);
    // The URL-logging switch and the timespan combo share a row: switch in column 0, combo in
    // column 1.
    general.line({chkEnableLoggingURLs, cmbURLtimespan});
    general.grid->setColumnStretch(1, 1);

    Group messages = group(left, newLabel(page, 32));
    chkMsgCard = ctl<QCheckBox>(page, QStringLiteral("chkMsgCard"));
    // The first warning spinner runs from 1 to 10 and the second from 0 to 9.
    udMsg1CardMinutes = spinner(page, QStringLiteral("udMsg1CardMinutes"), lblMsg1CardMinutes, QStringLiteral("lblMsg1CardMinutes"), 1, 10);
    udMsg2CardMinutes = spinner(page, QStringLiteral("udMsg2CardMinutes"), lblMsg2CardMinutes, QStringLiteral("lblMsg2CardMinutes"), 0, 9);
    chkMsgSS = ctl<QCheckBox>(page, QStringLiteral("chkMsgSS"));
    txtMsgSSAmount = ctl<QLineEdit>(page, QStringLiteral("txtMsgSSAmount"));
    txtMsgSSAmount->setMaximumWidth(80);
    messages.lineSpan(chkMsgCard);
    messages.add(newLabel(page, 24));
    messages.tail(1, {lblMsg1CardMinutes, udMsg1CardMinutes, newLabel(page, 23)});
    ++messages.row;
    messages.add(newLabel(page, 26));
    messages.tail(1, {lblMsg2CardMinutes, udMsg2CardMinutes, newLabel(page, 25)});
    ++messages.row;
    messages.lineSpan(chkMsgSS);
    messages.add(newLabel(page, 27));
    // The amount box sits alone in a tail cell from column 1, limited to 80 pixels wide.
    messages.tail(1, {txtMsgSSAmount});
    ++messages.row;
    messages.grid->setColumnStretch(1, 1);
    left->addStretch();

    Group lockdown = group(right, newLabel(page, 69));
    chkWksnLockdown = ctl<QCheckBox>(page, QStringLiteral("chkWksnLockdown"));
    lockdown.lineSpan(chkWksnLockdown);
    // The choices stand indented under the switch that governs them.
    lockdown.grid->setColumnMinimumWidth(0, 10);
    // Seven choices, "chkWksnLock_0" to "chkWksnLock_6", each on its own row from column 1 to the
    // end.
    for (int i = 0; i <= 6; ++i) {
        QCheckBox* c = ctl<QCheckBox>(page, QStringLiteral("chkWksnLock"), i);
        chkWksnLock.add(i, c);
        lockdown.grid->addWidget(c, lockdown.row++, 1, 1, -1);
    }
    cmbWksnLockDrives = ctl<QComboBox>(page, QStringLiteral("cmbWksnLockDrives"));
    cmdWksnLockDrives = ctl<QPushButton>(page, QStringLiteral("cmdWksnLockDrives"));
    pictureButton(cmdWksnLockDrives, QStyle::SP_DriveHDIcon);
    // The drive combo and its picture button share a tail cell in column 1, so they are indented
    // like the choices above them.
    lockdown.tail(1, {cmbWksnLockDrives, cmdWksnLockDrives});
    ++lockdown.row;

    Group files = group(right, newLabel(page, 76));
    chkWksnMsgLogoUpload = ctl<QCheckBox>(page, QStringLiteral("chkWksnMsgLogoUpload"));
    files.lineSpan(chkWksnMsgLogoUpload);
    // Each row lists the name suffix, the caption number and the four member pointers to fill. The
    // loop below can then build all six file rows the same way.
    struct Row {
        const char* key;
        int label;
        QLineEdit** path;
        QPushButton **browse, **shell, **preview;
    };
    const Row rows[] = {
        {"Intro", 75, &txtPathIntro, &cmdPathIntro, &cmdShellIntro, &cmdPrevIntro},
        {"Blocked", 74, &txtPathBlocked, &cmdPathBlocked, &cmdShellBlocked, &cmdPrevBlocked},
        {"NoCredit", 73, &txtPathNoCredit, &cmdPathNoCredit, &cmdShellNoCredit, &cmdPrevNoCredit},
        {"SessionEnd", 72, &txtPathSessionEnd, &cmdPathSessionEnd, &cmdShellSessionEnd, &cmdPrevSessionEnd},
        {"SessionPaused", 71, &txtPathSessionPaused, &cmdPathSessionPaused, &cmdShellSessionPaused, &cmdPrevSessionPaused},
        {"Logo", 70, &txtPathLogo, &cmdPathLogo, &cmdShellLogo, &cmdPrevLogo},
    };
    for (const Row& r : rows) {
        // The suffix completes every name of the row. For example, "Logo" gives txtPathLogo,
        // cmdPathLogo, cmdShellLogo and cmdPrevLogo, with caption 70.
        const QString key = QLatin1String(r.key);
        *r.path = ctl<QLineEdit>(page, QStringLiteral("txtPath") + key);
        *r.browse = ctl<QPushButton>(page, QStringLiteral("cmdPath") + key);
        *r.shell = ctl<QPushButton>(page, QStringLiteral("cmdShell") + key);
        *r.preview = ctl<QPushButton>(page, QStringLiteral("cmdPrev") + key);
        pictureButton(*r.browse, QStyle::SP_DirOpenIcon);
        pictureButton(*r.shell, QStyle::SP_DialogOpenButton);
        pictureButton(*r.preview, QStyle::SP_FileDialogContentsView);
        // The caption, path box and three buttons fill columns 0 to 4. Only column 1, the path,
        // stretches.
        files.line({newLabel(page, r.label), *r.path, *r.browse, *r.shell, *r.preview});
    }
    files.grid->setColumnStretch(1, 1);
    right->addStretch();
}

void frmOptions::designServicePage(QFrame* page) {
    QHBoxLayout* cols = columns(page);
    QVBoxLayout* left = column(cols);
    QVBoxLayout* right = column(cols);

    Group postpaid = group(left, newLabel(page, 2));
    // fra(0) holds the two post-paid mode radios.
    QFrame* modes = ctl<QFrame>(page, QStringLiteral("fra"), 0);
    fra.add(0, modes);
    auto* modesLayout = new QVBoxLayout(modes);
    modesLayout->setContentsMargins(0, 0, 0, 0);
    // The ids 1 and 2 match the optPostpaidSsMode indexes.
    auto* modeGroup = new QButtonGroup(this);
    for (int i : {1, 2}) {
        QRadioButton* o = ctl<QRadioButton>(modes, QStringLiteral("optPostpaidSsMode"), i);
        optPostpaidSsMode.add(i, o);
        modeGroup->addButton(o, i);
        modesLayout->addWidget(o);
    }
    postpaid.lineSpan(newLabel(page, 84));
    postpaid.lineSpan(modes);
    // One group serves both sub-mode radios, which are made inside the first mode frame below.
    auto* subModeGroup = new QButtonGroup(this);
    for (int i : {1, 2}) {
        QFrame* f = ctl<QFrame>(page, QStringLiteral("fraPostpaidSsMode"), i);
        f->setFrameShape(QFrame::NoFrame);
        fraPostpaidSsMode.add(i, f);
    }
    {
        auto* g = new QGridLayout(fraPostpaidSsMode[1]);
        // The 16-pixel left margin indents each mode's settings under the mode radios.
        g->setContentsMargins(16, 0, 0, 0);
        for (int i : {1, 2}) {
            QRadioButton* o = ctl<QRadioButton>(fraPostpaidSsMode[1], QStringLiteral("optPostpaidSsModeRechSubMode"), i);
            optPostpaidSsModeRechSubMode.add(i, o);
            subModeGroup->addButton(o, i);
            // Each sub-mode radio spans its whole row: index 1 goes in row 0 and index 2 in row 1.
            g->addWidget(o, i - 1, 0, 1, -1);
        }
        QLabel* endLabel = newLabel(fraPostpaidSsMode[1], 89);
        endLabel->setWordWrap(true);
        dtpPostpaidSsEndIncr = ctl<QTimeEdit>(fraPostpaidSsMode[1], QStringLiteral("dtpPostpaidSsEndIncr"));
        // The end increment starts at one second, so it cannot be zero.
        timePicker(dtpPostpaidSsEndIncr, 1);
        g->addWidget(endLabel, 2, 0);
        g->addWidget(dtpPostpaidSsEndIncr, 2, 1, Qt::AlignTop);
        g->setColumnStretch(0, 1);
    }
    {
        auto* g = new QGridLayout(fraPostpaidSsMode[2]);
        g->setContentsMargins(16, 0, 0, 0);
        lstPostpaidSsRecharges = ctl<QListWidget>(fraPostpaidSsMode[2], QStringLiteral("lstPostpaidSsRecharges"));
        lstPostpaidSsRecharges->setMaximumHeight(80);
        udPostpaidSsRecharges = ctl<UpDown>(fraPostpaidSsMode[2], QStringLiteral("udPostpaidSsRecharges"));
        // Every value of the reference spinner is negative, from -1000 to -1.
        udPostpaidSsRecharges->setRange(-1000, -1);
        // Nothing else moves a reference: the keyboard reaches the arrows.
        udPostpaidSsRecharges->setArrowsTakeTab(true);
        dtpPostpaidSsBaseIncr = ctl<QTimeEdit>(fraPostpaidSsMode[2], QStringLiteral("dtpPostpaidSsBaseIncr"));
        dtpPostpaidSsMinTime = ctl<QTimeEdit>(fraPostpaidSsMode[2], QStringLiteral("dtpPostpaidSsMinTime"));
        timePicker(dtpPostpaidSsBaseIncr, 1);
        timePicker(dtpPostpaidSsMinTime, 1);
        g->addWidget(newLabel(fraPostpaidSsMode[2], 85), 0, 0, 1, -1);
        // The list spans columns 0 and 1, and its spinner sits at column 2, aligned to the list's
        // top.
        g->addWidget(lstPostpaidSsRecharges, 1, 0, 1, 2);
        g->addWidget(udPostpaidSsRecharges, 1, 2, Qt::AlignTop);
        g->addWidget(newLabel(fraPostpaidSsMode[2], 86), 2, 0);
        g->addWidget(dtpPostpaidSsBaseIncr, 2, 1);
        g->addWidget(newLabel(fraPostpaidSsMode[2], 87), 3, 0);
        g->addWidget(dtpPostpaidSsMinTime, 3, 1);
        g->setColumnStretch(0, 1);
    }
    postpaid.lineSpan(fraPostpaidSsMode[1]);
    postpaid.lineSpan(fraPostpaidSsMode[2]);
    dtpPostpaidSsGraceTime = ctl<QTimeEdit>(page, QStringLiteral("dtpPostpaidSsGraceTime"));
    // The grace time may be zero, unlike the increments and the minimum time.
    timePicker(dtpPostpaidSsGraceTime, 0);
    postpaid.add(newLabel(page, 90));
    postpaid.tail(1, {dtpPostpaidSsGraceTime});
    ++postpaid.row;
    // In this group column 0 takes the extra width, so the pickers stay narrow at the right.
    postpaid.grid->setColumnStretch(0, 1);

    Group forbid = group(left, newLabel(page, 80));
    chkForbidIE = ctl<QCheckBox>(page, QStringLiteral("chkForbidIE"));
    chkForbidNetscape = ctl<QCheckBox>(page, QStringLiteral("chkForbidNetscape"));
    chkForbidMozilla = ctl<QCheckBox>(page, QStringLiteral("chkForbidMozilla"));
    chkForbidOE = ctl<QCheckBox>(page, QStringLiteral("chkForbidOE"));
    txtAppName = ctl<QLineEdit>(page, QStringLiteral("txtAppName"));
    cmdPathForbidApps = ctl<QPushButton>(page, QStringLiteral("cmdPathForbidApps"));
    pictureButton(cmdPathForbidApps, QStyle::SP_DirOpenIcon);
    cmdForbidAppAdd = ctl<QPushButton>(page, QStringLiteral("cmdForbidAppAdd"));
    pictureButton(cmdForbidAppAdd, QStyle::SP_ArrowDown);
    lstKilledApps = ctl<QListWidget>(page, QStringLiteral("lstKilledApps"));
    // The forbidden-application list keeps itself sorted. Its delete button starts disabled, as
    // there is nothing selected yet.
    lstKilledApps->setSortingEnabled(true);
    lstKilledApps->setMaximumHeight(90);
    cmdForbidAppDelete = ctl<QPushButton>(page, QStringLiteral("cmdForbidAppDelete"));
    pictureButton(cmdForbidAppDelete, QStyle::SP_TrashIcon);
    cmdForbidAppDelete->setEnabled(false);
    forbid.lineSpan(newLabel(page, 81));
    forbid.line({chkForbidIE, chkForbidNetscape});
    forbid.line({chkForbidMozilla, chkForbidOE});
    forbid.lineSpan(newLabel(page, 79));
    // With stretch off, the name box fills the row and the browse and add buttons sit at its right
    // end.
    forbid.tail(0, {txtAppName, cmdPathForbidApps, cmdForbidAppAdd}, false);
    ++forbid.row;
    // The list and its delete button share the next row in the same way.
    forbid.tail(0, {lstKilledApps, cmdForbidAppDelete}, false);
    ++forbid.row;
    left->addStretch();

    Group cleanup = group(right, newLabel(page, 82));
    chkSessClnAlignDesktopIcons = ctl<QCheckBox>(page, QStringLiteral("chkSessClnAlignDesktopIcons"));
    chkSessClnDeleteDocHistory = ctl<QCheckBox>(page, QStringLiteral("chkSessClnDeleteDocHistory"));
    chkSessClnRestoreIESettings = ctl<QCheckBox>(page, QStringLiteral("chkSessClnRestoreIESettings"));
    chkSessClnRestoreIMs = ctl<QCheckBox>(page, QStringLiteral("chkSessClnRestoreIMs"));
    chkSessClnRestoreIEHomePage = ctl<QCheckBox>(page, QStringLiteral("chkSessClnRestoreIEHomePage"));
    txtSessClnRestoreIEHomePagePath = ctl<QLineEdit>(page, QStringLiteral("txtSessClnRestoreIEHomePagePath"));
    cmdBlankIEHomePage = ctl<QPushButton>(page, QStringLiteral("cmdBlankIEHomePage"));
    pictureButton(cmdBlankIEHomePage, QStyle::SP_DialogResetButton);
    chkSessClnRestoreBackground = ctl<QCheckBox>(page, QStringLiteral("chkSessClnRestoreBackground"));
    txtSessClnRestoreBackgroundPath = ctl<QLineEdit>(page, QStringLiteral("txtSessClnRestoreBackgroundPath"));
    cmdPathBackground = ctl<QPushButton>(page, QStringLiteral("cmdPathBackground"));
    pictureButton(cmdPathBackground, QStyle::SP_DirOpenIcon);
    cmdRetreaveCurrentBackground = ctl<QPushButton>(page, QStringLiteral("cmdRetreaveCurrentBackground"));
    pictureButton(cmdRetreaveCurrentBackground, QStyle::SP_BrowserReload);
    cleanup.lineSpan(chkSessClnAlignDesktopIcons);
    cleanup.lineSpan(chkSessClnDeleteDocHistory);
    cleanup.lineSpan(chkSessClnRestoreIESettings);
    cleanup.lineSpan(chkSessClnRestoreIMs);
    cleanup.lineSpan(chkSessClnRestoreIEHomePage);
    // The home-page box and its blank button go on the row under their switch.
    cleanup.tail(0, {txtSessClnRestoreIEHomePagePath, cmdBlankIEHomePage}, false);
    ++cleanup.row;
    cleanup.lineSpan(chkSessClnRestoreBackground);
    // The background path row has both a browse button and a button for the current background.
    cleanup.tail(0, {txtSessClnRestoreBackgroundPath, cmdPathBackground, cmdRetreaveCurrentBackground}, false);
    ++cleanup.row;

    Group batch = group(right, newLabel(page, 20));
    chkSessBatchStart = ctl<QCheckBox>(page, QStringLiteral("chkSessBatchStart"));
    txtSessBatchStart = ctl<QLineEdit>(page, QStringLiteral("txtSessBatchStart"));
    cmdSessBachStartPath = ctl<QPushButton>(page, QStringLiteral("cmdSessBachStartPath"));
    cmdSessBachStartOpen = ctl<QPushButton>(page, QStringLiteral("cmdSessBachStartOpen"));
    chkSessBatchEnd = ctl<QCheckBox>(page, QStringLiteral("chkSessBatchEnd"));
    txtSessBatchEnd = ctl<QLineEdit>(page, QStringLiteral("txtSessBatchEnd"));
    cmdSessBachEndPath = ctl<QPushButton>(page, QStringLiteral("cmdSessBachEndPath"));
    cmdSessBachEndOpen = ctl<QPushButton>(page, QStringLiteral("cmdSessBachEndOpen"));
    // The two batch-file rows get the same browse and open icons.
    for (QPushButton* b : {cmdSessBachStartPath, cmdSessBachEndPath}) pictureButton(b, QStyle::SP_DirOpenIcon);
    for (QPushButton* b : {cmdSessBachStartOpen, cmdSessBachEndOpen}) pictureButton(b, QStyle::SP_FileDialogDetailedView);
    cmbSessBatchStyle = ctl<QComboBox>(page, QStringLiteral("cmbSessBatchStyle"));
    batch.lineSpan(chkSessBatchStart);
    batch.tail(0, {txtSessBatchStart, cmdSessBachStartPath, cmdSessBachStartOpen}, false);
    ++batch.row;
    batch.lineSpan(chkSessBatchEnd);
    batch.tail(0, {txtSessBatchEnd, cmdSessBachEndPath, cmdSessBachEndOpen}, false);
    ++batch.row;
    // The batch style combo is captioned in column 0 and stands alone from column 1.
    batch.add(newLabel(page, 29));
    batch.tail(1, {cmbSessBatchStyle});
    ++batch.row;
    right->addStretch();
}

void frmOptions::designCardsPage(QFrame* page) {
    QHBoxLayout* cols = columns(page);
    QVBoxLayout* left = column(cols);
    QVBoxLayout* right = column(cols);

    Group cards = group(left, newLabel(page, 46));
    chkHideCardNum = ctl<QCheckBox>(page, QStringLiteral("chkHideCardNum"));
    // Both card spinners run from 0 to 24, and the list fill interval moves in steps of 10.
    udCrdPurgeDelta = spinner(page, QStringLiteral("udCrdPurgeDelta"), lblCrdPurgeDelta, QStringLiteral("lblCrdPurgeDelta"), 0, 24);
    chkCrdAutoPurge = ctl<QCheckBox>(page, QStringLiteral("chkCrdAutoPurge"));
    udCrdListFillInterval = spinner(page, QStringLiteral("udCrdListFillInterval"), lblCrdListFillInterval,
                                    QStringLiteral("lblCrdListFillInterval"), 0, 24, 10);
    chkCrdBonus = ctl<QCheckBox>(page, QStringLiteral("chkCrdBonus"));
    txtCrdBonusThreshold = ctl<QLineEdit>(page, QStringLiteral("txtCrdBonusThreshold"));
    txtCrdBonusThreshold->setMaximumWidth(80);
    dtpCrdBonusTime = ctl<QTimeEdit>(page, QStringLiteral("dtpCrdBonusTime"));
    timePicker(dtpCrdBonusTime);
    lstCardTypes = ctl<QListWidget>(page, QStringLiteral("lstCardTypes"));
    // The card types list keeps itself sorted. The new type's name is limited to 50 characters.
    lstCardTypes->setSortingEnabled(true);
    lstCardTypes->setMaximumHeight(100);
    txtCrdTypeNew = ctl<QLineEdit>(page, QStringLiteral("txtCrdTypeNew"));
    txtCrdTypeNew->setMaxLength(50);
    cmdCrdTypeAdd = ctl<QPushButton>(page, QStringLiteral("cmdCrdTypeAdd"));
    cmdCrdTypeDelete = ctl<QPushButton>(page, QStringLiteral("cmdCrdTypeDelete"));
    cards.lineSpan(chkHideCardNum);
    cards.add(newLabel(page, 28));
    cards.tail(1, {lblCrdPurgeDelta, udCrdPurgeDelta});
    ++cards.row;
    cards.lineSpan(chkCrdAutoPurge);
    cards.add(newLabel(page, 45));
    cards.tail(1, {lblCrdListFillInterval, udCrdListFillInterval});
    ++cards.row;
    cards.lineSpan(chkCrdBonus);
    cards.add(newLabel(page, 67));
    cards.tail(1, {txtCrdBonusThreshold});
    ++cards.row;
    cards.add(newLabel(page, 68));
    cards.tail(1, {dtpCrdBonusTime});
    ++cards.row;
    cards.lineSpan(newLabel(page, 65));
    cards.lineSpan(lstCardTypes);
    cards.tail(0, {txtCrdTypeNew, cmdCrdTypeAdd, cmdCrdTypeDelete}, false);
    ++cards.row;
    cards.grid->setColumnStretch(1, 1);
    left->addStretch();

    Group members = group(right, newLabel(page, 66));
    chkCliEnableExpiry = ctl<QCheckBox>(page, QStringLiteral("chkCliEnableExpiry"));
    udCliPurgeDelta = spinner(page, QStringLiteral("udCliPurgeDelta"), lblCliPurgeDelta, QStringLiteral("lblCliPurgeDelta"), 0, 24);
    chkCliAutoPurge = ctl<QCheckBox>(page, QStringLiteral("chkCliAutoPurge"));
    // The members' fill interval runs from 0 to 60, also in steps of 10.
    udCliListFillInterval = spinner(page, QStringLiteral("udCliListFillInterval"), lblCliListFillInterval,
                                    QStringLiteral("lblCliListFillInterval"), 0, 60, 10);
    chkCliBonus = ctl<QCheckBox>(page, QStringLiteral("chkCliBonus"));
    txtCliBonusThreshold = ctl<QLineEdit>(page, QStringLiteral("txtCliBonusThreshold"));
    txtCliBonusThreshold->setMaximumWidth(80);
    dtpCliBonusTime = ctl<QTimeEdit>(page, QStringLiteral("dtpCliBonusTime"));
    timePicker(dtpCliBonusTime);
    members.lineSpan(chkCliEnableExpiry);
    members.add(newLabel(page, 15));
    members.tail(1, {lblCliPurgeDelta, udCliPurgeDelta});
    ++members.row;
    members.lineSpan(chkCliAutoPurge);
    members.add(newLabel(page, 16));
    members.tail(1, {lblCliListFillInterval, udCliListFillInterval});
    ++members.row;
    members.lineSpan(chkCliBonus);
    members.add(newLabel(page, 19));
    members.tail(1, {txtCliBonusThreshold});
    ++members.row;
    members.add(newLabel(page, 18));
    members.tail(1, {dtpCliBonusTime});
    ++members.row;
    members.grid->setColumnStretch(1, 1);
    right->addStretch();
}

void frmOptions::designTariffsPage(QFrame* page) {
    // The tariffs page is a single column: caption, a word-wrapped notice, the grid taking all
    // extra height, then the editing fields.
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(newLabel(page, 53));
    QLabel* warning = newLabel(page, 33);
    warning->setWordWrap(true);
    v->addWidget(warning);
    shpRechargeGrid = ctl<QFrame>(page, QStringLiteral("shpRechargeGrid"));
    // The table is created inside its shape frame, and gridIn() makes it a read-only,
    // row-selecting grid with six columns.
    fxgRecharges = gridIn(shpRechargeGrid, ctl<QTableWidget>(shpRechargeGrid, QStringLiteral("fxgRecharges")));
    fxgRecharges->setColumnCount(6);
    v->addWidget(shpRechargeGrid, 1);

    auto* g = new QGridLayout;
    txtRechargeCaption = ctl<QLineEdit>(page, QStringLiteral("txtRechargeCaption"));
    // The caption takes at most 50 characters and the price at most 7.
    txtRechargeCaption->setMaxLength(50);
    dtpRechargeTime = ctl<QTimeEdit>(page, QStringLiteral("dtpRechargeTime"));
    timePicker(dtpRechargeTime);
    chkRechargeTimeUnlimited = ctl<QCheckBox>(page, QStringLiteral("chkRechargeTimeUnlimited"));
    txtRechargePrice = ctl<QLineEdit>(page, QStringLiteral("txtRechargePrice"));
    txtRechargePrice->setMaxLength(7);
    txtRechargePrice->setMaximumWidth(80);
    dtpRechargeValidity = ctl<QSpinBox>(page, QStringLiteral("dtpRechargeValidity"));
    // The validity count runs from 1 to 48, and its unit comes from the combo next to it.
    dtpRechargeValidity->setRange(1, 48);
    cmbRechargeValidityType = ctl<QComboBox>(page, QStringLiteral("cmbRechargeValidityType"));
    chkRechargeCrd = ctl<QCheckBox>(page, QStringLiteral("chkRechargeCrd"));
    chkRechargeCli = ctl<QCheckBox>(page, QStringLiteral("chkRechargeCli"));
    chkRechargePreSs = ctl<QCheckBox>(page, QStringLiteral("chkRechargePreSs"));
    chkRechargePostSs = ctl<QCheckBox>(page, QStringLiteral("chkRechargePostSs"));
    cmdRechargeAdd = ctl<QPushButton>(page, QStringLiteral("cmdRechargeAdd"));
    cmdRechargeModify = ctl<QPushButton>(page, QStringLiteral("cmdRechargeModify"));
    cmdRechargeDelete = ctl<QPushButton>(page, QStringLiteral("cmdRechargeDelete"));
    // Builds a row of widgets pushed left by a trailing stretch, so each grid cell keeps its
    // controls at their natural width.
    const auto cell = [](std::initializer_list<QWidget*> widgets) {
        auto* h = new QHBoxLayout;
        for (QWidget* w : widgets) h->addWidget(w);
        h->addStretch();
        return h;
    };
    // The caption, validity and target labels read as the first-run
    // wizard's tariff step reads them (texts 10230 and 10231 there too).
    g->addWidget(newLabel(page, 7), 0, 0);
    // The caption box spans columns 1 to 3, across the price column below it.
    g->addWidget(txtRechargeCaption, 0, 1, 1, 3);
    g->addWidget(newLabel(page, 5), 1, 0);
    g->addLayout(cell({dtpRechargeTime, chkRechargeTimeUnlimited}), 1, 1);
    g->addWidget(newLabel(page, 6), 1, 2);
    g->addLayout(cell({txtRechargePrice}), 1, 3);
    g->addWidget(newLabel(page, 8), 2, 0);
    g->addLayout(cell({dtpRechargeValidity, cmbRechargeValidityType}), 2, 1);
    g->addWidget(newLabel(page, 52), 2, 2);
    g->addLayout(cell({chkRechargeCrd, chkRechargeCli, chkRechargePreSs, chkRechargePostSs}), 2, 3);
    // The add, modify and delete buttons share a row across all four columns.
    g->addLayout(cell({cmdRechargeAdd, cmdRechargeModify, cmdRechargeDelete}), 3, 0, 1, 4);
    // Columns 1 and 3 hold the inputs and take the extra width; the caption columns 0 and 2 do
    // not.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    v->addLayout(g);
}

void frmOptions::designGoodsPage(QFrame* page) {
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    // Caption 1 is both the page's visible title and the group title given to the page.
    QLabel* title = newLabel(page, 1);
    v->addWidget(title);
    // The page's caption tells its buttons from the dialog's (its Cancel of a
    // new article from the dialog's Cancel) for a screen reader.
    modGlobalFunctions::subSetGroupTitle(page, title);
    QLabel* warning = newLabel(page, 48);
    warning->setWordWrap(true);
    v->addWidget(warning);
    shpServiceGrid = ctl<QFrame>(page, QStringLiteral("shpServiceGrid"));
    fxgServices = gridIn(shpServiceGrid, ctl<QTableWidget>(shpServiceGrid, QStringLiteral("fxgServices")));
    // The goods grid has five columns.
    fxgServices->setColumnCount(5);
    v->addWidget(shpServiceGrid, 1);

    txtServiceLabel = ctl<QLineEdit>(page, QStringLiteral("txtServiceLabel"));
    txtServiceLabel->setMaxLength(50);
    txtServicePrice = ctl<QLineEdit>(page, QStringLiteral("txtServicePrice"));
    txtServiceStock = ctl<QLineEdit>(page, QStringLiteral("txtServiceStock"));
    txtServiceStockAlert = ctl<QLineEdit>(page, QStringLiteral("txtServiceStockAlert"));
    // All four article boxes start read-only, and the stock mode radios start disabled.
    for (QLineEdit* box : {txtServiceLabel, txtServicePrice, txtServiceStock, txtServiceStockAlert}) box->setReadOnly(true);
    for (QLineEdit* box : {txtServicePrice, txtServiceStock, txtServiceStockAlert}) box->setMaximumWidth(80);
    auto* stockGroup = new QButtonGroup(this);
    // Option 1 is created, registered and laid out before option 0, so it comes first both in
    // controls() and on screen.
    for (int i : {1, 0}) {
        QRadioButton* o = ctl<QRadioButton>(page, QStringLiteral("optServiceStockMode"), i);
        o->setEnabled(false);
        optServiceStockMode.add(i, o);
        stockGroup->addButton(o, i);
    }
    cmdServiceNew = ctl<QPushButton>(page, QStringLiteral("cmdServiceNew"));
    cmdServiceAdd = ctl<QPushButton>(page, QStringLiteral("cmdServiceAdd"));
    cmdServiceAddCancel = ctl<QPushButton>(page, QStringLiteral("cmdServiceAddCancel"));
    cmdServiceModify = ctl<QPushButton>(page, QStringLiteral("cmdServiceModify"));
    cmdServiceDelete = ctl<QPushButton>(page, QStringLiteral("cmdServiceDelete"));
    auto* g = new QGridLayout;
    // The label box spans columns 1 to 3. The price and stock mode share row 1, and the stock and
    // alert level share row 2.
    g->addWidget(newLabel(page, 49), 0, 0);
    g->addWidget(txtServiceLabel, 0, 1, 1, 3);
    g->addWidget(newLabel(page, 50), 1, 0);
    g->addWidget(txtServicePrice, 1, 1);
    g->addWidget(newLabel(page, 51), 1, 2);
    auto* stock = new QHBoxLayout;
    stock->addWidget(optServiceStockMode[1]);
    stock->addWidget(optServiceStockMode[0]);
    stock->addStretch();
    g->addLayout(stock, 1, 3);
    g->addWidget(newLabel(page, 55), 2, 0);
    g->addWidget(txtServiceStock, 2, 1);
    g->addWidget(newLabel(page, 56), 2, 2);
    g->addWidget(txtServiceStockAlert, 2, 3);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdServiceNew, cmdServiceAdd, cmdServiceAddCancel, cmdServiceModify, cmdServiceDelete})
        buttons->addWidget(b);
    buttons->addStretch();
    // The five article buttons share the bottom row across all four columns.
    g->addLayout(buttons, 3, 0, 1, 4);
    g->setColumnStretch(3, 1);
    v->addLayout(g);
}

void frmOptions::designStatsPage(QFrame* page) {
    QHBoxLayout* cols = columns(page);
    QVBoxLayout* left = column(cols);
    QVBoxLayout* right = column(cols);

    Group times = group(left, newLabel(page, 63));
    lstStatsTimes = ctl<QListWidget>(page, QStringLiteral("lstStatsTimes"));
    // The statistics times list keeps itself sorted. Its delete button starts disabled, as nothing
    // is selected yet.
    lstStatsTimes->setSortingEnabled(true);
    dtpStatsTime = ctl<QTimeEdit>(page, QStringLiteral("dtpStatsTime"));
    timePicker(dtpStatsTime);
    cmdStatsTimeAdd = ctl<QPushButton>(page, QStringLiteral("cmdStatsTimeAdd"));
    cmdStatsTimeDelete = ctl<QPushButton>(page, QStringLiteral("cmdStatsTimeDelete"));
    cmdStatsTimeDelete->setEnabled(false);
    times.lineSpan(lstStatsTimes);
    times.add(newLabel(page, 54));
    // The time picker, add button and delete button share one tail cell in column 1.
    times.tail(1, {dtpStatsTime, cmdStatsTimeAdd, cmdStatsTimeDelete});
    ++times.row;
    left->addStretch();

    Group chart = group(right, newLabel(page, 61));
    // The start spinner runs from 0 to 23 and the stop spinner from 1 to 24, so the stop's range
    // is the start's shifted up by one.
    udStatsGraphStart = spinner(page, QStringLiteral("udStatsGraphStart"), lblStatsGraphStart, QStringLiteral("lblStatsGraphStart"), 0, 23);
    udStatsGraphStop = spinner(page, QStringLiteral("udStatsGraphStop"), lblStatsGraphStop, QStringLiteral("lblStatsGraphStop"), 1, 24);
    chart.lineSpan(newLabel(page, 62));
    chart.add(newLabel(page, 57));
    chart.tail(1, {lblStatsGraphStart, udStatsGraphStart, newLabel(page, 59)});
    ++chart.row;
    chart.add(newLabel(page, 58));
    chart.tail(1, {lblStatsGraphStop, udStatsGraphStop, newLabel(page, 60)});
    ++chart.row;
    auto* typeGroup = new QButtonGroup(this);
    chart.lineSpan(newLabel(page, 64));
    // The type radios are grouped with ids 0 and 1 and stand on rows of their own.
    for (int i : {0, 1}) {
        QRadioButton* o = ctl<QRadioButton>(page, QStringLiteral("optStatsGraphType"), i);
        optStatsGraphType.add(i, o);
        typeGroup->addButton(o, i);
        chart.lineSpan(o);
    }
    // Type 0 starts checked and type 1 disabled, so only type 0 can be chosen until something
    // re-enables it.
    optStatsGraphType[0]->setChecked(true);
    optStatsGraphType[1]->setEnabled(false);
    chart.grid->setColumnStretch(1, 1);
    right->addStretch();
}

// Shows lock picture number `picture` on the toggle. The number is also stored as the toggle's
// "picture" property, so the current picture can be read back from the widget.
void frmOptions::setLockPicture(int picture) {
    chkLocked->setIcon(lockpictures::picture(picture));
    chkLocked->setProperty("picture", picture);
}

// Makes `button` the dialog's only default among Save and Unlock, so Enter goes to exactly one of
// them. `button` must not be null.
void frmOptions::setDefaultButton(QPushButton* button) {
    for (QPushButton* b : {cmdSave, cmdUnlockOptions})
        if (b && b != button) b->setDefault(false);
    button->setDefault(true);
}
