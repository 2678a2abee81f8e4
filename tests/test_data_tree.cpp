// The generated data tree: every file the engine's start-up and the show name, models that
// parse by the .glm rules and sit where the show's cameras look, map files of the sizes
// the map loader reads, valid image headers, and Ogg and MP3 music that decodes to sound,
// the MP3 also in GStreamer, which plays it for the Windows program under wine.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <lame/lame.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "small_disk_fixture.h"
#include "support/test_support.h"
#include "tools/data_tree.h"
#include "tools/glm_writer.h"
#include "tools/image_writer.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------
// The tree, generated once for the whole program.

temp_tree* tree = nullptr;
std::string shader_source;

class DataTree : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (tree) return;
        tree = new temp_tree();
        // A stand-in for the repository's data folder: two shader sources and a file
        // that is not one.
        shader_source = tree->path("shader-source");
        fs::create_directories(shader_source);
        file_bytes_write(shader_source + "/cell.vs", "void main() { gl_Position = ftransform(); }\n");
        file_bytes_write(shader_source + "/cell.ps", "void main() { gl_FragColor = vec4(1.0); }\n");
        file_bytes_write(shader_source + "/notes.txt", "not a shader\n");
        ASSERT_EQ(data_tree_write(tree->root, shader_source), 0);
    }
    static void TearDownTestSuite() {
        delete tree;
        tree = nullptr;
    }
    static std::string data(const std::string& relative) { return tree->path("DATA/" + relative); }
};

// Texture and model loaders look in DATA/tex, then DATA/engine.
bool texture_found(const std::string& name) {
    return fs::exists(tree->path("DATA/tex/" + name)) || fs::exists(tree->path("DATA/engine/" + name));
}

// ---------------------------------------------------------------------------------------
// A reader of the .glm text by the loader's rules: block openers start blocks, the first
// line with a '}' ends one, every other block line is a vertex (blank lines included).

struct parsed_mesh {
    std::string texture;
    float alpha = 0;
    std::vector<std::vector<float>> coords, normals, texcoords;
};

struct parsed_model {
    std::vector<parsed_mesh> meshes;
    std::vector<std::string> texture_lines;
    bool cull = false;
    size_t longest_line = 0;
    bool numbers_ok = true;
};

bool contains(const std::string& line, const char* text) { return line.find(text) != std::string::npos; }

std::vector<float> fields_of(const std::string& line, bool& ok) {
    std::vector<float> values;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, ',')) {
        if (field.find_first_not_of(" \t\r") == std::string::npos) continue;
        char* end = nullptr;
        const float value = std::strtof(field.c_str(), &end);
        if (end == field.c_str() || !std::isfinite(value)) ok = false;
        values.push_back(value);
    }
    return values;
}

parsed_model glm_parse(const std::string& path) {
    parsed_model model;
    std::stringstream text(file_read(path));
    std::string line, pending_texture;
    float pending_alpha = 0;
    int block = 0;  // 1 coords, 2 normals, 3 texcoords
    while (std::getline(text, line)) {
        model.longest_line = std::max(model.longest_line, line.size());
        if (block) {
            if (contains(line, "}")) {
                block = 0;
                continue;
            }
            auto& mesh = model.meshes.back();
            auto values = fields_of(line, model.numbers_ok);
            (block == 1 ? mesh.coords : block == 2 ? mesh.normals : mesh.texcoords).push_back(values);
            continue;
        }
        if (contains(line, "cullface")) model.cull = true;
        if (contains(line, "alphablending")) pending_alpha = 0.5f;
        if (contains(line, "alphablending1")) pending_alpha = 0.15f;
        if (contains(line, "alphablending2")) pending_alpha = 0.35f;
        if (contains(line, "alphablending3")) pending_alpha = 0.75f;
        if (contains(line, ".tga") || contains(line, ".TGA") || contains(line, ".bmp") ||
            contains(line, ".BMP")) {
            pending_texture = line;
            model.texture_lines.push_back(line);
            continue;
        }
        if (contains(line, "_coords[] = {")) {
            parsed_mesh mesh;
            mesh.texture = pending_texture;
            mesh.alpha = pending_alpha;
            pending_alpha = 0;
            model.meshes.push_back(mesh);
            block = 1;
        } else if (contains(line, "_normals[] = {")) {
            block = 2;
        } else if (contains(line, "_texcoords[] = {")) {
            block = 3;
        }
    }
    return model;
}

std::vector<std::string> model_files() {
    std::vector<std::string> files;
    for (const char* folder : {"DATA/glm", "DATA/engine"})
        for (const auto& entry : fs::directory_iterator(tree->path(folder)))
            if (entry.path().extension() == ".glm") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// ---------------------------------------------------------------------------------------
// The camera as the engine sets it up: view angles from eye to look point (with the
// factor 180 / 3.14), a 65-degree perspective at 4:3, positions in the stored frame.

struct point3 {
    double x, y, z;
};

struct show_camera {
    const char* name;
    point3 eye, look;  // world coordinates, as the show gives camera targets
};

struct show_place {
    point3 position;  // as object_set_position takes it (world z)
    point3 angles;    // as object_set_rotation takes it
};

void view_angles(const show_camera& c, double& pitch, double& yaw) {
    const double dx = c.look.x - c.eye.x, dz = c.look.z - c.eye.z;
    const double w = std::fabs(dz) > 0 ? std::atan(std::fabs(dx) / std::fabs(dz)) * 57.324840764 : 0;
    if (dz > 0)
        yaw = dx >= 0 ? w : 360 - w;
    else if (dz == 0)
        yaw = dx >= 0 ? 90 : 270;
    else
        yaw = dx < 0 ? 180 + w : 180 - w;
    const double h = std::sqrt(dx * dx + dz * dz);
    const double b = h > 0 ? std::atan(std::fabs(c.look.y - c.eye.y) / h) * 57.324840764 : 0;
    pitch = c.look.y < c.eye.y ? b : (c.look.y > c.eye.y ? 360 - b : 0);
}

point3 rotated(point3 p, char axis, double degrees) {
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    if (axis == 'x') return {p.x, c * p.y - s * p.z, s * p.y + c * p.z};
    if (axis == 'y') return {c * p.x + s * p.z, p.y, -s * p.x + c * p.z};
    return {c * p.x - s * p.y, s * p.x + c * p.y, p.z};
}

// Share of a model's vertices, placed as the show places the object, that the camera
// sees (in front of the near plane, within the far plane and inside the picture).
double share_in_view(const parsed_model& model, const show_place& place, const show_camera& camera) {
    double pitch = 0, yaw = 0;
    view_angles(camera, pitch, yaw);
    const double t = std::tan(32.5 * M_PI / 180.0);
    size_t seen = 0, total = 0;
    for (const auto& mesh : model.meshes)
        for (const auto& c : mesh.coords) {
            if (c.size() < 3) continue;
            ++total;
            // The mesh renderer turns by the stored angles (360 minus the setter's) about
            // x, then y, then z, after moving to the stored position (z negated).
            point3 p{c[0], c[1], c[2]};
            p = rotated(p, 'z', -place.angles.z);
            p = rotated(p, 'y', -place.angles.y);
            p = rotated(p, 'x', -place.angles.x);
            p = {p.x + place.position.x, p.y + place.position.y, p.z - place.position.z};
            point3 v{p.x - camera.eye.x, p.y - camera.eye.y, p.z + camera.eye.z};
            v = rotated(v, 'y', yaw);
            v = rotated(v, 'x', pitch);
            const double depth = -v.z;
            if (depth < 0.02 || depth > 5000) continue;
            if (std::fabs(v.x / depth) <= t * 4.0 / 3.0 && std::fabs(v.y / depth) <= t) ++seen;
        }
    return total ? static_cast<double>(seen) / static_cast<double>(total) : 0.0;
}

// ---------------------------------------------------------------------------------------
// Image headers as the engine's readers take them.

struct image_check {
    bool ok = false;
    int width = 0, height = 0;
    std::string why;
};

image_check tga_check(const std::string& bytes) {
    image_check check;
    static const unsigned char plain[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    static const unsigned char packed[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (bytes.size() < 18) return check.why = "short header", check;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const bool is_plain = std::memcmp(b, plain, 12) == 0, is_packed = std::memcmp(b, packed, 12) == 0;
    if (!is_plain && !is_packed) return check.why = "prefix", check;
    check.width = b[12] | b[13] << 8;
    check.height = b[14] | b[15] << 8;
    if (b[16] != 24) return check.why = "depth", check;
    if (check.width != check.height || check.width < 1 || check.width > 4096)
        return check.why = "size", check;
    const size_t pixels = static_cast<size_t>(check.width) * static_cast<size_t>(check.height);
    if (is_plain) {
        check.ok = bytes.size() == 18 + pixels * 3;
        if (!check.ok) check.why = "length";
        return check;
    }
    size_t at = 18, written = 0;
    while (written < pixels) {
        if (at >= bytes.size()) return check.why = "ends inside the packets", check;
        const unsigned h = b[at++];
        const size_t count = h < 128 ? h + 1 : h - 127, stored = h < 128 ? count : 1;
        if (written + count > pixels) return check.why = "packet beyond the picture", check;
        if (at + stored * 3 > bytes.size()) return check.why = "short packet", check;
        at += stored * 3;
        written += count;
    }
    check.ok = at == bytes.size();
    if (!check.ok) check.why = "bytes after the last packet";
    return check;
}

image_check bmp_check(const std::string& bytes) {
    image_check check;
    if (bytes.size() < 54) return check.why = "short header", check;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
               static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
    };
    const uint32_t offset = u32(10);
    check.width = static_cast<int>(u32(18));
    check.height = static_cast<int>(u32(22));
    if (b[28] != 24) return check.why = "depth", check;
    if (check.width != check.height || check.width < 4 || check.width > 4096 || check.width % 4)
        return check.why = "size", check;
    check.ok = bytes.size() == offset + static_cast<size_t>(check.width) * check.width * 3;
    if (!check.ok) check.why = "length";
    return check;
}

// ---------------------------------------------------------------------------------------
// Music.

struct music_check {
    bool opened = false;
    double seconds = 0, level = 0;  // level: root mean square of the first 3 seconds, 0..1
};

music_check ogg_check(const std::string& path) {
    music_check check;
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0) return check;
    check.opened = true;
    check.seconds = ov_time_total(&file, -1);
    const vorbis_info* info = ov_info(&file, -1);
    const long wanted = static_cast<long>(3 * info->rate * info->channels);
    std::vector<char> buffer(8192);
    double sum = 0;
    long samples = 0;
    int section = 0;
    while (samples < wanted) {
        const long got = ov_read(&file, buffer.data(), static_cast<int>(buffer.size()), 0, 2, 1, &section);
        if (got <= 0) break;
        const auto* pcm = reinterpret_cast<const int16_t*>(buffer.data());
        for (long i = 0; i < got / 2; ++i, ++samples) sum += (pcm[i] / 32768.0) * (pcm[i] / 32768.0);
    }
    ov_clear(&file);
    check.level = samples ? std::sqrt(sum / static_cast<double>(samples)) : 0;
    return check;
}

// The same measures for an MP3 file, decoded with the encoder library's own decoder.
music_check mp3_check(const std::string& path) {
    music_check check;
    const std::string bytes = file_read(path);
    hip_t decoder = hip_decode_init();
    if (!decoder || bytes.empty()) return check;
    std::vector<short> left(1 << 16), right(1 << 16);
    mp3data_struct header = {};
    long frames = 0;  // samples per channel
    double sum = 0;
    long summed = 0;
    const size_t step = 512;
    for (size_t at = 0; at <= bytes.size(); at += step) {
        const size_t n = at < bytes.size() ? std::min(step, bytes.size() - at) : 0;
        auto* in = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data() + at));
        const int got = hip_decode_headers(decoder, in, n, left.data(), right.data(), &header);
        if (got < 0) break;
        for (int i = 0; i < got && summed < 3L * std::max(header.samplerate, 1); ++i, ++summed)
            sum += (left[i] / 32768.0) * (left[i] / 32768.0) + (right[i] / 32768.0) * (right[i] / 32768.0);
        frames += got;
    }
    hip_decode_exit(decoder);
    check.opened = header.header_parsed == 1 && header.samplerate > 0;
    if (!check.opened) return check;
    check.seconds = static_cast<double>(frames) / header.samplerate;
    check.level = summed ? std::sqrt(sum / (2.0 * static_cast<double>(summed))) : 0;
    return check;
}

// A shell command's exit status (-1 for a signal) and all it printed, both streams.
struct command_result {
    int status = -1;
    std::string output;
};

command_result command_run(const std::string& command) {
    command_result result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------

TEST_F(DataTree, EveryFileTheStartAndTheShowNameExists) {
    // Graphics initialisation: ground texture, grass and sky models, the black texture.
    for (const char* path : {"engine/alaptalaj.tga", "engine/fu_m.glm", "engine/fu_n.glm",
                             "engine/egbolt1.glm", "engine/egbolt2.glm", "engine/egbolt3.glm"})
        EXPECT_TRUE(fs::exists(data(path))) << path;
    EXPECT_TRUE(texture_found("fekete.tga"));
    // The 26 model loads of the scene set-up.
    for (const char* model : {"muzs_1", "sir_test", "sir_haja", "sir_szoknya", "talaj_tem", "sir_t", "szel",
                              "meteor", "bolygo", "palast", "fa", "talaj", "gombak", "kavicsok", "ketszikuek",
                              "fuvek", "faagak", "levelek", "tavolitalaj"})
        EXPECT_TRUE(fs::exists(data(std::string("glm/") + model + ".glm"))) << model;
    // Textures registered by the set-up, the overlay layers, the show, the particles and
    // the map loader.
    std::vector<std::string> textures = {
        "asztro_ec.tga", "irashatter1.tga", "irashatter.tga",   "erdo_eg.tga",   "asztro_3.tga",
        "egbolt4.tga",   "erdegbolt.tga",   "ilm.tga",          "iln.tga",       "feher.tga",
        "zaj1.tga",      "zaj3.tga",        "fust_vilagos.tga", "fust_tuzes.tga"};
    for (int k = 1; k <= 10; ++k) textures.push_back("sz" + std::to_string(k) + ".tga");
    for (int k = 1; k <= 8; ++k) textures.push_back("viz_fr" + std::to_string(k) + ".tga");
    for (const auto& name : textures) EXPECT_TRUE(texture_found(name)) << name;
    for (const char* file : {"hma1.dat", "hma2.dat", "hma3.dat"})
        EXPECT_TRUE(fs::exists(data(std::string("map/mars/") + file))) << file;
    // The show asks for .mp3 names: the Windows program plays them, the Linux program
    // plays the .ogg of the same name in DATA/aud.
    for (const char* music : {"tamaruske_time_trial", "zolk_zorezuda", "zolk_zorezuda_a"})
        for (const char* ending : {".ogg", ".mp3"})
            EXPECT_TRUE(fs::exists(data(std::string("aud/") + music + ending))) << music << ending;
    EXPECT_EQ(file_read(tree->path("INFO/config.nfo")), "1\n3\n1\n0\n");
}

TEST_F(DataTree, ModelsParseByTheFormatRules) {
    const auto files = model_files();
    ASSERT_GE(files.size(), 24u);
    for (const auto& path : files) {
        SCOPED_TRACE(path);
        const parsed_model model = glm_parse(path);
        EXPECT_TRUE(model.numbers_ok);
        EXPECT_LT(model.longest_line, 254u);  // the loader reads 254 characters a line
        ASSERT_GE(model.meshes.size(), 1u);
        EXPECT_LE(model.meshes.size(), 127u);  // the keyframe table's mesh limit
        for (size_t m = 0; m < model.meshes.size(); ++m) {
            const auto& mesh = model.meshes[m];
            SCOPED_TRACE("mesh " + std::to_string(m + 1));
            ASSERT_FALSE(mesh.coords.empty());
            EXPECT_EQ(mesh.coords.size() % 3, 0u);
            EXPECT_EQ(mesh.normals.size(), mesh.coords.size());
            EXPECT_EQ(mesh.texcoords.size(), mesh.coords.size());
            for (const auto& c : mesh.coords) ASSERT_EQ(c.size(), 3u);
            for (const auto& n : mesh.normals) {
                ASSERT_EQ(n.size(), 3u);
                EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0, 0.01);
            }
            for (const auto& t : mesh.texcoords) ASSERT_EQ(t.size(), 2u);
            EXPECT_FALSE(mesh.texture.empty());
        }
        for (const auto& name : model.texture_lines) EXPECT_TRUE(texture_found(name)) << name;
    }
}

TEST_F(DataTree, MuseModelHasItsMeshesAndALoopOfFrames) {
    const parsed_model base = glm_parse(data("glm/muzs_1.glm"));
    ASSERT_GE(base.meshes.size(), 4u);
    // The keyframe table holds the base twice and at most nine frame files.
    int frames = 0;
    while (fs::exists(data("glm/muzs_1.glm." + std::to_string(frames)))) ++frames;
    ASSERT_GE(frames, 2);
    ASSERT_LE(frames, 9);
    double largest_move = 0;
    for (int k = 0; k < frames; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const parsed_model frame = glm_parse(data("glm/muzs_1.glm." + std::to_string(k)));
        ASSERT_EQ(frame.meshes.size(), base.meshes.size());
        double frame_move = 0;
        for (size_t m = 0; m < base.meshes.size(); ++m) {
            ASSERT_EQ(frame.meshes[m].coords.size(), base.meshes[m].coords.size());
            for (size_t v = 0; v < base.meshes[m].coords.size(); ++v)
                for (int a = 0; a < 3; ++a)
                    frame_move =
                        std::max(frame_move, static_cast<double>(std::fabs(frame.meshes[m].coords[v][a] -
                                                                           base.meshes[m].coords[v][a])));
        }
        largest_move = std::max(largest_move, frame_move);
        // The player loops from the last frame file back to the base: they match.
        if (k == frames - 1) {
            EXPECT_LT(frame_move, 0.01);
        }
    }
    EXPECT_GT(largest_move, 0.3);  // the dancers do move
}

TEST_F(DataTree, GrassTuftsFitTheirCellAndTheSwayBuffer) {
    for (const char* name : {"engine/fu_m.glm", "engine/fu_n.glm"}) {
        SCOPED_TRACE(name);
        const parsed_model tuft = glm_parse(data(name));
        ASSERT_GE(tuft.meshes.size(), 3u);
        size_t triangles = 0;
        for (const auto& mesh : tuft.meshes) triangles += mesh.coords.size() / 3;
        EXPECT_LE(triangles, 4096u);  // the sway saves at most 4096 triangles per tuft
        bool swaying = false;
        for (size_t m = 0; m + 2 < tuft.meshes.size(); ++m)
            for (const auto& c : tuft.meshes[m].coords) {
                EXPECT_LE(std::fabs(c[0]), 2.0);  // one map cell is 4 x 4
                EXPECT_LE(std::fabs(c[2]), 2.0);
                EXPECT_GE(c[1], -0.01);
                EXPECT_LE(c[1], 1.2);
                swaying = swaying || c[1] > 0.4;
            }
        EXPECT_TRUE(swaying);  // blades reach the height where the sway is strongest
    }
}

TEST_F(DataTree, SkyEnclosesTheSceneWithinTheFarPlane) {
    for (const char* name : {"engine/egbolt1.glm", "engine/egbolt2.glm", "engine/egbolt3.glm"}) {
        const parsed_model sky = glm_parse(data(name));
        ASSERT_EQ(sky.meshes.size(), 1u) << name;
        for (const auto& c : sky.meshes[0].coords) {
            const double r = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
            ASSERT_GT(r, 2500.0) << name;  // beyond the meteors, planet and wind
            ASSERT_LT(r, 4800.0) << name;  // the far plane is at 5000
        }
    }
}

TEST_F(DataTree, ModelsSitWhereTheShowsCamerasLook) {
    const show_camera c2{"phase 4, 7-10", {-0.6, 10, -3}, {34, 8, 6}};
    const show_camera c3{"phase 5", {6, 7.5, -8.3}, {7, 8, 20}};
    const show_camera c4{"phase 6, 11", {2, 10, 1}, {-1, 6, -10}};
    const show_camera c6{"phase 13-14", {2, 11.3, 0.8}, {-1, 6, -10}};
    const show_camera c7{"phase 15", {4, 10, -15.7}, {4, 9, 0}};
    const show_camera c8{"phase 16 start", {600, 30, -700}, {185, 300, 480}};
    const show_camera c9{"phase 16 end", {800, 30, -260}, {185, 300, 480}};
    const show_camera c10{"phase 17 start", {0, 3, 10}, {0, 3, 20}};
    const show_camera c11{"phase 17-21", {2, 2, -2}, {-12, 1, 20}};
    const show_camera c13{"phase 22-25", {0, 4, -1}, {-12, 12, 20}};
    const show_place origin{{0, 0, 0}, {0, 0, 0}};
    const show_place group_a{{7.5, 4, -8}, {0, 70, 0}};
    const struct {
        const char* model;
        show_place place;
        show_camera camera;
        double at_least;
    } cases[] = {
        {"muzs_1", origin, c2, 0.3},
        {"muzs_1", origin, c4, 0.3},
        {"muzs_1", origin, c6, 0.3},
        {"sir_test", group_a, c3, 0.95},
        {"sir_haja", group_a, c3, 0.95},
        {"sir_szoknya", group_a, c3, 0.95},
        {"sir_test", group_a, c7, 0.95},
        {"talaj_tem", origin, c3, 0.35},
        {"talaj_tem", origin, c7, 0.5},
        // The five gravestones as placed after phase 14.
        // 205 stands just below the camera: its top shows along the bottom edge.
        {"sir_t", {{7, 5, -10}, {0, 35, 20}}, c7, 0.05},
        {"sir_t", {{1, 5.8, 4}, {0, 0, 350}}, c7, 0.95},
        {"sir_t", {{-2, 3.8, -2}, {350, 0, 10}}, c7, 0.95},
        {"sir_t", {{-14, 8, 9}, {350, 10, 350}}, c7, 0.95},
        {"sir_t", {{6, 2.8, 6}, {0, 0, 340}}, c7, 0.95},
        // The meteor at rest and a falling clone; the planet and the mantle.
        {"meteor", origin, c8, 0.95},
        {"meteor", {{640, 250, -70}, {0, 0, 0}}, c8, 0.95},
        {"meteor", {{640, 250, -70}, {0, 0, 0}}, c9, 0.95},
        {"bolygo", {{-50, 200, 0}, {0, 0, 0}}, c8, 0.95},
        {"bolygo", {{-50, 200, 0}, {0, 0, 40}}, c9, 0.95},
        {"palast", {{0, 200, 0}, {0, 0, 0}}, c8, 0.95},
        {"palast", {{0, 200, 0}, {7, 0, 0}}, c9, 0.95},
        // The forest, from the glide's two ends and from the last camera.
        {"fa", origin, c11, 0.6},
        {"fa", origin, c10, 0.35},
        {"faagak", origin, c11, 0.6},
        {"faagak", origin, c13, 0.6},
        {"levelek", origin, c11, 0.5},
        {"gombak", origin, c11, 0.9},
        {"kavicsok", origin, c11, 0.6},
        {"ketszikuek", origin, c11, 0.5},
        {"talaj", origin, c11, 0.35},
        {"tavolitalaj", origin, c11, 0.2},
        {"fuvek", {{1, 1.1, 10}, {0, 0, 0}}, c11, 0.95},
        {"fuvek", {{-7, 2.99, 8}, {0, 0, 0}}, c11, 0.95},
    };
    std::map<std::string, parsed_model> models;
    for (const auto& c : cases) {
        if (!models.count(c.model)) models[c.model] = glm_parse(data(std::string("glm/") + c.model + ".glm"));
        const double share = share_in_view(models[c.model], c.place, c.camera);
        EXPECT_GE(share, c.at_least) << c.model << " from the camera of " << c.camera.name;
    }
    // The wind is kept 950 units from the eye and turns: whatever its angle, some of its
    // streaks are in view.
    const parsed_model wind = glm_parse(data("glm/szel.glm"));
    for (const show_camera& camera : {c8, c9})
        for (double turn = 0; turn < 360; turn += 30) {
            const show_place place{{camera.eye.x + 600, 6, camera.eye.z - 740}, {0, turn, 0}};
            EXPECT_GE(share_in_view(wind, place, camera), 0.02) << camera.name << " turned " << turn;
        }
}

TEST_F(DataTree, MapFilesHaveTheSizesTheLoaderReads) {
    const std::string heights = file_read(data("map/mars/hma1.dat"));
    const std::string colours = file_read(data("map/mars/hma2.dat"));
    ASSERT_GE(heights.size(), 54u);
    const auto* h = reinterpret_cast<const unsigned char*>(heights.data());
    auto u32 = [](const unsigned char* b, size_t at) {
        return static_cast<size_t>(b[at]) | static_cast<size_t>(b[at + 1]) << 8 |
               static_cast<size_t>(b[at + 2]) << 16 | static_cast<size_t>(b[at + 3]) << 24;
    };
    const size_t offset = u32(h, 10), width = u32(h, 18), height = u32(h, 22);
    EXPECT_EQ(offset, 54u);
    EXPECT_LE(width, 1024u);  // cell (r, H) must lie inside the 1024 x 1024 grid
    EXPECT_LE(height, 1023u);
    // The loader reads W x H pixels of three bytes from the data offset of each file and
    // takes the width and height of both from hma1.dat.
    EXPECT_EQ(heights.size(), offset + width * height * 3);
    ASSERT_EQ(colours.size(), heights.size());
    EXPECT_EQ(u32(reinterpret_cast<const unsigned char*>(colours.data()), 10), offset);
    // Pixel k of run r is cell (r, H - k); its first byte is the height. Every cell stands
    // above the water line (byte 128) and none is see-through (byte 120 or less); some are
    // green enough to carry grass.
    const auto* c = reinterpret_cast<const unsigned char*>(colours.data());
    size_t green = 0;
    unsigned lowest = 255;
    for (size_t p = 0; p < width * height; ++p) {
        lowest = std::min<unsigned>(lowest, h[offset + p * 3]);
        const unsigned blue = c[offset + p * 3], g = c[offset + p * 3 + 1], red = c[offset + p * 3 + 2];
        if (g > red + blue) ++green;
    }
    EXPECT_GT(lowest, 128u);
    EXPECT_GT(green, 0u);
    // Along the meteor camera's path the ground stays under its eye at height 30.
    for (double t = 0; t <= 1.0; t += 0.05) {
        const double x = 600 + 200 * t, z = -700 + 440 * t;
        const size_t i = static_cast<size_t>(x / 4), j = static_cast<size_t>(-z / 4);
        const size_t pixel = i * height + (height - j);
        EXPECT_LT(0.5 * h[offset + pixel * 3] - 64, 29.0) << "at x " << x << " z " << z;
    }
    // The object grid: TAB-separated cells, each long one a flag digit and a model name.
    std::stringstream grid(file_read(data("map/mars/hma3.dat")));
    std::string row, cell;
    int placed = 0;
    while (std::getline(grid, row)) {
        std::stringstream cells(row);
        while (std::getline(cells, cell, '\t')) {
            if (cell.size() < 3) continue;
            ++placed;
            EXPECT_TRUE(cell[0] >= '0' && cell[0] <= '5') << cell;
            EXPECT_TRUE(fs::exists(data("glm/" + cell.substr(1) + ".glm"))) << cell;
        }
    }
    EXPECT_GT(placed, 0);
}

TEST_F(DataTree, ImageHeadersAreValid) {
    int images = 0;
    for (const char* folder : {"DATA/tex", "DATA/engine"})
        for (const auto& entry : fs::directory_iterator(tree->path(folder))) {
            const std::string name = entry.path().filename().string();
            const std::string ext = entry.path().extension().string();
            if (ext != ".tga" && ext != ".bmp") continue;
            ++images;
            const std::string bytes = file_read(entry.path().string());
            const image_check check = ext == ".tga" ? tga_check(bytes) : bmp_check(bytes);
            EXPECT_TRUE(check.ok) << name << ": " << check.why;
            if (name.rfind("RGBA_", 0) != 0) continue;
            // Every pixel of an "RGBA_" picture is either black (see-through) or bright
            // enough that the engine's alpha clears the alpha test.
            const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + 54;
            const size_t pixels = static_cast<size_t>(check.width) * check.width;
            size_t clear = 0;
            for (size_t p = 0; p < pixels; ++p) {
                const int blue = b[p * 3], g = b[p * 3 + 1], red = b[p * 3 + 2];
                if (red + g + blue <= 6) {
                    ++clear;
                    continue;
                }
                EXPECT_GE(rgba_bmp_alpha(red, g, blue), 16) << name << " pixel " << p;
            }
            EXPECT_GT(clear, 0u) << name;
            EXPECT_LT(clear, pixels) << name;
        }
    EXPECT_GT(images, 60);
}

TEST_F(DataTree, MusicIsOggThatDecodesToSoundLongEnoughForTheShow) {
    const struct {
        const char* file;
        double seconds;
    } tracks[] = {
        {"tamaruske_time_trial.ogg", 8.0},  // loops during the loading
        // Played once from the end of the loading: phases 1 to 15 (59.2 s), their set-ups
        // and the 108 seconds from the main start to the closing music.
        {"zolk_zorezuda.ogg", 172.0},
        {"zolk_zorezuda_a.ogg", 56.0},  // the last 56 seconds of the show
    };
    for (const auto& t : tracks) {
        const std::string path = data(std::string("aud/") + t.file);
        EXPECT_EQ(file_read(path).substr(0, 4), "OggS") << t.file;
        const music_check check = ogg_check(path);
        ASSERT_TRUE(check.opened) << t.file;
        EXPECT_GE(check.seconds, t.seconds) << t.file;
        EXPECT_LT(check.seconds, 240.0) << t.file;
        EXPECT_GT(check.level, 0.01) << t.file;
    }
}

TEST_F(DataTree, MusicIsAlsoMp3OfTheSameLengthThatDecodesToSound) {
    for (const char* name : {"tamaruske_time_trial", "zolk_zorezuda", "zolk_zorezuda_a"}) {
        SCOPED_TRACE(name);
        const std::string base = data(std::string("aud/") + name);
        // No tag in front: the file starts with a frame, and that frame is music, not the
        // encoder's information frame (which would sit in the first 208 bytes).
        const std::string bytes = file_read(base + ".mp3");
        ASSERT_GT(bytes.size(), 4u);
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
        EXPECT_EQ(static_cast<unsigned char>(bytes[1]) & 0xE0, 0xE0);
        for (const char* tag : {"Info", "Xing"}) EXPECT_EQ(bytes.substr(0, 208).find(tag), std::string::npos) << tag;
        const music_check mp3 = mp3_check(base + ".mp3");
        const music_check ogg = ogg_check(base + ".ogg");
        ASSERT_TRUE(mp3.opened);
        ASSERT_TRUE(ogg.opened);
        // The decoder's delay and padding make the MP3 a little longer, never shorter.
        EXPECT_GE(mp3.seconds, ogg.seconds - 0.01);
        EXPECT_LT(mp3.seconds, ogg.seconds + 0.2);
        EXPECT_GT(mp3.level, 0.01);
    }
}

// The Windows program's MCI plays the MP3 music under wine through GStreamer, whose
// decoder complains about a frame that decodes to nothing (an information frame). Each
// file must decode there without a complaint, at its own rate and to its full length.
// gst-launch-1.0 comes with gstreamer1.0-tools (scripts/setup.sh installs it).
TEST_F(DataTree, Mp3MusicDecodesInGStreamerWithoutAComplaint) {
    for (const char* name : {"tamaruske_time_trial", "zolk_zorezuda", "zolk_zorezuda_a"}) {
        SCOPED_TRACE(name);
        const std::string base = data(std::string("aud/") + name);
        const std::string raw = tree->path(std::string(name) + ".raw");
        // The caps fix the rate: a file decoded at any other rate fails to link.
        const command_result run = command_run("gst-launch-1.0 -q filesrc location=" + base +
                                               ".mp3 ! decodebin ! audioconvert ! "
                                               "audio/x-raw,format=S16LE,channels=2,rate=22050 ! filesink location=" +
                                               raw);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("CRITICAL"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
        ASSERT_TRUE(fs::exists(raw)) << run.output;
        const double seconds = static_cast<double>(fs::file_size(raw)) / (2 * 2 * 22050.0);
        fs::remove(raw);
        const music_check ogg = ogg_check(base + ".ogg");
        ASSERT_TRUE(ogg.opened);
        // Without the information frame the decoder's delay and the last frame's padding
        // stay in: a little longer than the music, never shorter.
        EXPECT_GE(seconds, ogg.seconds - 0.01);
        EXPECT_LT(seconds, ogg.seconds + 0.2);
    }
}

TEST_F(DataTree, WindowsAdditionCopiesGzipIntoTheEngineFolder) {
    temp_tree windows;
    windows.write("built/gzip.exe", "MZ stand-in");
    EXPECT_EQ(data_tree_windows_add(windows.root, windows.path("built/gzip.exe")), 0);
    EXPECT_EQ(file_read(windows.path("DATA/engine/gzip.exe")), "MZ stand-in");
    // A missing program is a failure, not an empty file.
    EXPECT_EQ(data_tree_windows_add(windows.root, windows.path("built/none.exe")), -1);
}

// The byte copy into the tree reports a write that did not reach the disk whole, as a
// full disk gives it: a file small enough to wait in the C runtime's buffer until the
// close, and one larger than any buffer, each written to /dev/full (a link stands in for
// gzip.exe) and, where a small file system can be mounted, onto one too small for it.
TEST(DataTreeCopy, AWriteThatFindsTheDiskFullIsAFailure) {
    const std::string sizes[] = {std::string(100, 'z'), std::string(300 * 1024, 'z')};
    for (const std::string& bytes : sizes) {
        SCOPED_TRACE(std::to_string(bytes.size()) + " bytes");
        temp_tree windows;
        windows.write("built/gzip.exe", bytes);
        fs::create_directories(windows.path("DATA/engine"));
        fs::create_symlink("/dev/full", windows.path("DATA/engine/gzip.exe"));
        EXPECT_EQ(data_tree_windows_add(windows.root, windows.path("built/gzip.exe")), -1) << "onto /dev/full";
    }
    temp_tree windows;
    windows.write("built/gzip.exe", sizes[1]);
    fs::create_directories(windows.path("DATA"));
    small_disk disk(windows.path("DATA/engine"));
    if (!disk.mounted()) GTEST_SKIP() << "no small file system can be mounted here (needs root)";
    EXPECT_EQ(data_tree_windows_add(windows.root, windows.path("built/gzip.exe")), -1) << "onto a small disk";
}

TEST_F(DataTree, ShaderSourcesAreCopiedAsTheyAre) {
    EXPECT_EQ(file_read(data("shd/cell.vs")), file_read(shader_source + "/cell.vs"));
    EXPECT_EQ(file_read(data("shd/cell.ps")), file_read(shader_source + "/cell.ps"));
    EXPECT_FALSE(fs::exists(data("shd/notes.txt")));
}

TEST_F(DataTree, SameBytesOnEveryRun) {
    // Everything but the music again, into a second folder.
    temp_tree again;
    const data_tree_folders folders = data_tree_folders_of(again.root);
    for (const std::string* folder : {&folders.glm, &folders.tex, &folders.engine, &folders.map})
        fs::create_directories(*folder);
    EXPECT_EQ(textures_engine_write(folders) + textures_sky_write(folders) + textures_screen_write(folders) +
                  textures_models_write(folders) + models_engine_write(folders) +
                  models_intro_write(folders) + models_cemetery_write(folders) + models_space_write(folders) +
                  models_forest_write(folders) + map_mars_write(folders),
              0);
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(again.path("DATA"))) {
        if (!entry.is_regular_file()) continue;
        const std::string relative = fs::relative(entry.path(), again.root).string();
        EXPECT_EQ(file_read(entry.path().string()), file_read(tree->path(relative))) << relative;
        ++compared;
    }
    EXPECT_GT(compared, 90);
}

TEST(GlmWriter, CommentsNeverCarryWhatTheLoaderReads) {
    const struct {
        const char* line;
        bool inert;
    } cases[] = {
        {"// made by make_data_tree", true},
        {"// the stone.tga texture", false},  // a texture line
        {"// a } here", false},               // would end a block
        {"// alphablending glow", false},
        {"// no outline: nincskorvonal", false},
        {"// float mesh_coords[] = {", false},
    };
    for (const auto& c : cases) EXPECT_EQ(glm_line_is_inert(c.line), c.inert) << c.line;
    glm_model model;
    model.comment_lines = {"ring.tga"};
    glm_mesh mesh;
    mesh.triangles.resize(1);
    model.meshes.push_back(mesh);
    EXPECT_EQ(glm_model_text(model), "");
}

TEST(ImageWriter, RunLengthPacketsGiveBackThePicture) {
    // Runs of one pixel, runs longer than a packet holds and differing neighbours, so
    // that packets split at 128 and literal rows end before a run.
    image_rgb image = image_make(16, 16, rgb(0, 0, 0));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Nine rows of one colour (144 pixels: more than one packet), then a mix of
            // single pixels and short runs.
            const float v = (y < 9) ? 0.0f : static_cast<float>(((x / 2) * 7 + y * 3) % 5) / 4.0f;
            image_put(image, x, y, rgb(v, v * 0.5f, 1.0f - v));
        }
    const std::string packed = image_tga_bytes(image, true), plain = image_tga_bytes(image, false);
    ASSERT_TRUE(tga_check(packed).ok) << tga_check(packed).why;
    ASSERT_TRUE(tga_check(plain).ok);
    EXPECT_LT(packed.size(), plain.size());
    std::string expanded;
    for (size_t at = 18; at < packed.size();) {
        const unsigned h = static_cast<unsigned char>(packed[at++]);
        if (h < 128) {
            expanded += packed.substr(at, (h + 1) * 3);
            at += (h + 1) * 3;
        } else {
            for (unsigned k = 0; k < h - 127; ++k) expanded += packed.substr(at, 3);
            at += 3;
        }
    }
    EXPECT_EQ(expanded, plain.substr(18));
}
