// Command-line parsing for pngzux: options with a fixed number of values,
// positional arguments, and strict number parsing.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// Bad usage: pngzux exits 2 and prints the command's usage.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A failed operation: pngzux exits 1 and prints the message.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct OptionSpec {
  const char* name;  // "--width"
  int values;        // arguments that follow the option
};

class Arguments {
 public:
  // Positional arguments counted later, by ExpectPositionals.
  static constexpr size_t kCountedLater = static_cast<size_t>(-1);
  // Throws UsageError for an unknown option, a missing option value or the
  // wrong number of positional arguments. "--" ends the options.
  Arguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& options, size_t positionals);
  // UsageError unless there are exactly `count`; at least one.
  void ExpectPositionals(size_t count) const;
  void ExpectSomePositionals() const;
  size_t PositionalCount() const { return positionals_.size(); }
  const std::vector<std::string>& Positionals() const { return positionals_; }

  bool Has(const std::string& name) const { return given_.count(name) != 0; }
  // The values of the option's last occurrence (empty when not given).
  const std::vector<std::string>& Values(const std::string& name) const;
  const std::string& Value(const std::string& name) const { return Values(name).at(0); }
  // The first value of every occurrence, in order (repeatable options).
  const std::vector<std::string>& Each(const std::string& name) const;
  const std::string& Positional(size_t i) const { return positionals_.at(i); }

  long long Integer(const std::string& name, long long min, long long max, long long fallback) const;
  double Number(const std::string& name, double fallback) const;

 private:
  std::map<std::string, std::vector<std::string>> given_;
  std::map<std::string, std::vector<std::string>> each_;
  std::vector<std::string> positionals_;
};

// Whole-text parses; what names the value in the usage message.
long long ParseInteger(const std::string& text, const std::string& what, long long min, long long max);
double ParseNumber(const std::string& text, const std::string& what);
