// Program start: the settings file, the video mode with its fallbacks and the start-up
// report, then the hand-over to graphics, scene set-up and the GLUT main loop.
#include "core/startup.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/console.h"
#include "core/cpu_dispatch.h"
#include "core/engine_state.h"
#include "core/files.h"
#include "core/input.h"
#include "core/platform_form.h"
#include "core/stop_request.h"
#include "core/triangle_pool.h"
#include "graphics/gl_caps.h"
#include "graphics/graphics_init.h"
#include "show/scene_setup.h"
#include "show/show_timeline.h"

int screen_width = 640;
int screen_height = 480;
char mode_string[24] = "1024x768:32";
int copy_texture_size = 1024;
int8_t post_effects = 1;
uint8_t graphics_api = 0;
uint8_t sound_on = 1;
uint8_t windowed = 0;
int window_id = 0;
uint8_t software_renderer = 0;
gl_string_record gl_strings;
float outline_base_width = 2.15f;
float outline_range = 30.0f;
uint8_t cel_shading_on = 1;
const uint8_t banner_suppressed = 1;
const uint8_t desktop_fullscreen = 0;
const uint8_t clear_on_create = 0;
const uint8_t truform_helper_on = 0;
bool glut_started = false;

namespace {

const char* const window_title = "Grafikusan gyorsított képterület";

void set_mode_string(const char* text) {
    const size_t length = strnlen(text, sizeof mode_string - 1);
    memcpy(mode_string, text, length);
    mode_string[length] = '\0';
}

// Bold "g_Int: " then "Aktiválás: <mode>" without a newline, then the game-mode test.
// A mode that was possible yet gave no window with its context fails as an impossible
// one does.
bool game_mode_try() {
    console_prefix("g_Int: ");
    console_printf("Aktiválás: %s", mode_string);
    glutGameModeString(mode_string);
    if (!glutGameModeGet(GLUT_GAME_MODE_POSSIBLE)) return false;
    return glutEnterGameMode() != 0;
}

void game_mode_failed() {
    console_failure();
    graphics_line("A DEPTH_BUFFER, DOUBLE_BUFFER, RGBA sikertelen");
}

int window_create(int width, int height) {
    glutInitWindowSize(width, height);
    window_id = glutCreateWindow(text_to_latin2(window_title).c_str());
    windowed = 1;
    return window_id;
}

// Step 13: the requested game mode, the default one, a small one, then a window.
void video_mode_open() {
    if (game_mode_try()) return;
    game_mode_failed();
    set_mode_string("1024x768:32");
    copy_texture_size = 1024;
    if (game_mode_try()) return;
    game_mode_failed();
    copy_texture_size = 512;
    set_mode_string("800x600:16");
    if (game_mode_try()) return;
    game_mode_failed();
    console_colour(2);
    console_write("g_Int: ");
    console_colour(5);  // bold red: no return to normal weight after the prefix
    console_write("Nincs hardveres gyorsítás.\n");
    graphics_line("Kísérlet a folytatásra ablakos módban...");
    window_create(800, 600);
}

void gl_string_copy(GLenum name, char* out, size_t size, bool* present) {
    const GLubyte* text = glGetString(name);
    *present = text != nullptr;
    snprintf(out, size, "%s", text ? reinterpret_cast<const char*>(text) : "");
}

// Without a window there is no GL context to draw or to build textures in: the program
// ends through the shutdown.
void window_or_end() {
    if (glutGetWindow() == 0) engine_shutdown();
}

// Step 15: the strings are copied, since step 16 may destroy the context they came from.
void gl_strings_read() {
    gl_string_copy(GL_RENDERER, gl_strings.renderer, sizeof gl_strings.renderer, &gl_strings.has_renderer);
    gl_string_copy(GL_VENDOR, gl_strings.vendor, sizeof gl_strings.vendor, &gl_strings.has_vendor);
    gl_string_copy(GL_VERSION, gl_strings.version, sizeof gl_strings.version, &gl_strings.has_version);
    gl_strings.version_number = gl_strings.has_version ? strtof(gl_strings.version, nullptr) : 0.0f;
}

// Step 16: the operating system's software renderer gets a small mode and no effects.
void software_renderer_check() {
    if (!strstr(gl_strings.vendor, "Microsoft") || !strstr(gl_strings.renderer, "GDI Generic")) return;
    software_renderer = 1;
    cel_shading_on = 0;
    post_effects = -1;
    if (!windowed) {
        glutLeaveGameMode();
        for (const char* mode : {"320x240:16", "512x384:16"}) {
            glutGameModeString(mode);
            if (glutGameModeGet(GLUT_GAME_MODE_POSSIBLE)) {
                glutEnterGameMode();
                return;
            }
        }
        window_create(320, 240);
        return;
    }
    glutDestroyWindow(window_id);
    window_create(320, 240);
}

// Step 17: the version label padded to 66 columns and its result word.
void version_report() {
    console_prefix("\ng_Int:");
    console_write_bytes(version_label(gl_strings.has_version ? gl_strings.version : nullptr, platform_native));
    if (gl_strings.has_version && gl_strings.version_number >= 1.9f) {
        console_colour(2);
        console_write("  [");
        console_colour(6);
        console_write("OK");
        console_colour(2);
        console_write("]");
    } else {
        console_result_error();
    }
}

void pixel_format_report() {
    console_prefix("\ng_Int:");
    if (!windowed)
        console_printf(" ...RGBA&%db/p\n", glutGameModeGet(GLUT_GAME_MODE_PIXEL_DEPTH));
    else
        console_write(" ...RGBA\n");
    console_printf("       ...FRQ %dHz\n", glutGameModeGet(GLUT_GAME_MODE_REFRESH_RATE));
}

void final_size_record() {
    char text[sizeof mode_string];
    if (windowed) {
        screen_width = glutGet(GLUT_WINDOW_WIDTH);
        screen_height = glutGet(GLUT_WINDOW_HEIGHT);
        snprintf(text, sizeof text, "%dx%d", screen_width, screen_height);
    } else {
        screen_width = glutGameModeGet(GLUT_GAME_MODE_WIDTH);
        screen_height = glutGameModeGet(GLUT_GAME_MODE_HEIGHT);
        snprintf(text, sizeof text, "%dx%d:%d", screen_width, screen_height,
                 glutGameModeGet(GLUT_GAME_MODE_PIXEL_DEPTH));
    }
    set_mode_string(text);
    if (screen_height <= 767) copy_texture_size = 512;
}

}  // namespace

const char* settings_file_path() {
#ifdef _WIN32
    return "..\\INFO\\config.nfo";
#else
    return "../INFO/config.nfo";
#endif
}

std::string version_label(const char* version, platform_form form) {
    std::string label;
    if (form == platform_windows) {
        // The Windows program's labels are plain ASCII, and a missing string reads as unknown.
        if (version && strlen(version) > 2)
            label = std::string(" Az OpenGL verzioja ") + std::string(version, 3);
        else
            label = " Ismeretlen OpenGL verzio";
    } else if (!version) {
        label = text_to_latin2(" Ismeretlen OpenGL verzió?");
    } else if (strlen(version) > 2) {
        label = text_to_latin2(" Az OpenGL verziója ") + std::string(version, 3);
    } else {
        label = text_to_latin2(" Ismeretlen OpenGL verzió");
    }
    if (label.size() < 66) label.append(66 - label.size(), ' ');
    return label;
}

const char* api_line_apply(uint8_t api) {
    switch (api) {
        case 0:
            return "API=OpenGL ";
        case 1:
            cel_shading_on = 0;
            post_effects = -1;
            return "API=Direct3D (experimental/kiserleti) ";
        case 2:
            post_effects = -1;
            outline_range = 0.0f;
            return "API=3dfx Glide ";
        case 3:
            cel_shading_on = 0;
            post_effects = -1;
            return "API=Software ";
        default:
            return nullptr;
    }
}

settings_values settings_read(FILE* file) {
    settings_values values = {0, {0, 0, 0, 0}};
    char line[64] = "";
    for (int k = 0; k < 4; ++k) {
        // fgets keeps the buffer as it was at end of file: a missing line repeats the last.
        if (fgets(line, 63, file)) ++values.lines_read;
        values.line[k] = static_cast<uint8_t>(strtol(line, nullptr, 10) & 0xFF);
    }
    return values;
}

void video_preset_apply(int preset, int api_line) {
    static const struct {
        const char* mode;
        const char* mode_16bit;
        int8_t effects;
    } presets[5] = {
        {"800x600:32", "800x600:16", -1},
        {"1024x768:32", "1024x768:16", -1},
        {"1024x768:32", "1024x768:16", 1},
        {"1152x864:32", "1152x864:32", 1},
        {"1280x960:32", "1280x960:32", 1},
    };
    if (preset < 1 || preset > 5) return;
    const auto& p = presets[preset - 1];
    set_mode_string(api_line == 3 ? p.mode_16bit : p.mode);
    copy_texture_size = 1024;
    post_effects = p.effects;
}

void settings_apply(const settings_values& values) {
    // An empty file gives no value to apply: the defaults stay.
    if (values.lines_read == 0) return;
    graphics_api = static_cast<uint8_t>(values.line[0] - 1);
    sound_on = values.line[2];
    video_preset_apply(values.line[1], values.line[0]);
    const int refresh = static_cast<int8_t>(values.line[3]);
    if (refresh > 59) {
        char text[48];  // never format a string into itself
        snprintf(text, sizeof text, "%s@%d", mode_string, refresh);
        set_mode_string(text);
    }
}

int engine_main(int argc, char** argv) {
    // From here on a stop from outside ends the program through the shutdown.
    stop_handlers_install();
    console_colour(2);
    srand(static_cast<unsigned>(time(nullptr)));
    (void)rand();  // picks the banner, which stays switched off

    const char* word = argc > 1 ? argv[1] : "";
    const bool chain = strcmp(word, "CHAIN") == 0;
    console_write("\n");
    if (!chain) cpu_dispatch_run();

    console_prefix("e_Int: ");
    console_write_cp852("A grafikus motor elindult (CPU: x86), beállítások alkalmazása...");
    console_write("\n");

#ifndef _WIN32
    // The Windows program has no grab: its keyboard arrives through GLUT alone.
    x11_keyboard_grab();
#endif
    pool_reserve();

    set_mode_string("1024x768:32");
    copy_texture_size = 1024;
    outline_base_width *= 1.8f;
    outline_range *= 4.0f;

    engine_line("PRE_g_Init... ");
#ifdef _WIN32
    // The driver-settings helper of the Windows program; its switch is off in every build.
    if (truform_helper_on) {
        engine_line("A Grafikus gyorsito hardverbeallitasainak optimizalasa... ");
        truform_helper_run();
    }
#endif
    int glut_argc = 0;
    glutInit(&glut_argc, nullptr);
    glut_started = true;
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH | GLUT_RGBA);

    graphics_line("Beallitasok alkalmazasa... ");
    if (FILE* settings = fopen(settings_file_path(), "r")) {
        const settings_values values = settings_read(settings);
        fclose(settings);
        settings_apply(values);
        name_remove(log_file);
    } else {
        graphics_line("Nincs CONFIG, folytatas az eloredefinialt ertekekkel... ");
    }
#ifdef _WIN32
    if (const char* api_line = api_line_apply(graphics_api)) engine_line(api_line);
#endif

    video_mode_open();
    window_or_end();
    glutSetWindowTitle(text_to_latin2(window_title).c_str());

    if (graphics_api == 0) {
        console_prefix("\ng_Int: ");
        console_write("GPU: ");
    }
    gl_strings_read();
    if (graphics_api == 0) {
        console_colour(2);
        console_write_bytes(std::string(gl_strings.vendor) + " " + gl_strings.renderer);
    }
    software_renderer_check();
    window_or_end();
    if (graphics_api == 0) version_report();
    pixel_format_report();

    glutKeyboardUpFunc(key_up_callback);
    glutJoystickFunc(joystick_callback, 0);
    glutSpecialFunc(special_key_callback);
    glutSpecialUpFunc(special_key_up_callback);
    glutMotionFunc(mouse_motion_callback);
    glutMouseFunc(mouse_button_callback);
    glutPassiveMotionFunc(mouse_motion_callback);

    final_size_record();
    swap_interval_set(0);

    glutDisplayFunc(frame_callback);
    glutIdleFunc(frame_callback);
    glutKeyboardFunc(keyboard_callback);
#ifdef _WIN32
    // A window closed by the system ends the program as Escape does; on Linux the key
    // step takes the close from the window's connection.
    window_close_register();
#endif

    graphics_init();
    setup_scene();
#ifndef _WIN32
    // A close that came during the set-up's last steps, after its last frame, is taken
    // here: GLUT's one pass over the events before it hands control to the show would
    // end the program on it without the shutdown.
    window_close_poll();
#endif
    glutMainLoop();
    return 0;
}
