// Start of a processor-specific build of the engine and the driver-settings helper.
// Every build ships with the switch off, so the program always goes on as the build that
// was started. Programs are started from an argument vector through program_run of
// core/files.h, never through a shell. The Windows program adds the registry's
// processor name to the CPU text.
#include "core/cpu_dispatch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include "core/console.h"
#include "core/files.h"

#ifdef _WIN32
#include "platform/win32/display_services.h"
#endif

const uint8_t cpu_dispatch_off = 1;
char cpu_name[cpu_text_size];

const cpu_build_entry cpu_build_table[cpu_build_count] = {
    {"engine_Athlon64.exe", "x86_ATHLON64"}, {"engine_3dnow.exe", "x86_3dnow!"},
    {"engine_3dnow.exe", "x86_k6_3dnow!"},   {"engine_core2duo.exe", "x86_C2D_64"},
    {"engine_SSE2.exe", "x86_P4SSE2"},       {"engine_SSE.exe", "x86_SSE"},
    {"engine_MMX.exe", "x86_MMX"},           {"engine_3dnow.exe", "x86_Cyr_3dnow!"},
};

namespace {

enum : unsigned {
    flag_amd = 1u << 0,
    flag_athlon = 1u << 1,
    flag_64 = 1u << 2,
    flag_3dnow = 1u << 3,
    flag_core2 = 1u << 4,
    flag_sse2 = 1u << 5,
    flag_sse = 1u << 6,
    flag_mmx = 1u << 7,
};

// Each word found (case-sensitive) sets its flags; words only add flags.
struct cpu_word {
    const char* word;
    unsigned flags;
};

constexpr unsigned athlon_family = flag_athlon | flag_3dnow;
constexpr unsigned athlon64_family = flag_athlon | flag_64 | flag_3dnow;
constexpr unsigned core2_family = flag_core2 | flag_sse2 | flag_64;

constexpr cpu_word cpu_words[] = {
    {"AMD", flag_amd}, {"AuthenticAMD", flag_amd},
    {"Athlon", athlon_family}, {"ATHLON", athlon_family},
    {"3dnow!", flag_3dnow}, {"3dnow", flag_3dnow},
    {"Athlon64", athlon64_family}, {"A64", athlon64_family},
    {"Athlon 64", athlon64_family}, {"ATHLON 64", athlon64_family},
    {"X2", athlon64_family}, {"X 2", athlon64_family},
    {"X-2", athlon64_family}, {"X/2", athlon64_family},
    {"Barton", athlon_family}, {"BARTON", athlon_family},
    {"Thunderbird", athlon_family}, {"THUNDERBIRD", athlon_family},
    {"64", flag_64},
    {"Geode", athlon64_family}, {"GEODE", athlon64_family},
    {"um IV", flag_sse}, {"um III", flag_sse},
    {"ium 2", flag_mmx}, {"um II", flag_mmx},
    {"ium 3", flag_sse}, {"ium 4", flag_sse},
    {"ium D", flag_sse2 | flag_64}, {"ium2", flag_mmx},
    {"ium3", flag_sse}, {"ium4", flag_sse},
    {"iumD", flag_sse2 | flag_64},
    {"Core2", core2_family}, {"Core2Duo", core2_family}, {"Core2Quad", core2_family},
    {"Core3", core2_family}, {"Core4", core2_family}, {"l Cor", core2_family},
    {"Conroe", core2_family}, {"Allendale", core2_family}, {"Wolfdale", core2_family},
    {"Penryn", core2_family}, {"Merom", core2_family}, {"Woodcrest", core2_family},
    {"Yorkfield", core2_family},
    {"MMX", flag_mmx}, {"mmx", flag_mmx}, {"um MMX", flag_mmx}, {"um mmx", flag_mmx},
    {"um Pro", flag_mmx}, {"um PRO", flag_mmx}, {"Klamath", flag_mmx},
    {"Deschutes", flag_mmx}, {"Covington", flag_mmx}, {"Xeon", flag_mmx},
    {"Mendocino", flag_mmx}, {"Celeron", flag_mmx},
    {"Katmai", flag_sse},
    {"K6", flag_3dnow}, {"K6-2", flag_3dnow}, {"K6/2", flag_3dnow}, {"Chomper", flag_3dnow},
    {"er Exte", flag_3dnow}, {"Sharptooth", flag_3dnow},
    {"Argon", athlon_family},
    {"Cyrix III", flag_mmx}, {"CyrixIII", flag_mmx}, {"Cyrix 3", flag_mmx}, {"Cyrix3", flag_mmx},
    {"Joshua", flag_mmx}, {"Samuel", flag_mmx}, {"GenuineTMx86", flag_mmx}, {"TMx86", flag_mmx},
    {"Transmeta", flag_mmx}, {"Crusoe", flag_mmx},
};

void start_line_write(const char* tag) {
    char text[160];
    snprintf(text, sizeof text, "A grafikus motor elindult (CPU: %s), beállítások alkalmazása...", tag);
    console_prefix("e_Int: ");
    console_write_cp852(text);
    console_write("\n");
}

}  // namespace

void cpu_text_compose(const char* vendor, const char* brand, char* out) {
    char vendor_text[13], brand_text[49];
    memcpy(vendor_text, vendor, 12);
    vendor_text[12] = 0;
    memcpy(brand_text, brand, 48);
    brand_text[48] = 0;
    snprintf(out, cpu_text_size, "%s %s", vendor_text, brand_text);
    for (char* c = out; *c; ++c) {
        const unsigned char code = static_cast<unsigned char>(*c);
        if (code >= 1 && code <= 29) *c = ' ';
    }
}

void cpu_brand_string(char* out) {
    char vendor[12] = {};
    char brand[48] = {};
#if defined(__i386__) || defined(__x86_64__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d)) {
        memcpy(vendor, &b, 4);
        memcpy(vendor + 4, &d, 4);
        memcpy(vendor + 8, &c, 4);
    }
    if (__get_cpuid_max(0x80000000u, nullptr) >= 0x80000004u) {
        for (unsigned leaf = 0; leaf < 3; ++leaf) {
            unsigned r[4] = {};
            __get_cpuid(0x80000002u + leaf, &r[0], &r[1], &r[2], &r[3]);
            memcpy(brand + 16 * leaf, r, 16);
        }
    }
#endif
    cpu_text_compose(vendor, brand, out);
}

cpu_class_flags cpu_class_of(const char* text) {
    unsigned flags = 0;
    for (const auto& w : cpu_words)
        if (strstr(text, w.word)) flags |= w.flags;
    cpu_class_flags out;
    out.amd = (flags & flag_amd) ? 1 : 0;
    out.athlon = (flags & flag_athlon) ? 1 : 0;
    out.bit64 = (flags & flag_64) ? 1 : 0;
    out.three_dnow = (flags & flag_3dnow) ? 1 : 0;
    out.core2 = (flags & flag_core2) ? 1 : 0;
    out.sse2 = (flags & flag_sse2) ? 1 : 0;
    out.sse = (flags & flag_sse) ? 1 : 0;
    out.mmx = (flags & flag_mmx) ? 1 : 0;
    return out;
}

int cpu_build_choose(const cpu_class_flags& flags, bool (*present)(const char* file)) {
    if (flags.amd) {
        int kind = -1;
        if (flags.athlon && flags.bit64)
            kind = cpu_build_athlon64;
        else if (flags.athlon)
            kind = cpu_build_athlon;
        else if (flags.three_dnow)
            kind = cpu_build_k6;
        // A missing file keeps the current build; no other file is tried.
        return kind >= 0 && present(cpu_build_table[kind].file) ? kind : -1;
    }
    // From the first family named, each missing file steps down to the next family: a
    // processor of a later family runs the builds of the earlier ones too.
    const uint8_t named[] = {flags.core2, flags.sse2, flags.sse, flags.mmx};
    const int kinds[] = {cpu_build_core2, cpu_build_sse2, cpu_build_sse, cpu_build_mmx};
    bool stepping = false;
    for (int k = 0; k < 4; ++k) {
        stepping = stepping || named[k];
        if (stepping && present(cpu_build_table[kinds[k]].file)) return kinds[k];
    }
    if (flags.three_dnow && present(cpu_build_table[cpu_build_cyrix].file)) return cpu_build_cyrix;
    return -1;
}

bool cpu_build_file_present(const char* file) { return file_exists(file) != 0; }

int cpu_build_start(const char* file) {
    // The file from the working folder, as the probe found it: CreateProcess looks there
    // for a bare name, posix_spawnp would search the command path for it.
    char path[256];
    snprintf(path, sizeof path, "%s%s", platform_native == platform_windows ? "" : "./", file);
    const char* const argv[] = {path, "CHAIN", nullptr};
    return program_run(argv) < 0 ? 1 : 0;
}

void cpu_text_append(char* text, const char* addition) {
    if (!text || !addition) return;
    const size_t used = strnlen(text, cpu_text_size - 1);
    text[used] = 0;
    snprintf(text + used, cpu_text_size - used, "%s", addition);
}

void cpu_dispatch_from_text(const char* text) {
    const int kind = cpu_build_choose(cpu_class_of(text), cpu_build_file_present);
    if (kind < 0) return;
    start_line_write(cpu_build_table[kind].tag);
    // A build that cannot be started leaves the current one running.
    if (cpu_build_start(cpu_build_table[kind].file) != 0) return;
    program_exit(0);
}

void cpu_dispatch_run() {
    if (cpu_dispatch_off) return;
    char text[cpu_text_size];
    cpu_brand_string(text);
#ifdef _WIN32
    // The registry's processor name can name a family that the CPUID text leaves out.
    char name[256];
    win32::processor_name_read(name, sizeof name);
    cpu_text_append(text, name);
#endif
    memcpy(cpu_name, text, sizeof cpu_name);
    cpu_dispatch_from_text(text);
}

void truform_helper_run() {
    char path[64];
    snprintf(path, sizeof path, "%sTruformTurnOn.exe",
             data_folder_prefix(platform_native, data_folder_config));
    if (!file_exists(path)) return;
    const char* const argv[] = {path, nullptr};
    program_run(argv);
}
