// The pngzux commands. Each parses its own arguments first (UsageError),
// then opens the host and runs; a failed step is a Failure.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "session.h"

struct CommandContext {
  standin::HostOptions options;
  std::unique_ptr<Session> session;
  // The host with the plugin loaded, made on first use.
  Session& Open();
};

typedef std::vector<std::string> Args;

void RunVersion(CommandContext& context, const Args& args);
void RunGradient(CommandContext& context, const Args& args);
void RunEncode(CommandContext& context, const Args& args);
void RunInfo(CommandContext& context, const Args& args);
void RunDecode(CommandContext& context, const Args& args);
void RunUncgbi(CommandContext& context, const Args& args);
void RunDemo(CommandContext& context, const Args& args);
void RunApi(CommandContext& context, const Args& args);
void RunFrames(CommandContext& context, const Args& args);
void RunAnimate(CommandContext& context, const Args& args);

// Helpers shared by the commands.
const char* ColorTypeName(long long type);
std::string FormatNumber(double value);
// Makes the folder and those above it, as needed; a Failure when it cannot
// or the path is no folder.
void MakeDirectories(const std::string& dir);
// The reader's Pict and Mask (width by height) into a PAM RGB_ALPHA file;
// what names the call that made them in a failure.
void WritePicturePam(Session& session, REALobject reader, RBInteger width, RBInteger height,
                     const std::string& out, const std::string& what);
