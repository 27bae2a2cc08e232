// The dashboard's numbers against counts made directly in SQL, over the generated data set, for
// a table of filters (campaign, time range, failures): the same check for every backend.
#pragma once

#include <string>

namespace evtest {

// Fills the database db (an SQLite file or a PostgreSQL URL, empty of events) with the data
// set, serves it with qmeventlog and compares /api/summary and /dashboard with SQL counts.
void ExpectDashboardMatchesSql(const std::string& db, const std::string& scratch);

}  // namespace evtest
