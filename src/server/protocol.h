#pragma once
// The workstation protocol: 20-character tags, the field separator and the
// end tag, and the one codec that both directions use.
//
// Framing works on bytes: tags, separator and end tag are ASCII, so a message
// is cut at the end tag before anything is decoded; the payload is then turned
// into text with the workstations' legacy code page (core/codepage.h), and
// outgoing fields are turned into bytes the same way.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace protocol {

inline constexpr qsizetype kTagLength = 20;

// "%$&", as many "#" as make 20 characters, the name, "#".
QByteArray makeTag(QByteArrayView name);

inline constexpr char kEndTag[] = "%$&######MessageEnd#";
inline constexpr char kSeparator[] = "%$&####PayloadToken#";

// Inbound (workstation to server), in the order the dispatch compares them.
namespace in {
inline constexpr char AppVersion[] = "%$&######AppVersion#";
inline constexpr char WorkstationName[] = "%$&#WorkstationName#";
inline constexpr char ComputerName[] = "%$&####ComputerName#";
inline constexpr char WorkstationState[] = "%$&WorkstationState#";
inline constexpr char SessionID[] = "%$&#######SessionID#";
inline constexpr char SessionType[] = "%$&#####SessionType#";
inline constexpr char UserID[] = "%$&##########UserID#";
inline constexpr char UserBalance[] = "%$&#####UserBalance#";
inline constexpr char ElapsedTime[] = "%$&#####ElapsedTime#";
inline constexpr char ConnectedTime[] = "%$&###ConnectedTime#";
inline constexpr char CnxtTimeOffPeak[] = "%$&#CnxtTimeOffPeak#";
inline constexpr char DisconnectedTime[] = "%$&DisconnectedTime#";
inline constexpr char RemainingTime[] = "%$&###RemainingTime#";
inline constexpr char RemTimeAparent[] = "%$&##RemTimeAparent#";
inline constexpr char SessionOpen[] = "%$&#####SessionOpen#";
inline constexpr char ForceCardUpdate[] = "%$&#ForceCardUpdate#";
inline constexpr char CheckCardBalance[] = "%$&CheckCardBalance#";
inline constexpr char MessageSend[] = "%$&#####MessageSend#";
inline constexpr char SessionResume[] = "%$&###SessionResume#";
inline constexpr char SessionURL[] = "%$&######SessionURL#";
inline constexpr char DBBackupDte[] = "%$&#####DBBackupDte#";
inline constexpr char PasswordChange[] = "%$&##PasswordChange#";
inline constexpr char ServerDate[] = "%$&######ServerDate#";
inline constexpr char ChatMessage[] = "%$&#####ChatMessage#";
inline constexpr char RdyForServScreen[] = "%$&RdyForServScreen#";
}  // namespace in

// Outbound (server to workstation).
namespace out {
inline constexpr char AppVersion[] = "%$&######AppVersion#";
inline constexpr char ServerDate[] = "%$&######ServerDate#";
inline constexpr char CurrencySymbol[] = "%$&##CurrencySymbol#";
inline constexpr char RatioDisconCon[] = "%$&##RatioDisconCon#";
inline constexpr char OffPeakParams[] = "%$&###OffPeakParams#";
inline constexpr char WksnMsgOptions[] = "%$&##WksnMsgOptions#";
inline constexpr char ForceConnected[] = "%$&##ForceConnected#";
inline constexpr char ActivateSelfServ[] = "%$&ActivateSelfServ#";
inline constexpr char ActivateCards[] = "%$&###ActivateCards#";
inline constexpr char ActivateClients[] = "%$&#ActivateClients#";
inline constexpr char PasswordAdmin[] = "%$&###PasswordAdmin#";
inline constexpr char PasswordMangr[] = "%$&###PasswordMangr#";
inline constexpr char HideCardNum[] = "%$&#####HideCardNum#";
inline constexpr char SessBatchStart[] = "%$&##SessBatchStart#";
inline constexpr char SessBatchEnd[] = "%$&####SessBatchEnd#";
inline constexpr char SessBatchStyle[] = "%$&##SessBatchStyle#";
inline constexpr char EnablePause[] = "%$&#####EnablePause#";
inline constexpr char WksnDefaultState[] = "%$&WksnDefaultState#";
inline constexpr char WksnDefaultMode[] = "%$&#WksnDefaultMode#";
inline constexpr char UsageDefault[] = "%$&####UsageDefault#";
inline constexpr char DefaultLanguage[] = "%$&#DefaultLanguage#";
inline constexpr char MsgLogoFilesType[] = "%$&MsgLogoFilesType#";
inline constexpr char KilledApps[] = "%$&######KilledApps#";
inline constexpr char SEssionCleanup[] = "%$&##SEssionCleanup#";
inline constexpr char PostPaidMode[] = "%$&####PostPaidMode#";
inline constexpr char DefaultRecharges[] = "%$&DefaultRecharges#";
inline constexpr char KorvexConstants[] = "%$&#KorvexConstants#";
inline constexpr char FileSend[] = "%$&########FileSend#";
inline constexpr char ActivateWksn[] = "%$&####ActivateWksn#";
inline constexpr char LockWksn[] = "%$&########LockWksn#";
inline constexpr char EmptySerialzdUsr[] = "%$&EmptySerialzdUsr#";
inline constexpr char SessionFree[] = "%$&#####SessionFree#";
inline constexpr char SessionClose[] = "%$&####SessionClose#";
inline constexpr char PauseWksn[] = "%$&#######PauseWksn#";
inline constexpr char PauseLocKWksn[] = "%$&###PauseLocKWksn#";
inline constexpr char PauseFollowWksn[] = "%$&#PauseFollowWksn#";
inline constexpr char UnPauseWksn[] = "%$&#####UnPauseWksn#";
inline constexpr char ResumeWksn[] = "%$&######ResumeWksn#";
inline constexpr char SessionOK[] = "%$&#######SessionOK#";
inline constexpr char SessionNOK[] = "%$&######SessionNOK#";
inline constexpr char SessionID[] = "%$&#######SessionID#";
inline constexpr char RechargeCard[] = "%$&####RechargeCard#";
inline constexpr char DisableWksn[] = "%$&#####DisableWksn#";
inline constexpr char ShutdownWksn[] = "%$&####ShutdownWksn#";
inline constexpr char SessionOpen[] = "%$&#####SessionOpen#";
inline constexpr char ChatMessage[] = "%$&#####ChatMessage#";
inline constexpr char ServerHeartBeat[] = "%$&#ServerHeartBeat#";
inline constexpr char NotifyInetCnx[] = "%$&###NotifyInetCnx#";
inline constexpr char NotifyNoInetCnx[] = "%$&#NotifyNoInetCnx#";
}  // namespace out

// Discovery datagrams (UDP, no framing): the request a workstation sends and
// the marker the server's reply begins with. The workstation program carries
// the same two values.
inline constexpr char kDiscoveryRequest[] = "%$&##WksnSeekServer#";
inline constexpr char kDiscoveryReply[] = "%$&######ServerHere#";

// Lowest workstation program version the server accepts.
inline constexpr qint32 kMinWorkstationVersion = 1009300;

// Raised when an outgoing field holds the end tag or the separator: the
// workstation would cut such a message in the wrong place.
inline constexpr qint32 kFieldHoldsTagError = 20001;

// Legacy code page <-> text, with a fast path for plain ASCII.
QByteArray toWire(const QString& text);
QString fromWire(QByteArrayView bytes);

// One complete message: tag fields joined by the separator, end tag. Throws
// AppError(kFieldHoldsTagError) naming only the tag when a field holds the end
// tag or the separator.
QByteArray encode(QByteArrayView tag, const QStringList& fields = {});
// The same, every field followed by the separator (the tariff list).
QByteArray encodeTerminated(QByteArrayView tag, const QStringList& fields);

// A message cut from a receive buffer: its tag (up to 20 bytes) and its
// payload bytes (still in the legacy code page).
struct Frame {
    QByteArray tag;
    QByteArray payload;
};

// Takes the first complete message out of the buffer (removed before the
// caller handles it). False when the buffer holds no end tag. `scanned`
// carries how much of the buffer is known to hold no end tag, so that a
// message arriving byte by byte is not searched again from its start.
bool takeFrame(QByteArray& buffer, Frame& frame, qsizetype* scanned = nullptr);
// The start of a message whose end has not come (the buffer holds no end
// tag), each of its fields longer than twice `keep` bytes cut to its first
// and its last `keep` (of the field still open, its last `keep` before where
// a separator or the end tag may have begun). Returns the bytes dropped (0:
// the buffer is as it was).
qsizetype cutOpenFrame(QByteArray& buffer, qsizetype keep);
// A message's payload with each field cut so (the separators kept): a
// message cut as it came (cutOpenFrame, any number of times) is the same as
// one that came in one piece, read through this.
void cutFields(QByteArray& payload, qsizetype keep);

// Payload fields: cut at every separator; an empty payload gives none and a
// separator at the very end gives no empty last field.
QStringList splitFields(const QString& payload);

// Whole numbers as the workstation writes them: decimal text, rounded to the
// nearest (half to even). Throws AppError(13, "Type mismatch") for a text that
// is not a number and AppError(6, "Overflow") for one too large for its width.
qint16 readInt16(const QString& text);
qint32 readInt32(const QString& text);
bool isNumeric(const QString& text);
// A time, a date or a time credit as the workstation writes it (a day number,
// "." as separator): 0 for a text that is no number, as the conversions read
// it; a number outside the calendar's day numbers (year 100 to year 9999)
// makes the message malformed: AppError(6, "Overflow").
double readDay(const QString& text);
// "0" false, any other number true, and the words True and False.
bool readBool(const QString& text);

}  // namespace protocol
