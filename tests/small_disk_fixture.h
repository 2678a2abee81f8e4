// A small file system of the test's own (tmpfs, 256 kB) mounted on a folder, that the
// test can fill to the last byte and empty again. Mounting needs root; where it cannot be
// done, mounted() is false and the test skips. It is unmounted (lazily, so a program
// that still has a file open there cannot keep it) and the folder removed at the end.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct small_disk {
    std::string folder;
    bool is_mounted = false;

    // `options` are tmpfs's: "nr_inodes=64" also bounds the files it can hold.
    explicit small_disk(const std::string& where, const std::string& options = "size=256k") : folder(where) {
        mkdir(folder.c_str(), 0755);
        is_mounted = mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~small_disk() {
        if (is_mounted) umount2(folder.c_str(), MNT_DETACH);
        rmdir(folder.c_str());
    }
    small_disk(const small_disk&) = delete;
    small_disk& operator=(const small_disk&) = delete;

    bool mounted() const { return is_mounted; }
    std::string filler() const { return folder + "/filler"; }

    // Writes the filler until no byte more fits; true when the disk is then full.
    bool fill() const {
        const int fd = open(filler().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        const std::vector<char> block(4096, 'f');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        // The last page may have taken part of a block: fill it byte by byte.
        while (write(fd, "f", 1) == 1) {
        }
        const bool full = errno == ENOSPC;
        close(fd);
        return full;
    }
    bool make_room() const { return unlink(filler().c_str()) == 0; }

    // Makes empty files (inode-1, inode-2, ...) until no inode is left; the count made,
    // or -1 when the disk still had inodes when a file could not be made.
    int fill_inodes() const {
        for (int made = 0;; ++made) {
            const std::string name = folder + "/inode-" + std::to_string(made + 1);
            const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) return errno == ENOSPC ? made : -1;
            close(fd);
        }
    }
    // Frees `count` of the inodes fill_inodes took, of the `made` it made.
    bool free_inodes(int made, int count) const {
        for (int k = 0; k < count; ++k)
            if (unlink((folder + "/inode-" + std::to_string(made - k)).c_str()) != 0) return false;
        return true;
    }
    // tmpfs gives room in whole pages: the pages `bytes` take there.
    static uint64_t pages(uint64_t bytes) {
        const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
        return (bytes + page - 1) / page;
    }
    // Fills the disk, then frees `count` pages of the filler again; true when exactly that
    // much room is left. The filler ends on a page (fill writes its last page full), so
    // cutting whole pages off its end frees them.
    bool leave_pages_free(uint64_t count) const {
        const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
        struct stat info;
        struct statvfs room;
        return fill() && stat(filler().c_str(), &info) == 0 &&
               static_cast<uint64_t>(info.st_size) >= count * page &&
               truncate(filler().c_str(), static_cast<off_t>(info.st_size - count * page)) == 0 &&
               statvfs(folder.c_str(), &room) == 0 && room.f_bavail * room.f_frsize == count * page;
    }
};
