/*
 * Works out every output path before the host is opened, so a bad job count or two inputs with the
 * same output end the command before any file is touched. The calling thread and its helpers then
 * draw indices from one atomic counter until the inputs run out. An index goes to one thread, so
 * the name vectors are read without a lock, while a mutex guards the counts and stderr. Once the
 * helpers are joined, a nonzero failure count becomes one Failure.
 */
#include "batch.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "terminal.h"

const OptionSpec kJobsOption{"--jobs", 1};
const OptionSpec kOutDirOption{"--out-dir", 1};

namespace {

constexpr long long kMostJobs = 256;

// DIR/NAME.extension for DIR/.../NAME.png (or NAME without an extension).
std::string OutputFor(const std::string& input, const std::string& folder, const char* extension) {
  size_t slash = input.find_last_of("/\\");
  std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  // A leading dot is part of the name, not the start of an extension: ".png" becomes ".png.pam",
  // while "a.b.png" becomes "a.b.pam".
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  std::string out = folder;
  if (!out.empty() && out.back() != '/' && out.back() != '\\') out += '/';
  return out + name + extension;
}

}  // namespace

bool IsBatch(const Arguments& parsed) {
  return parsed.Has(kJobsOption.name) || parsed.Has(kOutDirOption.name);
}

void RunBatch(CommandContext& context, const Arguments& parsed, const char* command, const char* extension,
              const std::function<void(Session&, const std::string&, const std::string&)>& one) {
  if (!parsed.Has(kOutDirOption.name)) throw UsageError("--jobs needs --out-dir");
  parsed.ExpectSomePositionals();
  const long long jobs = parsed.Integer(kJobsOption.name, 1, kMostJobs, 1);
  const std::string folder = parsed.Value(kOutDirOption.name);
  const std::vector<std::string>& inputs = parsed.Positionals();
  std::vector<std::string> outputs;
  std::set<std::string> taken;
  for (const std::string& input : inputs) {
    outputs.push_back(OutputFor(input, folder, extension));
    // a/x.png and b/x.png both map to DIR/x.pam; the second insert fails, and the command stops
    // here.
    if (!taken.insert(outputs.back()).second)
      throw UsageError("two inputs would be written to " + outputs.back());
  }

  Session& session = context.Open();
  const bool progress = StderrIsTerminal();
  std::atomic<size_t> next{0};
  size_t done = 0, failed = 0;
  std::mutex report;
  auto work = [&] {
    // Each thread overshoots the end once, which just ends its loop.
    for (size_t i = next.fetch_add(1); i < inputs.size(); i = next.fetch_add(1)) {
      std::string error;
      try {
        one(session, inputs[i], outputs[i]);
      } catch (const Failure& e) {
        error = e.what();
      } catch (const std::exception& e) {
        error = e.what();
      }
      const std::lock_guard<std::mutex> hold(report);
      ++done;
      if (!error.empty()) {
        ++failed;
        std::fprintf(stderr, "%spngzux: %s: %s\n", progress ? "\r\033[K" : "", inputs[i].c_str(),
                     error.c_str());
      }
      if (progress)
        std::fprintf(stderr, "\r\033[K%s: %zu of %zu files, %zu failed", command, done, inputs.size(),
                     failed);
    }
  };
  // The calling thread counts as one: three inputs with --jobs 8 give three threads, two of them
  // started below.
  const size_t threads =
      static_cast<size_t>(jobs) < inputs.size() ? static_cast<size_t>(jobs) : inputs.size();
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads: the others take their files
    }
  }
  work();
  for (std::thread& thread : pool) thread.join();
  if (progress) std::fprintf(stderr, "\n");
  if (failed > 0)
    throw Failure(std::to_string(failed) + " of " + std::to_string(inputs.size()) + " files failed");
}
