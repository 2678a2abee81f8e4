// The .glm text without a pool: the number reader against strtod, field splitting, the
// line reader against fgets, the keyword table with its precedence and the transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/glm_format.h"

namespace {

// The text as an open data file of its length (the reader reads no other kind).
data_file text_file(const std::string& text) {
    // POSIX lets fmemopen reject a zero-size buffer, so an empty text opens /dev/null instead,
    // which also reads as no bytes.
    FILE* f = text.empty() ? fopen("/dev/null", "rb") : fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    // The length is the text's size; every other field starts at zero.
    return data_file{f, text.size(), 0, 0, 0, 0, {}};
}

// The lines fgets with a 255-byte buffer gives for the text, NUL bytes included.
std::vector<std::string> lines_by_fgets(const std::string& text) {
    // The reference split: the byte ranges between successive ftell positions are taken from the
    // text itself rather than from the buffer, so a NUL inside a line is kept; with 255 bytes
    // fgets returns at most 254 characters per piece, and 300 characters plus LF come back as a
    // 254-byte piece and a 47-byte piece.
    std::vector<std::string> lines;
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    char buffer[255];
    long before = 0;
    while (fgets(buffer, sizeof buffer, f)) {
        const long after = ftell(f);
        lines.emplace_back(text.substr(before, after - before));
        before = after;
    }
    fclose(f);
    return lines;
}

std::vector<std::string> lines_by_reader(const std::string& text) {
    // Each line is copied by pointer and length, so embedded NULs survive; the reader is closed
    // before the data file it reads from.
    std::vector<std::string> lines;
    data_file f = text_file(text);
    glm_reader reader;
    EXPECT_EQ(glm_reader_open(&reader, &f), 1);
    const char* line;
    size_t length;
    while (glm_reader_next(&reader, &line, &length)) lines.emplace_back(line, length);
    glm_reader_close(&reader);
    data_file_close(&f);
    return lines;
}

}  // namespace

// Bits are compared with memcmp so that -0 and +0 differ, which == would miss; NaNs are only
// checked to be NaN, since payload bits need not agree.
TEST(GlmNumber, ReadsWhatStrtodReads) {
    const char* const cases[] = {
        "1", "-0.5", "  3.25,", "1e3", "1.5e", "1e+2x", "2E-3,", ".5", "-.5", "5.", "+7",
        "abc", "", "-", ".", "-.e5", "0x10", "0x1p3", "inf", "-Infinity", "nan", "-nan(12)",
        "1.000000000000000000001", "123456789012345678901234", "1e-30", "4.9e-324", "1e400",
        "  \t-12.75abc", "1,5", "0.1", "3.14159265358979", "0.000123456", "-0", "00012.5000",
        "9007199254740993", "1e22", "1e23", "\n", "12\r\n",
    };
    for (const char* text : cases) {
        char* strtod_end = nullptr;
        const double expected = strtod(text, &strtod_end);
        const char* stop = nullptr;
        const double got = glm_number(text, text + strlen(text), &stop);
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(got)) << text;
        } else {
            EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text << ": " << got;
        }
        // Where strtod reads nothing it sets its end to the start, so the reader must report a
        // stop of 0 there too.
        EXPECT_EQ(stop - text, strtod_end - text) << text;
    }
}

// Every number form the reader takes, with the exact double it gives and where it stops.
// These are fixed values, not strtod's answer at test time, so that a faster reader is
// held to them bit for bit.
TEST(GlmNumber, PinnedValueOfEveryForm) {
    // HUGE_VAL is positive infinity for IEEE doubles, the result of any overflowing exponent.
    const double inf = HUGE_VAL;
    const struct {
        std::string text;
        double value;
        int stop;
    } cases[] = {
        // Plain decimals, signs, blanks, leading zeros, bare points.
        {"1", 0x1p+0, 1},
        {"-0.5", -0x1p-1, 4},
        {"  3.25,", 0x1.ap+1, 6},
        {"\t-12.75abc", -0x1.98p+3, 7},
        {"+7", 0x1.cp+2, 2},
        {"5.", 0x1.4p+2, 2},
        {".5", 0x1p-1, 2},
        {"-.5", -0x1p-1, 3},
        {"+.5", 0x1p-1, 3},
        {"00012.5000", 0x1.9p+3, 10},
        {"-0", -0x0p+0, 2},
        {"0.1", 0x1.999999999999ap-4, 3},
        {"3.14159265358979", 0x1.921fb54442d11p+1, 16},
        {"0.000123456", 0x1.02e7ef70994ddp-13, 11},
        {"-0.000001", -0x1.0c6f7a0b5ed8dp-20, 9},
        {"35.349998", 0x1.1acccbc05d52cp+5, 9},
        // Exponents, complete and cut short.
        {"1e3", 0x1.f4p+9, 3},
        {"  +.5e-1,", 0x1.999999999999ap-5, 8},
        {"1.5e", 0x1.8p+0, 3},
        {"1e+", 0x1p+0, 1},
        {"1e+2x", 0x1.9p+6, 4},
        {"2E-3,", 0x1.0624dd2f1a9fcp-9, 4},
        {"1e0005", 0x1.86ap+16, 6},
        {"0e999999", 0x0p+0, 8},
        {"1e22", 0x1.0f0cf064dd592p+73, 4},
        {"1e23", 0x1.52d02c7e14af6p+76, 4},
        {"1e-30", 0x1.4484bfeebc2ap-100, 5},
        {"4.9e-324", 0x0.0000000000001p-1022, 8},
        {"1e400", inf, 5},
        {"1e99999999", inf, 10},
        {"1e-400", 0x0p+0, 6},
        // More digits than a 64-bit mantissa holds, and halfway cases.
        {"0.0000000000000000000000001e25", 0x1p+0, 30},
        {"1.000000000000000000001", 0x1p+0, 23},
        {"123456789012345678901234", 0x1.a249b1f10a06dp+76, 24},
        {"9007199254740993", 0x1p+53, 16},
        {"1.00000005960464477539062500001", 0x1.000001p+0, 31},
        // Hexadecimal, infinities.
        {"0x10", 0x1p+4, 4},
        {"0X1p3", 0x1p+3, 5},
        {"0x.8", 0x1p-1, 4},
        {"0x", 0x0p+0, 1},
        {"-0x1P-2z", -0x1p-2, 7},
        {"inf", inf, 3},
        {"INF", inf, 3},
        {"-Infinity", -inf, 9},
        {"infinit", inf, 3},
        // A number ends where it cannot go on: a comma decimal is two fields.
        {"1,5", 0x1p+0, 1},
        {"2.5.5", 0x1.4p+1, 3},
        {"12\r\n", 0x1.8p+3, 2},
        // No number: 0, nothing used.
        {"abc", 0x0p+0, 0},
        {"", 0x0p+0, 0},
        {"-", 0x0p+0, 0},
        {".", 0x0p+0, 0},
        {"-.e5", 0x0p+0, 0},
        {"e5", 0x0p+0, 0},
        {"\n", 0x0p+0, 0},
        {"+-1", 0x0p+0, 0},
    };
    // Among the cases: "1e+" stops at 1 because an exponent without digits is not consumed; "0x"
    // reads just the "0"; "infinit" stops after "inf"; 9007199254740993 is 2^53+1, a tie between
    // 2^53 and 2^53+2 that rounds to the even 2^53; 1e22 is the largest power of ten a double
    // holds exactly and 1e23 is not; the 31-digit case gives 1+2^-24, halfway between the floats 1
    // and 1+2^-23, so only a full double reading yields it.
    for (const auto& c : cases) {
        const char* stop = nullptr;
        const double got = glm_number(c.text.data(), c.text.data() + c.text.size(), &stop);
        EXPECT_EQ(std::memcmp(&got, &c.value, sizeof got), 0)
            << c.text << ": " << std::hexfloat << got << " for " << c.value;
        EXPECT_EQ(stop - c.text.data(), c.stop) << c.text;
    }
    const struct {
        const char* text;
        bool negative;
        int stop;
    } nans[] = {{"nan", false, 3}, {"-nan(12)", true, 8}, {"NaN(", false, 3}};
    // "NaN(" stops at 3 because a parenthesis with no closing one starts no payload; the minus
    // sign of "-nan(12)" must survive.
    for (const auto& c : nans) {
        const char* stop = nullptr;
        const double got = glm_number(c.text, c.text + strlen(c.text), &stop);
        EXPECT_TRUE(std::isnan(got)) << c.text;
        EXPECT_EQ(std::signbit(got), c.negative) << c.text;
        EXPECT_EQ(stop - c.text, c.stop) << c.text;
    }
}

// The end pointer bounds the number: a line piece cut after 254 characters must not
// read on into the next piece.
TEST(GlmNumber, StopsAtTheGivenEnd) {
    const char text[] = "12345";
    const char* stop = nullptr;
    // The end pointer cuts "12345" after three characters, so the result is 123, not 12345.
    EXPECT_EQ(glm_number(text, text + 3, &stop), 123.0);
    EXPECT_EQ(stop, text + 3);
}

TEST(GlmFields, SplitAtCommasMissingFieldsReadZero) {
    const struct {
        std::string line;
        double expected[3];
    } cases[] = {
        {"1,2,3,\n", {1, 2, 3}},
        {"-1.5, 2.25 ,  3e1,", {-1.5, 2.25, 30}},
        {"1, 2", {1, 2, 0}},
        {"\n", {0, 0, 0}},
        {"1 2 3,", {1, 0, 0}},  // one field: only its first number counts
        {"x,7,,", {0, 7, 0}},
        {std::string("4,\0 5,6,", 8), {4, 0, 0}},  // a NUL ends the text
        {"7,8,9,10,11", {7, 8, 9}},
        {"7abc,8;,9", {7, 8, 9}},
    };
    for (const auto& c : cases) {
        // Every slot starts at -1, so a field the parser left untouched would show -1 rather than
        // the 0 required for a missing field.
        double values[3] = {-1, -1, -1};
        // Worked cases: "1 2 3," is a single field whose first number is 1; "x" reads as 0; the
        // NUL at index 2 hides "5,6,"; fields past the count are ignored; trailing junk such as
        // "abc" or ";" ends a field's number without losing it.
        glm_fields(c.line.data(), c.line.data() + c.line.size(), values, 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(values[i], c.expected[i]) << c.line << " field " << i;
    }
}

TEST(GlmReader, GivesTheLinesFgetsGives) {
    std::string long_text;
    // Sixty thousand short lines, with a line of 600 to 899 characters every 997th, longer than
    // one fgets piece, and an empty CRLF line plus an empty LF line every 1999th.
    for (int i = 0; i < 60000; ++i) {
        long_text += std::to_string(i * 7) + ", " + std::to_string(i) + ".5,\n";
        if (i % 997 == 0) long_text += std::string(600 + i % 300, 'x') + "\n";
        if (i % 1999 == 0) long_text += "\r\n\n";
    }
    const std::string cases[] = {
        "",
        "one line without LF",
        "a\nb\n\nc\r\n",
        std::string(254, 'a') + "\n" + std::string(253, 'b') + "\n",
        std::string(300, 'c') + "\nend",
        std::string(508, 'd'),
        std::string("nul\0inside\n", 11),
        long_text,  // beyond one buffer fill
    };
    for (const std::string& text : cases) {
        const auto expected = lines_by_fgets(text);
        const auto got = lines_by_reader(text);
        // ASSERT stops at the first mismatch, so a drift in line boundaries reports once instead
        // of failing for every later line.
        ASSERT_EQ(got.size(), expected.size()) << text.substr(0, 40);
        for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "line " << i;
    }
}

// A random block line: numbers in the forms models hold and in every other form the
// reader takes, with the blanks, signs, separators and line ends around them.
std::string random_line(std::mt19937& random) {
    // pick(n) gives 0 to n-1 by taking the generator's output modulo n.
    const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
    std::string line;
    // Two lines in three have three fields; the rest have 0 to 4.
    const int fields = pick(3) ? 3 : pick(5);
    for (int f = 0; f < fields; ++f) {
        // One field in four gets 0 to 2 leading blanks; the others get one blank, except the first
        // field, which gets none.
        line += std::string(pick(4) == 0 ? pick(3) : f > 0, ' ');
        char number[64];
        // Magnitudes run from 10^-4 to 10^9, and the value is a random fraction of that magnitude.
        const double magnitude = std::pow(10.0, pick(14) - 4);
        const double value = (random() / double(random.max())) * magnitude;
        // Cases 0 to 4 each come one time in 24; the default, %.6f or %.3f, is the form models
        // hold and makes up most numbers.
        switch (pick(24)) {
        case 0: snprintf(number, sizeof number, "%.*f", pick(10), value); break;
        case 1: snprintf(number, sizeof number, "%.*e", pick(6), value); break;
        case 2: snprintf(number, sizeof number, "%.*f", pick(3) + 5, value); break;
        case 3: snprintf(number, sizeof number, "%d", pick(100000)); break;
        case 4: {
            static const char* const odd[] = {"0x10", "+.5", "2.5.5", ".", "-", "inf", "nan", "5.",
                                              ".25", "1e", "1e+2", "1,5", "}", "}x", "",
                                              "00000000000000000001.5", "0.00000000001"};
            // The odd texts include forms that read as nothing, stop early, or put a '}' into the
            // line.
            snprintf(number, sizeof number, "%s", odd[pick(sizeof odd / sizeof *odd)]);
            break;
        }
        default: snprintf(number, sizeof number, "%.*f", pick(2) ? 6 : 3, value); break;
        }
        // One number in three gets a sign, mostly '-', which with the odd texts also yields forms
        // such as "-+.5" or a bare sign.
        if (pick(3) == 0) line += pick(16) ? "-" : "+";
        line += number;
        static const char* const after[] = {" ,", "\t,", ";", "x,", "", "\r,"};
        // Seven separators in eight are a plain comma; the rest add blanks, a tab, a CR, junk
        // before the comma, or no comma at all.
        line += pick(8) ? "," : after[pick(sizeof after / sizeof *after)];
    }
    // Cases 0 to 5 of 40 each change the line's tail; any other value leaves it as it is.
    switch (pick(40)) {
    case 0: line += std::string(260, ' '); break;  // past the line limit
    case 4:  // a line end at and around the limit, after blanks or after the last comma
    case 5:
        if (line.size() < 240) {
            // A line shorter than 240 characters is padded with blanks to 250 to 257 characters,
            // around the 254-character piece limit; the size check keeps the unsigned subtraction
            // from wrapping.
            const std::string blanks(250 + pick(8) - line.size(), ' ');
            line = pick(2) ? line + blanks : blanks + line;
        }
        break;
    case 1: line += '\0'; break;
    case 2: line += " // }"; break;
    case 3: line += "\r"; break;
    }
    // One line in 50 ends without LF and so runs into the next.
    return line + (pick(50) ? "\n" : "");
}

// Per line its values and, last, 1 where the line would end a block: a '}' before any NUL.
// The quick way takes no such line.
std::vector<std::vector<double>> values_read(const std::string& text, int count, bool quick,
                                             int* quick_lines) {
    std::vector<std::vector<double>> lines;
    data_file f = text_file(text);
    glm_reader reader;
    glm_reader_open(&reader, &f);
    *quick_lines = 0;
    for (;;) {
        // The -7 fill exposes any value the reader did not write; the extra last entry is the
        // block-end flag.
        std::vector<double> values(count + 1, -7.0);
        values[count] = 0;
        // A quick line leaves the flag at 0; when the quick way declines, the same line is read
        // again the general way.
        if (quick && glm_reader_next_plain(&reader, values.data(), count)) {
            ++*quick_lines;
        } else {
            const char* line;
            size_t length;
            if (!glm_reader_next(&reader, &line, &length)) break;
            glm_fields(line, line + length, values.data(), count);
            // strnlen stops at the first NUL, so a '}' after a NUL does not mark a block end.
            const std::string text_of_line(line, strnlen(line, length));
            values[count] = text_of_line.find('}') != std::string::npos;
        }
        lines.push_back(values);
    }
    glm_reader_close(&reader);
    data_file_close(&f);
    return lines;
}

// The quick way through plain lines reads the same lines and the same values, to the
// bit, as the line reader and field parser; over more than one buffer fill, so that lines
// also break at the buffer's end.
TEST(GlmReader, QuickLinesGiveWhatTheGeneralReaderGives) {
    // A fixed seed makes the text the same on every run; size_t{5} << 19 is 2,621,440 bytes,
    // several buffer fills.
    std::mt19937 random(1311);
    std::string text;
    while (text.size() < (size_t{5} << 19)) text += random_line(random);
    for (int count : {2, 3}) {
        int quick = 0, general = 0;
        const auto expected = values_read(text, count, false, &general);
        const auto got = values_read(text, count, true, &quick);
        ASSERT_EQ(got.size(), expected.size()) << count;
        for (size_t i = 0; i < got.size(); ++i)
            for (int k = 0; k <= count; ++k)
                ASSERT_EQ(std::memcmp(&got[i][k], &expected[i][k], sizeof(double)), 0)
                    << "line " << i << " value " << k << ": " << got[i][k] << " for " << expected[i][k];
        // Both ways were taken often.
        EXPECT_GT(quick, static_cast<int>(got.size() / 10)) << count;
        // The general way must also take more than a tenth of the lines, so both paths are
        // actually exercised.
        EXPECT_GT(static_cast<int>(got.size()) - quick, static_cast<int>(got.size() / 10)) << count;
    }
}

TEST(GlmKeywords, LaterTableEntriesWin) {
    glm_keywords k;
    // Each scan rewrites the keyword record from one line, so the record can be reused across
    // lines, as the later checks show.
    glm_keywords_scan("alphablending2", &k);
    EXPECT_TRUE(k.has_alpha);
    EXPECT_FLOAT_EQ(k.alpha, 0.35f);
    const struct {
        const char* line;
        float alpha;
    } alphas[] = {{"ALPHABLENDING", 0.5f}, {"AlphablendingM", 0.11f}, {"alphablending1", 0.15f},
                  {"alphablending3", 0.75f}, {"ALPHABLENDINGl", 0.99f}, {"ALPHABLENDINGL", 0.5f}};
    for (const auto& a : alphas) {
        glm_keywords_scan(a.line, &k);
        EXPECT_FLOAT_EQ(k.alpha, a.alpha) << a.line;
    }

    // Both dof words appear in one line; the range comes from DOF_ORIAS, the later table entry.
    glm_keywords_scan("dof_big and DOF_ORIAS", &k);
    EXPECT_EQ(k.dof, 1);
    EXPECT_EQ(k.dof_range[0], 40);
    EXPECT_EQ(k.dof_range[1], 70);
    glm_keywords_scan("dof_kicsi", &k);
    EXPECT_EQ(k.dof_range[0], 8);
    EXPECT_EQ(k.dof_range[1], 20);
    glm_keywords_scan("cullface cullback", &k);
    EXPECT_EQ(k.cull_mode, 2);
    glm_keywords_scan("Nincscellshading NINCSKORVONAL", &k);
    EXPECT_EQ(k.cel_mode, 2);
    glm_keywords_scan("Trueform1 TRUEFORM2", &k);
    EXPECT_EQ(k.truform_mode, 2);
    glm_keywords_scan("DoF_Big cullFace", &k);  // tests are case-sensitive
    // After "dof_big" earlier, this line, which matches no keyword, reads dof 0, showing that a
    // scan does not keep values from an earlier line.
    EXPECT_EQ(k.dof, 0);
    EXPECT_EQ(k.cull_mode, 0);
}

TEST(GlmKeywords, ScaleKeywordsAndTheirFactors) {
    const struct {
        const char* line;
        double factor;
    } cases[] = {
        {"RESCALE_0,001", 0.001}, {"RESCALE_0,01", 0.01}, {"RESCALE_0,1", 0.1},
        {"RESCALE_2,0", 2.0},     {"RESCALE_8,0", 8.0},   {"RESCALE_0,5", 0.0},  // no such keyword
        {"RESCALE_1,0", 0.0},     {"RESCALE_0.1", 0.0},   {"RESCALE_0,8 RESCALE_0,2", 0.8},
        {"RESCALE_0,15", 0.1},  // substring test: "RESCALE_0,1" is in it
    };
    // A factor of 0 means no keyword matched; the table order, not the order in the line, picks
    // 0.8 over 0.2, and a decimal point instead of a comma matches nothing.
    for (const auto& c : cases) EXPECT_EQ(glm_rescale_factor(c.line), c.factor) << c.line;
}

TEST(GlmKeywords, TextureLinesAndQuotedDiffuseNames) {
    const struct {
        const char* line;
        glm_texture_line_kind kind;
        const char* texture;
        uint8_t screen_primary, screen_second, diffuse;
        const char* diffuse_name;
    } cases[] = {
        {"wood.tga\r\n", glm_texture_primary, "wood.tga", 0, 0, 0, ""},
        {"tex\\bark.BMP\n", glm_texture_primary, "tex\\bark.BMP", 0, 0, 0, ""},
        {"rock_BUMP_.bmp\n", glm_texture_bump, "rock_BUMP_.bmp", 0, 0, 0, ""},
        {"grass_MULTI_.TGA", glm_texture_second, "grass_MULTI_.TGA", 0, 0, 0, ""},
        {"wood.tga TUKORTEXTURA\n", glm_texture_primary, "wood.tga TUKORTEXTURA", 1, 0, 0, ""},
        {"tukortexturb\n", glm_texture_none, "", 0, 1, 0, ""},
        {"// diffuse texture \"Bark\"\n", glm_texture_none, "", 0, 0, 1, "bark.tga"},
        {"// diffuse texture \"MiXeD Name\" more", glm_texture_none, "", 0, 0, 1, "mixed name.tga"},
        {"// diffuse texture \"\"", glm_texture_none, "", 0, 0, 0, ""},
        {"// diffuse texture \"open", glm_texture_none, "", 0, 0, 0, ""},
        {"// diffuse texture \"x\" on stone.tga", glm_texture_primary, "// diffuse texture \"x\" on stone.tga", 0, 0, 0, ""},
        {"// diffuse texture \"x\" on a_BUMP_.tga", glm_texture_bump, "// diffuse texture \"x\" on a_BUMP_.tga", 0, 0, 1, "x.tga"},
    };
    // The texture name is the whole line minus its line end, keywords and all; _BUMP_ and _MULTI_
    // pick the kind in either letter case of the extension, and a quoted diffuse name comes out
    // lowercased with ".tga" appended, while empty or unclosed quotes give none.
    for (const auto& c : cases) {
        glm_keywords k;
        glm_keywords_scan(c.line, &k);
        EXPECT_EQ(k.texture_line, c.kind) << c.line;
        // The texture name is checked only for texture lines; the two last cases show that a
        // primary texture line reports no diffuse name, whereas a bump line keeps its quoted name.
        if (c.kind != glm_texture_none) {
            EXPECT_STREQ(k.texture_name, c.texture) << c.line;
        }
        EXPECT_EQ(k.screen_copy_primary, c.screen_primary) << c.line;
        EXPECT_EQ(k.screen_copy_second, c.screen_second) << c.line;
        EXPECT_EQ(k.has_diffuse, c.diffuse) << c.line;
        if (c.diffuse) {
            EXPECT_STREQ(k.diffuse_name, c.diffuse_name) << c.line;
        }
    }
}

TEST(GlmKeywords, SecondQuoteMustStandAtIndex253OrLower) {
    char out[260];
    for (int second : {252, 253, 254}) {
        // The opening quote is at index 0 and the closing one at index `second`, with second-1
        // letters between; 252 letters plus ".tga" and the NUL take 257 of the 260 bytes.
        std::string line = "\"" + std::string(second - 1, 'N') + "\"";
        const int expected = second <= 253 ? 1 : 0;
        EXPECT_EQ(glm_quoted_texture(line.c_str(), out, sizeof out), expected) << second;
        if (expected) {
            EXPECT_EQ(std::string(out), std::string(second - 1, 'n') + ".tga");
        }
    }
}

TEST(GlmTransform, ScaleZflipAndMirroredNormals) {
    const struct {
        std::vector<const char*> lines;
        double scale, z, nx, nz;
    } cases[] = {
        {{}, 1, 1, 1, 1},
        {{"RESCALE_2,0"}, 2, 1, 1, 1},
        {{"RESCALE_2,0", "RESCALE_0,5"}, 2, 1, 1, 1},  // no keyword for 0.5: scale stays
        {{"zflip"}, 1, -1, 1, -1},
        {{"zflip", "ZFLIP"}, 1, 1, 1, 1},  // two lines cancel
        {{"Zflip ZFLIP"}, 1, -1, 1, -1},    // one line flips once
        {{"mirrornormals"}, 1, 1, -1, -1},
        {{"mirrornormals", "zflip"}, 1, -1, -1, 1},
        {{"zflip", "MIRRORNORMALS"}, 1, -1, -1, -1},
        {{"mirrornormals zflip"}, 1, -1, -1, 1},  // same line: mirror first
    };
    for (const auto& c : cases) {
        glm_transform t;
        // Each keyword line is scanned and applied in turn, so the transform builds up across
        // lines.
        glm_transform_reset(&t);
        for (const char* line : c.lines) {
            glm_keywords k;
            glm_keywords_scan(line, &k);
            glm_transform_apply(&t, &k);
        }
        // With input (1, 2, 3), mirror then zflip leaves normal z at +3 but zflip then mirror
        // gives -3: the result depends on line order, not only on which keywords appeared.
        const double in[3] = {1, 2, 3};
        float coords[3], normals[3];
        glm_coords_transform(&t, in, coords);
        glm_normals_transform(&t, in, normals);
        const std::string name = c.lines.empty() ? "none" : c.lines.back();
        // Coordinates scale on every axis, and z is also negated under an odd number of zflip
        // lines.
        EXPECT_FLOAT_EQ(coords[0], static_cast<float>(1 * c.scale)) << name;
        EXPECT_FLOAT_EQ(coords[2], static_cast<float>(3 * c.scale * c.z)) << name;
        EXPECT_FLOAT_EQ(normals[0], static_cast<float>(c.nx)) << name;
        EXPECT_FLOAT_EQ(normals[2], static_cast<float>(3 * c.nz)) << name;
    }
}

TEST(GlmBlocks, OpenersAreSubstrings) {
    // Blanks count: without them around '=' the coords opener is not found, and a texcoords line
    // does not open a coords block, although the opener may stand anywhere in the line.
    EXPECT_EQ(glm_block_opens("float a_coords[] = {", glm_block_coords), 1);
    EXPECT_EQ(glm_block_opens("float a_texcoords[] = {", glm_block_coords), 0);
    EXPECT_EQ(glm_block_opens("float a_texcoords[] = {", glm_block_texcoords), 1);
    EXPECT_EQ(glm_block_opens("}; x_normals[] = {", glm_block_normals), 1);
    EXPECT_EQ(glm_block_opens("float a_coords[]={", glm_block_coords), 0);
}
