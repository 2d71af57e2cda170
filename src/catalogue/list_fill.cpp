// The refill of the card and member lists: one procedure on two tables.
//
// The rows are read in key order, a batch at a time; between batches (and
// while the rows are drawn) window events may run, and no statement is open
// while they do. The new list is built apart and compared, position by
// position, with the list in place: from the first position where the
// record's identity differs (or the old record was flagged) every row is
// redrawn; elsewhere a row is redrawn only when what it shows changed. The
// new list takes the old one's place after the redraw, so a handler running
// meanwhile sees the previous, complete list.
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_globals.h"
#include "catalogue/catalogue_ui.h"
#include "catalogue/list_grid.h"
#include "catalogue/list_rows.h"
#include "catalogue/list_support.h"
#include "core/app_error.h"
#include "core/conversions.h"
#include "core/event_pump.h"
#include "core/records.h"
#include "core/settings.h"
#include "database/db_main.h"
#include "database/journal.h"
#include "server/catalogue_lists.h"

#include <QLabel>
#include <memory>

namespace {
using namespace catalogue;

// Rows read per statement run.
constexpr int kBatch = 1024;

struct CardList {
    using Record = clsCard;
    static constexpr const char* kProcText = "modFunctions.subFillCardsError";
    static constexpr qint32 kCountText = 10507;
    static KeyedCollection<clsCard>& list() { return colCards; }
    static const TableCursor& cursor() { return rsCards; }
    static ListGrid* grid(const Controls& c) { return c.fxgCards; }
    static QLabel* total(const Controls& c) { return c.lblCrdListTotal; }
    static QLabel* caption(const Controls& c) { return c.lbl18; }
    static qint32 selected() { return lngSelCardIndex; }
    static QString firstBatch() {
        return QStringLiteral("SELECT ID, time_credit, unlimited_play, date_creation, date_expiry, active, type, comment "
                              "FROM cards ORDER BY ID LIMIT ?");
    }
    static QString nextBatch() {
        return QStringLiteral("SELECT ID, time_credit, unlimited_play, date_creation, date_expiry, active, type, comment "
                              "FROM cards WHERE ID > ? ORDER BY ID LIMIT ?");
    }
    static std::shared_ptr<clsCard> read(const sqlite::Statement& s) {
        auto r = std::make_shared<clsCard>();
        r->ID = s.int32(0);
        r->TimeCredit = s.real(1);
        r->UnlimitedPlay = s.yesNo(2);
        r->DateCreation = s.real(3);
        r->DateExpiry = s.real(4);
        r->Active = s.yesNo(5);
        r->CardType = s.text(6);
        r->Comment = s.text(7);
        return r;
    }
    static QVariant position(const clsCard& r) { return r.ID; }
    static QString key(const clsCard& r) { return QString::number(r.ID); }
    static bool sameIdentity(const clsCard& a, const clsCard& b) { return a.ID == b.ID; }
    // What the row shows. The unlimited flag is part of it: the credit
    // column reads "unlimited" while it is set.
    static bool sameRow(const clsCard& a, const clsCard& b) {
        return a.TimeCredit == b.TimeCredit && a.DateExpiry == b.DateExpiry && a.Active == b.Active &&
               a.UnlimitedPlay == b.UnlimitedPlay;
    }
    using Texts = CardRowTexts;
    static void write(ListGrid* g, int row, const clsCard& r, const Texts& t) { writeCardCells(g, row, r, t); }
};

struct MemberList {
    using Record = clsClient;
    static constexpr const char* kProcText = "modFunctions.subFillClientsError";
    static constexpr qint32 kCountText = 10824;
    static KeyedCollection<clsClient>& list() { return colClients; }
    static const TableCursor& cursor() { return rsClients; }
    static ListGrid* grid(const Controls& c) { return c.fxgClients; }
    static QLabel* total(const Controls& c) { return c.lblCliListTotal; }
    static QLabel* caption(const Controls& c) { return c.lbl34; }
    static qint32 selected() { return lngSelClientIndex; }
    static QString firstBatch() {
        return QStringLiteral("SELECT login, passwd, full_name, date_creation, date_expiry, time_credit, active, type, "
                              "comment, unlimited_play FROM clients ORDER BY login LIMIT ?");
    }
    static QString nextBatch() {
        return QStringLiteral("SELECT login, passwd, full_name, date_creation, date_expiry, time_credit, active, type, "
                              "comment, unlimited_play FROM clients WHERE login > ? ORDER BY login LIMIT ?");
    }
    static std::shared_ptr<clsClient> read(const sqlite::Statement& s) {
        auto r = std::make_shared<clsClient>();
        r->login = s.text(0);
        r->Password = s.text(1);
        r->FullName = s.text(2);
        r->DateCreation = s.real(3);
        r->DateExpiry = s.real(4);
        r->TimeCredit = s.real(5);
        r->Active = s.yesNo(6);
        r->ClientType = static_cast<qint16>(s.int64(7));
        r->Comment = s.text(8);
        r->UnlimitedPlay = s.yesNo(9);
        return r;
    }
    static QVariant position(const clsClient& r) { return r.login; }
    static QString key(const clsClient& r) { return r.login; }
    static bool sameIdentity(const clsClient& a, const clsClient& b) { return a.login == b.login; }
    static bool sameRow(const clsClient& a, const clsClient& b) {
        return a.TimeCredit == b.TimeCredit && a.DateExpiry == b.DateExpiry && a.Active == b.Active &&
               a.UnlimitedPlay == b.UnlimitedPlay;
    }
    struct Texts {
        QString unlimited = res(11000);
    };
    static void write(ListGrid* g, int row, const clsClient& r, const Texts& t) {
        g->setText(row, 0, r.login);
        g->setText(row, 1, r.UnlimitedPlay ? t.unlimited : modGlobalFunctions::funFormatTime(r.TimeCredit));
    }
};

template <class L>
void setTotals(const Controls& c, double total, qint64 withCredit, qint64 rows) {
    L::total(c)->setText(u' ' + modGlobalFunctions::funFormatTime(total));
    const QString tip = QString::number(withCredit) + u'/' + QString::number(rows) + res(L::kCountText);
    L::total(c)->setToolTip(tip);
    L::caption(c)->setToolTip(tip);
}

// An empty table: as many blank rows as the grid shows, disabled, zero
// totals, and an empty list, so that nothing shows a record that is gone.
template <class L>
void showEmpty(const Controls& c) {
    ListGrid* g = L::grid(c);
    g->setRows(std::max<int>(1, intEmptyGridRows));
    for (int r = 1; r < g->rows(); ++r) g->clearText(r);
    g->setEnabled(false);
    setTotals<L>(c, 0, 0, 0);
    L::list() = KeyedCollection<typename L::Record>();
}

template <class L>
void fill(bool letEventsRun) {
    guardRaise(QLatin1String(L::kProcText), [&] {
        if (!blnDBOpen) return;
        Controls* c = ui();
        if (!c) return;
        const BusyPointer busy;
        dbdetail::requireOpen(L::cursor());
        EventPump pump(letEventsRun);

        // Load pass.
        KeyedCollection<typename L::Record> fresh;
        // Room for as many rows as the list in place holds, taken at once: the
        // allocator may take a while over it (it tidies up what the previous
        // refill freed), so events may run before the first batch.
        fresh.reserve(L::list().count());
        pump.stepNow();
        double total = 0;
        qint64 withCredit = 0;
        bool shifted = false;
        QVariant after;
        for (bool first = true;; first = false) {
            int got = 0;
            {
                auto s = dbMain.cached(first ? L::firstBatch() : L::nextBatch());
                if (first) s->bindAll(kBatch);
                else s->bindAll(after, kBatch);
                while (s->next()) {
                    auto r = L::read(*s);
                    ++got;
                    const int i = fresh.count() + 1;
                    r->Index = i;
                    total += r->TimeCredit;
                    if (r->TimeCredit != 0) ++withCredit;
                    const auto& old = L::list();
                    if (shifted) {
                        r->ForceRefresh = true;
                    } else if (old.count() < i) {
                        shifted = r->ForceRefresh = true;
                    } else {
                        const auto& o = *old.at(i);
                        if (!L::sameIdentity(o, *r) || o.ForceRefresh) shifted = r->ForceRefresh = true;
                        else r->ForceRefresh = !L::sameRow(o, *r);
                    }
                    after = L::position(*r);
                    // Made anew: a key kept from the list in place would
                    // outlive its record, scattered among the freed ones.
                    const QString key = L::key(*r);
                    fresh.add(key, std::move(r));
                }
            }
            if (first && got == 0) {
                showEmpty<L>(*c);
                return;
            }
            if (got < kBatch) break;
            pump.stepNow();
        }

        // Redraw pass: the flagged rows only.
        ListGrid* g = L::grid(*c);
        const int n = fresh.count();
        // Many new rows come a step at a time.
        for (int rows = g->rows(); rows < n; rows = g->rows()) {
            g->setRows(std::min(n + 1, rows + kBatch * 8));
            pump.stepNow();
        }
        g->setRows(n + 1);
        g->setEnabled(true);
        g->setCol(0);
        const typename L::Texts texts;
        const int lastCol = g->cols() - 1;
        for (int i = 1; i <= n; ++i) {
            auto& r = *fresh.at(i);
            if (r.ForceRefresh) {
                g->setForeColor(i, 0, lastCol, rowTextColor(i == L::selected(), r.Active));
                L::write(g, i, r, texts);
                r.ForceRefresh = false;
            }
            // A refill that ran meanwhile may have left the grid another size.
            if (pump.step() && g->rows() != n + 1) g->setRows(n + 1);
        }

        setTotals<L>(*c, total, withCredit, n);
        auto previous = L::list().release();
        L::list() = std::move(fresh);
        // The records of the previous list that nobody holds any more are
        // freed a step at a time too: a hundred thousand take a while.
        if (letEventsRun)
            while (!previous.empty()) {
                previous.pop_back();
                pump.step();
            }
    });
}
}  // namespace

namespace modFunctions {
void subFillCards(bool letEventsRun) { fill<CardList>(letEventsRun); }
void subFillClients(bool letEventsRun) { fill<MemberList>(letEventsRun); }
}  // namespace modFunctions
