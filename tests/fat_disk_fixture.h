// A FAT file system of the test's own (an image of 16 MB or the size asked, made by
// mkfs.vfat, mounted through FUSE by fusefat) on a folder, for what a USB stick or a
// vfat image gives: no hard links, no symbolic links, no rename flags. The kernel's own vfat is not needed.
// Mounting needs root, /dev/fuse, mkfs.vfat and fusefat (scripts/setup.sh installs
// them); where any is missing, mounted() is false and why() says what, so the test
// skips. It is unmounted and the folder and the image removed at the end.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

struct fat_disk {
    std::string folder;
    std::string image;
    std::string reason;
    bool is_mounted = false;

    // The image, of `megabytes`, is made beside the folder (`where`.img). `fuse_options`
    // are added to fusefat's "rw+": "attr_timeout=0" has the kernel keep no file
    // attributes, so that each time read is the one on the disk then, not one from up to
    // a second before.
    explicit fat_disk(const std::string& where, int megabytes = 16, const std::string& fuse_options = "")
        : folder(where), image(where + ".img") {
        if (geteuid() != 0) {
            reason = "mounting needs root";
            return;
        }
        if (access("/dev/fuse", R_OK | W_OK) != 0) {
            reason = "no /dev/fuse";
            return;
        }
        const int fd = open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool sized = fd >= 0 && ftruncate(fd, static_cast<off_t>(megabytes) << 20) == 0;
        if (fd >= 0) close(fd);
        mkdir(folder.c_str(), 0755);
        // Clusters of 32 KB: fusefat loses and invents names in a folder whose entries
        // run past its first cluster (with the default 2 KB, a folder of 20 long names
        // renamed in turn gains a ghost entry and then refuses new files), so every
        // folder of the tests stays in one.
        if (!sized || quiet_run({"mkfs.vfat", "-s", "64", image}) != 0) {
            reason = "no FAT image could be made (mkfs.vfat from dosfstools)";
            return;
        }
        // fusefat stays behind as the file system's server once the mount stands.
        const std::string options = fuse_options.empty() ? "rw+" : "rw+," + fuse_options;
        if (quiet_run({"fusefat", "-o", options, image, folder}) != 0 || !fuse_mounted()) {
            reason = "fusefat could not mount the FAT image";
            return;
        }
        is_mounted = true;
    }
    ~fat_disk() {
        // Lazily when a program still has a file open there; the server then ends itself.
        if (is_mounted && umount2(folder.c_str(), 0) != 0) umount2(folder.c_str(), MNT_DETACH);
        rmdir(folder.c_str());
        unlink(image.c_str());
    }
    fat_disk(const fat_disk&) = delete;
    fat_disk& operator=(const fat_disk&) = delete;

    bool mounted() const { return is_mounted; }
    // Why the disk is not mounted, for the skip.
    std::string why() const { return "no FAT disk can be mounted here: " + reason; }

    bool fuse_mounted() const {
        struct statfs info;
        return statfs(folder.c_str(), &info) == 0 && info.f_type == 0x65735546;  // FUSE_SUPER_MAGIC
    }

    // Runs a program found on the command path with its output dropped (fusefat talks
    // about the image); its exit status, or -1 when it did not run.
    static int quiet_run(const std::vector<std::string>& words) {
        std::vector<char*> argv;
        for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        if (posix_spawn_file_actions_init(&actions) != 0) return -1;
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (started != 0) return -1;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};
