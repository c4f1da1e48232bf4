/*
 * Runs the pngzux tool as a child process and gives the tests the helpers to make and compare its
 * PNG and PAM files. Run and RunMeasured build an argument list and pass it to RunProgram, which
 * has one body for Windows and one for POSIX. That sends the child's output to two files named by
 * RunFiles, waits for the child, loads the files into the ToolRun and deletes them. SetUp has to
 * make both folders before a run. The free functions turn PNG bytes into chunks and back, and PAM
 * bytes into a Pam and back.
 */
#include "tool_support.h"

#include <fcntl.h>
#if defined(_WIN32)
#include <windows.h>
#else
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include "cpu_time.h"
#include "png_decode.h"
#include "temp_folder.h"
#if defined(_WIN32)
#include "wide_text.h"
#endif

#if !defined(_WIN32)
// POSIX leaves this declaration to the program. It is passed on so that the child gets the test's
// own environment.
extern char** environ;
#endif

// GTEST_SKIP and the ASSERT macros return from this function only, so a derived SetUp has to ask
// IsSkipped() before it uses the folders.
void ToolTest::SetUp() {
#ifndef PNGZUX_TOOL_PATH
  GTEST_SKIP() << "the pngzux tool is not built";
#endif
  dir_ = pngtest::MakeTempFolder("pngzux-tool");
  ASSERT_FALSE(dir_.empty());
  runs_ = pngtest::MakeTempFolder("pngzux-tool-runs");
  ASSERT_FALSE(runs_.empty());
}

// GoogleTest calls this even when SetUp skipped or failed, so either folder may not have been
// made.
void ToolTest::TearDown() {
  pngtest::RemoveTree(dir_);
  pngtest::RemoveTree(runs_);
}

// Where a run's standard output and error go: names no other run of the
// test uses, also one on another thread at the same time, in a folder of
// their own (the test's folder holds only what the tool made).
void ToolTest::RunFiles(std::string& out, std::string& err) {
  // One increment serves both names: the first run gets 1.stdout and 1.stderr.
  const std::string run = runs_ + "/" + std::to_string(++runCount_);
  out = run + ".stdout";
  err = run + ".stderr";
}

#if defined(_WIN32)
namespace {

using standin::NarrowText;
using standin::WideText;

// A command line is one string: quote what has blanks.
std::wstring Quoted(const std::string& arg) {
  // An empty argument is quoted too; left bare it would vanish from the command line and shift
  // those after it.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return WideText(arg);
  std::wstring quoted = L"\"";
  for (wchar_t c : WideText(arg)) {
    // An inner quote gets a backslash, so a"b becomes "a\"b".
    if (c == L'"') quoted += L'\\';
    quoted += c;
  }
  return quoted + L"\"";
}

// The failed call, its error and what it was given; GetLastError is kept.
std::string LastError(const std::string& call, const std::string& path) {
  // Read before the text is built, as the calls that follow may change the thread's last error.
  const DWORD error = GetLastError();
  std::string text = call + " failed with error " + std::to_string(error) + " for " + path;
  SetLastError(error);
  return text;
}

// A file the child writes as its standard output or error: inherited by
// this child alone (see StartChild).
HANDLE CreateOutput(const std::string& path, std::string& error) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  // CREATE_ALWAYS empties a file left by an earlier start, as every retry uses the same two paths.
  HANDLE file = CreateFileW(WideText(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) error = LastError("CreateFileW", path);
  return file;
}

// Starts the child with its standard output and error in the two files.
// The files' handles are inheritable only while this runs, under a lock, so
// that a child started on another thread cannot inherit them too.
bool StartChild(std::wstring command, const std::string& outPath, const std::string& errPath,
                PROCESS_INFORMATION& process, std::string& error) {
  static std::mutex starting;
  std::lock_guard<std::mutex> hold(starting);
  HANDLE out = CreateOutput(outPath, error);
  // The second file is tried only when the first one opened, so the error text stays that of the
  // call that failed first.
  HANDLE err = out == INVALID_HANDLE_VALUE ? INVALID_HANDLE_VALUE : CreateOutput(errPath, error);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  bool started = false;
  // When a file could not be opened, this is its CreateFileW error, which LastError put back.
  DWORD failure = GetLastError();
  if (err != INVALID_HANDLE_VALUE) {
    // CreateProcessW may write into the command line, so it needs a mutable buffer; command is a
    // copy, and a retry starts from the untouched text.
    started =
        CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    failure = GetLastError();
    if (!started) error = LastError("CreateProcessW", NarrowText(command));
  }
  // The child has its own copies by now; these are closed whether or not it started.
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
  // Set last, because CloseHandle could have changed it: RunProgram reads this value to decide
  // whether to start again.
  SetLastError(started ? 0 : failure);
  return started;
}

}  // namespace

// The child's standard output and error are files it inherits.
bool ToolTest::RunProgram(const std::vector<std::string>& argv, ToolRun& run) {
  std::string outPath, errPath;
  RunFiles(outPath, errPath);
  std::wstring command;
  for (const std::string& arg : argv) command += (command.empty() ? L"" : L" ") + Quoted(arg);
  PROCESS_INFORMATION process = {};
  // Wine's own transient failure: a child that finds the address of its
  // shared user data taken dies while starting, and CreateProcess gives
  // ERROR_INTERNAL_ERROR (scripts/wine-run.sh keeps it from happening to
  // the tests it runs). Started again, it starts; any other error is final.
  constexpr int kStarts = 3;
  bool started = false;
  for (int start = 0; start < kStarts && !started; ++start) {
    started = StartChild(command, outPath, errPath, process, run.startError);
    if (!started && GetLastError() != ERROR_INTERNAL_ERROR) break;
  }
  // The error file has to be read before it is deleted, and no other exit from a failed start
  // exists.
  if (!started) {
    // What a child that died while starting said (wine's loader writes there).
    std::vector<uint8_t> said = ReadBytes(errPath);
    if (!said.empty()) run.startError += "; it said: " + std::string(said.begin(), said.end());
    DeleteFileW(WideText(outPath).c_str());
    DeleteFileW(WideText(errPath).c_str());
    return false;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  // The process handle still answers for a child that has ended, but only until it is closed, so
  // the status and the time are taken first.
  run.cpuSeconds = pngtest::ProcessCpuSeconds(process.hProcess);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  run.status = static_cast<int>(status);
  std::vector<uint8_t> outBytes = ReadBytes(outPath), errBytes = ReadBytes(errPath);
  run.out.assign(outBytes.begin(), outBytes.end());
  run.err.assign(errBytes.begin(), errBytes.end());
  DeleteFileW(WideText(outPath).c_str());
  DeleteFileW(WideText(errPath).c_str());
  return true;
}
#else
// Returns false only when the child could not be started; a child that ran and failed gives true
// with its status in run.
bool ToolTest::RunProgram(const std::vector<std::string>& argv, ToolRun& run) {
  std::string outPath, errPath;
  RunFiles(outPath, errPath);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 1 and 2 are opened in the child, so the test's own output is not redirected.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  // The pointers refer to the strings in argv, which must stay unchanged until the spawn; the null
  // after them ends the list.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  // The error comes back as the return value, not in errno, hence strerror(spawned) below.
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    run.startError = std::string("posix_spawnp failed: ") + std::strerror(spawned) + " for " + argv[0];
    return false;
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, so runs on other threads do not add to its time.
  wait4(pid, &status, 0, &usage);
  run.cpuSeconds = pngtest::ProcessCpuSeconds(usage);
  // A child ended by a signal gives -1, which no exit status can equal, so a crash is not taken
  // for an expected failure.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::vector<uint8_t> out = ReadBytes(outPath), err = ReadBytes(errPath);
  run.out.assign(out.begin(), out.end());
  run.err.assign(err.begin(), err.end());
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  return true;
}
#endif

// A failed start is recorded as a test failure but does not end the test; the caller gets a
// ToolRun without the child's output.
ToolRun ToolTest::Run(const std::vector<std::string>& args) {
  ToolRun run;
#ifdef PNGZUX_TOOL_PATH
  std::vector<std::string> argv;
#ifdef PNGZUX_TOOL_EMULATOR
  std::istringstream emulator(PNGZUX_TOOL_EMULATOR);
  // The emulator setting is split at blanks, so it can carry options, each becoming an argument
  // ahead of the tool's path.
  for (std::string word; emulator >> word;) argv.push_back(word);
#endif
  argv.push_back(PNGZUX_TOOL_PATH);
  argv.insert(argv.end(), args.begin(), args.end());
  EXPECT_TRUE(RunProgram(argv, run)) << "could not start " << PNGZUX_TOOL_PATH << ": " << run.startError;
#endif
  return run;
}

// Puts a helper in front of the tool: its first argument is the file for the peak memory figure,
// the rest is the command to run. Without the helper this is a plain Run and maxRssKiB is not
// filled in here.
ToolRun ToolTest::RunMeasured(const std::vector<std::string>& args) {
  ToolRun run;
#if defined(PNGZUX_TOOL_PATH) && defined(PNGZUX_PEAK_RSS_PATH)
  const std::string figure = Path(".peak");
  std::vector<std::string> argv = {PNGZUX_PEAK_RSS_PATH, figure, PNGZUX_TOOL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  EXPECT_TRUE(RunProgram(argv, run)) << "could not start " << PNGZUX_PEAK_RSS_PATH << ": " << run.startError;
  std::vector<uint8_t> text = ReadBytes(figure);
  if (!text.empty()) run.maxRssKiB = std::atol(std::string(text.begin(), text.end()).c_str());
  // The figure lies in the test's own folder, so it must go before a test lists the names there.
  unlink(figure.c_str());
#else
  run = Run(args);
#endif
  return run;
}

// Paths are UTF-8 on every platform (Windows opens them by UTF-16 names).
bool FileExists(const std::string& path) {
  // With the error_code overload a failed query gives false instead of throwing.
  std::error_code error;
  return std::filesystem::exists(std::filesystem::u8path(path), error);
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

uint32_t BigEndian32(const uint8_t* p) {
  // Each byte is widened before its shift, so a first byte of 128 or more does not run into an
  // int's sign bit. The bytes 0, 0, 1, 2 give 258.
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

std::vector<Chunk> PngChunks(const std::vector<uint8_t>& png) {
  std::string bytes(png.begin(), png.end());
  // Data shorter than the 8 signature bytes compares unequal too, so a missing or cut file gives
  // no chunks.
  if (bytes.compare(0, 8, pngtest::kPngSignature, 8) != 0) return {};
  return pngtest::Chunks(bytes);
}

// Writes the chunks in the order given and adds none, so a test can build files with a chunk
// missing, repeated or misplaced.
std::vector<uint8_t> PngFromChunks(const std::vector<Chunk>& chunks) {
  std::string png(pngtest::kPngSignature, 8);
  for (const Chunk& chunk : chunks)
    png += pngtest::MakeChunk(chunk.type, std::string(chunk.data.begin(), chunk.data.end()));
  return std::vector<uint8_t>(png.begin(), png.end());
}

std::vector<uint8_t> PamBytes(const Pam& pam) {
  std::ostringstream header;
  header << "P7\nWIDTH " << pam.width << "\nHEIGHT " << pam.height << "\nDEPTH " << pam.depth
         << "\nMAXVAL 255\nTUPLTYPE " << pam.tupleType << "\nENDHDR\n";
  std::string text = header.str();
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.insert(bytes.end(), pam.pixels.begin(), pam.pixels.end());
  return bytes;
}

// Takes back what PamBytes writes. A missing ENDHDR, another magic, a MAXVAL other than 255 or a
// pixel count that does not fit the header gives an empty Pam, so 16-bit output has to be read as
// bytes.
Pam ParsePamBytes(const std::vector<uint8_t>& bytes) {
  Pam pam;
  std::string text(bytes.begin(), bytes.end());
  size_t end = text.find("ENDHDR\n");
  if (end == std::string::npos) return pam;
  std::istringstream header(text.substr(0, end));
  std::string key, magic;
  header >> magic;
  int maxval = 0;
  while (header >> key) {
    if (key == "WIDTH")
      header >> pam.width;
    else if (key == "HEIGHT")
      header >> pam.height;
    else if (key == "DEPTH")
      header >> pam.depth;
    else if (key == "MAXVAL")
      header >> maxval;
    else if (key == "TUPLTYPE")
      header >> pam.tupleType;
  }
  // The cast comes first so that the whole product is computed in size_t and not in int.
  size_t size = static_cast<size_t>(pam.width) * pam.height * pam.depth;
  size_t start = end + 7;
  if (magic != "P7" || maxval != 255 || bytes.size() - start != size) return Pam();
  pam.pixels.assign(bytes.begin() + start, bytes.end());
  return pam;
}

// Depths 1 and 2 are grey, 2 and 4 carry alpha last. The grey and alpha pair 7, 128 becomes 7, 7,
// 7, 128; a lone grey 7 becomes 7, 7, 7, 255.
Pam ToRgbAlpha(const Pam& pam) {
  Pam out = pam;
  out.depth = 4;
  out.tupleType = "RGB_ALPHA";
  out.pixels.clear();
  // The bound drops an incomplete pixel at the end instead of reading past the samples.
  for (size_t i = 0; i + pam.depth <= pam.pixels.size(); i += pam.depth) {
    const uint8_t* p = &pam.pixels[i];
    bool gray = pam.depth <= 2, alpha = pam.depth == 2 || pam.depth == 4;
    out.pixels.push_back(p[0]);
    out.pixels.push_back(gray ? p[0] : p[1]);
    out.pixels.push_back(gray ? p[0] : p[2]);
    out.pixels.push_back(alpha ? p[pam.depth - 1] : 255);
  }
  return out;
}
