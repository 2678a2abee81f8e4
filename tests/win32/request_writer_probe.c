/* request_writer_probe: a peer that writes engine.in in place, as a Windows program
 * writes a file, run under Wine in the engine's bin\ by test_win32_e2e and steered by the
 * test through files in that folder. It creates engine.in with the C runtime ("wb", which
 * shares reading and writing, as any C program's file) and says "held"; then, for each
 * of half-1 and half-2 in turn, once the test has put that file there, it writes the
 * file's bytes into engine.in, flushes them to the file, removes the file and says
 * "wrote half-N"; at the end it closes engine.in and says "closed". Between the steps it
 * holds engine.in open, as long as the test takes. Ends with 0, or 1 when a step failed
 * or the test gave no next step within ten minutes. Built into the Windows build beside
 * the program (request-writer-probe.exe). */
#include <windows.h>

#include <stdio.h>

static int say(const char* line) {
    printf("%s\n", line);
    fflush(stdout);
    return 0;
}

/* Waits for the test's file `name`; 0 when it did not come. */
static int step_wait(const char* name) {
    const ULONGLONG deadline = GetTickCount64() + 600000;
    while (GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount64() > deadline) return 0;
        Sleep(1);
    }
    return 1;
}

/* Appends the bytes of the file `name` to `request` and flushes them; 0 on a failure. */
static int part_write(const char* name, FILE* request) {
    char bytes[4096];
    FILE* part = fopen(name, "rb");
    if (!part) return 0;
    const size_t size = fread(bytes, 1, sizeof bytes, part);
    fclose(part);
    return fwrite(bytes, 1, size, request) == size && fflush(request) == 0 && DeleteFileA(name);
}

int main(void) {
    FILE* request = fopen("engine.in", "wb");
    if (!request) return say("engine.in not created"), 1;
    say("held");
    static const char* const halves[] = {"half-1", "half-2"};
    for (int k = 0; k < 2; ++k) {
        if (!step_wait(halves[k]) || !part_write(halves[k], request)) {
            fclose(request);
            printf("%s not written\n", halves[k]);
            return 1;
        }
        printf("wrote %s\n", halves[k]);
        fflush(stdout);
    }
    if (fclose(request) != 0) return say("engine.in not closed"), 1;
    say("closed");
    return 0;
}
