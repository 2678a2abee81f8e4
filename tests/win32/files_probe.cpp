// files_probe: the data-file and own-file calls of the Windows program, under Wine in a
// folder the Linux test test_win32_e2e prepared. One line a check, "ok NAME" or
// "FAIL NAME: what was seen"; the exit status is the number of failed checks.
//   files-probe.exe checks   in a folder holding "kept" (the text "kept") and the
//                            symbolic links "link", "link-removed", "link-renamed",
//                            "link-stamped", "link-copied" and "link-held" to
//                            ..\outside, a file outside that also holds "kept", and
//                            "link-nowhere", a link to a file that does not exist, the
//                            file "dax" (the text "kept") and "d\x", a link to ..\dax,
//                            and the names of case_and_length_checks
//   files-probe.exe full     in a folder on a disk with no room left (it copies itself
//                            there)
//   files-probe.exe no-inodes
//                            in a folder on a disk without a free inode, holding the
//                            files "plain" and "read-only" (read-only), the link
//                            "link" to ..\outside and "link-read-only" to the
//                            read-only ..\outside-read-only
//   files-probe.exe end-unflushed
//                            writes a text without a line end and ends through
//                            program_exit
//   files-probe.exe fat      in a folder on a FAT disk (no hard links) holding "kept"
//   files-probe.exe fat-paks in bin\ of a tree on a FAT disk whose mount keeps no file
//                            attributes (each time read is the disk's): ..\DATA\engine\gzip.exe,
//                            and in ..\DATA\glm the model "model" and its raw and
//                            gzip .paks "r.glm.pak" and "g.glm.pak"
//   files-probe.exe held-pak in bin\ of a tree holding ..\DATA\engine\gzip.exe, and in
//                            ..\DATA\glm the model "model" and its raw .pak "h.glm.pak"
//   files-probe.exe request-renamed
//                            in a folder holding "engine.in" (the text "request")
// Built into the Windows build beside the program (files-probe.exe).
#include <direct.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/files.h"
#include "platform/win32/name_remove_win32.h"

namespace {

int failures = 0;

void check(const char* name, bool ok, const std::string& seen = "") {
    if (ok)
        printf("ok %s\n", name);
    else
        printf("FAIL %s: %s\n", name, seen.c_str());
    failures += ok ? 0 : 1;
}

std::string contents(const char* path) {
    std::string text;
    FILE* file = fopen(path, "rb");
    if (!file) return "(missing)";
    char buffer[256];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    fclose(file);
    return text;
}

// A file of the engine's own under `name` holding `text`; false when it could not be made.
bool own_file_write(const char* name, const char* text) {
    FILE* file = own_file_create(name);
    if (!file) return false;
    const size_t size = strlen(text);
    const bool written = fwrite(text, 1, size, file) == size;
    return own_file_close(file, size) == 1 && written;
}

const char* const outside = "..\\outside";

// The fresh-name source of the removal while names collide: the first `colliding_names`
// attempts give 0, 1, 2 ..., names the probe has taken beforehand; the next are free.
constexpr unsigned colliding_names = 8;
unsigned long colliding_source(unsigned attempt) { return attempt < colliding_names ? attempt : 0x10000u + attempt; }

// The folder the test made under checks\ whose files' full names run past MAX_PATH:
// "long\" and a name of 230 'b's.
std::string long_folder() { return "long\\" + std::string(230, 'b'); }

// Names of 240 characters in long_folder(), a plain file and a link: near the 255 a
// part may have on the disk.
std::string long_plain() { return std::string(240, 'p'); }
std::string long_link() { return std::string(240, 'l'); }

// Names that differ from another only in their letters' case, and names longer than
// MAX_PATH. The test made: "LOWER" (a file holding "kept") and the link "lower" to it;
// "Cased\x" (holding "kept") and "cased\x", a link to ..\Cased\x; "Asked" (a file);
// "Linked", a link to ..\outside; and in long_folder() "plain", "read-only" (read-only),
// "link" to the file outside, and long_plain() and long_link(), a file and a link to the
// file outside. A link goes as a link whatever the case of the path it leads to, and the
// file there keeps its bytes; a name asked in other letters' case than the disk's still
// goes; a name of any length goes.
void case_and_length_checks() {
    bool ok = name_remove("lower") == 1 && contents("LOWER") == "kept";
    check("a link to a name that differs only in case goes, its file kept", ok,
          "LOWER now \"" + contents("LOWER") + "\"");
    ok = name_remove("cased\\x") == 1 && contents("Cased\\x") == "kept";
    check("a link into a folder that differs only in case goes, its file kept", ok,
          "Cased\\x now \"" + contents("Cased\\x") + "\"");
    // Under Wine a name asked in other case finds the disk's name: after the removal
    // nothing is found under either.
    ok = name_remove("ASKED") == 1 && !name_present("Asked") && name_remove("LINKED") == 1 &&
         !name_present("Linked") && contents(outside) == "kept";
    check("names asked in other letters' case go, a link as a link", ok, "outside now \"" + contents(outside) + "\"");

    const std::string folder = long_folder();
    char full[MAX_PATH * 2];
    const DWORD length = GetCurrentDirectoryA(sizeof full, full);
    const bool long_enough = length > 0 && length + 1 + folder.size() + 1 + strlen("link") >= MAX_PATH;
    check("the long folder's names are longer than MAX_PATH", long_enough,
          std::to_string(length + 1 + folder.size() + 1 + strlen("link")));
    for (const std::string& name : {std::string("plain"), std::string("read-only"), std::string("link"), long_plain(),
                                    long_link()}) {
        const std::string path = folder + "\\" + name;
        // Wine's A calls refuse a path of MAX_PATH characters or more as given
        // (ERROR_FILENAME_EXCED_RANGE), which name_present takes for a name that stands:
        // whether such a name stayed is the test's to see.
        ok = name_remove(path.c_str()) == 1 && (path.size() >= MAX_PATH || !name_present(path.c_str())) &&
             contents(outside) == "kept";
        const std::string shown = name.size() > 16 ? std::to_string(name.size()) + " '" + name[0] + "'s" : name;
        check(("a name longer than MAX_PATH removed: " + shown).c_str(), ok,
              "outside now \"" + contents(outside) + "\"");
    }
    // A link that leads nowhere is no name to remove: it stays.
    check("a link that leads nowhere is not removed", name_remove("link-nowhere") == 0);
}

// Removal by the name and renames that take no name: what stands under a name, and the
// file a link there leads to, stay unless the call is about that very file. Each result
// is taken before what was seen is described.
void names_checks() {
    bool ok = name_remove("link-removed") == 1 && !name_present("link-removed") && contents(outside) == "kept";
    check("a link removed as a name, its file outside kept", ok,
          "link " + std::string(name_present("link-removed") ? "still there" : "gone") + ", outside now \"" +
              contents(outside) + "\"");
    // The file d\x leads to, dax, has a final path that starts with d's: it is not the
    // file under the name all the same.
    ok = name_remove("d\\x") == 1 && !name_present("d\\x") && contents("dax") == "kept";
    check("a link into a name that starts with its folder's goes, its file kept", ok,
          "dax now \"" + contents("dax") + "\"");
    ok = _mkdir("folder") == 0 && name_remove("folder") == 0 && name_present("folder");
    check("a folder is not removed", ok);

    check("own file written", own_file_write("mine", "mine"));
    ok = own_file_rename_new("mine", "kept") == 0 && contents("kept") == "kept" && contents("mine") == "mine";
    check("own file not renamed onto a file", ok, "kept now \"" + contents("kept") + "\"");
    ok = own_file_rename_new("mine", "link-renamed") == 0 && contents("link-renamed") == "kept" &&
         contents(outside) == "kept" && contents("mine") == "mine";
    check("own file not renamed onto a link", ok, "outside now \"" + contents(outside) + "\"");
    ok = own_file_rename_new("mine", "free") == 1 && contents("free") == "mine" && !name_present("mine");
    check("own file renamed onto a free name", ok);
    // The stamp an own file's close gives, read through its handle, is the one its name
    // shows once it is closed: the expansion compares the two before gzip works on it.
    FILE* closing = own_file_create("closed");
    file_stamp at_close = {};
    file_stamp after = {};
    ok = closing && fwrite("closed", 1, 6, closing) == 6 && own_file_close(closing, 6, &at_close) == 1 &&
         file_stamp_of("closed", &after) == 1 && file_stamp_same(at_close, after) && at_close.length == 6;
    check("an own file's stamp at its close is its name's after", ok);

    // Stamps of files of the engine's own; the name then changes hands or is written to.
    file_stamp stamp = {};
    ok = own_file_write("same", "first") && file_stamp_of("same", &stamp) == 1 &&
         file_remove_if_same("same", stamp) == 1 && !name_present("same");
    check("a file removed while it is the one stamped", ok);
    ok = own_file_write("replaced", "first") && file_stamp_of("replaced", &stamp) == 1 &&
         own_file_write("other", "second") && own_file_rename("other", "replaced") == 1 &&
         file_remove_if_same("replaced", stamp) == 0;
    check("a file put under the name since stays", ok && contents("replaced") == "second",
          "replaced now \"" + contents("replaced") + "\"");
    FILE* longer = nullptr;
    ok = own_file_write("changed", "first") && file_stamp_of("changed", &stamp) == 1 &&
         (longer = fopen("changed", "ab")) != nullptr && fputs(" and more", longer) >= 0 && fclose(longer) == 0 &&
         file_remove_if_same("changed", stamp) == 0;
    check("a file written to since stays", ok && contents("changed") == "first and more",
          "changed now \"" + contents("changed") + "\"");
    // A link leads to its file outside, whose stamp is never one of the engine's own; where
    // the stamp is that file's, the link goes as a name.
    ok = own_file_write("stamped", "first") && file_stamp_of("stamped", &stamp) == 1 &&
         file_remove_if_same("link-stamped", stamp) == 0;
    check("a link under the name stays, its file outside kept",
          ok && contents("link-stamped") == "kept" && contents(outside) == "kept",
          "link now \"" + contents("link-stamped") + "\", outside \"" + contents(outside) + "\"");
    ok = file_stamp_of("link-stamped", &stamp) == 1 && file_remove_if_same("link-stamped", stamp) == 1;
    check("a link with its file's stamp removed as a link, the file outside kept",
          ok && !name_present("link-stamped") && contents(outside) == "kept",
          "outside now \"" + contents(outside) + "\"");

    // Under wine a link that leads nowhere looks like a free name, yet nothing takes its
    // place: neither a rename that takes no name nor a new own file.
    ok = own_file_write("stray", "stray") && own_file_rename_new("stray", "link-nowhere") == 0 &&
         contents("stray") == "stray";
    check("own file not renamed onto a link that leads nowhere", ok);
    FILE* over_nowhere = own_file_create("link-nowhere");
    if (over_nowhere) fclose(over_nowhere);
    check("own file not made over a link that leads nowhere", !over_nowhere);

    // A link goes under a fresh file of a new name in its folder, passing over names
    // another program has: here the first eight names the removal makes are taken, one of
    // them held open, and a name asked in other letters' case than the disk's goes the
    // same way. The removals go on all the same, and what stands under those names stays.
    win32_name_remove_fresh_source_set(colliding_source);
    std::vector<std::string> planted;
    for (unsigned attempt = 0; attempt < colliding_names; ++attempt) {
        char name[64];
        snprintf(name, sizeof name, "~%lu-%08x.del", static_cast<unsigned long>(GetCurrentProcessId()), attempt);
        planted.push_back(name);
    }
    ok = own_file_write("held", "mine");
    for (const std::string& name : planted) ok = own_file_write(name.c_str(), "another's") && ok;
    const HANDLE holder = CreateFileA(planted[3].c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ok = ok && holder != INVALID_HANDLE_VALUE && name_remove("link-held") == 1 && !name_present("link-held") &&
         name_remove("HELD") == 1 && !name_present("held");
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
    win32_name_remove_fresh_source_set(nullptr);
    check("names removed while another program has the fresh names the removal tries first", ok,
          "held \"" + contents("held") + "\", link-held \"" + contents("link-held") + "\"");
    bool planted_kept = contents(outside) == "kept";
    for (const std::string& name : planted) planted_kept = contents(name.c_str()) == "another's" && planted_kept;
    check("the names another program has stay", planted_kept);
    for (const std::string& name : planted) name_remove(name.c_str());

    // A read-only file goes through its handle as any plain file: its attribute is
    // cleared through that handle.
    ok = own_file_write("read-only", "mine") && SetFileAttributesA("read-only", FILE_ATTRIBUTE_READONLY) &&
         name_remove("read-only") == 1 && !name_present("read-only");
    check("a read-only file removed", ok);

    case_and_length_checks();

    ok = file_copy("kept", "copy") == 1;
    check("a copy onto a free name", ok && contents("copy") == "kept");
    ok = file_copy("kept", "free") == 0;
    check("no copy onto a file that stands", ok && contents("free") == "mine",
          "free now \"" + contents("free") + "\"");
    ok = file_copy("free", "link-copied") == 0;
    check("no copy onto a link that stands", ok && contents("link-copied") == "kept" && contents(outside) == "kept",
          "outside now \"" + contents(outside) + "\"");
}

void checks() {
    // Only "r" and "rb" open a data file; every other mode is refused before anything
    // opens, so the file keeps its bytes.
    const char* const refused[] = {"w", "wb", "a", "ab", "r+", "rb+", "w+", "wt", "", "rw", "rb "};
    for (const char* mode : refused) {
        data_file file;
        const int opened = data_file_open(&file, "kept", mode);
        data_file_close(&file);
        const std::string now = contents("kept");
        check((std::string("mode refused \"") + mode + "\"").c_str(), opened == 0 && now == "kept",
              "opened " + std::to_string(opened) + ", file now \"" + now + "\"");
    }
    for (const char* mode : {"r", "rb"}) {
        data_file file;
        char bytes[8] = {};
        const int opened = data_file_open(&file, "kept", mode);
        const size_t got = data_file_read(&file, bytes, sizeof bytes);
        data_file_close(&file);
        check((std::string("mode accepted \"") + mode + "\"").c_str(), opened == 1 && got == 4 && memcmp(bytes, "kept", 4) == 0,
              "opened " + std::to_string(opened) + ", read " + std::to_string(got));
    }

    // An own file is made only where nothing stands, a link included.
    for (const char* name : {"kept", "link"}) {
        FILE* file = own_file_create(name);
        if (file) fclose(file);
        check((std::string("own file not made over ") + name).c_str(), !file && contents(name) == "kept",
              std::string(file ? "made" : "not made") + ", now \"" + contents(name) + "\"");
    }
    check("name present", name_present("kept") && name_present("link") && !name_present("missing"));

    // Written whole, it takes the link's place and leaves the file the link points to.
    FILE* own = own_file_create("own");
    const bool written = own && fwrite("new", 1, 3, own) == 3;
    check("own file written whole", written && own_file_close(own, 3) == 1);
    check("own file renamed onto the link", own_file_rename("own", "link") == 1 && contents("link") == "new",
          "link now \"" + contents("link") + "\"");

    names_checks();
}

// On a full disk, a close whose bytes did not reach the file says so, however the C
// runtime reports its flush.
void full(const char* program) {
    FILE* own = own_file_create("own");
    check("own file made on the full disk", own != nullptr);
    if (!own) return;
    const bool buffered = fwrite("answer", 1, 6, own) == 6;
    check("own file on the full disk is not whole", buffered && own_file_close(own, 6) == 0);
    remove("own");
    check("a copy into the full disk fails and leaves nothing", file_copy(program, "copy") == 0 &&
                                                                  !name_present("copy"));
}

// On a disk without a free inode, where the test made "plain", the read-only file
// "read-only", the link "link" to ..\outside and the link "link-read-only" to the
// read-only ..\outside-read-only beforehand: a plain file is removed all the same, a
// read-only one too, since that takes no new file; a link stays as it is, and the file
// it leads to too, its attribute included.
void no_inodes() {
    // The links first: the plain file's removal frees an inode.
    check("a link kept on a disk without a free inode",
          name_remove("link") == 0 && contents("link") == "kept" && contents(outside) == "kept");
    check("a link to a read-only file kept on a disk without a free inode",
          name_remove("link-read-only") == 0 && contents("link-read-only") == "kept" &&
              (GetFileAttributesA("..\\outside-read-only") & FILE_ATTRIBUTE_READONLY) != 0);
    check("a read-only file removed on a disk without a free inode",
          name_remove("read-only") == 1 && !name_present("read-only"));
    check("a plain file removed on a disk without a free inode", name_remove("plain") == 1 && !name_present("plain"));
}

// Text without a line end, then the program's end: it reaches the pipe of the test.
[[noreturn]] void end_unflushed() {
    printf("the last words, without a line end");
    program_exit(0);
}

// The link call of a FAT disk (ERROR_ACCESS_DENIED) while a peer puts a file of its own
// under the name right after the refusal: only the rename's own refusal keeps that file.
int link_refused_as_a_peer_takes_the_name(const char*, const char* to) {
    own_file_write(to, "peer");
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
}

// On a FAT disk, which makes no hard link, the rename onto a free name takes MoveFileEx
// without replacing instead, and still never replaces a name that stands: the file
// "kept", the file an earlier rename put there (which the link itself refuses), or one a
// peer put there after the link's refusal.
void fat() {
    check("own file written on the FAT disk", own_file_write("mine", "mine"));
    const bool refused = !CreateHardLinkA("hard", "mine", nullptr) && !name_present("hard");
    check("the FAT disk makes no hard link", refused, "CreateHardLink's error " + std::to_string(GetLastError()));
    bool ok = own_file_rename_new("mine", "kept") == 0 && contents("kept") == "kept" && contents("mine") == "mine";
    check("own file not renamed onto a file on FAT", ok, "kept now \"" + contents("kept") + "\"");
    ok = own_file_rename_new("mine", "free") == 1 && contents("free") == "mine" && !name_present("mine");
    check("own file renamed onto a free name on FAT", ok, "free now \"" + contents("free") + "\"");
    ok = own_file_write("second", "second") && own_file_rename_new("second", "free") == 0 &&
         contents("free") == "mine" && contents("second") == "second";
    check("own file not renamed onto the name an earlier rename took on FAT", ok,
          "free now \"" + contents("free") + "\"");
    own_file_link_call_set(link_refused_as_a_peer_takes_the_name);
    ok = own_file_write("third", "third") && own_file_rename_new("third", "taken") == 0 &&
         contents("taken") == "peer" && contents("third") == "third";
    own_file_link_call_set(nullptr);
    check("own file not renamed onto a name a peer took after the link's refusal on FAT", ok,
          "taken now \"" + contents("taken") + "\"");
}

// A link refusal (FAT's ERROR_ACCESS_DENIED) that comes once FAT's clock has gone on by
// two of its two-second steps, as on a busy machine: the rename that follows gives the
// file a new time. (fusefat's time of a renamed file may lag the rename by up to a step,
// so one step alone sometimes leaves the time as it was.)
int link_refused_in_a_later_time_step(const char*, const char*) {
    const time_t start = time(nullptr);
    while (time(nullptr) / 2 < start / 2 + 2) Sleep(10);
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
}

// The names in DATA\glm that hold ".~": work files of the expansion.
std::vector<std::string> work_names() {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA("..\\DATA\\glm\\*.~*", &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// Each rename of the expansion's own files comes in a later two-second step than the
// writes before it, so each file has another time under its new name: both .paks still
// expand to the model, no work file is left, and the expanded files, known as the
// program's own by the stamps they have under their names, are deleted at the end.
void fat_paks() {
    const std::string model = contents("..\\DATA\\glm\\model");
    own_file_link_call_set(link_refused_in_a_later_time_step);
    for (const char* name : {"..\\DATA\\glm\\r.glm", "..\\DATA\\glm\\g.glm"}) {
        pak_expand(name);
        check((std::string("expanded after renames in a later time step: ") + name).c_str(),
              contents(name) == model, std::to_string(contents(name).size()) + " bytes");
        const std::vector<std::string> left = work_names();
        check((std::string("no work file left after the expansion of ") + name).c_str(), left.empty(),
              left.empty() ? "" : left.front());
    }
    own_file_link_call_set(nullptr);
    unpacked_files_delete_all();
    check("the expanded files deleted as the program's own",
          !name_present("..\\DATA\\glm\\r.glm") && !name_present("..\\DATA\\glm\\g.glm"));
}

// A raw .pak that a Windows program holds open for writing, with the access and sharing
// a C program's fopen for writing asks: the watched open that the expansion asks before
// it packs a .pak in place sees the writer, so the expansion loads the engine's copy and
// leaves the .pak raw, byte for byte, since its writer may write on at any time. (Wine
// also refuses to replace a file that any handle holds open, so under Wine the outcome
// alone would not show a writer that went unseen.) Once the writer has closed it, a
// later expansion packs it in place.
void held_pak() {
    const char* const name = "..\\DATA\\glm\\h.glm";
    const char* const pak = "..\\DATA\\glm\\h.glm.pak";
    const std::string model = contents("..\\DATA\\glm\\model");
    const HANDLE writer = CreateFileA(pak, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    check("the writer holds the raw .pak", writer != INVALID_HANDLE_VALUE, std::to_string(GetLastError()));
    if (writer == INVALID_HANDLE_VALUE) return;
    data_file watched;
    file_writer_state seen = file_writer_none;
    const int opened = data_file_open_watched(&watched, pak, &seen);
    if (opened) data_file_close(&watched);
    check("the watched open sees the .pak's writer", opened == 0 && seen == file_writer_present,
          "opened " + std::to_string(opened) + ", writer " + std::to_string(seen));
    pak_expand(name);
    check("a .pak held by its writer loads from the copy", contents(name) == model,
          std::to_string(contents(name).size()) + " bytes");
    check("a .pak held by its writer stays raw", contents(pak) == model,
          std::to_string(contents(pak).size()) + " bytes, beginning \"" + contents(pak).substr(0, 2) + "\"");
    CloseHandle(writer);
    unpacked_files_delete_all();
    check("the expanded file deleted", !name_present(name));
    pak_expand(name);
    const std::string packed = contents(pak);
    check("once its writer closed it, the .pak is packed in place", packed.compare(0, 2, "\x1f\x8b") == 0,
          std::to_string(packed.size()) + " bytes");
    check("the packed .pak loads", contents(name) == model, std::to_string(contents(name).size()) + " bytes");
    unpacked_files_delete_all();
}

// engine.in opened as the request is read: a steering program may rename it away while it
// is open, and the read still gives its bytes; no writer gets in under its new name.
void request_renamed() {
    data_file request;
    file_writer_state writer = file_writer_unknown;
    const bool opened = data_file_open_watched(&request, "engine.in", &writer) == 1;
    check("engine.in opened watched", opened && writer == file_writer_none, "writer " + std::to_string(writer));
    if (!opened) return;
    const bool moved = MoveFileA("engine.in", "engine.moved") != 0;
    check("engine.in renamed away while it is open", moved, "error " + std::to_string(GetLastError()));
    const HANDLE other = CreateFileA("engine.moved", GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = GetLastError();
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    check("a writer of the renamed request is refused",
          other == INVALID_HANDLE_VALUE && error == ERROR_SHARING_VIOLATION, "error " + std::to_string(error));
    char bytes[16] = {};
    const size_t got = data_file_read(&request, bytes, sizeof bytes);
    data_file_close(&request);
    check("the renamed request read whole", got == 7 && memcmp(bytes, "request", 7) == 0,
          std::string(bytes, got));
}

}  // namespace

int main(int argc, char** argv) {
    const char* what = argc > 1 ? argv[1] : "";
    if (strcmp(what, "checks") == 0)
        checks();
    else if (strcmp(what, "full") == 0)
        full(argv[0]);
    else if (strcmp(what, "no-inodes") == 0)
        no_inodes();
    else if (strcmp(what, "end-unflushed") == 0)
        end_unflushed();
    else if (strcmp(what, "fat") == 0)
        fat();
    else if (strcmp(what, "fat-paks") == 0)
        fat_paks();
    else if (strcmp(what, "held-pak") == 0)
        held_pak();
    else if (strcmp(what, "request-renamed") == 0)
        request_renamed();
    else
        check("usage: files-probe.exe checks|full|no-inodes|end-unflushed|fat|fat-paks|held-pak|request-renamed",
              false);
    return failures;
}
