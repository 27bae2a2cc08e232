// qmeventlog serve --db FILE [--host H] [--port P]   the event log service
// qmeventlog list --db FILE [--names|--tsv] [--device D]   the stored events, in arrival order
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/eventlog/EventService.h"
#include "tools/eventlog/EventStore.h"

namespace {

int Usage() {
  std::fputs(
      "Usage: qmeventlog serve --db FILE [--host 127.0.0.1] [--port 18090]\n"
      "       qmeventlog list --db FILE [--names | --tsv] [--device DEVICE]\n"
      "\n"
      "serve  accepts the programs' event uploads (POST /qm-bi-log-service/UploadHttpServlet),\n"
      "       answers \"0\" and stores every event in the SQLite file FILE.\n"
      "list   prints the stored events in the order they arrived: number, time of the record,\n"
      "       event, parameter, device and attribution (0x02 inside a field shown as \"|\");\n"
      "       with --names only the event names, one a line; with --tsv every field, tab-separated;\n"
      "       with --device only the events of that device (as listed).\n",
      stderr);
  return 2;
}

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
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

enum class ListFormat { kTable, kNames, kTsv };

int List(EventStore* store, ListFormat format, const std::string& device) {
  std::vector<StoredEvent> events;
  std::string error;
  if (!store->List(&events, &error)) {
    std::fprintf(stderr, "qmeventlog: %s\n", error.c_str());
    return 1;
  }
  if (format == ListFormat::kTable) {
    std::printf("%s %s %s %s %s %s\n", Pad("#", 4).c_str(), Pad("time", 19).c_str(), Pad("event", 34).c_str(),
                Pad("parameter", 16).c_str(), Pad("device", 40).c_str(), "attribution");
  }
  for (const StoredEvent& s : events) {
    if (!device.empty() && Readable(s.event.device) != device) continue;
    if (format == ListFormat::kNames) {
      std::printf("%s\n", s.event.name.c_str());
      continue;
    }
    if (format == ListFormat::kTsv) {
      std::printf("%lld\t%s\t%s\t%s\t%s\t%s\n", s.id, Readable(s.event.time).c_str(), s.event.name.c_str(),
                  Readable(s.event.parameter).c_str(), Readable(s.event.device).c_str(),
                  Readable(s.event.attribution).c_str());
      continue;
    }
    const std::string parameter = s.event.parameter.empty() ? "-" : Readable(s.event.parameter);
    std::printf("%s %s %s %s %s %s\n", Pad(std::to_string(s.id), 4).c_str(), Pad(s.event.time, 19).c_str(),
                Pad(s.event.name, 34).c_str(), Pad(parameter, 16).c_str(), Pad(Readable(s.event.device), 40).c_str(),
                Readable(s.event.attribution).c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  std::string db, host = "127.0.0.1";
  long port = 18090;
  ListFormat format = ListFormat::kTable;
  std::string device;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--db" && i + 1 < argc) {
      db = argv[++i];
    } else if (arg == "--host" && i + 1 < argc) {
      host = argv[++i];
    } else if (arg == "--port" && i + 1 < argc) {
      char* end = nullptr;
      port = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || port < 1 || port > 65535) return Usage();
    } else if (arg == "--names") {
      format = ListFormat::kNames;
    } else if (arg == "--tsv") {
      format = ListFormat::kTsv;
    } else if (arg == "--device" && i + 1 < argc) {
      device = argv[++i];
    } else {
      return Usage();
    }
  }
  if (db.empty() || (command != "serve" && command != "list")) return Usage();

  EventStore store;
  std::string error;
  if (!store.Open(db, &error)) {
    std::fprintf(stderr, "qmeventlog: %s\n", error.c_str());
    return 1;
  }
  if (command == "list") return List(&store, format, device);
  if (!ServeEvents(host, static_cast<int>(port), &store, &error)) {
    std::fprintf(stderr, "qmeventlog: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
