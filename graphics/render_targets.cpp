// Render-target textures and post_pass. The scene is drawn into the lower-left S x S
// square of the framebuffer (S = min(T, screen height), T = copy_texture_size); the
// redraws map that square back over the viewport.
#include "graphics/render_targets.h"

#include <GL/glew.h>

#include "core/camera.h"
#include "core/console.h"
#include "core/texture_registry.h"
#include "graphics/mesh_renderer.h"
#include "graphics/shaders.h"

render_texture_record render_textures;
uint16_t render_target = 0;

namespace {

constexpr int trail_size = 512;
constexpr int slot_texture_size = 512;

GLuint colour_texture_create(int size) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    return name;
}

GLuint depth_texture_create(int size) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    return name;
}

// Texture slots 1 (the screen copy, named "KÉPERNYŐNMEGJELENÍTETT" until graphics_init
// writes the reserved names), 4 and 5 take these GL names in the texture registry.
void render_textures_register() {
    texture_id_set(1, static_cast<int32_t>(render_textures.screen_copy));
    texture_name_set(1, text_to_latin2("KÉPERNYŐNMEGJELENÍTETT").c_str());
    texture_id_set(4, static_cast<int32_t>(render_textures.slot_textures[0]));
    texture_id_set(5, static_cast<int32_t>(render_textures.slot_textures[1]));
}

// GL name of the texture of slot render_target (0 while it is 0, as nothing sets it).
GLuint render_target_texture() {
    return render_target == 0 ? 0 : static_cast<GLuint>(texture_ids[render_target]);
}

void render_textures_delete() {
    render_texture_record& r = render_textures;
    glDeleteTextures(5, r.trail);
    glDeleteTextures(1, &r.screen_copy);
    glDeleteTextures(2, r.shadow_maps);
    glDeleteTextures(2, r.slot_textures);
    r = render_texture_record{};
}

// Copies the framebuffer's lower-left corner into a texture that already has an image,
// no larger than the texture, so that a smaller texture raises no GL error.
void framebuffer_copy_into(GLuint texture, int side) {
    if (texture == 0) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    const int w = side < width ? side : width;
    const int h = side < height ? side : height;
    if (w > 0 && h > 0) glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
}

void square_view_set(int side) {
    camera_apply_rt();
    glViewport(0, 0, side, side);
}

void view_reset(int side) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    square_view_set(side);
}

// Copies the picture into the screen copy and sets up the orthographic redraw of it.
void redraw_prepare(int texture_size) {
    glBindTexture(GL_TEXTURE_2D, render_textures.screen_copy);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, texture_size, texture_size, 0);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);  // stays set after the pass
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 640, 480, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, render_textures.screen_copy);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void quad_draw(const post_quad& q) {
    glColor4f(1, 1, 1, 1);
    post_quad_draw(q);
}

}  // namespace

void post_quad_draw(const post_quad& q) {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(q.left, q.top);
    glTexCoord2f(0, 0);
    glVertex2f(q.left, q.bottom);
    glTexCoord2f(1, 0);
    glVertex2f(q.right, q.bottom);
    glTexCoord2f(1, 1);
    glVertex2f(q.right, q.top);
    glEnd();
}

post_quad post_redraw_quad(int texture_size, int side, int redraw) {
    if (side < 1) side = 1;
    const double t = texture_size;
    const float top = 480.0f - static_cast<float>(texture_size * 480 / side);
    switch (redraw) {
        case 1: return {-0.8f, float(t * 640.1 / side), top, 480.0f};
        case 2: return {-0.1f, float(t * 640.8 / side), top, 480.0f};
        case 3:
        case 4: return {-0.9f, float(t * 640.9 / side), top, 480.8f};
        default: return {-0.1f, float(t * 640.1 / side), top, 480.0f};
    }
}

void render_targets_create() {
    // A second call replaces the textures of the first instead of leaking them.
    render_textures_delete();
    if (post_effects < 0) return;
    const int t = copy_texture_size;
    for (auto& trail : render_textures.trail) trail = colour_texture_create(trail_size);
    render_textures.screen_copy = colour_texture_create(t);
    if (shadows_enabled) {
        for (auto& map : render_textures.shadow_maps) map = depth_texture_create(t);
    }
    for (auto& slot : render_textures.slot_textures) slot = colour_texture_create(slot_texture_size);
    render_textures_register();
    glBindTexture(GL_TEXTURE_2D, 0);
}

namespace {

// The redraw of the captured screen through the pass's program (or the fixed blur).
void post_redraw(int pass, int t, int side) {
    if (post_effects < 1 || render_textures.screen_copy == 0) return;
    if (HW_SH) {
        redraw_prepare(t);
        shader_use(pass);
        quad_draw(post_redraw_quad(t, side, 0));
        shader_none();
    } else if (pass == 4) {
        // Four slightly shifted and stretched redraws smear the picture into a blur.
        for (int redraw = 1; redraw <= 4; ++redraw) {
            if (redraw > 1) square_view_set(side);
            redraw_prepare(t);
            quad_draw(post_redraw_quad(t, side, redraw));
        }
    } else {
        return;
    }
    square_view_set(side);
    glDisable(GL_TEXTURE_2D);
}

}  // namespace

void post_pass(int pass) {
    const int t = copy_texture_size;
    const int side = render_square_side();
    switch (pass) {
        case 3:
            square_view_set(side);
            break;
        case 5:
        case 15:
            if (shadows_enabled) {
                framebuffer_copy_into(render_textures.shadow_maps[pass == 15 ? 1 : 0], t);
                view_reset(side);
            }
            break;
        case 19:
            framebuffer_copy_into(render_target_texture(), t);
            view_reset(side);
            break;
        default:
            break;
    }
    post_redraw(pass, t, side);
    // Whatever a pass bound on unit 0 goes: the mesh renderer takes a reset cache to mean
    // that no texture is bound.
    glBindTexture(GL_TEXTURE_2D, 0);
    bind_cache_reset();
}
