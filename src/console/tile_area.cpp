// The tile area: one tile per workstation place in one or two columns, kept
// in step with the live workstation records twice a second, together with
// the start-session menu of the card and member lists; selecting a tile, its
// pop-up menu and scrolling (by the bar and by the wheel over the tiles).
#include "console/console.h"

#include "console/console_support.h"
#include "console/tile_names.h"
#include "console/uc_workstation.h"
#include "core/app_error.h"
#include "core/context_keys.h"
#include "core/constants.h"
#include "core/conversions.h"
#include "core/design.h"
#include "core/program_switches.h"
#include "core/resources.h"
#include "core/reader_notices.h"
#include "core/settings.h"
#include "core/statusbar.h"
#include "core/twips.h"
#include "core/user.h"
#include "core/workstation.h"
#include "server/chat_history.h"
#include "server/connection_log.h"
#include "server/known_workstations.h"
#include "server/shown_places.h"
#include "server/workstation_server.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QFrame>
#include <QHash>
#include <QMainWindow>
#include <QMenu>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>
#include <optional>

namespace console {

namespace {
constexpr int kMenuPlaces = 20;  // places offered in the start-session menu

// Restores the normal mouse pointer however the rebuild ends.
struct Hourglass {
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
};

int tileHeight(const ControlArray<ucWorkstation>& tiles) { return twips::height(tiles[1]); }

// The texts a refresh needs for every tile, read once per refresh.
struct RefreshTexts {
    QString on = res(10588), cardNumber = res(10850), memberLogin = res(10849), timeLeft = res(10188),
            unlimited = res(11000), postPaid = res(10203), amount = res(10189), prePaid = res(10984),
            closedEmpty = res(11120);
};
}  // namespace

void WorkstationConsole::subInitWorkstations() {
    guardRaise(QStringLiteral("modFunctions.subInitWorkstationsError"), [&] {
        Hourglass hourglass;
        const auto placeItem = [&](int i) {
            QAction* item = host.mnuCrdStartSessionWorkstation.value(i);
            if (!item) return;
            item->setEnabled(false);
            item->setText(design::shown(res(10588) + res(10589) + QString::number(i)));
        };
        // The place selected now, 0 for the console, and whether the
        // keyboard is on a tile, which the rebuild may destroy.
        int selected = 0;
        for (int i : ucWorkstations.indexes())
            if (ucWorkstations[i]->Active()) selected = i;
        const bool focusOnTiles = tileHasFocus();
        // A reader is told of the new list once it is built: told of each
        // of its widgets as it was made, shown, named and chosen (some two
        // thousand notices at 150 places), a reader held the window three
        // seconds, its focus on a tile destroyed meanwhile.
        std::optional<readernotices::Held> held(std::in_place);
        ucWorkstations[1]->State(0);
        placeItem(1);
        for (int i = 2; i <= kMenuPlaces; ++i)
            if (QAction* item = host.mnuCrdStartSessionWorkstation.value(i)) item->setVisible(false);

        // Destroy tiles 2 and up; tile 1 stays, with its selection.
        ucWorkstation* first = ucWorkstations[1];
        for (int i : ucWorkstations.indexes())
            if (i >= 2) delete ucWorkstations[i];
        ucWorkstations = ControlArray<ucWorkstation>();
        ucWorkstations.add(1, first);

        const int n = lngWorkstationCount;
        for (int i = 2; i <= n; ++i) {
            ucWorkstation* tile = createTile(i);
            tile->ReadProperties(tileDesign_);
            tile->State(0);
            tile->Active(false);
            if (i <= kMenuPlaces) {
                if (QAction* item = host.mnuCrdStartSessionWorkstation.value(i)) item->setVisible(true);
                placeItem(i);
            }
        }

        // Lay the tiles out.
        const int h = tileHeight(ucWorkstations);
        if (lngWorkstationSize == 1) {
            twips::setHeight(p.fraWksn, h * n + 60 * (n - 1));
            for (int i = 1; i <= n && ucWorkstations.contains(i); ++i) {
                ucWorkstation* tile = ucWorkstations[i];
                twips::place(tile, 0, (h + 60) * (i - 1), ucWorkstation::kNormalWidth, h);
                tile->Size(1);
                tile->show();
            }
        } else if (lngWorkstationSize == 2) {
            const int rows = (n + 1) / 2;
            twips::setHeight(p.fraWksn, h * rows + 60 * (rows - 1));
            for (int i = 1; i <= n && ucWorkstations.contains(i); ++i) {
                ucWorkstation* tile = ucWorkstations[i];
                twips::place(tile, i % 2 == 1 ? 0 : 1245, (h + 60) * ((i - 1) / 2), ucWorkstation::kCompactWidth, h);
                tile->Size(2);
                tile->show();
            }
        }

        // The known-workstation list, rebuilt from the setting. Workstations
        // connected now keep their entries marked connected, so that a
        // newcomer cannot take the place of one that is running.
        knownworkstations::subLoadKnownWorkstations();
        modFunctions::subResizeWorkstations();  // also the scroll bar's range
        // The tiles hold their workstations before anything is chosen or
        // focused: chosen and focused at once, the tile was told to a reader
        // as "ไม่พบ" for a workstation in use, and the refresh that filled
        // it came up to half a second later. A fill that fails was logged
        // by the refresh; the next tick fills them.
        step([&] { subUpdateUIWorkstations(); });
        reselectAfterRebuild(selected);
        held.reset();
        readernotices::childrenChanged(p.fraWksn);
        if (focusOnTiles) refocusAfterRebuild();
    });
}

bool WorkstationConsole::tileHasFocus() const { return focusedTile() != nullptr; }

ucWorkstation* WorkstationConsole::focusedTile() const {
    // The main window's focus, also while a dialog over it (the options) is active.
    QWidget* focus = host.window ? host.window->focusWidget() : QApplication::focusWidget();
    auto* tile = qobject_cast<ucWorkstation*>(focus);
    return tile && p.fraWksn->isAncestorOf(tile) ? tile : nullptr;
}

void WorkstationConsole::refocusAfterRebuild() {
    // The focused tile was destroyed and the focus was on nothing (Down did
    // nothing, a reader heard nothing): it goes to the chosen tile, in view,
    // and a reader is told, also of a tile that kept it (tile 1): the list
    // around it is a new one.
    focusChosenTile();
    const int chosen = std::max(1, selectedTile());
    if (ucWorkstations.contains(chosen) && ucWorkstations[chosen]->hasFocus()) ucWorkstations[chosen]->tellFocusAgain();
}

void WorkstationConsole::reselectAfterRebuild(int selected) {
    // The new tiles come unselected: without this the single-workstation
    // panel would stay on screen while the menus act on the console, that is
    // on every workstation.
    if (selected >= 1 && ucWorkstations.contains(selected)) selectTile(selected);
    else if (blnConsoleActive) fraWksnConsole_Click();
    else selectTile(1);
}

void WorkstationConsole::subUpdateUIWorkstations() {
    guardRaise(QStringLiteral("modFunctions.subUpdateUIWorkstationsError"), [&] {
        const RefreshTexts t;
        const int tiles = ucWorkstations.size();
        // What each tile shows: the list's entries, and every connected
        // workstation without an entry of its own on a place it borrows.
        const std::vector<shownplaces::Place>& shown = shownplaces::arrange(tiles);
        const bool onWorkstationsPage = !host.mnuFunctions1 || host.mnuFunctions1->isChecked();
        bool available = false;
        bool selected = false;

        for (int i = 1; i <= tiles; ++i) {
            const shownplaces::Place& place = shown[size_t(i - 1)];
            ucWorkstation* tile = ucWorkstations[i];
            QAction* item = i <= kMenuPlaces ? host.mnuCrdStartSessionWorkstation.value(i) : nullptr;
            if (!place.entry && !place.visitor) {
                // A place without a workstation.
                if (item) {
                    item->setEnabled(false);
                    const QString text = design::shown(t.on + res(10589) + QString::number(i));
                    if (item->text() != text) item->setText(text);
                }
                tile->WorkstationIndex(static_cast<qint16>(i));  // a reader says the place's number
                tile->State(0);
                tile->Caption(QString());
                tile->ComputerName(QString());
                tile->Notice(QString());
                if (tile->Active()) {
                    objSelectedWorkstation = std::make_shared<clsWorkstation>();
                    subUpdateUISelectedWorkstation(*objSelectedWorkstation);
                    selected = true;
                }
                continue;
            }
            const std::shared_ptr<clsWorkstation> rec =
                place.workstation ? place.workstation : modFunctions::funFindWorkstationByMac(*place.entry);
            if (!rec->AuthenticationInProgress) {
                tile->WorkstationIndex(static_cast<qint16>(i));
                QString caption = rec->WorkstationName;
                if (rec->State != 0 && blnDebugMode)
                    caption += QStringLiteral(" (") + QString::number(WorkstationServer::indexOf(*rec)) + u')';
                tile->Caption(caption);
                tile->Status(rec->Status);
                if (item) {
                    const QString text = design::shown(t.on + rec->WorkstationName);
                    if (item->text() != text) item->setText(text);
                }
                tile->ConnectionIndex(rec->Key);
                QString computer;
                if (!rec->ComputerName.isEmpty()) {
                    if (lngWorkstationSize == 2) computer = rec->WorkstationName + QStringLiteral(" - ");
                    computer += QStringLiteral("\\\\") + rec->ComputerName;
                }
                tile->ComputerName(computer);

                const bool follow = rec->State == 11;
                // Formatted only for the sessions that show it.
                const auto remaining = [&rec] { return modGlobalFunctions::funFormatTime(rec->RemainingTimeAparent); };
                switch (rec->SessionType) {
                case 2:
                    tile->CustomerID(objCurrentUser.AccessCards ? t.cardNumber + QString::number(rec->CurrentCard->ID)
                                                                : QString());
                    tile->CustomerInfo(t.timeLeft + u' ' + (rec->UnlimitedPlay ? t.unlimited : remaining()));
                    tile->SessionType(follow ? 5 : (!rec->CurrentCard->CardType.isEmpty() ? 3 : 2));
                    break;
                case 4:
                    tile->CustomerID(objCurrentUser.AccessClients ? t.memberLogin + rec->CurrentClient->login : QString());
                    tile->CustomerInfo(t.timeLeft + u' ' + (rec->UnlimitedPlay ? t.unlimited : remaining()));
                    tile->SessionType(follow ? 5 : 6);
                    break;
                case 1:
                    // The amount booked, which a payment settles, not the
                    // workstation's last report.
                    tile->CustomerID(t.postPaid);
                    tile->CustomerInfo(t.amount + u' ' +
                                       modGlobalFunctions::funFormatAmount(rec->BookedBalance, strMonetaryFormat,
                                                                           conConstRecord, strMonetarySymbol));
                    tile->SessionType(follow ? 5 : 1);
                    break;
                case 5:
                    tile->CustomerID(t.prePaid);
                    tile->CustomerInfo(t.timeLeft + u' ' + remaining());
                    tile->SessionType(follow ? 5 : 1);
                    break;
                case 3:
                    tile->CustomerID(QString());
                    tile->CustomerInfo(QString());
                    tile->SessionType(follow ? 5 : 4);
                    break;
                case 0:
                    tile->CustomerID(QString());
                    tile->CustomerInfo(QString());
                    tile->SessionType(1);
                    break;
                default: break;
                }

                if (rec->State >= 0 && rec->State <= 11) {
                    tile->State(rec->State);
                    if (item && item->isEnabled() != (rec->State == 2)) item->setEnabled(rec->State == 2);
                    if (rec->State == 2) available = true;
                }
                // Told to close because its account is empty: said until
                // the workstation takes a session again. A visitor is said
                // to have no place of its own, with its adapter and address.
                QStringList notices;
                if (rec->Counted.ToldEmpty) notices << t.closedEmpty;
                if (place.visitor) notices << visitorNotice(*rec);
                tile->Notice(notices.join(QStringLiteral(" - ")));
            }
            if (tile->Active()) {
                if (onWorkstationsPage) {
                    // The operator has seen the chat notice.
                    rec->Status = 1;
                    tile->Status(1);
                    modFunctions::subStatusBarMessageRemove(chathistory::noticeKey(*rec));
                }
                objSelectedWorkstation = rec;
                if (!rec->AuthenticationInProgress) subUpdateUISelectedWorkstation(*rec);
                selected = true;
            }
        }

        // The start-session commands of the card and member lists.
        if (host.mnuCrdStartSessionFirstCilent) host.mnuCrdStartSessionFirstCilent->setEnabled(available);
        for (QObject* command : host.startSessionCommands) {
            if (auto* a = qobject_cast<QAction*>(command)) a->setEnabled(available);
            else if (auto* w = qobject_cast<QWidget*>(command)) w->setEnabled(available);
        }
        for (QAction* twin : host.startSessionTwins) twin->setVisible(available);

        if (colWorkstations.count() < tiles)
            modFunctions::funStatusBarMessageAdd(res(10204), 4, QStringLiteral("NO_WORKSTATION"));
        else
            modFunctions::subStatusBarMessageRemove(QStringLiteral("NO_WORKSTATION"));

        shareNames();
        if (!selected) subUpdateUIConsole();
    });
}

QString visitorNotice(const clsWorkstation& w) {
    const QString address = connectionlog::addressOf(w);
    return w.ComputerMacAddress.isEmpty() ? res(11171, address)
                                          : modFunctions::funLoadResString(11170, w.ComputerMacAddress, address);
}

void WorkstationConsole::shareNames() {
    // A name too wide for its tile shows what tells it from the other such
    // names: what it shares with them is left out. A name shown whole (at its
    // size or smaller) takes no part: one place named apart ("Counter") left
    // every other tile reading alike ("Workstati…he window").
    QStringList names;
    names.reserve(ucWorkstations.size());
    for (ucWorkstation* tile : ucWorkstations)
        if (tile->lblName->elided()) names << tile->lblName->text();
    // Worked out again only when a name changed: the names seldom change,
    // and for 150 places the work came to a tenth of every refresh. Every
    // tile is given them, so that the tiles a rebuild made get them too.
    if (names != sharedNames_) {
        sharedParts_ = tilenames::sharedByName(names);
        sharedNames_ = std::move(names);
    }
    for (ucWorkstation* tile : ucWorkstations) tile->lblName->setShared(sharedParts_.value(tile->lblName->text()));
}

void WorkstationConsole::setActiveTile(int index) {
    ucWorkstation* chosen = ucWorkstations[index];
    for (ucWorkstation* tile : ucWorkstations) tile->Active(tile == chosen);
    keepTileTabStop();
}

void WorkstationConsole::keepTileTabStop() {
    ucWorkstation* stop = nullptr;
    for (ucWorkstation* tile : ucWorkstations)
        if (tile->Active()) stop = tile;
    if (!stop && ucWorkstations.contains(1)) stop = ucWorkstations[1];
    for (ucWorkstation* tile : ucWorkstations) tile->setFocusPolicy(tile == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void WorkstationConsole::ucWorkstations_KeyDown(int index, int key) {
    guardShow(QStringLiteral("frmMain.ucWorkstations_KeyDownError"), [&] {
        // From the chosen tile; with none chosen (the group console is),
        // from the tile the focus is on, as in any list.
        const int selected = selectedTile();
        const int from = selected > 0 ? selected : index;
        const int last = ucWorkstations.upperBound();
        int to = 1;
        if (key == Qt::Key_Down || key == Qt::Key_Right) to = tileAfter(from);
        else if (key == Qt::Key_Up || key == Qt::Key_Left) to = tileBefore(from);
        else if (key == Qt::Key_End) to = last;
        else if (key == Qt::Key_PageDown && from > 0) to = std::min(last, from + tilesInView());
        else if (key == Qt::Key_PageUp && from > 0) to = std::max(1, from - tilesInView());
        showTile(to);
    });
}

int WorkstationConsole::tilesInView() const {
    const int pitch = tileHeight(ucWorkstations) + 60;
    const int rows = std::max(1, twips::height(p.fraWksnContainer) / std::max(1, pitch));
    return rows * (lngWorkstationSize == 2 ? 2 : 1);
}

void WorkstationConsole::showTile(int index) {
    ucWorkstations_Click(index);
    focusTile(index);
}

void WorkstationConsole::ucWorkstations_MenuKey(int index) {
    guardShow(QStringLiteral("frmMain.ucWorkstations_MenuKeyError"), [&] {
        if (!showsWorkstation(index)) return;
        ucWorkstation* tile = ucWorkstations[index];
        if (!tile->Active()) selectTile(index);
        contextkeys::popUp(p.mnuWksnDropDown, tile->mapToGlobal(QPoint(0, tile->height())));
    });
}

bool WorkstationConsole::showsWorkstation(int index) {
    const shownplaces::Place place = shownplaces::at(index);
    return place.entry || place.visitor;
}

void WorkstationConsole::ucWorkstations_Click(int index) {
    guardShow(QStringLiteral("frmMain.ucWorkstations_ClickError"), [&] { selectTile(index); });
}

void WorkstationConsole::scrollTileIntoView(int index) {
    const int pitch = tileHeight(ucWorkstations) + 60;
    const int visibleRows = static_cast<int>(
        std::lround(double(twips::height(host.fraFunctions1) - twips::top(p.fraWksnContainer)) / pitch));
    const int row = lngWorkstationSize == 1 ? index : (index + 1) / 2;
    const int v = p.fsbWksn->value();
    if (row > v + visibleRows) p.fsbWksn->setValue(row - visibleRows);
    else if (row <= v) p.fsbWksn->setValue(row - 1);
}

void WorkstationConsole::selectTile(int index) {
    setActiveTile(index);

    p.shpWksnConsoleBackground->setBackgroundRole(QPalette::Button);
    p.fraWksnControls->setVisible(true);
    p.fraWksnConsoleControls->setVisible(false);
    scrollTileIntoView(index);

    // The record becomes the selected one now, not at the next refresh, so
    // that a command given before that refresh reaches this workstation.
    std::shared_ptr<clsWorkstation> rec = shownplaces::workstationAt(index);
    objSelectedWorkstation = rec;
    subUpdateUISelectedWorkstation(*rec);

    // The keyboard on another tile goes along, so that a reader says, and
    // the arrow keys go on from, the workstation the panel and the menus act
    // on: the options' Save chose tile 1 and left the focus on the tile
    // chosen before, at 150 places out of view. Elsewhere (a tool button,
    // another page) it stays.
    ucWorkstation* focused = focusedTile();
    if (focused && focused != ucWorkstations[index]) focusTile(index);
}

void WorkstationConsole::ucWorkstations_RightClick(int index, qint16, float, float y) {
    guardShow(QStringLiteral("frmMain.ucWorkstations_RightClickError"), [&] {
        if (!showsWorkstation(index)) return;
        ucWorkstation* tile = ucWorkstations[index];
        if (!tile->Active()) selectTile(index);
        const int top = tile->mapToGlobal(QPoint(0, twips::toPixelsY(y))).y();
        p.mnuWksnDropDown->popup(QPoint(QCursor::pos().x(), top));
    });
}

void WorkstationConsole::fitTileScrollRange() {
    // The bar scrolls the rows that do not fit, so that its end shows the
    // last row; a range of every row scrolled all the tiles out of view.
    const int pitch = tileHeight(ucWorkstations) + 60;
    const int hidden = twips::height(p.fraWksn) - twips::height(p.fraWksnContainer);
    p.fsbWksn->setMaximum(hidden > 0 ? (hidden + pitch - 1) / pitch : 0);
}

void WorkstationConsole::fsbWksn_Change() {
    guardShow(QStringLiteral("frmMain.fsbWksn_ChangeError"), [&] {
        twips::setTop(p.fraWksn, -(tileHeight(ucWorkstations) + 60) * p.fsbWksn->value());
    });
}

void WorkstationConsole::forwardWheel(QWheelEvent& wheel) {
    wheel.accept();  // handled here: the page behind the tiles gets no wheel
    QScrollBar* bar = p.fsbWksn;
    const QPointF at(bar->width() / 2.0, bar->height() / 2.0);
    QWheelEvent onBar(at, bar->mapToGlobal(at), wheel.pixelDelta(), wheel.angleDelta(), wheel.buttons(),
                      wheel.modifiers(), wheel.phase(), wheel.inverted(), wheel.source(), wheel.pointingDevice());
    QCoreApplication::sendEvent(bar, &onBar);
}

}  // namespace console

namespace modFunctions {
void subInitWorkstations() {
    if (auto* c = console::WorkstationConsole::instance()) c->subInitWorkstations();
    else knownworkstations::subLoadKnownWorkstations();
}

void subUpdateUIWorkstations() {
    if (auto* c = console::WorkstationConsole::instance()) c->subUpdateUIWorkstations();
}
}  // namespace modFunctions
