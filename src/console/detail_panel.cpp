// The detail panel of the selected workstation: its name and state, the
// times and last page of its session, the card, member or self-service
// account in use and the chat, refreshed from the record at every tick while
// a tile is selected; the command availability is applied on the way.
#include "console/console.h"

#include "console/console_support.h"
#include "core/app_error.h"
#include "core/constants.h"
#include "core/conversions.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/twips.h"
#include "core/user.h"
#include "core/workstation.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace console {

namespace {
constexpr qint32 kStateTexts[] = {10171, 10172, 10173, 10179, 10178, 10175, 10174, 10620, 10176, 10177, 10596, 10626};

void setText(QLabel* l, const QString& text) {
    if (l->text() != text) l->setText(text);
}

void setEnabled(QWidget* w, bool enabled) {
    if (ownEnabled(w) != enabled) w->setEnabled(enabled);
}

void setShown(QWidget* w, bool shown) {
    if (ownShown(w) != shown) w->setVisible(shown);
}

const QString kHidden = QStringLiteral("******");
}  // namespace

void WorkstationConsole::subUpdateUISelectedWorkstation(const clsWorkstation& ws) {
    guardRaise(QStringLiteral("modFunctions.subUpdateUISelectedWorkstationError"), [&] {
        const AvailabilityInputs inputs = availabilityInputs(ws);
        setText(p.lblWksnSel[0], valueText(ws.WorkstationName));
        followChatDraft(ws);

        // 2: the state, the session frame, and step A (with step B).
        Availability flags = readAvailability(p);
        if (ws.State >= 0 && ws.State <= 11) {
            setText(p.lblWksnSel[1], valueText(res(kStateTexts[ws.State])));
            setShown(p.fraWksnSessionInfo, ws.State >= 4);
            flags = funStepsAB(inputs, flags);
            applyAvailability(p, flags);
        }

        // 3: a session runs, or has just ended.
        if (ws.State >= 4) {
            const double used = ws.ConnectedTimeOffPeak + ws.ConnectedTime + ws.DisconnectedTime;
            setText(p.lblWksnSel[3], valueText(modGlobalFunctions::funFormatTime(used)));
            setPlainToolTip(p.lblWksnSel[3], res(10977, modGlobalFunctions::funFormatTime(ws.ElapsedTime, 2)));

            const qint16 hideUrl = conConstRecord.srvHideCurrentCustomerUrl;
            if (hideUrl == 1) {
                setText(p.lblWksnSel[4], QString());
                setPlainToolTip(p.lblWksnSel[4], QString());
            } else {
                setText(p.lblWksnSel[4], valueText(ws.LastVisitedTitle));
                setPlainToolTip(p.lblWksnSel[4], ws.LastVisitedURL);
            }
            setEnabled(p.lblWksnCaption[32], hideUrl == 0);

            // The chat history, one entry a line; the caret goes to the end
            // only when the text grew or the panel has just come into view.
            // The panel alone writes the box: a long history is joined and
            // compared again only when its lines have changed since it was
            // shown, not at every tick.
            if (ws.ChatHistory != chatLines_) {
                QString history;
                for (const QString& entry : ws.ChatHistory) {
                    if (entry.isEmpty()) continue;
                    if (!history.isEmpty()) history += QStringLiteral("\r\n");
                    history += u' ' + entry;
                }
                const QString shownHistory = QString(history).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                if (p.txtWksnChatHist->toPlainText() != shownHistory) p.txtWksnChatHist->setPlainText(shownHistory);
                chatLines_ = ws.ChatHistory;
                chatLength_ = static_cast<qint32>(history.size());
            }
            if (chatLength_ != lngLastChatLength || !blnLastPanelVisible) {
                p.txtWksnChatHist->moveCursor(QTextCursor::End);
                p.txtWksnChatHist->ensureCursorVisible();
            }
            lngLastChatLength = chatLength_;
            blnLastPanelVisible = (!host.fraFunctions1 || ownShown(host.fraFunctions1)) && ownShown(p.fraWksnControls);

            // 4: the session type's frame and values.
            const qint16 t = ws.SessionType;
            if (t >= 1 && t <= 5) {
                static constexpr qint32 kTypeTexts[] = {10203, 10202, 10621, 10832, 10984};
                setText(p.lblWksnSel[2], valueText(res(kTypeTexts[t - 1])));
                QFrame* shownFrame = t == 1   ? p.fraWksnSelfserveInfo
                                     : t == 2 ? p.fraWksnCrdInfo
                                     : t == 4 ? p.fraWksnCliInfo
                                     : t == 5 ? p.fraWksnSelfservePrepaidInfo
                                              : nullptr;
                for (QFrame* f : {p.fraWksnCrdInfo, p.fraWksnCliInfo, p.fraWksnSelfserveInfo, p.fraWksnSelfservePrepaidInfo})
                    setShown(f, f == shownFrame);
                setShown(p.fraWksnChat, shownFrame != nullptr);
                if (shownFrame) twips::setTop(p.fraWksnChat, twips::top(shownFrame) + twips::height(shownFrame));

                const QString remaining = ws.UnlimitedPlay ? res(11000)
                                                           : modGlobalFunctions::funFormatTime(ws.RemainingTimeAparent);
                switch (t) {
                case 1:  // the amount booked, as the tile shows it
                    setText(p.lblWksnSel[5], valueText(modGlobalFunctions::funFormatAmount(
                                                 ws.BookedBalance, strMonetaryFormat, conConstRecord, strMonetarySymbol)));
                    break;
                case 2: {
                    const clsCard& card = *ws.CurrentCard;
                    setText(p.lblWksnSel[6], valueText(objCurrentUser.AccessCards ? QString::number(card.ID) : kHidden));
                    setText(p.lblWksnSel[7], valueText(remaining));
                    setText(p.lblWksnSel[8], valueText(card.CardType.isEmpty() ? res(10526) : card.CardType));
                    setText(p.lblWksnSel[9], valueText(modFunctions::funTruncateLines(card.Comment, 0)));
                    setEnabled(p.lblWksnCaption[29], !card.Comment.isEmpty());
                    break;
                }
                case 4: {
                    const clsClient& member = *ws.CurrentClient;
                    setText(p.lblWksnSel[13], valueText(objCurrentUser.AccessClients ? member.login : kHidden));
                    setText(p.lblWksnSel[12], valueText(remaining));
                    setText(p.lblWksnSel[11], valueText(member.FullName));
                    setText(p.lblWksnSel[10], valueText(modFunctions::funTruncateLines(member.Comment, 0)));
                    setEnabled(p.lblWksnCaption[45], !member.Comment.isEmpty());
                    break;
                }
                case 5:
                    setText(p.lblWksnSel[14], valueText(modGlobalFunctions::funFormatTime(ws.RemainingTimeAparent)));
                    break;
                default: break;
                }
            }

            // 5: the moved chat frame gets its new height.
            if (t != intLastSessionType) modFunctions::subResizeWorkstations();
            intLastSessionType = t;
        }

        // Step C: the workstation menus.
        applyAvailability(p, funStepC(inputs, flags));
    });
}

}  // namespace console

namespace modFunctions {
void subUpdateUISelectedWorkstation(const clsWorkstation& ws) {
    if (auto* c = console::WorkstationConsole::instance()) c->subUpdateUISelectedWorkstation(ws);
}
}  // namespace modFunctions
