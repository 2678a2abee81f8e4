// Entries of a test's data tree that are not regular files: named pipes, a bound local
// socket, folders and links to devices, and the devices of this machine that a data name
// could reach. A pipe is made with its write end held open by the test and two bytes
// waiting in it, so that opening it by mistake does not block: the mistake shows as a
// file that opened (a reader that went on would still wait once the two bytes are read).
// A lone pipe has no writer: opening it for reading at all would wait for good.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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
