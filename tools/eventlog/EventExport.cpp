/*
 * Writes every stored event out as CSV or JSON Lines. ExportEvents walks the store with ForEach
 * and, for each event, walks kFields, which pairs each output name with a member pointer into
 * either StoredEvent or its UploadedEvent. The campaign column is derived last from the
 * attribution with CampaignOf. The written count includes only lines that were fully written.
 */
#include "tools/eventlog/EventExport.h"

#include "tools/eventlog/TextEscape.h"

namespace {

// Exactly one of the two member pointers is set in each entry; Value reads through whichever is
// non-null.
struct Field {
  const char* name;
  std::string StoredEvent::*top;
  std::string UploadedEvent::*inEvent;
};

const Field kFields[] = {
    {"received", &StoredEvent::received, nullptr}, {"time", nullptr, &UploadedEvent::time},
    {"event", nullptr, &UploadedEvent::name},      {"parameter", nullptr, &UploadedEvent::parameter},
    {"device", nullptr, &UploadedEvent::device},   {"attribution", nullptr, &UploadedEvent::attribution},
    {"bi_id", nullptr, &UploadedEvent::biId},      {"appkey", nullptr, &UploadedEvent::appKey},
    {"type", nullptr, &UploadedEvent::type},
};

const std::string& Value(const StoredEvent& s, const Field& field) {
  return field.top ? s.*field.top : s.event.*field.inEvent;
}

}  // namespace

bool ExportEvents(EventStore* store, ExportFormat format, std::FILE* out, long long* written, std::string* error) {
  *written = 0;
  if (format == ExportFormat::kCsv) {
    std::string header = "id";
    for (const Field& field : kFields) header += std::string(",") + field.name;
    // The header lists id, then the table's names in order, then campaign, matching the order in
    // which each line is built.
    std::fprintf(out, "%s,campaign\r\n", header.c_str());
  }
  bool writeFailed = false;
  const bool ok = store->ForEach(
      [&](const StoredEvent& s) {
        std::string line = format == ExportFormat::kCsv ? std::to_string(s.id) : "{\"id\":" + std::to_string(s.id);
        for (const Field& field : kFields) {
          line += format == ExportFormat::kCsv ? "," + CsvField(Value(s, field))
                                               : ",\"" + std::string(field.name) + "\":" + JsonString(Value(s, field));
        }
        const std::string campaign = CampaignOf(s.event.attribution);
        line += format == ExportFormat::kCsv ? "," + CsvField(campaign) + "\r\n"
                                             : ",\"campaign\":" + JsonString(campaign) + "}\n";
        // A short write stops the walk by returning false from the visitor; the flag records that
        // the stop came from the output, not from the store.
        if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) {
          writeFailed = true;
          return false;
        }
        ++*written;
        return true;
      },
      error);
  // Even when the store reports success, a failed write or a failed final flush still makes the
  // export fail with its own message.
  if (ok && (writeFailed || std::fflush(out) != 0)) {
    *error = "cannot write the export";
    return false;
  }
  return ok;
}
