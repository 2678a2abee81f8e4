/* A Linux library that the Windows program's end-to-end test preloads into Wine's
 * processes. The first process of gzip.exe (the Wine process whose command names a file
 * gzip.exe) that starts after the test made the folder ENGINE_TEST_ABORTED_START ends
 * at once, before it has told the wineserver that it started, as Wine's process of a
 * child sometimes does on a busy machine: CreateProcess then fails with
 * ERROR_INTERNAL_ERROR. The file "aborted" in that folder marks the one start ended;
 * every later process, and every other program, starts as usual. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

/* The second word of this process's command (Wine's loader, then the program). */
static int program_is_gzip(void) {
    char words[4096];
    const int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const ssize_t n = read(fd, words, sizeof words - 1);
    close(fd);
    if (n <= 0) return 0;
    words[n] = 0;
    const size_t first = strlen(words);
    if ((ssize_t)first + 1 >= n) return 0;
    const char* program = words + first + 1;
    const size_t length = strlen(program);
    return length >= 8 && strcasecmp(program + length - 8, "gzip.exe") == 0;
}

__attribute__((constructor)) static void start_aborted(void) {
    const char* folder = getenv("ENGINE_TEST_ABORTED_START");
    if (!folder || !program_is_gzip()) return;
    char mark[4096];
    if (snprintf(mark, sizeof mark, "%s/aborted", folder) >= (int)sizeof mark) return;
    const int fd = open(mark, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return;
    close(fd);
    _exit(0);
}
