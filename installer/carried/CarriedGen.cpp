// Build step: lists the carried files for the Qt resource compiler. Given the output folder and
// for every carried file its resource id, its path below the install root (UTF-8, "\\"
// separators) and the file holding its bytes, it writes the carried-file table, the "MSG"
// resource and qm_carried.qrc, which names each file by its resource key (CarriedResources.h).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/CarriedResources.h"
#include "installer/InfoTable.h"
#include "platform/codepage.h"
#include "platform/file_handle.h"

namespace {

// The "MSG" resource is written with exactly these bytes and listed in the qrc under the key for
// this id and type, after the carried files.
constexpr uint16_t kMsgId = 187;
constexpr char kMsgType[] = "MSG";
constexpr char kMsgText[] = "40";

// Returns true only when every byte was written and Close also reports success.
bool WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  platform::FileHandle f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
  return f.Close() && ok;
}

std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // After the output folder the arguments must come in threes: argc 5 gives one file, while argc 4
  // leaves two over and prints the usage with exit code 2.
  if (argc < 2 || (argc - 2) % 3 != 0) {
    std::fprintf(stderr, "usage: qm_carried_gen OUTPUT_DIR [ID RELATIVE_PATH FILE]...\n");
    return 2;
  }
  const std::filesystem::path out(argv[1]);
  std::error_code ec;
  // A folder that cannot be made is not reported here; it shows up as a failed write below.
  std::filesystem::create_directories(out, ec);

  std::vector<InfoRecord> records;
  std::string qrc = "<RCC>\n  <qresource prefix=\"/carried\">\n";
  for (int i = 2; i < argc; i += 3) {
    InfoRecord record;
    record.resourceId = static_cast<uint32_t>(std::strtoul(argv[i], nullptr, 10));
    // The path is stored in code page 936, so the length check below counts that encoding's bytes,
    // not UTF-8 bytes.
    record.relativePath = platform::Utf8ToCp936(argv[i + 1]);
    // The path is made absolute because the resource compiler resolves relative entries against
    // the qrc's own folder, not the current directory.
    const std::filesystem::path file = std::filesystem::absolute(argv[i + 2]);
    if (!std::filesystem::is_regular_file(file, ec)) {
      std::fprintf(stderr, "qm_carried_gen: %s is not a file\n", file.c_str());
      return 1;
    }
    // A path of kInfoPathSize bytes or more is refused with exit code 1, so every stored path is
    // shorter than the table's field.
    if (record.relativePath.size() >= kInfoPathSize) {
      std::fprintf(stderr, "qm_carried_gen: the path %s is too long for the table\n", argv[i + 1]);
      return 1;
    }
    qrc += "    <file alias=\"" + CarriedResourceKey(record.ResourceId16(), record.relativePath) + "\">" +
           XmlEscaped(file.string()) + "</file>\n";
    records.push_back(record);
  }
  const std::filesystem::path table = out / "InFo.bin";
  const std::filesystem::path msg = out / "MSG.bin";
  // The table and MSG files are written before their qrc entries, which then name these files by
  // absolute path.
  if (!WriteBytes(table, SerializeInfoTable(records)) || !WriteBytes(msg, kMsgText)) {
    std::fprintf(stderr, "qm_carried_gen: cannot write into %s\n", out.c_str());
    return 1;
  }
  qrc += "    <file alias=\"" + CarriedResourceKey(kInfoTableId, kInfoTableType) + "\">" +
         XmlEscaped(std::filesystem::absolute(table).string()) + "</file>\n";
  qrc += "    <file alias=\"" + CarriedResourceKey(kMsgId, kMsgType) + "\">" +
         XmlEscaped(std::filesystem::absolute(msg).string()) + "</file>\n";
  qrc += "  </qresource>\n</RCC>\n";
  // Exit code 0 comes only after the table, MSG and qrc files have all been written.
  if (!WriteBytes(out / "qm_carried.qrc", qrc)) return 1;
  return 0;
}
