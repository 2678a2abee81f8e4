/* mci_probe: opens one music file through MCI under the alias "probe", plays it and
 * prints every command's result and the device's "status probe mode" answers until it
 * reports "playing" (or 100 tries). Checks that a Wine environment renders music:
 *   mci_probe FILE [TYPE [PLAY_WORDS]]   (TYPE defaults to MPEGVideo; PLAY_WORDS, e.g.
 *                                         "repeat", follow "play probe")
 * Exit status 0 when the device played. Built and run by hand:
 *   x86_64-w64-mingw32-gcc-posix -O2 -o mci_probe.exe tests/win32/mci_probe.c -lwinmm
 *   (source scripts/win32-env.sh; win32_wine_prefix /tmp/probe; "$WINE64" mci_probe.exe x.mp3) */
#include <windows.h>
#include <mmsystem.h>
#include <stdio.h>
#include <string.h>

static MCIERROR mci_send(const char* command, char* answer, UINT size) {
    if (answer && size) answer[0] = 0;
    MCIERROR error = mciSendStringA(command, answer, size, NULL);
    printf("%s -> %lu%s%s\n", command, (unsigned long)error, answer && answer[0] ? " " : "",
           answer ? answer : "");
    fflush(stdout);
    return error;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: mci_probe FILE [TYPE]\n");
        return 2;
    }
    char command[600];
    char answer[128];
    snprintf(command, sizeof command, "open \"%s\" type %s alias probe", argv[1], argc > 2 ? argv[2] : "MPEGVideo");
    if (mci_send(command, NULL, 0) != 0) return 1;
    snprintf(command, sizeof command, "play probe%s%s", argc > 3 ? " " : "", argc > 3 ? argv[3] : "");
    if (mci_send(command, NULL, 0) != 0) return 1;
    int playing = 0;
    for (int k = 0; k < 100 && !playing; ++k) {
        mci_send("status probe mode", answer, sizeof answer);
        playing = strcmp(answer, "playing") == 0;
        if (!playing) Sleep(50);
    }
    mci_send("status probe position", answer, sizeof answer);
    mci_send("close probe", NULL, 0);
    return playing ? 0 : 1;
}
