// Stand-in for the session engine: the link hands requests over to these
// procedures; the engine proper replaces this file. They record the call,
// and the session request is answered by clearing the in-progress mark only,
// so that a workstation's later session-type reports are not ignored forever.
#include "server/session_engine.h"

#include "server/workstation.h"

namespace sessionengine {
QStringList& pendingCalls() {
    static QStringList calls;
    return calls;
}
}  // namespace sessionengine

namespace {
void record(const char* name, const clsWorkstation& w, const QString& extra = {}) {
    QString line = QString::fromLatin1(name) + u' ' + w.Key;
    if (!extra.isEmpty()) line += u' ' + extra;
    sessionengine::pendingCalls() << line;
}
}  // namespace

namespace modFunctions {
void subSessionOpenRequest(clsWorkstation& w) {
    record("subSessionOpenRequest", w);
    w.AuthenticationInProgress = false;
}
bool funCheckCardBalance(clsWorkstation& w) {
    record("funCheckCardBalance", w, QString::number(w.CurrentCard->ID));
    return false;
}
bool funCheckClientBalance(clsWorkstation& w) {
    record("funCheckClientBalance", w, w.CurrentClient->login);
    return false;
}
bool funCheckSelfServicePrePaidBalance(clsWorkstation& w) {
    record("funCheckSelfServicePrePaidBalance", w);
    return false;
}
void subForceCardUpdate(clsWorkstation& w) { record("subForceCardUpdate", w); }
void subForceClientUpdate(clsWorkstation& w) { record("subForceClientUpdate", w); }
void subSessionResume(clsWorkstation& w, const QStringList& fields) {
    record("subSessionResume", w, fields.join(u'|'));
}
void subSessionClose(clsWorkstation& w) { record("subSessionClose", w); }
}  // namespace modFunctions

namespace modFunctionsDB {
void subUpdateSessions() {}
}
