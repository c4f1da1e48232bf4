/*
 * Sorts a command's arguments into positional texts and option values, and turns text into numbers
 * strictly. The constructor does all the sorting in one pass, and the lookups afterwards only read
 * what it stored. Numbers are parsed when a command asks for them, so a malformed one throws
 * UsageError at that call and not during construction.
 */
#include "args.h"

#include <cerrno>
#include <cstdlib>

Arguments::Arguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& options,
                     size_t positionals) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty text and a lone "-" count as positional. A negative number such as -5 is looked up
    // as an option here unless it follows "--", but works as an option's value because values are
    // skipped unexamined.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      positionals_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& option : options)
      if (arg == option.name) spec = &option;
    if (!spec) throw UsageError("unknown option " + arg);
    // Must precede the copy below, whose iterators would otherwise run past the end. With 4
    // arguments and the option at index 2, one is left, so an option of 2 values is refused.
    if (args.size() - i - 1 < static_cast<size_t>(spec->values))
      throw UsageError(arg + " needs " + std::to_string(spec->values) +
                       (spec->values == 1 ? " value" : " values"));
    std::vector<std::string> values(args.begin() + i + 1, args.begin() + i + 1 + spec->values);
    i += spec->values;
    // An option without values gets no entry here, but is still recorded in given_ so that Has
    // finds it.
    if (!values.empty()) each_[arg].push_back(values[0]);
    given_[arg] = values;
  }
  if (positionals != kCountedLater) ExpectPositionals(positionals);
}

void Arguments::ExpectSomePositionals() const {
  if (positionals_.empty()) throw UsageError("expected file arguments, got none");
}

void Arguments::ExpectPositionals(size_t count) const {
  if (positionals_.size() != count)
    throw UsageError("expected " + std::to_string(count) + " file argument" + (count == 1 ? "" : "s") +
                     ", got " + std::to_string(positionals_.size()));
}

const std::vector<std::string>& Arguments::Each(const std::string& name) const {
  static const std::vector<std::string> none;
  auto it = each_.find(name);
  return it == each_.end() ? none : it->second;
}

const std::vector<std::string>& Arguments::Values(const std::string& name) const {
  static const std::vector<std::string> none;
  auto it = given_.find(name);
  return it == given_.end() ? none : it->second;
}

// The range applies only to a given value; the fallback is returned unchecked.
long long Arguments::Integer(const std::string& name, long long min, long long max,
                             long long fallback) const {
  return Has(name) ? ParseInteger(Value(name), name, min, max) : fallback;
}

double Arguments::Number(const std::string& name, double fallback) const {
  return Has(name) ? ParseNumber(Value(name), name) : fallback;
}

long long ParseInteger(const std::string& text, const std::string& what, long long min, long long max) {
  errno = 0;
  char* end = nullptr;
  long long value = std::strtoll(text.c_str(), &end, 10);
  // Empty text needs its own test, because end then already points at the terminator. "12x" and
  // "0x10" stop at the x and are refused.
  if (text.empty() || *end != '\0' || errno == ERANGE)
    throw UsageError(what + ": '" + text + "' is not an integer");
  if (value < min || value > max)
    throw UsageError(what + ": " + text + " is outside " + std::to_string(min) + " to " +
                     std::to_string(max));
  return value;
}

double ParseNumber(const std::string& text, const std::string& what) {
  errno = 0;
  char* end = nullptr;
  // strtod also accepts "inf" and "nan", so callers that need a finite number must check the
  // range.
  double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno == ERANGE)
    throw UsageError(what + ": '" + text + "' is not a number");
  return value;
}
