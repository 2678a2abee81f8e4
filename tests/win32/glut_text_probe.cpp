// glut_text_probe: draws with the six bitmap fonts of our GLUT layer in a window of its
// own and prints what the Linux test test_win32_glut_e2e checks, one fact a line:
//   advance FONT CODE RASTER WIDTH   how far the character's list moved the raster
//                                    position, and what glutBitmapWidth says
//   ink FONT SPACES RIGHT            the rightmost column that "I", SPACES spaces and
//                                    "I" inked (-1: none)
//   window WIDTH HEIGHT              glutGet's window size after glutCreateWindow
//   error CODE                       glGetError at the end
// Built into the Windows build beside the program (glut-text-probe.exe).
#include <GL/glut.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/files.h"

namespace {

void* const fonts[] = {GLUT_BITMAP_HELVETICA_10, GLUT_BITMAP_HELVETICA_12, GLUT_BITMAP_HELVETICA_18,
                       GLUT_BITMAP_TIMES_ROMAN_24, GLUT_BITMAP_8_BY_13, GLUT_BITMAP_9_BY_15};
constexpr int width = 320;
constexpr int height = 120;
constexpr int origin_x = 10;
constexpr int origin_y = 40;

void text_draw(void* font, const char* text) {
    glRasterPos2i(origin_x, origin_y);
    for (const char* c = text; *c; ++c) glutBitmapCharacter(font, static_cast<unsigned char>(*c));
}

// The rightmost column with ink after drawing `text` alone on a cleared back buffer.
int ink_right(void* font, const char* text) {
    glClear(GL_COLOR_BUFFER_BIT);
    text_draw(font, text);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int right = -1;
    for (int y = 0; y < height; ++y)
        for (int x = right + 1; x < width; ++x)
            if (pixels[(static_cast<size_t>(y) * width + x) * 4] > 127) right = x;
    return right;
}

// Draws and prints the facts; the probe's exit status.
int probe_run(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    glutInitWindowSize(width, height);
    const int window = glutCreateWindow("glut_text_probe");
    if (!window) return 1;
    printf("window %d %d\n", glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glColor3f(1, 1, 1);
    glDrawBuffer(GL_BACK);
    for (int f = 0; f < 6; ++f) {
        for (int c = 32; c < 127; ++c) {
            glRasterPos2i(origin_x, origin_y);
            glutBitmapCharacter(fonts[f], c);
            GLfloat raster[4];
            glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
            printf("advance %d %d %d %d\n", f, c, static_cast<int>(raster[0]) - origin_x,
                   glutBitmapWidth(fonts[f], c));
        }
        for (int spaces = 0; spaces < 3; ++spaces) {
            char text[8] = "I";
            for (int k = 1; k <= spaces; ++k) text[k] = ' ';
            text[spaces + 1] = 'I';
            printf("ink %d %d %d\n", f, spaces, ink_right(fonts[f], text));
        }
    }
    printf("error %d\n", static_cast<int>(glGetError()));
    fflush(stdout);
    // The window and its context go before the process ends, as the engine's own do.
    glutDestroyWindow(window);
    return 0;
}

}  // namespace

// Ended as the engine ends (program_exit), so that its status comes through Wine intact.
int main(int argc, char** argv) { program_exit(probe_run(argc, argv)); }
