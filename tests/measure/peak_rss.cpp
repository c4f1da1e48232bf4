// peak_rss OUT COMMAND ARGS...: runs the command and writes its peak
// resident memory in KiB to OUT. The command is forked from this small
// process, so the figure is the command's own: a child spawned straight
// from a large test process inherits that process's peak.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) return 125;
  pid_t pid = fork();
  if (pid < 0) return 125;
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return 125;
  if (FILE* out = std::fopen(argv[1], "w")) {
#if defined(__APPLE__)
    usage.ru_maxrss /= 1024;  // macOS counts it in bytes, Linux in KiB
#endif
    std::fprintf(out, "%ld\n", usage.ru_maxrss);
    std::fclose(out);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
