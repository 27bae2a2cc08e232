// qmeventlog serve --db DB [--host H] [--port P] [--dashboard-token T] [-v]   the event log service
// qmeventlog list --db DB [--names|--tsv] [--device D]   the stored events, in arrival order
// qmeventlog export --db DB --format csv|jsonl [--output FILE]
// qmeventlog prune --db DB --before YYYY-MM-DD
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_handle.h"
#include "platform/files.h"
#include "tools/eventlog/EventExport.h"
#include "tools/eventlog/EventService.h"
#include "tools/eventlog/EventSummary.h"
#include "tools/eventlog/OpenEventStore.h"

namespace {

// Printed in full to standard output for help, and after the problem line on standard error for
// any usage error.
const char kUsage[] =
    "Usage: qmeventlog serve --db DB [--host 127.0.0.1] [--port 18090] [--dashboard-token TOKEN] [-v]\n"
    "       qmeventlog list --db DB [--names | --tsv] [--device DEVICE]\n"
    "       qmeventlog export --db DB --format csv|jsonl [--output FILE]\n"
    "       qmeventlog prune --db DB --before YYYY-MM-DD\n"
    "\n"
    "DB is an SQLite file (created by serve) or a PostgreSQL address, postgresql://USER@HOST:PORT/DATABASE\n"
    "(any libpq URL; the password from ~/.pgpass or PGPASSWORD). The service creates and updates the tables.\n"
    "\n"
    "serve   accepts the programs' event uploads (POST /qm-bi-log-service/UploadHttpServlet) and answers\n"
    "        \"0\" once the event is stored for good; several services may share one PostgreSQL database.\n"
    "        It also shows the dashboard at /dashboard and its numbers at /api/summary (?from=&to=&campaign=),\n"
    "        to this machine only, or to anyone with the token given by --dashboard-token (header\n"
    "        \"Authorization: Bearer TOKEN\" or ?token=TOKEN). -v prints a line per stored event.\n"
    "list    prints the stored events in the order they arrived: number, time of the record,\n"
    "        event, parameter, device and attribution (0x02 inside a field shown as \"|\");\n"
    "        with --names only the event names, one a line; with --tsv every field, tab-separated;\n"
    "        with --device only the events of that device (as listed).\n"
    "export  writes every event as CSV or JSON Lines to FILE or the standard output.\n"
    "prune   removes the events whose record time is before the day given.\n";

// Exit status 2 marks a wrong command line, as distinct from status 1 for work that failed.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "qmeventlog: %s\n\n%s", problem.c_str(), kUsage);
  return 2;
}

// Replaces 0x02 with "|", and 0x01, tab, CR and LF with spaces. The result keeps one event per
// line and cannot break the tab-separated columns.
std::string Readable(std::string text) {
  for (char& c : text) {
    if (c == '\x02')
      c = '|';
    else if (c == '\x01' || c == '\n' || c == '\r' || c == '\t')
      c = ' ';
  }
  return text;
}

// Pads by bytes; enough for the ASCII event names.
std::string Pad(const std::string& text, size_t width) {
  // Never truncates, so a longer value pushes the later columns of that row to the right.
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

enum class ListFormat { kTable, kNames, kTsv };

int List(EventStore* store, ListFormat format, const std::string& device) {
  std::string error;
  // The column header is printed only for the table form. The widths 4, 19, 34, 16 and 40 match
  // the Pad calls for each row.
  if (format == ListFormat::kTable) {
    std::printf("%s %s %s %s %s %s\n", Pad("#", 4).c_str(), Pad("time", 19).c_str(), Pad("event", 34).c_str(),
                Pad("parameter", 16).c_str(), Pad("device", 40).c_str(), "attribution");
  }
  const bool ok = store->ForEach(
      [&](const StoredEvent& s) {
        // An empty device means no filter. The comparison uses the Readable form of the stored
        // device, so the value must be typed as the table shows it, with "|" for 0x02.
        if (!device.empty() && Readable(s.event.device) != device) return true;
        if (format == ListFormat::kNames) {
          // The event name is printed raw, without Readable, here and in the other two forms.
          std::printf("%s\n", s.event.name.c_str());
        } else if (format == ListFormat::kTsv) {
          std::printf("%lld\t%s\t%s\t%s\t%s\t%s\n", s.id, Readable(s.event.time).c_str(), s.event.name.c_str(),
                      Readable(s.event.parameter).c_str(), Readable(s.event.device).c_str(),
                      Readable(s.event.attribution).c_str());
        } else {
          // An empty parameter shows as "-", so the table keeps one word per column.
          const std::string parameter = s.event.parameter.empty() ? "-" : Readable(s.event.parameter);
          std::printf("%s %s %s %s %s %s\n", Pad(std::to_string(s.id), 4).c_str(), Pad(s.event.time, 19).c_str(),
                      Pad(s.event.name, 34).c_str(), Pad(parameter, 16).c_str(),
                      Pad(Readable(s.event.device), 40).c_str(), Readable(s.event.attribution).c_str());
        }
        // The callback returns true on every path, including for events skipped by the device
        // filter.
        return true;
      },
      &error);
  // Any rows printed before the read failed remain on standard output. The error goes to standard
  // error with exit status 1.
  if (!ok) {
    std::fprintf(stderr, "qmeventlog: cannot read the events: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int Export(EventStore* store, const std::string& format, const std::string& output) {
  std::string error;
  platform::FileHandle file;
  // Without --output, the events go to standard output and nothing is opened or closed.
  std::FILE* out = stdout;
  if (!output.empty()) {
    file = platform::OpenFile(output, "wb");
    if (!file) {
      std::fprintf(stderr, "qmeventlog: cannot write %s\n", output.c_str());
      return 1;
    }
    out = file.get();
  }
  long long written = 0;
  // A failed ExportEvents and a failed Close both count as a failed export. When error is empty,
  // which is possible if only the close failed, the message falls back to "cannot write".
  if (!ExportEvents(store, format == "csv" ? ExportFormat::kCsv : ExportFormat::kJsonLines, out, &written, &error) ||
      (file && !file.Close())) {
    std::fprintf(stderr, "qmeventlog: export failed: %s\n", error.empty() ? "cannot write" : error.c_str());
    return 1;
  }
  // The count goes to standard error and only for a file, so an export to standard output contains
  // nothing but the data.
  if (!output.empty()) std::fprintf(stderr, "qmeventlog: %lld events written to %s\n", written, output.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage("name a command");
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::string db, format, output, before;
  ServiceOptions service;
  ListFormat listFormat = ListFormat::kTable;
  std::string device;
  // Every option is accepted with every command. For example, --names given to export is parsed
  // and then ignored.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last falls through to the "unknown or incomplete
    // option" branch.
    const bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--db" && hasValue) {
      db = argv[++i];
    } else if (arg == "--host" && hasValue) {
      service.host = argv[++i];
    } else if (arg == "--port" && hasValue) {
      char* end = nullptr;
      const long port = std::strtol(argv[++i], &end, 10);
      // Rejects trailing text ("80x"), an empty value (parsed as 0), and anything outside 1 to
      // 65535.
      if (*end != '\0' || port < 1 || port > 65535) return Usage(std::string("not a port: ") + argv[i]);
      service.port = static_cast<int>(port);
    } else if (arg == "--dashboard-token" && hasValue) {
      service.dashboardToken = argv[++i];
      if (service.dashboardToken.empty()) return Usage("the dashboard token is empty");
    } else if (arg == "-v" || arg == "--verbose") {
      service.verbose = true;
    } else if (arg == "--names") {
      listFormat = ListFormat::kNames;
    } else if (arg == "--tsv") {
      listFormat = ListFormat::kTsv;
    } else if (arg == "--device" && hasValue) {
      device = argv[++i];
    } else if (arg == "--format" && hasValue) {
      format = argv[++i];
    } else if (arg == "--output" && hasValue) {
      output = argv[++i];
    } else if (arg == "--before" && hasValue) {
      before = argv[++i];
    } else {
      return Usage("unknown or incomplete option " + arg);
    }
  }
  // The command is checked only after all options, so a bad option is reported before a bad
  // command name.
  if (command != "serve" && command != "list" && command != "export" && command != "prune")
    return Usage("unknown command " + command);
  if (db.empty()) return Usage(command + " needs --db");
  if (command == "export" && format != "csv" && format != "jsonl") return Usage("export needs --format csv or jsonl");
  if (command == "prune" && !IsDate(before)) return Usage("prune needs --before YYYY-MM-DD");

  std::string error;
  // Only serve passes false as the second argument; list, export and prune pass true.
  std::unique_ptr<EventStore> store = OpenEventStore(db, command != "serve", &error);
  if (!store) {
    std::fprintf(stderr, "qmeventlog: %s\n", error.c_str());
    return 1;
  }
  // list, export and prune return here, so only serve reaches ServeEvents.
  if (command == "list") return List(store.get(), listFormat, device);
  if (command == "export") return Export(store.get(), format, output);
  if (command == "prune") {
    long long removed = 0;
    if (!store->Prune(before, &removed, &error)) {
      std::fprintf(stderr, "qmeventlog: prune failed: %s\n", error.c_str());
      return 1;
    }
    // The removed count goes to standard output, unlike export's count, which goes to standard
    // error.
    std::printf("qmeventlog: removed %lld events from before %s\n", removed, before.c_str());
    return 0;
  }
  if (!ServeEvents(service, store.get(), &error)) {
    std::fprintf(stderr, "qmeventlog: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
