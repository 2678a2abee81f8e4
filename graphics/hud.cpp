// The head-up display: the statistics lines with the load bar, the alpha of the two
// HUD panel layers, the loading log with its fade, and the start screen.
#include "graphics/hud.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <cstdio>
#include <cstring>

#include "graphics/frame_renderer.h"
#include "graphics/overlay_layers.h"
#include "graphics/text_lines.h"

// Master switch for the HUD: while it is 0, hud_update zeroes both panel alphas and returns before
// formatting, the log shift or the fade.
uint8_t hud_master = 0;
// Gates every text item, the loading-log lines and the start screen; with it at 0 both panels are
// hidden, but the log still shifts and fades.
uint8_t hud_text = 0;
hud_options_record hud_options = {0, 0, 1, 0};
loading_log_record loading_log = {{}, {}, 1.0};
hud_lines_record hud_lines;

namespace {

// From a fade of 1.0, 66 updates leave it at about 0.01 and the lines are still drawn; the 67th
// takes it below 0, where it is clamped and the log panel hidden.
constexpr double fade_step = 0.015;
constexpr float log_x = 0.77f;
// Entry 0 is the oldest line: it sits at the top in the darkest grey, and the newest line sits at
// the bottom in 0.7.
constexpr float log_y[loading_log_line_count] = {0.039f, 0.053f, 0.067f, 0.081f, 0.095f};
constexpr float log_grey[loading_log_line_count] = {0.1f, 0.25f, 0.4f, 0.5f, 0.7f};
const char* const label_3dfx = "3dfx Voodoo 3/4/5";

// Items beyond hud_plan_capacity are dropped without notice.
void plan_add(hud_plan_record& plan, const char* text, float x, float y, float grey) {
    if (plan.count >= hud_plan_capacity) return;
    plan.items[plan.count++] = {text, x, y, grey};
}

// The newest name joins the log unless it repeats the newest line: loading the same
// file twice in a row logs it once.
void loading_log_shift() {
    char* newest = loading_log.lines[loading_log_line_count - 1];
    // This runs on every hud_update, so the check is what stops an unchanged incoming name from
    // being pushed again each frame. Empty incoming and empty lines at start compare equal too.
    if (strcmp(loading_log.incoming, newest) == 0) return;
    for (int line = 0; line + 1 < loading_log_line_count; ++line) {
        // The oldest line, lines[0], is overwritten and falls out.
        memcpy(loading_log.lines[line], loading_log.lines[line + 1], loading_log_line_size);
    }
    memcpy(newest, loading_log.incoming, loading_log_line_size);
}

// The HUD writes in font 0, Helvetica 10.
constexpr int hud_font = 0;

void text_write_grey(const char* text, float x, float y, float grey) {
    glColor3f(grey, grey, grey);
    text_write(text, x, y, hud_font);
}

void start_screen_draw() {
    const float grey = 0.7f;
    const float x = 0.05f;
    char line[256];
    text_write_grey("A grafikus motor a kezdoallapothoz erkezett...", x, 0.154f, grey);
    text_write_grey("OK : | GPU_INIT | SPU_INIT | KEY_INIT | MIC_INIT | : OK", x, 0.182f, grey);
    text_write_grey("...INITIALIZED 24ZB", x, 0.196f, grey);
    text_write_grey("...INITIALIZED RGBA", x, 0.21f, grey);
    snprintf(line, sizeof line, "...PIXEL_DEPTH: %d BPP", glutGameModeGet(GLUT_GAME_MODE_PIXEL_DEPTH));
    text_write_grey(line, x, 0.224f, grey);
    snprintf(line, sizeof line, "...DEFAULT_REFRESH_RATE: %d HZ", glutGameModeGet(GLUT_GAME_MODE_REFRESH_RATE));
    text_write_grey(line, x, 0.238f, grey);

    float y = 0.266f;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    size_t offset = 0;
    while (extensions && hud_extension_line_next(extensions, &offset, line, sizeof line)) {
        // A shadow in grey 0.15, offset slightly right and down, drawn before the text itself.
        text_write_grey(line, 0.0513f, y + 0.0013f, 0.15f);
        text_write_grey(line, x, y, grey);
        y += 0.014f;
    }
    // 0.028 below the last list line.
    text_write_grey("Renderelesre kesz...", x, y + 0.014f, grey);
}

}  // namespace

// Every step is tested and the last match wins, so the lowest limit above the rate decides. For a
// rate of 30, the steps up to "below 32" match and "below 25" does not, giving "[#####-]~90%". Any
// rate above 99 and not below 100 gives "<10%". current comes back only when nothing matches, as
// for NaN.
const char* hud_load_bar_select(double rate, const char* current) {
    struct bar_step {
        bool below;  // the test is "below", else "above"
        double limit;
        const char* text;
    };
    static const bar_step steps[] = {
        {false, 99, "[------]<10%"}, {true, 100, "[#-----]~20%"}, {true, 85, "[#-----]~30%"},
        {true, 75, "[##----]~40%"},  {true, 65, "[##----]~50%"},  {true, 56, "[###---]~60%"},
        {true, 47, "[###---]~70%"},  {true, 41, "[####--]~80%"},  {true, 32, "[#####-]~90%"},
        {true, 25, "[######]100%"},
    };
    const char* text = current;
    for (const bar_step& step : steps) {
        if (step.below ? rate < step.limit : rate > step.limit) text = step.text;
    }
    return text;
}

void hud_lines_format(hud_lines_record& lines) {
    if (gl_strings.has_vendor && gl_strings.has_renderer && gl_strings.has_version) {
        snprintf(lines.line1, sizeof lines.line1, "%s %s %.1f", gl_strings.vendor, gl_strings.renderer,
                 gl_strings.version_number);
    } else {
        lines.line1[0] = '\0';
    }
    const char* bar = hud_load_bar_select(frame_rate, lines.load_bar);
    // The buffer is copied only when a different text was chosen.
    if (bar != lines.load_bar) snprintf(lines.load_bar, sizeof lines.load_bar, "%s", bar);
    // Record bytes in unsigned 32 bits, as the memory line of the pool counts them.
    const uint32_t megabytes = (static_cast<uint32_t>(pool_capacity) * 96u) >> 20;
    if (hud_options.layout_3dfx) {
        snprintf(lines.line2, sizeof lines.line2, "MEM:%dMb  STREAM:%s FPS:%.0f", static_cast<int>(megabytes),
                 lines.load_bar, frame_rate);
    } else {
        snprintf(lines.line2, sizeof lines.line2, "MEM:%dMb  CNT:%d  STRM:%s FPS:%.0f",
                 static_cast<int>(megabytes), triangle_count, lines.load_bar, frame_rate);
    }
    // STRM is triangles per second: triangle_count times frame_rate.
    snprintf(lines.line3, sizeof lines.line3, "%s  HW_SH:%d  SH_A:%d  VP:%d  STRM:%.0f P/S", mode_string,
             HW_SH, SH_A, VP, triangle_count * frame_rate);
}

// The plan is rebuilt from empty on each call. The normal layout writes the three lines twice:
// first dark (0.1) just below and right as a shadow, then lighter on top. The 3dfx layout writes
// only the fixed label and line2, with no shadow.
int hud_update(hud_plan_record& plan) {
    plan.count = 0;
    plan.start_screen = false;
    if (!hud_master) {
        overlay_layer_set_alpha(hud_panel_layer, 0);
        overlay_layer_set_alpha(hud_log_panel_layer, 0);
        return 0;
    }
    overlay_layer_set_alpha(hud_panel_layer, 1.0f);
    hud_lines_format(hud_lines);
    if (!hud_text) {
        overlay_layer_set_alpha(hud_panel_layer, 0);
        overlay_layer_set_alpha(hud_log_panel_layer, 0);
    } else {
        const bool layout_3dfx = hud_options.layout_3dfx != 0;
        if (!layout_3dfx) {
            plan_add(plan, hud_lines.line1, 0.0215f, 0.0195f, 0.1f);
            plan_add(plan, hud_lines.line2, 0.0215f, 0.0335f, 0.1f);
            plan_add(plan, hud_lines.line3, 0.0215f, 0.0475f, 0.1f);
        }
        if (layout_3dfx) {
            plan_add(plan, label_3dfx, 0.0207f, 0.019f, 0.6f);
        } else {
            plan_add(plan, hud_lines.line1, 0.0207f, 0.0187f, 0.6f);
        }
        plan_add(plan, hud_lines.line2, 0.0207f, 0.0327f, 0.3f);
        if (!layout_3dfx) plan_add(plan, hud_lines.line3, 0.0207f, 0.0467f, 0.3f);
    }

    // This runs after the text gate, so the log keeps shifting and fading while hud_text is 0.
    loading_log_shift();
    loading_log.fade -= fade_step;
    if (loading_log.fade < 0) {
        loading_log.fade = 0;
        overlay_layer_set_alpha(hud_log_panel_layer, 0);
    } else {
        overlay_layer_set_alpha(hud_log_panel_layer, static_cast<float>(loading_log.fade));
        if (loading_log.fade > 0.001 && hud_text && hud_options.loading_log) {
            for (int line = 0; line < loading_log_line_count; ++line) {
                plan_add(plan, loading_log.lines[line], log_x, log_y[line], log_grey[line]);
            }
        }
    }
    // The start screen takes both start-screen options and hud_text.
    plan.start_screen = hud_options.start_screen && hud_options.start_screen_companion && hud_text;
    return 1;
}

// Returns the text up to and including the second blank and advances *offset past it. From "GL_A
// GL_B GL_C ", this gives "GL_A GL_B " and then 0, because the tail holds only one blank. The
// result is also 0 once the line reaches 251 characters or would not fit in size.
int hud_extension_line_next(const char* extensions, size_t* offset, char* line, size_t size) {
    constexpr size_t line_limit = 251;
    if (!extensions || !offset || !line || size == 0) return 0;
    const char* from = extensions + *offset;
    size_t length = 0;
    int blanks = 0;
    while (from[length] != '\0') {
        if (length >= line_limit || length + 1 >= size) return 0;
        if (from[length++] == ' ' && ++blanks == 2) {
            memcpy(line, from, length);
            line[length] = '\0';
            *offset += length;
            return 1;
        }
    }
    return 0;
}

void hud_draw() {
    hud_plan_record plan;
    if (!hud_update(plan)) return;
    // With the plan built, panel alphas and the log already change even when no text can be drawn.
    if (!text_drawing_ready()) return;
    glColor3f(0.1f, 0.1f, 0.1f);
    for (int item = 0; item < plan.count; ++item) {
        const hud_text_item& text = plan.items[item];
        text_write_grey(text.text, text.x, text.y, text.grey);
    }
    if (plan.start_screen) start_screen_draw();
    // Leaves the current colour white for later drawing.
    glColor3f(1, 1, 1);
}

void hud_loading_log_add(const char* name) {
    if (!name) return;
    // Found paths can be longer than a log line: keep the first 255 characters.
    snprintf(loading_log.incoming, sizeof loading_log.incoming, "%s", name);
    // A new name restarts the fade. It enters the log lines only inside the hud_update that
    // hud_draw runs, and only while hud_master is set; otherwise it waits in incoming.
    loading_log.fade = 1.0;
    hud_draw();
}
