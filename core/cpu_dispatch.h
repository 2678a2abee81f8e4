// Start of a processor-specific build of the engine, chosen from the processor's CPUID
// text, and the launcher of the driver-settings helper. Switched off in every build.
#pragma once

#include <cstdint>

extern const uint8_t cpu_dispatch_off;

constexpr int cpu_text_size = 1024;
extern char cpu_name[cpu_text_size];  // the text of the last dispatch; nothing reads it

// Returns only when nothing was started (always, while the switch is off).
void cpu_dispatch_run();

// The vendor word and the brand text from CPUID, as one text bounded to 1024 bytes,
// with every character of code 1..29 turned into a blank.
void cpu_brand_string(char* out);
// The same text from the raw words: 12 vendor bytes and 48 brand bytes (may be unset).
void cpu_text_compose(const char* vendor, const char* brand, char* out);
// Appends text to a CPU text, as much as its 1024 bytes hold (the Windows program adds
// the registry's processor name this way).
void cpu_text_append(char* text, const char* addition);

// Processor families as the CPU text names them.
struct cpu_class_flags {
    uint8_t amd;
    uint8_t athlon;
    uint8_t bit64;
    uint8_t three_dnow;
    uint8_t core2;
    uint8_t sse2;
    uint8_t sse;
    uint8_t mmx;
};
cpu_class_flags cpu_class_of(const char* text);

// The build files in the order they are tried, and the tag of their start line.
struct cpu_build_entry {
    const char* file;
    const char* tag;
};
constexpr int cpu_build_count = 8;
enum cpu_build_kind {
    cpu_build_athlon64 = 0,
    cpu_build_athlon = 1,
    cpu_build_k6 = 2,
    cpu_build_core2 = 3,
    cpu_build_sse2 = 4,
    cpu_build_sse = 5,
    cpu_build_mmx = 6,
    cpu_build_cyrix = 7,
};
extern const cpu_build_entry cpu_build_table[cpu_build_count];

// The build to start for these flags, asking `present` whether a build file is there:
// an index of cpu_build_table, or -1 to go on as the current build.
int cpu_build_choose(const cpu_class_flags& flags, bool (*present)(const char* file));
// The file opens for reading in the working folder.
bool cpu_build_file_present(const char* file);
// Steps 3 and 4 of the dispatch for a CPU text: ends the process (status 0) after the
// chosen build has run; returns when nothing was started.
void cpu_dispatch_from_text(const char* text);
// Runs ./file with the one word CHAIN through program_run and waits for it. 0 when it
// ran, 1 when it could not be started (or, as program_run reads it, ended by a signal).
// No shell is involved.
int cpu_build_start(const char* file);

// Runs ../DATA/config/TruformTurnOn.exe (..\DATA\config\ on Windows) and waits for
// it, when that file can be opened.
void truform_helper_run();
