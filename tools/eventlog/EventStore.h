// Where the service keeps the events: one interface, an SQLite file or a PostgreSQL database
// behind it. Every operation is written once over two primitives, a query that streams rows and
// a statement that counts changed rows; the backends differ only in how they run them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/eventlog/EventUploadParser.h"

struct StoredEvent {
  long long id = 0;
  std::string received;  // UTC time the service stored it, "YYYY-MM-DD HH:MM:SS"
  UploadedEvent event;
};

class EventStore {
 public:
  using Row = std::vector<std::string>;

  virtual ~EventStore() = default;

  // Stores the events in one transaction; true only once the transaction is durable.
  virtual bool AddBatch(const std::vector<const UploadedEvent*>& events, std::string* error) = 0;
  // Runs a query with "?" placeholders bound to text values and hands over each row as text
  // (NULL as ""). Rows are streamed; a visitor that returns false stops the query.
  virtual bool Query(const std::string& sql, const std::vector<std::string>& values,
                     const std::function<bool(const Row&)>& visit, std::string* error) = 0;
  // Runs a statement with "?" placeholders; *changed is the number of rows it changed.
  virtual bool Execute(const std::string& sql, const std::vector<std::string>& values, long long* changed,
                       std::string* error) = 0;
  // "sqlite FILE" or "postgresql HOST:PORT/DATABASE", for log lines.
  virtual std::string Describe() const = 0;

  bool Add(const UploadedEvent& event, std::string* error) { return AddBatch({&event}, error); }
  // Every event in arrival order.
  bool ForEach(const std::function<bool(const StoredEvent&)>& visit, std::string* error);
  bool List(std::vector<StoredEvent>* events, std::string* error);
  // Removes the events whose record time is before the date ("YYYY-MM-DD").
  bool Prune(const std::string& beforeDate, long long* removed, std::string* error);
  bool Count(long long* count, std::string* error);
};

// The campaign tag of an attribution "gclid" 0x02 TAG; "" for none ("pc" or empty).
std::string CampaignOf(const std::string& attribution);
// The day of a record time, its first ten characters ("YYYY-MM-DD" for a well-formed one).
std::string DayOf(const std::string& time);
// The current UTC time as "YYYY-MM-DD HH:MM:SS".
std::string UtcNow();
