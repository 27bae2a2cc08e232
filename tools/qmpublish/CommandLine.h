// Arguments of one subcommand: positional arguments, options with a value ("-o FILE",
// "--output=FILE") and flags ("--encipher"); "-h" and "--help" ask for the usage text.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace qmpublish {

struct OptionSpec {
  std::vector<std::string> names;  // "-o", "--output": the first long name is the key
  bool takesValue = false;
};

class CommandLine {
 public:
  // False, with a message, for an unknown option or an option without its value.
  bool Parse(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs, std::string* error);

  bool HelpRequested() const { return m_help; }
  const std::vector<std::string>& Positional() const { return m_positional; }
  bool Has(const std::string& key) const { return m_values.count(key) || m_flags.count(key); }
  std::string Value(const std::string& key) const;

 private:
  bool m_help = false;
  std::vector<std::string> m_positional;
  std::map<std::string, std::string> m_values;
  std::set<std::string> m_flags;
};

}  // namespace qmpublish
