#include "tool_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "png_decode.h"
#include "temp_folder.h"

#if !defined(_WIN32)
extern char** environ;
#endif

void ToolTest::SetUp() {
#ifndef PNGZUX_TOOL_PATH
  GTEST_SKIP() << "the pngzux tool is not built";
#endif
  dir_ = pngtest::MakeTempFolder("pngzux-tool");
  ASSERT_FALSE(dir_.empty());
}

void ToolTest::TearDown() { pngtest::RemoveTree(dir_); }

#if defined(_WIN32)
namespace {

std::wstring Wide(const std::string& utf8) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring wide(units > 0 ? units - 1 : 0, L'\0');
  if (units > 1) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], units);
  return wide;
}

// A command line is one string: quote what has blanks.
std::wstring Quoted(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return Wide(arg);
  std::wstring quoted = L"\"";
  for (wchar_t c : Wide(arg)) {
    if (c == L'"') quoted += L'\\';
    quoted += c;
  }
  return quoted + L"\"";
}

std::string LastError(const std::string& call, const std::string& path) {
  return call + " failed with error " + std::to_string(GetLastError()) + " for " + path;
}

// A file the child writes as its standard output or error: inherited by
// this child alone (see RunProgram).
HANDLE CreateOutput(const std::string& path, std::string& error) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherit,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) error = LastError("CreateFileW", path);
  return file;
}

}  // namespace

// The child's standard output and error are files it inherits.
bool ToolTest::RunProgram(const std::vector<std::string>& argv, ToolRun& run) {
  std::string outPath = Path(".stdout"), errPath = Path(".stderr");
  HANDLE out = CreateOutput(outPath, run.startError);
  HANDLE err = out == INVALID_HANDLE_VALUE ? INVALID_HANDLE_VALUE : CreateOutput(errPath, run.startError);
  std::wstring command;
  for (const std::string& arg : argv) command += (command.empty() ? L"" : L" ") + Quoted(arg);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process = {};
  bool started = false;
  if (err != INVALID_HANDLE_VALUE) {
    started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    if (!started) run.startError = LastError("CreateProcessW", argv[0]);
  }
  if (!started && err != INVALID_HANDLE_VALUE) {
    // What a child that died while starting said (wine's loader writes there).
    std::vector<uint8_t> said = ReadBytes(errPath);
    if (!said.empty()) run.startError += "; it said: " + std::string(said.begin(), said.end());
  }
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
  if (!started) return false;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  run.status = static_cast<int>(status);
  std::vector<uint8_t> outBytes = ReadBytes(outPath), errBytes = ReadBytes(errPath);
  run.out.assign(outBytes.begin(), outBytes.end());
  run.err.assign(errBytes.begin(), errBytes.end());
  DeleteFileW(Wide(outPath).c_str());
  DeleteFileW(Wide(errPath).c_str());
  return true;
}
#else
bool ToolTest::RunProgram(const std::vector<std::string>& argv, ToolRun& run) {
  std::string outPath = Path(".stdout"), errPath = Path(".stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  auto start = std::chrono::steady_clock::now();
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    run.startError = std::string("posix_spawnp failed: ") + std::strerror(spawned) + " for " + argv[0];
    return false;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::vector<uint8_t> out = ReadBytes(outPath), err = ReadBytes(errPath);
  run.out.assign(out.begin(), out.end());
  run.err.assign(err.begin(), err.end());
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  return true;
}
#endif

ToolRun ToolTest::Run(const std::vector<std::string>& args) {
  ToolRun run;
#ifdef PNGZUX_TOOL_PATH
  std::vector<std::string> argv;
#ifdef PNGZUX_TOOL_EMULATOR
  std::istringstream emulator(PNGZUX_TOOL_EMULATOR);
  for (std::string word; emulator >> word;) argv.push_back(word);
#endif
  argv.push_back(PNGZUX_TOOL_PATH);
  argv.insert(argv.end(), args.begin(), args.end());
  EXPECT_TRUE(RunProgram(argv, run)) << "could not start " << PNGZUX_TOOL_PATH << ": " << run.startError;
#endif
  return run;
}

ToolRun ToolTest::RunMeasured(const std::vector<std::string>& args) {
  ToolRun run;
#if defined(PNGZUX_TOOL_PATH) && defined(PNGZUX_PEAK_RSS_PATH)
  const std::string figure = Path(".peak");
  std::vector<std::string> argv = {PNGZUX_PEAK_RSS_PATH, figure, PNGZUX_TOOL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  EXPECT_TRUE(RunProgram(argv, run)) << "could not start " << PNGZUX_PEAK_RSS_PATH << ": " << run.startError;
  std::vector<uint8_t> text = ReadBytes(figure);
  if (!text.empty()) run.maxRssKiB = std::atol(std::string(text.begin(), text.end()).c_str());
  unlink(figure.c_str());
#else
  run = Run(args);
#endif
  return run;
}

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

std::vector<Chunk> PngChunks(const std::vector<uint8_t>& png) {
  std::string bytes(png.begin(), png.end());
  if (bytes.compare(0, 8, pngtest::kPngSignature, 8) != 0) return {};
  return pngtest::Chunks(bytes);
}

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
    if (key == "WIDTH") header >> pam.width;
    else if (key == "HEIGHT") header >> pam.height;
    else if (key == "DEPTH") header >> pam.depth;
    else if (key == "MAXVAL") header >> maxval;
    else if (key == "TUPLTYPE") header >> pam.tupleType;
  }
  size_t size = static_cast<size_t>(pam.width) * pam.height * pam.depth;
  size_t start = end + 7;
  if (magic != "P7" || maxval != 255 || bytes.size() - start != size) return Pam();
  pam.pixels.assign(bytes.begin() + start, bytes.end());
  return pam;
}

Pam ToRgbAlpha(const Pam& pam) {
  Pam out = pam;
  out.depth = 4;
  out.tupleType = "RGB_ALPHA";
  out.pixels.clear();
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
