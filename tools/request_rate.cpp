// request_rate [--deadline SECONDS] [--pid PID] BIN ACTION...: steers a running engine
// through the command files of its working folder BIN as an outside program does: each
// request is written under BIN/engine.in.tmp and renamed onto BIN/engine.in, and it is
// taken once engine.in is gone. The wait for that sleeps on the folder's inotify events,
// so the steering side takes no processor time from the program it measures.
//
//   send LINE...   hands one request over (the code, then one value a line) and waits
//                  until the engine has taken it
//   put LINE...    hands one request over and returns at once (LA, whose file stays)
//   db COUNT       hands over COUNT DB requests back to back, each as soon as the one
//                  before is taken, checks every answer in engine.out (the distances
//                  differ from one request to the next, so an old answer does not pass)
//                  and prints "COUNT SECONDS REQUESTS_PER_SECOND" for the whole run
//   db-for SECONDS the same for as many requests as are handed over in SECONDS seconds:
//                  the last one is the one under way when they are up, and the time
//                  counted ends with its answer
//
// Every wait ends after SECONDS (60 by default) and as soon as process PID has ended;
// the status is then 1 with the reason on stderr. A wrong answer is status 1 too, and a
// wrong command line status 2.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

struct steering {
    std::string in, tmp, out;
    int watch = -1;
    pid_t pid = 0;
    double deadline_seconds = 60;
};

// A process that no longer exists, or whose end its parent has not yet collected.
bool process_ended(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* file = fopen(path.c_str(), "r");
    if (!file) return true;
    char line[512];
    const bool read = fgets(line, sizeof line, file) != nullptr;
    fclose(file);
    if (!read) return true;
    // "PID (NAME) STATE ...": the name may hold blanks and parentheses, the state follows
    // the last ')'.
    const char* close = strrchr(line, ')');
    return close && close[1] == ' ' && (close[2] == 'Z' || close[2] == 'X');
}

bool name_exists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 || errno != ENOENT;
}

bool request_put(const steering& s, const std::string& text) {
    const int fd = open(s.tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        fprintf(stderr, "request_rate: %s: %s\n", s.tmp.c_str(), strerror(errno));
        return false;
    }
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (close(fd) != 0 || !written) {
        fprintf(stderr, "request_rate: %s could not be written\n", s.tmp.c_str());
        unlink(s.tmp.c_str());
        return false;
    }
    if (rename(s.tmp.c_str(), s.in.c_str()) != 0) {
        fprintf(stderr, "request_rate: rename onto %s: %s\n", s.in.c_str(), strerror(errno));
        return false;
    }
    return true;
}

// Waits until engine.in is gone. The folder is watched before the first request is put,
// so a removal between the put and the first look is not missed.
bool request_taken(const steering& s) {
    const auto deadline = clock_type::now() + std::chrono::duration_cast<clock_type::duration>(
                                                  std::chrono::duration<double>(s.deadline_seconds));
    for (;;) {
        if (!name_exists(s.in)) return true;
        if (s.pid > 0 && process_ended(s.pid)) {
            if (!name_exists(s.in)) return true;
            fprintf(stderr, "request_rate: the program (process %d) ended before it took %s\n", s.pid,
                    s.in.c_str());
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
        if (left <= 0) {
            fprintf(stderr, "request_rate: %s was not taken within %g s\n", s.in.c_str(), s.deadline_seconds);
            return false;
        }
        // The process is looked at again at least every 200 ms.
        pollfd ready = {s.watch, POLLIN, 0};
        const int result = poll(&ready, 1, static_cast<int>(left < 200 ? left : 200));
        if (result > 0) {
            alignas(inotify_event) char events[4096];
            if (read(s.watch, events, sizeof events) < 0 && errno != EINTR && errno != EAGAIN) {
                fprintf(stderr, "request_rate: inotify: %s\n", strerror(errno));
                return false;
            }
        } else if (result < 0 && errno != EINTR) {
            fprintf(stderr, "request_rate: poll: %s\n", strerror(errno));
            return false;
        }
    }
}

std::string file_text(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[256];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

std::string lines_of(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += word + "\n";
    return text;
}

// DB requests until COUNT are done or the time is up: the distance from the origin to
// (3k, 4k, 0) is 5k, k = 1..1000 in turn, all exact in single precision.
int db_run(const steering& s, long count, double limit_seconds) {
    const auto start = clock_type::now();
    const auto end = start + std::chrono::duration_cast<clock_type::duration>(std::chrono::duration<double>(limit_seconds));
    long i = 0;
    for (; i < count && clock_type::now() < end; ++i) {
        const long k = i % 1000 + 1;
        const std::string request =
            lines_of({"DB", "0", "0", "0", std::to_string(3 * k), std::to_string(4 * k), "0"});
        if (!request_put(s, request) || !request_taken(s)) return 1;
        char expected[32];
        snprintf(expected, sizeof expected, "%ld.000000\n", 5 * k);
        const std::string answer = file_text(s.out);
        if (answer != expected) {
            fprintf(stderr, "request_rate: request %ld answered \"%s\" instead of \"%s\"\n", i + 1, answer.c_str(),
                    expected);
            return 1;
        }
    }
    const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    printf("%ld %.6f %.3f\n", i, seconds, seconds > 0 ? static_cast<double>(i) / seconds : 0.0);
    return 0;
}

int usage() {
    fprintf(stderr,
            "usage: request_rate [--deadline SECONDS] [--pid PID] BIN send|put LINE...\n"
            "       request_rate [--deadline SECONDS] [--pid PID] BIN db COUNT|db-for SECONDS\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    steering s;
    int at = 1;
    for (; at + 1 < argc && strncmp(argv[at], "--", 2) == 0; at += 2) {
        if (strcmp(argv[at], "--deadline") == 0) {
            s.deadline_seconds = atof(argv[at + 1]);
        } else if (strcmp(argv[at], "--pid") == 0) {
            s.pid = static_cast<pid_t>(atol(argv[at + 1]));
        } else {
            return usage();
        }
    }
    if (argc - at < 3 || s.deadline_seconds <= 0) return usage();
    const std::string bin = argv[at];
    const std::string action = argv[at + 1];
    const std::vector<std::string> words(argv + at + 2, argv + argc);
    s.in = bin + "/engine.in";
    s.tmp = bin + "/engine.in.tmp";
    s.out = bin + "/engine.out";

    s.watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (s.watch < 0 || inotify_add_watch(s.watch, bin.c_str(), IN_DELETE | IN_MOVED_FROM) < 0) {
        fprintf(stderr, "request_rate: %s cannot be watched: %s\n", bin.c_str(), strerror(errno));
        return 1;
    }
    if (action == "send") return request_put(s, lines_of(words)) && request_taken(s) ? 0 : 1;
    if (action == "put") return request_put(s, lines_of(words)) ? 0 : 1;
    if (action == "db" && words.size() == 1) {
        const long count = atol(words[0].c_str());
        if (count <= 0) return usage();
        return db_run(s, count, 1e9);
    }
    if (action == "db-for" && words.size() == 1) {
        const double seconds = atof(words[0].c_str());
        if (seconds <= 0) return usage();
        return db_run(s, LONG_MAX, seconds);
    }
    return usage();
}
