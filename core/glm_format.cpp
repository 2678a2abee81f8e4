// The .glm model text: line reader, number and field parsing, keyword table, transforms
// and block openers. The number reader takes the exact short path for the plain decimal
// numbers that models are made of and hands everything else to strtod; block lines made
// of such numbers alone are read in place in the read buffer, in one pass.
#include "core/glm_format.h"

#include <cstdlib>
#include <cstring>

#include "core/files.h"

namespace {

constexpr size_t reader_capacity = size_t{1} << 20;
// A NUL always follows the bytes read in: the quick line reader stops at it without
// testing the end of the buffer at every character. The padding leaves room for its
// 8-byte loads.
constexpr size_t reader_padding = 16;

inline bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool digit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// Powers of ten that a double holds exactly: with a mantissa of at most 2^53 one
// multiplication or division by them rounds once, as strtod does.
const double exact_powers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double number_by_strtod(const char* text, const char* end, const char** stop) {
    char copy[320];
    size_t n = 0;
    while (text + n < end && n < sizeof copy - 1 && text[n] != '\0') {
        copy[n] = text[n];
        ++n;
    }
    copy[n] = '\0';
    char* used = copy;
    const double value = strtod(copy, &used);
    *stop = text + (used - copy);
    return value;
}

struct dof_row {
    const char* lower;
    const char* upper;
    uint8_t near_value;
    uint8_t far_value;
};
const dof_row dof_rows[] = {
    {"dof_generic", "DOF_GENERIC", 10, 30},     {"dof_small", "DOF_SMALL", 8, 20},
    {"dof_big", "DOF_BIG", 20, 40},             {"dof_large", "DOF_LARGE", 40, 70},
    {"dof_altalanos", "DOF_ALTALANOS", 10, 30}, {"dof_kicsi", "DOF_KICSI", 8, 20},
    {"dof_nagy", "DOF_NAGY", 20, 40},           {"dof_orias", "DOF_ORIAS", 40, 70},
};

struct rescale_row {
    const char* keyword;
    double factor;
};
const rescale_row rescale_rows[] = {
    {"RESCALE_0,001", 0.001}, {"RESCALE_0,01", 0.01}, {"RESCALE_0,02", 0.02},
    {"RESCALE_0,05", 0.05},   {"RESCALE_0,08", 0.08}, {"RESCALE_0,1", 0.1},
    {"RESCALE_0,2", 0.2},     {"RESCALE_0,4", 0.4},   {"RESCALE_0,6", 0.6},
    {"RESCALE_0,7", 0.7},     {"RESCALE_0,8", 0.8},   {"RESCALE_1,2", 1.2},
    {"RESCALE_1,4", 1.4},     {"RESCALE_1,6", 1.6},   {"RESCALE_1,8", 1.8},
    {"RESCALE_2,0", 2.0},     {"RESCALE_2,5", 2.5},   {"RESCALE_3,0", 3.0},
    {"RESCALE_4,0", 4.0},     {"RESCALE_5,0", 5.0},   {"RESCALE_6,0", 6.0},
    {"RESCALE_8,0", 8.0},
};

struct alpha_row {
    const char* spellings[3];
    float alpha;
};
const alpha_row alpha_rows[] = {
    {{"alphablending", "Alphablending", "ALPHABLENDING"}, 0.5f},
    {{"alphablendingm", "AlphablendingM", "ALPHABLENDINGM"}, 0.11f},
    {{"alphablending1", "Alphablending1", "ALPHABLENDING1"}, 0.15f},
    {{"alphablending2", "Alphablending2", "ALPHABLENDING2"}, 0.35f},
    {{"alphablending3", "Alphablending3", "ALPHABLENDING3"}, 0.75f},
    {{"alphablendingl", "AlphablendingL", "ALPHABLENDINGl"}, 0.99f},
};

bool has(const char* line, const char* keyword) { return std::strstr(line, keyword) != nullptr; }
bool has_any(const char* line, const char* a, const char* b, const char* c = nullptr) {
    return has(line, a) || has(line, b) || (c && has(line, c));
}

const char* const block_openers[3] = {"_coords[] = {", "_normals[] = {", "_texcoords[] = {"};

}  // namespace

int glm_reader_open(glm_reader* reader, data_file* file) {
    reader->file = file;
    reader->capacity = reader_capacity;
    // Zeroed: the quick reader loads 8 bytes at a time, also just past the last one read.
    reader->buffer = static_cast<char*>(calloc(reader_capacity + reader_padding, 1));
    reader->begin = reader->end = 0;
    reader->at_end = file == nullptr || reader->buffer == nullptr;
    return reader->buffer != nullptr;
}

void glm_reader_close(glm_reader* reader) {
    free(reader->buffer);
    reader->buffer = nullptr;
    reader->begin = reader->end = 0;
    reader->at_end = true;
}

int glm_reader_next(glm_reader* reader, const char** line, size_t* length) {
    for (;;) {
        const size_t available = reader->end - reader->begin;
        const char* start = reader->buffer ? reader->buffer + reader->begin : nullptr;
        const size_t window = available < glm_line_limit ? available : glm_line_limit;
        size_t taken = 0;
        if (window > 0) {
            const void* lf = std::memchr(start, '\n', window);
            if (lf) taken = static_cast<const char*>(lf) - start + 1;
        }
        if (taken == 0 && available >= static_cast<size_t>(glm_line_limit)) taken = glm_line_limit;
        if (taken == 0 && reader->at_end) taken = available;  // last line without LF
        if (taken > 0) {
            *line = start;
            *length = taken;
            reader->begin += taken;
            return 1;
        }
        if (reader->at_end) return 0;
        // Keep the partial line at the front and fill the rest of the buffer.
        std::memmove(reader->buffer, start, available);
        reader->begin = 0;
        reader->end = available;
        const size_t got = data_file_read(reader->file, reader->buffer + available, reader->capacity - available);
        reader->end += got;
        reader->buffer[reader->end] = '\0';
        if (got == 0) reader->at_end = true;
    }
}

namespace {

// The value of the first n digits of the 8 bytes in x (the first byte lowest), n from 1
// to 7: the digits moved to the top bytes with zeros before them, then summed in pairs,
// fours and eights.
template <int n>
inline uint64_t digits_value(uint64_t x) {
    uint64_t d = (x & 0x0F0F0F0F0F0F0F0Fu) << (8 * (8 - n));
    d = d * 10 + (d >> 8);
    return (((d & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
            (((d >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
           32;
}

// The 8 bytes at s, the first byte lowest, whatever the machine's byte order (one load
// where it is little-endian).
inline uint64_t bytes_at(const char* s) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(s);
    return uint64_t{b[0]} | uint64_t{b[1]} << 8 | uint64_t{b[2]} << 16 | uint64_t{b[3]} << 24 |
           uint64_t{b[4]} << 32 | uint64_t{b[5]} << 40 | uint64_t{b[6]} << 48 | uint64_t{b[7]} << 56;
}

// How many digits start the 8 bytes in x (8 when all are). A byte of 0xFA or more carries
// into the next byte, but that byte already lies after the run.
inline int digit_run(uint64_t x) {
    const uint64_t high = (x & 0xF0F0F0F0F0F0F0F0u) ^ 0x3030303030303030u;
    const uint64_t over = ((x + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) ^ 0x3030303030303030u;
    const uint64_t other = high | over;  // non-zero in each byte that is no digit
    if (other == 0) return 8;
#if defined(__GNUC__)
    return __builtin_ctzll(other) >> 3;
#else
    // Bit 7 of each such byte, the lowest of them kept, and its byte number read off
    // the top byte of a product.
    const uint64_t flags = (((other & 0x7F7F7F7F7F7F7F7Fu) + 0x7F7F7F7F7F7F7F7Fu) | other) & 0x8080808080808080u;
    const uint64_t lowest = flags & (~flags + 1);
    return static_cast<int>(((lowest >> 7) * 0x0001020304050607u) >> 56);
#endif
}

// A plain decimal with more digits than the quick way below takes, one character at a
// time from its first digit: 19 digits at most, so that the mantissa cannot wrap, and
// their value exact in a double. nullptr for any other form.
const char* plain_digits_long(const char* s, bool negative, double* value) {
    uint64_t mantissa = 0;
    const char* const digits_begin = s;
    unsigned d;
    while ((d = static_cast<unsigned char>(*s - '0')) <= 9) {
        mantissa = mantissa * 10 + d;
        ++s;
    }
    const long whole = s - digits_begin;
    long fraction = 0;
    if (*s == '.') {
        const char* const fraction_begin = ++s;
        while ((d = static_cast<unsigned char>(*s - '0')) <= 9) {
            mantissa = mantissa * 10 + d;
            ++s;
        }
        fraction = s - fraction_begin;
    }
    const long digits = whole + fraction;
    if (digits == 0 || digits > 19 || mantissa > (uint64_t{1} << 53)) return nullptr;
    const double v = static_cast<double>(mantissa) / exact_powers[fraction];
    *value = negative ? -v : v;
    return s;
}

// One plain decimal at s: an optional '-', digits with at most one point. Its value is
// the mantissa divided once by an exact power of ten, as glm_number computes it for
// such numbers. Up to 8 whole and 7 fraction digits, so the mantissa stays below 2^53.
// The character after it (an exponent or hex prefix there is the caller's to refuse),
// or nullptr when the number is of another form: no digit, a '+', more digits.
inline const char* plain_number(const char* s, double* value) {
    const bool negative = *s == '-';
    s += negative;
    const char* const digits_begin = s;
    uint64_t mantissa = 0;
    unsigned d;
    while ((d = static_cast<unsigned char>(*s - '0')) <= 9) {
        mantissa = mantissa * 10 + d;
        ++s;
    }
    const long whole = s - digits_begin;
    if (whole > 8) return plain_digits_long(digits_begin, negative, value);
    long fraction = 0;
    if (*s == '.') {
        // The fraction, where most of a model's digits are, eight bytes at a time. Each
        // length has its own case, so that the next number's place does not wait for
        // these bytes: the jump is predicted, as a file keeps to one length.
        const uint64_t x = bytes_at(s + 1);
        switch (digit_run(x)) {
        case 0: fraction = 0; break;
        case 1: fraction = 1; mantissa = mantissa * 10 + digits_value<1>(x); break;
        case 2: fraction = 2; mantissa = mantissa * 100 + digits_value<2>(x); break;
        case 3: fraction = 3; mantissa = mantissa * 1000 + digits_value<3>(x); break;
        case 4: fraction = 4; mantissa = mantissa * 10000 + digits_value<4>(x); break;
        case 5: fraction = 5; mantissa = mantissa * 100000 + digits_value<5>(x); break;
        case 6: fraction = 6; mantissa = mantissa * 1000000 + digits_value<6>(x); break;
        case 7: fraction = 7; mantissa = mantissa * 10000000 + digits_value<7>(x); break;
        default: return plain_digits_long(digits_begin, negative, value);
        }
        s += 1 + fraction;
    }
    if (whole + fraction == 0) return nullptr;
    const double v = static_cast<double>(static_cast<int64_t>(mantissa)) / exact_powers[fraction];
    *value = negative ? -v : v;
    return s;
}

}  // namespace

int glm_reader_next_plain(glm_reader* reader, double* values, int count) {
    if (!reader->buffer) return 0;
    const char* const start = reader->buffer + reader->begin;
    const char* s = start;
    for (int i = 0; i < count; ++i) {
        while (*s == ' ') ++s;
        s = plain_number(s, &values[i]);
        if (!s) return 0;
        if (i + 1 < count) {
            if (*s != ',') return 0;
            ++s;
        }
    }
    // Most lines end right after the comma of their last number.
    if (s[0] == ',' && s[1] == '\n' && s + 2 - start <= glm_line_limit) {
        reader->begin += static_cast<size_t>(s + 2 - start);
        return 1;
    }
    // An exponent or a hex number would go on.
    const char after = static_cast<char>(*s | 0x20);
    if (after == 'e' || after == 'x') return 0;
    // The rest of the line holds no number that is used, but a '}' in it would end the
    // block, and a NUL (also the one after the bytes read in) needs the general reader.
    for (;; ++s) {
        const char c = *s;
        if (c == '\n') break;
        if (c == '}' || c == '\0' || s - start >= glm_line_limit) return 0;
    }
    const size_t length = static_cast<size_t>(s + 1 - start);
    if (length > static_cast<size_t>(glm_line_limit)) return 0;
    reader->begin += length;
    return 1;
}

double glm_number(const char* text, const char* end, const char** stop) {
    const char* s = text;
    while (s < end && blank(*s)) ++s;
    bool negative = false;
    if (s < end && (*s == '+' || *s == '-')) {
        negative = *s == '-';
        ++s;
    }
    if (s < end && !digit(*s) && *s != '.') {
        // inf, infinity and nan in any case are strtod's; anything else is no number.
        const char c = static_cast<char>(*s | 0x20);
        if (c == 'i' || c == 'n') return number_by_strtod(text, end, stop);
        *stop = text;
        return 0.0;
    }
    if (s + 1 < end && s[0] == '0' && (s[1] | 0x20) == 'x') return number_by_strtod(text, end, stop);

    uint64_t mantissa = 0;
    int significant = 0;
    int exponent = 0;
    bool any = false;
    for (; s < end && digit(*s); ++s) {
        any = true;
        const unsigned d = static_cast<unsigned>(*s - '0');
        if (mantissa != 0 || d != 0) ++significant;
        if (significant <= 19) mantissa = mantissa * 10 + d;
    }
    if (s < end && *s == '.') {
        ++s;
        for (; s < end && digit(*s); ++s) {
            any = true;
            const unsigned d = static_cast<unsigned>(*s - '0');
            if (mantissa != 0 || d != 0) ++significant;
            if (significant <= 19) mantissa = mantissa * 10 + d;
            --exponent;
        }
    }
    if (!any) {
        *stop = text;
        return 0.0;
    }
    if (s < end && (*s | 0x20) == 'e') {
        const char* e = s + 1;
        bool exponent_negative = false;
        if (e < end && (*e == '+' || *e == '-')) {
            exponent_negative = *e == '-';
            ++e;
        }
        if (e < end && digit(*e)) {
            int value = 0;
            for (; e < end && digit(*e); ++e)
                if (value < 100000) value = value * 10 + (*e - '0');
            exponent += exponent_negative ? -value : value;
            s = e;
        }
    }
    if (significant > 19) return number_by_strtod(text, end, stop);
    *stop = s;
    if (mantissa == 0) return negative ? -0.0 : 0.0;
    if (mantissa <= (uint64_t{1} << 53) && exponent >= -22 && exponent <= 22) {
        double value = static_cast<double>(mantissa);
        value = exponent < 0 ? value / exact_powers[-exponent] : value * exact_powers[exponent];
        return negative ? -value : value;
    }
    return number_by_strtod(text, end, stop);
}

void glm_fields(const char* text, const char* end, double* values, int count) {
    const char* p = text;
    for (int i = 0; i < count; ++i) {
        if (!p) {
            values[i] = 0.0;
            continue;
        }
        const char* stop = p;
        values[i] = glm_number(p, end, &stop);
        // A number never holds a comma, so the field ends at the first one after it.
        while (stop < end && *stop != ',' && *stop != '\0') ++stop;
        p = (stop < end && *stop == ',') ? stop + 1 : nullptr;
    }
}

double glm_rescale_factor(const char* line) {
    double factor = 0.0;
    for (const rescale_row& row : rescale_rows)
        if (has(line, row.keyword)) factor = row.factor;
    return factor;
}

int glm_quoted_texture(const char* line, char* out, size_t size) {
    const char* first = std::strchr(line, '"');
    if (!first) return 0;
    const char* second = std::strchr(first + 1, '"');
    if (!second || second - line > 253) return 0;
    const size_t n = static_cast<size_t>(second - first - 1);
    if (n == 0 || n + 5 > size) return 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = first[1 + i];
        out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    std::memcpy(out + n, ".tga", 5);
    return 1;
}

void glm_keywords_scan(const char* line, glm_keywords* out) {
    std::memset(out, 0, sizeof *out);
    if (has_any(line, "cullface", "CULLFACE")) out->cull_mode = 1;
    if (has_any(line, "cullback", "CULLBACK")) out->cull_mode = 2;
    for (const dof_row& row : dof_rows) {
        if (!has_any(line, row.lower, row.upper)) continue;
        out->dof = 1;
        out->dof_range[0] = row.near_value;
        out->dof_range[1] = row.far_value;
    }
    const double factor = glm_rescale_factor(line);
    if (factor != 0.0) {
        out->has_scale = 1;
        out->scale = factor;
    }
    if (has_any(line, "TRUEFORM1", "Trueform1", "trueform1")) out->truform_mode = 1;
    if (has_any(line, "TRUEFORM2", "Trueform2", "trueform2")) out->truform_mode = 2;
    if (has_any(line, "nincscellshading", "Nincscellshading", "NINCSCELLSHADING")) out->cel_mode = 1;
    if (has_any(line, "nincskorvonal", "Nincskorvonal", "NINCSKORVONAL")) out->cel_mode = 2;
    for (const alpha_row& row : alpha_rows) {
        if (!has_any(line, row.spellings[0], row.spellings[1], row.spellings[2])) continue;
        out->has_alpha = 1;
        out->alpha = row.alpha;
    }
    if (has_any(line, "mirrornormals", "Mirrornormals", "MIRRORNORMALS")) out->mirror_normals = 1;
    if (has_any(line, "zflip", "Zflip", "ZFLIP")) out->zflip = 1;
    if (has(line, ".BMP") || has(line, ".bmp") || has(line, ".tga") || has(line, ".TGA")) {
        size_t n = 0;
        while (n < sizeof out->texture_name - 1 && line[n] != '\0' && line[n] != '\r' &&
               line[n] != '\n')
            ++n;
        std::memcpy(out->texture_name, line, n);
        out->texture_name[n] = '\0';
        if (has(out->texture_name, "_BUMP_"))
            out->texture_line = glm_texture_bump;
        else if (has(out->texture_name, "_MULTI_"))
            out->texture_line = glm_texture_second;
        else
            out->texture_line = glm_texture_primary;
    }
    if (has_any(line, "TUKORTEXTURA", "tukortextura")) out->screen_copy_primary = 1;
    if (has_any(line, "TUKORTEXTURB", "tukortexturb")) out->screen_copy_second = 1;
    if (has(line, "// diffuse texture") && out->texture_line != glm_texture_primary &&
        out->texture_line != glm_texture_second)
        out->has_diffuse = static_cast<uint8_t>(
            glm_quoted_texture(line, out->diffuse_name, sizeof out->diffuse_name));
}

void glm_transform_reset(glm_transform* transform) {
    transform->scale = 1.0;
    transform->z_multiplier = 1.0;
    for (double& m : transform->normal_multiplier) m = 1.0;
}

void glm_transform_apply(glm_transform* transform, const glm_keywords* keywords) {
    if (keywords->has_scale) transform->scale = keywords->scale;
    if (keywords->mirror_normals)
        for (double& m : transform->normal_multiplier) m = -1.0;
    if (keywords->zflip) {
        transform->z_multiplier = -transform->z_multiplier;
        transform->normal_multiplier[2] = -transform->normal_multiplier[2];
    }
}

void glm_coords_transform(const glm_transform* transform, const double in[3], float out[3]) {
    for (int i = 0; i < 3; ++i) {
        double v = in[i] * glm_general_scale * glm_axis_scale[i] * transform->scale;
        if (i == 2) v *= transform->z_multiplier;
        out[i] = static_cast<float>(v);
    }
}

void glm_normals_transform(const glm_transform* transform, const double in[3], float out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<float>(in[i] * glm_normal_scale[i] * transform->normal_multiplier[i]);
}

int glm_block_opens(const char* line, glm_block_kind kind) {
    return has(line, block_openers[kind]) ? 1 : 0;
}
