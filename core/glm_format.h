// The .glm model text: its line reader, number and field parsing, the keyword table with
// the coordinate and normal transforms it sets, and the block openers. Pure functions:
// nothing here touches the object table or the triangle pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A line is read as fgets with a 255-byte buffer would read it: at most 254 characters,
// the LF included when it comes within them; a longer line comes as several lines.
constexpr int glm_line_limit = 254;
// Reading stops after the coordinate block of this mesh.
constexpr int glm_mesh_limit = 254;

struct data_file;

// Buffered reader over an open data file (the caller opens and closes the file).
struct glm_reader {
    data_file* file;
    char* buffer;
    size_t capacity;
    size_t begin;  // first unread byte
    size_t end;    // end of the bytes read so far
    bool at_end;   // the file has no more bytes
};

// 1 when the buffer could be had, else 0 (the reader then yields no lines).
int glm_reader_open(glm_reader* reader, data_file* file);
void glm_reader_close(glm_reader* reader);
// The next line as (pointer, length), valid until the next call; 0 at the end of file.
// The text is not terminated; it may hold NUL bytes, which end it for every test.
int glm_reader_next(glm_reader* reader, const char** line, size_t* length);
// The quick way through a block line of the form models are written in: `count` plain
// decimals (spaces, a minus sign, digits, a point), each but the last followed by a
// comma, the rest of the line ignored. 1 when the next line is of that form: it is taken, and
// `values` hold what glm_fields gives for it. 0 for every other line (a '}' line, an
// exponent, a line longer than the limit, one not yet wholly read in): nothing is taken,
// and glm_reader_next with glm_fields read it.
int glm_reader_next_plain(glm_reader* reader, double* values, int count);

// Reads a number as strtod does in the C locale (leading blanks, sign, digits with a
// decimal point, exponent, also inf, nan and hex forms) from text up to `end`; `stop`
// receives the first character not used (text itself when nothing was read, giving 0).
double glm_number(const char* text, const char* end, const char** stop);
// Splits text..end at its commas and reads one number from the start of each of the
// first `count` fields; a field that is missing reads 0. A NUL byte ends the text.
void glm_fields(const char* text, const char* end, double* values, int count);

// What one keyword line asks for, in the order of the keyword table (a later entry of
// the same kind wins). Zero fields mean "not on this line".
enum glm_texture_line_kind : uint8_t {
    glm_texture_none = 0,
    glm_texture_bump = 1,     // "_BUMP_": the object's bump texture
    glm_texture_second = 2,   // "_MULTI_": the next mesh's second texture
    glm_texture_primary = 3,  // any other: the next mesh's primary texture
};

struct glm_keywords {
    uint8_t cull_mode;  // 1 "cullface", 2 "cullback"
    uint8_t dof;        // dof_range below is set
    uint8_t dof_range[2];
    uint8_t has_scale;
    double scale;
    uint8_t truform_mode;  // 1, 2
    uint8_t cel_mode;      // 1 no cel shading, 2 no outline
    uint8_t has_alpha;
    float alpha;  // of the next mesh
    uint8_t mirror_normals;
    uint8_t zflip;
    glm_texture_line_kind texture_line;
    char texture_name[256];  // the line up to its first CR or LF
    uint8_t screen_copy_primary;  // next mesh primary = slot 1 ("TUKORTEXTURA")
    uint8_t screen_copy_second;   // next mesh second = slot 1 ("TUKORTEXTURB")
    uint8_t has_diffuse;          // current mesh primary from the quoted name
    char diffuse_name[260];       // lower-cased, ".tga" appended
};

// Tests the NUL-terminated line against the whole keyword table.
void glm_keywords_scan(const char* line, glm_keywords* out);
// The quoted diffuse name of a "// diffuse texture" line: the text between the first
// and the second double quote, lower-cased, with ".tga" appended. 1 when it is set: the
// second quote stands at index 253 or lower and the name is not empty.
int glm_quoted_texture(const char* line, char* out, size_t size);

// Factor of the scale keyword on the line (the last one of the table that matches), or
// 0 when the line holds none.
double glm_rescale_factor(const char* line);

// Coordinate scale, z multiplier and normal multipliers of one file; every file starts
// from the reset values.
struct glm_transform {
    double scale;
    double z_multiplier;
    double normal_multiplier[3];
};
void glm_transform_reset(glm_transform* transform);
void glm_transform_apply(glm_transform* transform, const glm_keywords* keywords);

// Compiled-in model scales, all 1.0: every coordinate and normal passes through them.
constexpr double glm_general_scale = 1.0;
constexpr double glm_axis_scale[3] = {1.0, 1.0, 1.0};
constexpr float glm_normal_scale[3] = {1.0f, 1.0f, 1.0f};

// Stored vertex values of one block line under the transform.
void glm_coords_transform(const glm_transform* transform, const double in[3], float out[3]);
void glm_normals_transform(const glm_transform* transform, const double in[3], float out[3]);

enum glm_block_kind { glm_block_coords = 0, glm_block_normals = 1, glm_block_texcoords = 2 };
// 1 when the NUL-terminated line opens a block of that kind.
int glm_block_opens(const char* line, glm_block_kind kind);
