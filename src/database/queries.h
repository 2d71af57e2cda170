#pragma once
// The journal queries: snapshots of the income and session journals, the
// tariffs, the URL log and the event journal, selected by their arguments
// (always bound as parameters). A date bound selects whole calendar days,
// both ends included; 0 leaves the bound out. Identifiers, card numbers and
// income types arrive as decimal text (types may be a comma-separated list);
// anything else fails. A query without any condition fails, as does a query
// run while the database is closed: one log line and error 4646, and the
// snapshot of the previous call stays.

#include "platform/sqlite_query_result.h"

#include <QString>
#include <optional>

// The last result of each query; replaced by the next query of its kind.
extern sqlite::QueryResult rsQueryIncome, rsQuerySessions, rsQueryRecharges, rsQueryUrls, rsQueryEvents;

namespace modFunctionsDB {

void subQueryIncome(double fromDate, double toDate, const QString& incomeTypes, const QString& cardId, const QString& incomeId,
                    const QString& clientLogin);
void subQueryJournIncome(double fromDate, double toDate, const QString& incomeTypes, sqlite::QueryResult& result);
// The rows one operator wrote (journ_income.login).
void subQueryJournIncome1(double fromDate, double toDate, const QString& incomeTypes, const QString& operatorLogin,
                          sqlite::QueryResult& result);
void subQuerySession(double fromDate, double toDate, const QString& cardId, const QString& clientLogin);
// Tariffs offered for every target whose flag is set. order: 0 by id, 1 (the
// default) by caption, 2 by time, 3 by price, 4 by validity, 5 by target,
// any other value in the engine's order.
void subQueryRecharges(bool forCards, bool forMembers, bool forPrePaid, bool forPostPaid,
                       std::optional<qint16> order = std::nullopt, std::optional<bool> unlimitedPlay = std::nullopt);
void subQueryURLs(double fromDate, double toDate, const QString& cardId, const QString& unused, const QString& clientLogin);
void subQueryEvent(double fromDate, double toDate);

// Releases the five snapshots (the shutdown).
void clearQueryResults();

}  // namespace modFunctionsDB
