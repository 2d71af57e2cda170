/*
 * Wakes workstations over the network: the selected one, every known one, or those checked in a
 * list of known ones that are not connected. Form_Load runs its parts through console::step, so a
 * failing part does not stop the next. It fills the list and sets which options can be chosen.
 * optWho_Click records the choice in intBootTarget, which cmdBoot_Click reads to decide whom to
 * wake. cmdBoot_Click sends one magic packet per valid adapter address through the server's
 * wake-on-LAN socket, then closes the dialog.
 */
#include "console/frm_wksn_boot.h"

#include "console/console.h"
#include "console/console_support.h"
#include "core/app_error.h"
#include "core/helpers.h"
#include "core/reader_names.h"
#include "core/resources.h"
#include "core/settings.h"
#include "core/workstation.h"
#include "operators/dialog_common.h"
#include "server/commands.h"
#include "server/known_workstations.h"
#include "server/magic_packet.h"
#include "server/workstation_server.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace dialogcommon;
using console::step;

namespace {
// An address counts as valid when ValidateNICAddress returns a non-empty text for it. Both the
// list fill and each wake use this test.
bool validAddress(const QString& mac) { return !clsMagicPacket::ValidateNICAddress(mac).isEmpty(); }
}  // namespace

frmWksnBoot::frmWksnBoot(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmWksnBoot"));
    fixedFrame(this);
    lbl.insert(0, plainLabel(this));
    // Option indices are the values stored in intBootTarget: 0 every known workstation, 1 the
    // checked lines, 2 the selected workstation.
    for (int i = 0; i <= 2; ++i) {
        optWho.insert(i, new QRadioButton(this));
        optWho[i]->setObjectName(QStringLiteral("optWho_%1").arg(i));
    }
    lstWksns = new QListWidget(this);
    lstWksns->setObjectName(QStringLiteral("lstWksns"));
    cmdBoot = button(this);
    cmdBoot->setObjectName(QStringLiteral("cmdBoot"));
    cmdBoot->setDefault(true);
    cmdCancel = button(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    // The selected machine on top, then all, then the list.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbl[0]);
    // Option 2 is created last but placed first; the layout order, not the index, sets where each
    // option shows.
    layout->addWidget(optWho[2]);
    layout->addWidget(optWho[0]);
    layout->addWidget(optWho[1]);
    layout->addWidget(lstWksns);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdBoot);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    lstWksns->setMinimumSize(260, 140);

    // The watch lets optWho_Click tell whether an option was reached by the arrow keys.
    arrows_ = new optionarrows::Watch(this);
    for (int i = 0; i <= 2; ++i) {
        connect(optWho[i], &QRadioButton::clicked, this, [this, i] { optWho_Click(i); });
        arrows_->watch(optWho[i]);
    }
    connect(cmdBoot, &QPushButton::clicked, this, &frmWksnBoot::cmdBoot_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmWksnBoot::cmdCancel_Click);
    // Form_Load runs once every control and connection exists, since it fills lstWksns and may
    // check and click option 2.
    Form_Load();
}

void frmWksnBoot::showOver(QWidget* owner) {
    frmWksnBoot window(owner);
    window.exec();
}

void frmWksnBoot::subLocalizeInterface() {
    guardShow(QStringLiteral("frmWksnBoot.subLocalizeInterfaceError"), [&] {
        modGlobalFunctions::subSetCharset(this, intInterfaceLanguageCharset);
        setWindowTitle(res(11169));  // Thai, as the dialog (10853 is English)
        lbl[0]->setText(res(10855));
        optWho[0]->setText(res(10856));
        optWho[1]->setText(res(10857));
        optWho[2]->setText(res(10860));
        cmdBoot->setText(res(10854));
        cmdBoot->setToolTip(res(10859));
        cmdCancel->setText(res(10123));
        modGlobalFunctions::subNameControls(this);
    });
}

void frmWksnBoot::Form_Load() {
    step([&] {
        modGlobalFunctions::subResetFonts(this);
        subLocalizeInterface();
    });
    step([&] {
        lstWksns->clear();
        lstWksns->setEnabled(false);
    });
    step([&] {
        const auto& r = objSelectedWorkstation;
        // The selected machine is offered only while some workstation is active, it has an adapter
        // address and its State is 0. Otherwise option 2 is disabled and option 0 is checked.
        const bool offer = modFunctions::funAnyActiveWorkstation() && !r->ComputerMacAddress.isEmpty() && r->State == 0;
        optWho[2]->setEnabled(offer);
        if (offer) {
            optWho[2]->setChecked(true);
            optWho_Click(2);
        } else {
            optWho[0]->setChecked(true);
        }
    });
    step([&] {
        // Known workstations that are not connected and can be woken.
        for (int i = 1; i <= colKnownWorkstations.count(); ++i) {
            const auto entry = colKnownWorkstations.at(i);
            // A workstation is passed over when funFindWorkstationByMac finds one with a non-empty
            // Key for its adapter, or when its address fails the validity test.
            if (!modFunctions::funFindWorkstationByMac(*entry)->Key.isEmpty() || !validAddress(entry->MacAddress))
                continue;
            auto* line = new QListWidgetItem(entry->WorkstationName, lstWksns);
            // Lines can be checked but not selected. The adapter address in UserRole, not the
            // line's position, is what cmdBoot_Click reads.
            line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            line->setCheckState(Qt::Unchecked);
            line->setData(Qt::UserRole, entry->MacAddress);
        }
    });
    // Option 1 is disabled when no line was added, so an empty list cannot be chosen.
    step([&] { optWho[1]->setEnabled(lstWksns->count() > 0); });
}

void frmWksnBoot::optWho_Click(int index) {
    // Each action is its own step, so a failure in one does not keep the later ones from running.
    step([&] { intBootTarget = static_cast<qint16>(index); });
    step([&] { lstWksns->setEnabled(index == 1); });
    step([&] {
        if (index == 1) {
            // The focus goes to the list from a click on the option, Space
            // on it or a reader's Toggle, wherever the keyboard is; the
            // arrow keys leave it on the option (optionarrows).
            if (!arrows_->chosenByArrows()) modGlobalFunctions::funSetFocus(lstWksns);
        } else {
            // Leaving option 1 clears every check, so coming back to it starts from an empty
            // choice.
            for (int i = 0; i < lstWksns->count(); ++i) lstWksns->item(i)->setCheckState(Qt::Unchecked);
        }
    });
}

void frmWksnBoot::cmdBoot_Click() {
    guardShow(QStringLiteral("frmWksnBoot.cmdBoot_ClickError"), [&] {
        WorkstationServer* server = WorkstationServer::instance();
        clsMagicPacket sender;
        // The packets go out through the server's wskWakeOnLan socket; with no server instance,
        // null is passed.
        sender.WinsockControl(server ? &server->wskWakeOnLan : nullptr);
        // wake passes over any address that fails the validity test and sends one packet for each
        // valid one.
        const auto wake = [&](const QString& mac) {
            if (!validAddress(mac)) return;
            sender.NICAddress(mac);
            sender.WakeUp();
        };
        switch (intBootTarget) {
        case 0:
            // Case 0 wakes every known workstation, connected or not, unlike the list, which holds
            // only the unconnected ones.
            for (const auto& e : colKnownWorkstations) wake(e.item->MacAddress);
            break;
        case 1:
            // Each line keeps its adapter, not its position: the list may
            // have changed while the dialog was open (a workstation that
            // connected meanwhile takes its place in name order). An entry
            // that has left the list meanwhile is passed over.
            for (int i = 0; i < lstWksns->count(); ++i) {
                const QListWidgetItem* line = lstWksns->item(i);
                const QString mac = line->data(Qt::UserRole).toString();
                if (line->checkState() == Qt::Checked && colKnownWorkstations.item(mac)) wake(mac);
            }
            break;
        // The selected workstation's address is read when Boot is pressed, not when the dialog
        // opened.
        case 2: wake(objSelectedWorkstation->ComputerMacAddress); break;
        default: break;
        }
        // An exception before this line skips accept, so the dialog stays open after guardShow
        // reports it.
        accept();
    });
}

void frmWksnBoot::cmdCancel_Click() {
    guardShow(QStringLiteral("frmWksnBoot.cmdCancel_ClickError"), [&] { reject(); });
}
