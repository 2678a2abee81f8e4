/* gzip_step_probe: stands in for DATA\engine\gzip.exe in test_win32_e2e, with the real
 * gzip moved beside it as gzip-real.exe. It runs the real gzip with the very words it was
 * given, waits for it and ends with its status, so the program sees gzip as it is. When
 * ENGINE_TEST_GZIP_STEPS=1 is in the environment (Wine hands the Unix environment on),
 * each expansion ("-d NAME.~PID.gz") is followed, while the engine still waits in that
 * request, by the steps of an outside program that the test prepared as files:
 *   NAME.user            is renamed onto NAME, never over a file there: the user's own
 *                        file arrives under NAME while the engine expands;
 *   next-request         (in the working folder, the engine's bin\) is renamed onto
 *                        engine.in, replacing the request the engine is running: a new
 *                        request arrives before the engine has finished the old one.
 * A step whose file is missing is not taken. Built into the Windows build beside the
 * program (gzip-step-probe.exe). */
#include <windows.h>

#include <stdio.h>
#include <string.h>

/* The command line from its second word on, as the C runtime split it: the words after
 * the program's own name, each as it was quoted. */
static const char* words_after_program(const char* line) {
    if (*line == '"') {
        ++line;
        while (*line && *line != '"') ++line;
        if (*line == '"') ++line;
    } else {
        while (*line && *line != ' ' && *line != '\t') ++line;
    }
    return line;
}

/* NAME from "NAME.~PID.gz": the suffix gzip works on and the engine's own suffix cut
 * off; 0 when the word is not of that form. */
static int expanded_name(const char* word, char* name, size_t size) {
    const size_t n = strlen(word);
    if (n < 3 || n >= size || _stricmp(word + n - 3, ".gz") != 0) return 0;
    memcpy(name, word, n - 3);
    name[n - 3] = 0;
    char* own = strrchr(name, '~');
    if (!own || own == name || own[-1] != '.' || !own[1]) return 0;
    for (const char* p = own + 1; *p; ++p)
        if (*p < '0' || *p > '9') return 0;
    own[-1] = 0;
    return 1;
}

static void outside_steps(const char* name) {
    char user[MAX_PATH + 8];
    if (snprintf(user, sizeof user, "%s.user", name) < (int)sizeof user &&
        GetFileAttributesA(user) != INVALID_FILE_ATTRIBUTES) {
        if (!MoveFileExA(user, name, 0)) fprintf(stderr, "gzip-step-probe: %s not renamed onto %s\n", user, name);
    }
    if (GetFileAttributesA("next-request") != INVALID_FILE_ATTRIBUTES &&
        !MoveFileExA("next-request", "engine.in", MOVEFILE_REPLACE_EXISTING))
        fprintf(stderr, "gzip-step-probe: next-request not renamed onto engine.in\n");
}

int main(int argc, char** argv) {
    char real[MAX_PATH];
    const DWORD length = GetModuleFileNameA(NULL, real, sizeof real);
    char* base = length > 0 && length < sizeof real ? strrchr(real, '\\') : NULL;
    if (!base || (size_t)(base + 1 - real) + sizeof "gzip-real.exe" > sizeof real) return 1;
    strcpy(base + 1, "gzip-real.exe");

    static char line[32768];
    if (snprintf(line, sizeof line, "\"%s\"%s", real, words_after_program(GetCommandLineA())) >= (int)sizeof line)
        return 1;
    STARTUPINFOA start;
    PROCESS_INFORMATION process;
    memset(&start, 0, sizeof start);
    start.cb = sizeof start;
    if (!CreateProcessA(real, line, NULL, NULL, TRUE, 0, NULL, NULL, &start, &process)) {
        fprintf(stderr, "gzip-step-probe: %s did not start\n", real);
        return 1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    char steps[8];
    const DWORD got = GetEnvironmentVariableA("ENGINE_TEST_GZIP_STEPS", steps, sizeof steps);
    char name[MAX_PATH];
    if (got == 1 && steps[0] == '1' && argc >= 3 && strcmp(argv[1], "-d") == 0 &&
        expanded_name(argv[argc - 1], name, sizeof name))
        outside_steps(name);
    return (int)status;
}
