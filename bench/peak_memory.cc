// vacant_peak_memory DIR PROGRAM [ARGS...]: runs PROGRAM in DIR with standard
// input and output on /dev/null and prints its peak resident memory in KiB.
//
// Linux carries a process's peak over into the program it executes, so the
// program measured must start from a small process: this one uses the C
// library only, and forks before it has grown.
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: vacant_peak_memory DIR PROGRAM [ARGS...]\n");
    return 2;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd < 0 || dup2(null_fd, 0) < 0 || dup2(null_fd, 1) < 0 || chdir(argv[1]) != 0)
      _exit(127);
    execv(argv[2], argv + 2);
    _exit(127);
  }
  if (pid < 0) return 1;
  int wait_status = 0;
  struct rusage usage {};
  if (wait4(pid, &wait_status, 0, &usage) != pid || !WIFEXITED(wait_status) ||
      WEXITSTATUS(wait_status) == 127)
    return 1;
  printf("%ld\n", usage.ru_maxrss);
  return 0;
}
