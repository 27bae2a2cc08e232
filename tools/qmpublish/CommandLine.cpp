/*
 * Parses a subcommand's arguments against a list of OptionSpec into positional arguments, valued
 * options and flags. Options are stored under the key KeyOf picks, so "-o x" and "--output=x" fill
 * the same entry. Has and Value then look options up by that key.
 */
#include "tools/qmpublish/CommandLine.h"

namespace qmpublish {
namespace {

// Returns the first spec that has the name, checked in list order.
const OptionSpec* FindSpec(const std::vector<OptionSpec>& specs, const std::string& name) {
  for (const OptionSpec& spec : specs) {
    for (const std::string& n : spec.names) {
      if (n == name) return &spec;
    }
  }
  return nullptr;
}

std::string KeyOf(const OptionSpec& spec) {
  for (const std::string& n : spec.names) {
    // The key is the first name that starts with "--" and is longer than two characters; for
    // {"-o"} alone the key is "-o".
    if (n.size() > 2 && n[0] == '-' && n[1] == '-') return n;
  }
  return spec.names.front();
}

}  // namespace

bool CommandLine::Parse(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                        std::string* error) {
  bool onlyPositional = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-", any argument not starting with "-", and everything after "--" are positional.
    if (onlyPositional || arg.size() < 2 || arg[0] != '-') {
      m_positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyPositional = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      m_help = true;
      continue;
    }
    std::string name = arg, inlineValue;
    bool hasInlineValue = false;
    size_t equals = arg.find('=');
    // Only long options take "=value". "-o=x" is looked up whole and fails as unknown.
    if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      name = arg.substr(0, equals);
      inlineValue = arg.substr(equals + 1);
      hasInlineValue = true;
    }
    const OptionSpec* spec = FindSpec(specs, name);
    if (!spec) {
      *error = "unknown option " + name;
      return false;
    }
    if (!spec->takesValue) {
      if (hasInlineValue) {
        *error = "option " + name + " takes no value";
        return false;
      }
      m_flags.insert(KeyOf(*spec));
      continue;
    }
    if (!hasInlineValue) {
      if (i + 1 >= args.size()) {
        *error = "option " + name + " needs a value";
        return false;
      }
      // The next argument is taken as the value even when it starts with "-".
      inlineValue = args[++i];
    }
    // A repeated option keeps its last value.
    m_values[KeyOf(*spec)] = inlineValue;
  }
  return true;
}

std::string CommandLine::Value(const std::string& key) const {
  auto it = m_values.find(key);
  // A missing option and an empty value both give an empty string; Has tells the two apart.
  return it == m_values.end() ? std::string() : it->second;
}

}  // namespace qmpublish
