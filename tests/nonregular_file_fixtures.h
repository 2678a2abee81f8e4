// Entries of a test's data tree that are not regular files: named pipes, a bound local
// socket, folders and links to devices, and the devices of this machine that a data name
// could reach. A pipe is made with its write end held open by the test and two bytes
// waiting in it, so that opening it by mistake does not block: the mistake shows as a
// file that opened (a reader that went on would still wait once the two bytes are read).
// A lone pipe has no writer: opening it for reading at all would wait for good.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <string>
#include <vector>

struct nonregular_files {
    std::vector<int> held;

    nonregular_files() = default;
    nonregular_files(const nonregular_files&) = delete;
    nonregular_files& operator=(const nonregular_files&) = delete;
    ~nonregular_files() {
        for (int fd : held) close(fd);
    }

    bool pipe(const std::string& path) {
        if (mkfifo(path.c_str(), 0644) != 0) return false;
        const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        held.push_back(fd);
        return write(fd, "ab", 2) == 2;
    }

    static bool lone_pipe(const std::string& path) { return mkfifo(path.c_str(), 0644) == 0; }

    bool socket(const std::string& path) {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) return false;
        snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        held.push_back(fd);
        return bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }

    static bool folder(const std::string& path) { return mkdir(path.c_str(), 0755) == 0; }
    static bool link(const std::string& path, const std::string& target) {
        return symlink(target.c_str(), path.c_str()) == 0;
    }
};

// /dev/null, /dev/zero, /dev/urandom and /dev/tty, and the first serial port where this
// machine has one: a read of it waits for a line that never comes.
inline std::vector<std::string> device_paths() {
    std::vector<std::string> devices = {"/dev/null", "/dev/zero", "/dev/urandom", "/dev/tty"};
    struct stat info;
    if (stat("/dev/ttyS0", &info) == 0 && S_ISCHR(info.st_mode)) devices.push_back("/dev/ttyS0");
    return devices;
}

// Whether this process may open the kernel log, /proc/kmsg (as root it may). A read of
// it waits for the next message and takes it from the log: it is opened without a read
// and closed at once.
inline bool kernel_log_openable() {
    const int fd = open("/proc/kmsg", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// A kernel file that holds `bytes` and yet reports a length of 0, as /proc files do:
// /proc/<pid>/environ of a child (cat, waiting on a pipe of ours) whose environment
// strings are the bytes split at their NULs, so that the file reads back as the bytes
// with one NUL after them. A reader that goes by the length reads nothing of it.
struct kernel_file {
    pid_t pid = -1;
    int feed = -1;  // cat's standard input; closing it ends cat
    std::string path;

    explicit kernel_file(const std::string& bytes) {
        std::vector<std::string> strings(1);
        for (char c : bytes) {
            if (c == 0)
                strings.emplace_back();
            else
                strings.back() += c;
        }
        std::vector<char*> environment;
        for (std::string& text : strings) environment.push_back(&text[0]);
        environment.push_back(nullptr);
        // cat reads `ends` and writes `echo`; the ends it gets are inherited as they are,
        // also where one is already descriptor 0 or 1.
        int ends[2], echo[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        feed = ends[1];
        if (::pipe2(echo, O_CLOEXEC) != 0) {
            close(ends[0]);
            return;
        }
        fcntl(ends[0], F_SETFD, 0);
        fcntl(echo[1], F_SETFD, 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
        posix_spawn_file_actions_adddup2(&actions, echo[1], 1);
        char cat[] = "/bin/cat";
        char* const argv[] = {cat, nullptr};
        const int started = posix_spawn(&pid, cat, &actions, nullptr, argv, environment.data());
        posix_spawn_file_actions_destroy(&actions);
        close(ends[0]);
        close(echo[1]);
        // posix_spawn may return while the child is still in its exec: once cat has
        // echoed a byte, its environment is in place.
        char byte = 0;
        const bool echoed = started == 0 && write(feed, "x", 1) == 1 && read(echo[0], &byte, 1) == 1;
        close(echo[0]);
        if (started != 0) pid = -1;
        if (!echoed) return;
        path = "/proc/" + std::to_string(pid) + "/environ";
    }
    kernel_file(const kernel_file&) = delete;
    kernel_file& operator=(const kernel_file&) = delete;
    ~kernel_file() {
        if (feed >= 0) close(feed);
        int status = 0;
        if (pid > 0) waitpid(pid, &status, 0);
    }
};

// A child process that keeps lengthening a file, as a program still writing it does:
// once told to, it grows the file by 4 KiB at a time without end, far faster than any
// reader can follow. The new bytes are zeros that take no disk space, so however long
// it runs it fills no disk. A reader that goes to the end of the file never gets there.
struct file_writer {
    pid_t pid = -1;
    int control = -1;  // a byte here starts the growth; closing it ends the writer

    bool start(const std::string& path) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return false;
        pid = fork();
        if (pid == 0) {
            close(ends[1]);
            const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
            char byte = 0;
            if (fd < 0 || read(ends[0], &byte, 1) != 1) _exit(1);
            off_t size = lseek(fd, 0, SEEK_END);
            while (size >= 0 && ftruncate(fd, size + 4096) == 0) size += 4096;
            // As long as the file system allows: then it waits to be ended.
            while (read(ends[0], &byte, 1) > 0) {
            }
            _exit(0);
        }
        close(ends[0]);
        control = ends[1];
        return pid > 0;
    }
    bool grow() const { return write(control, "g", 1) == 1; }
    bool running() const {
        int status = 0;
        return pid > 0 && waitpid(pid, &status, WNOHANG) == 0;
    }

    file_writer() = default;
    file_writer(const file_writer&) = delete;
    file_writer& operator=(const file_writer&) = delete;
    ~file_writer() {
        if (control >= 0) close(control);
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
    }
};
