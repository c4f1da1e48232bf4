// Batch mode of decode and encode: many inputs, each written into one
// folder under its own name, on N host threads in one process (as a Xojo
// program's preemptive threads would call the plugin).
#pragma once

#include <functional>
#include <string>

#include "args.h"
#include "commands.h"

// The options batch mode adds to a command.
extern const OptionSpec kJobsOption;
extern const OptionSpec kOutDirOption;

// Whether the arguments ask for batch mode (--jobs or --out-dir).
bool IsBatch(const Arguments& parsed);

// Runs one(session, input, output) for every positional argument, on
// --jobs host threads; the output is in --out-dir, named after the input
// with its extension replaced by `extension`. A failed file is reported on
// stderr and the rest go on; a Failure at the end says how many failed. On
// a terminal, a progress line on stderr.
void RunBatch(CommandContext& context, const Arguments& parsed, const char* command, const char* extension,
              const std::function<void(Session&, const std::string&, const std::string&)>& one);
