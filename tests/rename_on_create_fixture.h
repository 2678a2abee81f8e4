// Another program that renames a file of its own onto a name at the very moment this
// process creates a file under it: a fanotify listener on the folder holds the open that
// creates the file (an open by this process that finds it empty) until the rename is
// done, so the step falls between the creation and whatever the creator does next, as
// a program watching the folder would take it at its luckiest. Opens by other processes
// (gzip) and later ones go on untouched. fanotify's permission events need root and a
// kernel built with them: watching() is false where they cannot be had.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

struct rename_on_create {
    // When `folder`/`name` is created, `stranger` (a file in `folder`) is renamed onto it.
    rename_on_create(const std::string& folder, const std::string& name, const std::string& stranger)
        : stranger(folder + "/" + stranger) {
        char real[PATH_MAX];
        if (!realpath(folder.c_str(), real) || pipe2(stop, O_CLOEXEC) != 0) return;
        target = std::string(real) + "/" + name;
        fd = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        if (fanotify_mark(fd, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, real) != 0) {
            close(fd);
            fd = -1;
            return;
        }
        thread = std::thread([this] { listen(); });
    }
    ~rename_on_create() {
        if (thread.joinable()) {
            static_cast<void>(write(stop[1], "x", 1) == 1);
            thread.join();
        }
        // Closing the group lets any open it still holds go on.
        if (fd >= 0) close(fd);
        for (int end : stop)
            if (end >= 0) close(end);
    }
    rename_on_create(const rename_on_create&) = delete;
    rename_on_create& operator=(const rename_on_create&) = delete;

    bool watching() const { return fd >= 0; }
    // Whether the rename was made.
    bool taken() const { return renamed; }

  private:
    void listen() {
        for (;;) {
            pollfd ends[2] = {{fd, POLLIN, 0}, {stop[0], POLLIN, 0}};
            if (poll(ends, 2, -1) < 0) continue;
            if (ends[1].revents) return;
            alignas(fanotify_event_metadata) char buffer[4096];
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0) continue;
            ssize_t left = got;
            for (auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer); FAN_EVENT_OK(event, left);
                 event = FAN_EVENT_NEXT(event, left)) {
                if (event->fd < 0) continue;
                if (!renamed && event->pid == getpid() && created(event->fd))
                    renamed = rename(stranger.c_str(), target.c_str()) == 0;
                const fanotify_response allow = {event->fd, FAN_ALLOW};
                static_cast<void>(write(fd, &allow, sizeof allow) == static_cast<ssize_t>(sizeof allow));
                close(event->fd);
            }
        }
    }
    // The opened file is the target, still empty: the open that creates it.
    bool created(int opened) const {
        char path[PATH_MAX];
        const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(opened)).c_str(), path, sizeof path - 1);
        struct stat info;
        return n > 0 && std::string(path, static_cast<size_t>(n)) == target && fstat(opened, &info) == 0 &&
               info.st_size == 0;
    }

    std::string stranger;
    std::string target;
    int fd = -1;
    int stop[2] = {-1, -1};
    std::atomic<bool> renamed{false};
    std::thread thread;
};
