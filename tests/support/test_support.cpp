// Shared fixtures of the tests: temporary data tree, engine child process, GL context.
#include "support/test_support.h"

// gtest before Xlib, whose macros (None, Bool) gtest uses as names.
#include <gtest/gtest.h>

#include "core/engine_state.h"
#include "core/files.h"
// clang-format off
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// clang-format on
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

temp_tree::temp_tree() {
    char pattern[] = "/tmp/engine-test-XXXXXX";
    // mkdtemp replaces the six X's in `pattern` with a unique suffix and creates that folder. When
    // it fails it returns null, and the fixed fallback name is used instead.
    const char* made = mkdtemp(pattern);
    root = made ? made : "/tmp/engine-test-fallback";
    // create_directories also makes every missing folder above, so the fallback root itself is
    // created here too.
    fs::create_directories(root + "/DATA");
    fs::create_directories(root + "/INFO");
    fs::create_directories(root + "/bin");
}

temp_tree::~temp_tree() {
    // The error_code overload of remove_all reports a failure to delete instead of throwing it out
    // of the destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

void temp_tree::write(const std::string& relative, const std::string& bytes) const {
    // `relative` may hold subfolders, as "DATA/a/b.tga". Its missing parents are made first, and
    // an existing file is truncated and rewritten in binary mode.
    const fs::path target = fs::path(root) / relative;
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary);
    out << bytes;
}

bool temp_tree::exists(const std::string& relative) const { return fs::exists(fs::path(root) / relative); }

std::string file_read(const std::string& path) {
    // A file that cannot be opened gives an empty string: its unopened buffer yields no bytes.
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

bool name_there(const std::string& path) {
    struct stat info;
    // lstat rather than stat: a symbolic link counts by itself, even when its target is gone.
    return lstat(path.c_str(), &info) == 0;
}

std::string command_output(const std::string& command) {
    std::string out;
    // popen failure gives an empty string. The command's exit status is read by pclose and
    // dropped, so only its output tells the caller anything.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    // One static 64 KiB buffer serves every call. Output is read block by block until fread gives
    // 0 at the end of the stream.
    static char block[65536];
    for (size_t got; (got = fread(block, 1, sizeof block, pipe)) > 0;) out.append(block, got);
    pclose(pipe);
    return out;
}

std::vector<std::string> work_files_under(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code failed;
    // The error_code overload makes a missing folder an empty list rather than an exception. Any
    // name containing ".~" matches, as "a.tga.~123" or "a.tga.~123.gz".
    for (const auto& entry : fs::recursive_directory_iterator(folder, failed))
        if (entry.path().filename().string().find(".~") != std::string::npos) found.push_back(entry.path().string());
    return found;
}

void unpacked_list_add(const std::string& path) {
    file_stamp stamp{};
    // A missing file records a non-fatal failure. The entry is still appended, with the zero stamp
    // from the initialiser.
    EXPECT_EQ(file_stamp_of(path.c_str(), &stamp), 1) << path;
    unpacked_list_append(path.c_str(), stamp);
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    // The search resumes one character past each match, so overlapping matches count: "aa" in
    // "aaa" gives 2. An empty `part` counts text.size() + 1 times.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code failed;
    // directory_iterator gives names in no set order, which is why names_sorted exists for
    // comparisons.
    for (const auto& entry : std::filesystem::directory_iterator(folder, failed))
        names.push_back(entry.path().filename().string());
    return names;
}

std::vector<std::string> names_sorted(const std::string& folder) {
    std::vector<std::string> names = names_in(folder);
    std::sort(names.begin(), names.end());
    return names;
}

unsigned long long bytes_added(const std::string& folder, const std::vector<std::string>& before) {
    unsigned long long added = 0;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(folder, failed)) {
        const std::string name = entry.path().filename().string();
        // Only names absent from `before` count, so a file rewritten under an old name adds
        // nothing. Example: before {"a"}, folder holds a (5 bytes) and b (7 bytes): the result is
        // 7.
        if (std::find(before.begin(), before.end(), name) == before.end() && entry.is_regular_file(failed))
            added += entry.file_size(failed);
    }
    return added;
}

working_directory::working_directory(const std::string& dir) {
    // The old folder is saved before the change. If `dir` does not exist, current_path throws, the
    // object is never made, and no restore runs.
    previous = fs::current_path().string();
    fs::current_path(dir);
}

working_directory::~working_directory() { fs::current_path(previous); }

bool engine_process::start(const std::string& dir, const std::vector<std::string>& words,
                           const std::string& binary) {
    int fds[2];
    // Close-on-exec: no other child of the test holds this pipe open.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    // An empty `binary` selects ENGINE_BINARY. execv below does no PATH search, so the program
    // must be given as a path.
    const std::string program = binary.empty() ? std::string(ENGINE_BINARY) : binary;
    // The test's pid is taken before fork so the child can tell whether its parent was gone before
    // the death signal was set.
    const pid_t parent = getpid();
    pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // A test that dies (a failed assertion's exit, CTest's timeout) takes the engine
        // with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent ended between fork and prctl, PR_SET_PDEATHSIG would never fire, so the
        // child quits at once.
        if (getppid() != parent) _exit(127);
        // Only standard output goes to the pipe; standard error stays the test's. The duplicate on
        // fd 1 has no close-on-exec flag, so the engine keeps it across execv.
        dup2(fds[1], 1);
        // Failures here and after execv both give exit status 127, which wait_exit reports as
        // "exit status 127".
        if (chdir(dir.c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent drops its copy of the write end. The read end then sees end of file once every
    // process holding the engine's standard output has closed it.
    close(fds[1]);
    out_fd = fds[0];
    return true;
}

int engine_wait_seconds() {
    const char* value = std::getenv("ENGINE_TEST_WAIT_SECONDS");
    // atoi gives 0 for text that is not a number, so "abc", "0" and "-5" all fall back to 240
    // seconds, while "30" gives 30.
    const int seconds = value ? std::atoi(value) : 0;
    return seconds > 0 ? seconds : 240;
}

std::string output_last_lines(const std::string& output, int count) {
    size_t at = output.size();
    // A transcript that ends with its line end: that end closes the last line.
    if (at > 0 && output[at - 1] == '\n') --at;
    for (int lines = 0; at > 0; --at) {
        if (output[at - 1] == '\n' && ++lines == count) break;
    }
    return output.substr(at);
}

namespace {

using wait_clock = std::chrono::steady_clock;

// The end of one wait, from its start.
wait_clock::time_point wait_deadline() { return wait_clock::now() + std::chrono::seconds(engine_wait_seconds()); }

// Milliseconds left until `deadline` for poll(), 0 once it has passed.
int wait_milliseconds_left(wait_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - wait_clock::now()).count();
    // The value is capped at 60000 ms so it always fits poll's int even for a huge
    // ENGINE_TEST_WAIT_SECONDS. With 90 s left, the first poll waits 60000 ms and the next 30000
    // ms.
    return left > 0 ? static_cast<int>(left < 60000 ? left : 60000) : 0;
}

// "Suite.Case" of the case under way.
std::string running_case_name() {
    // current_test_info is null when no case is running, for instance during a global set-up.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return test ? std::string(test->test_suite_name()) + "." + test->name() : "(no test)";
}

// Fails the running case by its name with the end of the console, and ends the program:
// what it has not done by now it will not do, and the case's next waits end with it.
void wait_expired(engine_process* engine, const std::string& what) {
    // ADD_FAILURE is non-fatal, so the calling wait still returns its own false or -1.
    ADD_FAILURE() << running_case_name() << ": " << what << " within " << engine_wait_seconds()
                  << " s; the program is ended. Its last console lines:\n"
                  << output_last_lines(engine->output, 20);
    engine->kill_now();
    if (engine->out_fd >= 0) close(engine->out_fd);
    // With out_fd at -1, every later wait on this engine returns at once: each one checks out_fd
    // first.
    engine->out_fd = -1;
}

// Appends what one read gives; closes the pipe at its end.
void output_read(engine_process* engine) {
    char buffer[4096];
    const ssize_t n = read(engine->out_fd, buffer, sizeof buffer);
    if (n > 0) {
        engine->output.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
        close(engine->out_fd);
        engine->out_fd = -1;
    }
}

// Waits for output or for `extra` (another descriptor, or -1) until the deadline; reads
// what output came. 1 when either came, 0 at the deadline.
int output_or_event(engine_process* engine, int extra, wait_clock::time_point deadline, bool* extra_ready) {
    for (;;) {
        // Looked at before the poll: a program that never stops writing must not hold
        // the wait open past its deadline.
        const int timeout = wait_milliseconds_left(deadline);
        if (timeout == 0) return 0;
        pollfd p[2] = {{engine->out_fd, POLLIN, 0}, {extra, POLLIN, 0}};
        // poll ignores a negative descriptor, but the count also leaves the second slot out when
        // there is no extra descriptor.
        const int ready = poll(p, extra >= 0 ? 2 : 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue;  // at most a minute of the deadline at a time
        if (ready < 0) return 0;
        // At end of file the pipe reports POLLHUP. output_read then reads 0 bytes and closes it,
        // which ends the callers' loops.
        if (p[0].revents) output_read(engine);
        // This is only set when 1 is returned; on 0 the caller's flag keeps its earlier value.
        if (extra_ready) *extra_ready = extra >= 0 && (p[1].revents & POLLIN) != 0;
        return 1;
    }
}

}  // namespace

step_deadline::step_deadline(const std::string& what, int seconds) {
    // The case name is read here, on the case's own thread while it runs, and copied into the
    // watcher thread.
    const std::string name = running_case_name();
    // The thread captures `this`, so the object must stay where it is; copying is deleted for that
    // reason.
    watch = std::thread([this, what, seconds, name] {
        std::unique_lock<std::mutex> lock(guard);
        // The predicate is read under the lock. A destructor that set step_over before the wait
        // began therefore still ends it at once, and spurious wakeups are ignored.
        if (ended.wait_for(lock, std::chrono::seconds(seconds), [this] { return step_over; })) return;
        // The step still runs on the case's own thread and cannot be stopped: the failure
        // is reported from here, and the program ends before the case could go on.
        ADD_FAILURE() << name << ": " << what << " did not end within " << seconds << " s";
        // _Exit skips GoogleTest's own closing report and all buffered output, so the failed line
        // is printed and flushed by hand.
        std::printf("[  FAILED  ] %s\n", name.c_str());
        std::fflush(stdout);
        std::_Exit(1);
    });
}

step_deadline::~step_deadline() {
    {
        std::lock_guard<std::mutex> lock(guard);
        // step_over is set under the same lock the watcher waits with, so the notify below cannot
        // come between its test and its sleep.
        step_over = true;
    }
    ended.notify_all();
    // join makes the destructor return only once the watcher has returned, which is at once when
    // the step ended in time.
    watch.join();
}

bool engine_process::wait_for_output(const std::string& marker) {
    const auto deadline = wait_deadline();
    // The whole transcript is searched on every pass. A marker already there returns true without
    // reading, and one split across two reads is still found.
    while (output.find(marker) == std::string::npos) {
        if (out_fd < 0) return false;
        if (!output_or_event(this, -1, deadline, nullptr)) {
            wait_expired(this, "the console did not show \"" + marker + "\"");
            return false;
        }
    }
    return true;
}

bool engine_process::wait_for_file_gone(const std::string& path) {
    const fs::path file(path);
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0) return false;
    // Watched before the first look, so a removal between the two is not missed.
    const std::string folder = file.parent_path().empty() ? "." : file.parent_path().string();
    // The engine takes the request either by deleting it or by renaming it away; either one wakes
    // the wait. Events for other names only lead to another exists() check.
    const bool watching = inotify_add_watch(watch, folder.c_str(), IN_DELETE | IN_MOVED_FROM) >= 0;
    const auto deadline = wait_deadline();
    // If the watch could not be added, the loop is skipped and the result is just whether the file
    // exists now.
    while (watching && fs::exists(file) && out_fd >= 0) {
        bool changed = false;
        if (!output_or_event(this, watch, deadline, &changed)) {
            wait_expired(this, path + " was not taken");
            break;
        }
        if (changed) {
            char events[4096];
            // The events are read only to drain the descriptor; without this, poll would report it
            // ready on every pass.
            if (read(watch, events, sizeof events) < 0 && errno != EINTR) break;
        }
    }
    close(watch);
    // The result rests on the file alone: a request taken just as the output ended still counts as
    // taken.
    return !fs::exists(file);
}

bool engine_process::wait_until(const std::function<bool()>& check, const std::string& what) {
    const auto deadline = wait_deadline();
    // check() runs before the deadline is tested, so a state that already holds returns true
    // without any wait.
    while (!check()) {
        if (out_fd < 0) return false;
        if (wait_milliseconds_left(deadline) == 0) {
            wait_expired(this, what);
            return false;
        }
        // A look at least every 20 ms, and at once when output comes.
        output_or_event(this, -1, std::min(deadline, wait_clock::now() + std::chrono::milliseconds(20)), nullptr);
    }
    return true;
}

int engine_process::wait_exit() {
    const auto deadline = wait_deadline();
    // The pipe ends when the program does; reading it to the end also keeps the program
    // from blocking on a full pipe.
    while (out_fd >= 0) {
        if (!output_or_event(this, -1, deadline, nullptr)) {
            wait_expired(this, "the program did not end");
            return -1;
        }
    }
    // pid is -1 after kill_now, a failed start or an earlier wait_exit. An `ending` already set is
    // kept.
    if (pid <= 0) {
        if (ending.empty()) ending = "no program to wait for";
        return -1;
    }
    // The output may end before the program does: its end is waited for the same way.
    const int exited = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    while (exited >= 0) {
        const int timeout = wait_milliseconds_left(deadline);
        pollfd p = {exited, POLLIN, 0};
        const int ready = poll(&p, 1, timeout);
        if (ready > 0 || (ready < 0 && errno != EINTR)) break;
        // ready == 0 with time still left only means a one-minute slice of poll ran out, so the
        // loop polls again.
        if (ready == 0 && timeout == 0) {
            close(exited);
            wait_expired(this, "the program closed its output but did not end");
            return -1;
        }
    }
    if (exited >= 0) close(exited);
    int status = 0;
    // waitpid reaps the child and pid is cleared, so a later kill_now will never signal a reused
    // number.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            ending = std::string("waitpid failed: ") + std::strerror(errno);
            return -1;
        }
    }
    pid = -1;
    // Example: exit(3) gives "exit status 3" and returns 3. A SIGKILL gives "signal 9 (...)" with
    // the name from strsignal, and returns -1.
    if (WIFEXITED(status)) {
        ending = "exit status " + std::to_string(WEXITSTATUS(status));
        return WEXITSTATUS(status);
    }
    ending = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status)) + " (" +
                                       strsignal(WTERMSIG(status)) + ")"
                                 : "wait status " + std::to_string(status);
    return -1;
}

void engine_process::kill_now() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        // Reaping right after SIGKILL leaves no zombie. The pid > 0 test makes a second call do
        // nothing and keeps the `ending` from wait_exit.
        waitpid(pid, nullptr, 0);
        pid = -1;
        ending = "ended by the test";
    }
}

engine_process::~engine_process() {
    // The program is killed before the pipe is closed, so it cannot block writing into a pipe
    // nobody reads.
    kill_now();
    if (out_fd >= 0) close(out_fd);
}

bool x11_send_key(const char* keysym_name) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    // An unknown name gives NoSymbol, which maps to key code 0. The call then returns false
    // without sending anything.
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym_name));
    bool sent = code != 0;
    if (sent) {
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        // Press and release are queued with no delay; XFlush sends them before the connection
        // closes.
        XFlush(display);
    }
    XCloseDisplay(display);
    return sent;
}

bool x11_send_client_message(unsigned long window, const char* type, const char* first) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, type, False);
    // Format 32 makes data.l hold the words. The second word carries CurrentTime as the timestamp
    // of the protocol message.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, first, False));
    event.xclient.data.l[1] = CurrentTime;
    // XSendEvent returns nonzero once the event has been converted for sending; that does not show
    // the window's client handled it.
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
    return sent != 0;
}

bool x11_send_window_close(unsigned long window) {
    return x11_send_client_message(window, "WM_PROTOCOLS", "WM_DELETE_WINDOW");
}

namespace {

// For its life, an X error (a window that went between the listing of the windows and a
// question about one of them) fails only the call that met it, instead of ending the
// test program through Xlib's default handler.
struct x_errors_survived {
    Display* display;
    int (*previous)(Display*, XErrorEvent*);
    explicit x_errors_survived(Display* display)
        : display(display), previous(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {}
    ~x_errors_survived() {
        // XSync first, so errors caused by requests still in flight reach the silent handler
        // rather than the restored one.
        XSync(display, False);
        XSetErrorHandler(previous);
    }
    x_errors_survived(const x_errors_survived&) = delete;
    x_errors_survived& operator=(const x_errors_survived&) = delete;
};

// The text of a window's name property in whatever encoding it carries; empty when the
// window has none.
std::string window_property_text(Display* display, Window window, const char* property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    // At most 1024 32-bit units (4096 bytes) are asked for. Only 8-bit data is taken, as raw bytes
    // in whatever encoding the property has.
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return text;
}

Window window_titled(Display* display, const char* title) {
    Window root = 0, parent = 0, found = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Only direct children of the root are searched. A failed query, or no match among them, gives
    // 0.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i)
        for (const char* property : {"_NET_WM_NAME", "WM_NAME"})
            if (window_property_text(display, children[i], property).find(title) != std::string::npos)
                found = children[i];
    if (children) XFree(children);
    return found;
}

}  // namespace

bool x11_close_window_titled(const char* title) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    Window window = 0;
    {
        const x_errors_survived survived(display);
        // The window is looked up while the guard lives. The close is then sent on a fresh
        // connection by x11_send_window_close.
        window = window_titled(display, title);
    }
    XCloseDisplay(display);
    return window && x11_send_window_close(window);
}

namespace {

// The share of sampled pixels in the middle half of the window whose title holds
// `title` for which `counts` holds; 0 when there is no such window.
double window_share(const char* title, bool (*counts)(int r, int g, int b)) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    int lit = 0, total = 0;
    {
        const x_errors_survived survived(display);
        const int screen = DefaultScreen(display);
        const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
        // The window's middle half in screen coordinates, within the screen: a frame that
        // Wine draws around the picture stays outside it.
        const Window window = window_titled(display, title);
        XWindowAttributes attributes;
        int x0 = 0, y0 = 0;
        Window child = 0;
        if (window && XGetWindowAttributes(display, window, &attributes) &&
            XTranslateCoordinates(display, window, RootWindow(display, screen), 0, 0, &x0, &y0, &child)) {
            // Example: a 640 x 480 window at (100, 50) gives left 260, top 170, right 580, bottom
            // 410. These are clamped to the screen.
            const int left = std::max(0, x0 + attributes.width / 4), top = std::max(0, y0 + attributes.height / 4);
            const int right = std::min(width, x0 + attributes.width * 3 / 4);
            const int bottom = std::min(height, y0 + attributes.height * 3 / 4);
            // The whole root window is captured, so the sample loops below can index it with
            // screen coordinates directly.
            XImage* image = right > left && bottom > top
                                ? XGetImage(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                                            static_cast<unsigned>(height), AllPlanes, ZPixmap)
                                : nullptr;
            if (image) {
                // One pixel in every 8 each way is sampled: 320 x 240 of middle gives 40 x 30 =
                // 1200 samples.
                for (int y = top; y < bottom; y += 8)
                    for (int x = left; x < right; x += 8) {
                        const unsigned long pixel = XGetPixel(image, x, y);
                        // Red, green and blue are taken from bits 16-23, 8-15 and 0-7 of the pixel
                        // value.
                        const int r = static_cast<int>((pixel >> 16) & 0xFF),
                                  g = static_cast<int>((pixel >> 8) & 0xFF), b = static_cast<int>(pixel & 0xFF);
                        lit += counts(r, g, b) ? 1 : 0;
                        ++total;
                    }
                XDestroyImage(image);
            }
        }
    }
    XCloseDisplay(display);
    return total ? double(lit) / total : 0;
}

}  // namespace

double window_lit_share(const char* title) {
    // A pixel counts as lit when its channels sum above 60: (30, 20, 15) = 65 counts, (20, 20, 20)
    // = 60 does not.
    return window_share(title, [](int r, int g, int b) { return r + g + b > 60; });
}

double window_white_share(const char* title) {
    // Every channel must be at least 0xF0 (240) for a pixel to count as white.
    return window_share(title, [](int r, int g, int b) { return r >= 0xF0 && g >= 0xF0 && b >= 0xF0; });
}

void request_wait_shown(engine_process& engine, const std::string& bin, const std::string& line_end) {
    const auto request = [&](std::initializer_list<const char*> lines) {
        std::string text;
        for (const char* line : lines) text += line + line_end;
        return text;
    };
    ASSERT_TRUE(request_send(engine, bin, request({"KA", "0"}))) << engine.output;
    // Below half white before the layer is sent, so the later share above 0.99 can only come from
    // that layer.
    ASSERT_LT(window_white_share(engine_window_title), 0.5) << "the show is white already";
    ASSERT_TRUE(request_send(engine, bin, request({"EA", "1023", "0", "0", "1", "1", "feher.tga", "1", "1", "1", "1"})))
        << engine.output;
    ASSERT_TRUE(engine.wait_until([] { return window_white_share(engine_window_title) > 0.99; },
                                  "the white layer did not come to the screen"));
}

void gl_context_open(int width, int height) {
    // The static flag makes every later call return at once, whatever size it asks for.
    static bool open = false;
    if (open) return;
    int argc = 1;
    // glutInit may rewrite its arguments, so argc and the name are writable copies.
    char name[] = "engine-test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH | GLUT_RGBA);
    glutInitWindowSize(width, height);
    glutCreateWindow("engine-test");
    // glewInit needs the current context that glutCreateWindow has just made.
    glewInit();
    open = true;
}

std::vector<unsigned char> gl_read_pixels(int x, int y, int width, int height) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    glReadBuffer(GL_BACK);
    // Alignment 1 packs rows without padding, so the buffer is exactly width * height * 4 bytes: 2
    // x 3 pixels give 24.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

int integer_of(unsigned int name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

unsigned int texture_make_2x2(const unsigned char texels[16]) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Nearest filtering for minification needs no mipmaps, so the single level makes the texture
    // complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // The 2D binding is left at 0 afterwards, whatever was bound before the call.
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

unsigned int texture_make(unsigned char r, unsigned char g, unsigned char b) {
    const unsigned char texels[16] = {r, g, b, 255, r, g, b, 255, r, g, b, 255, r, g, b, 255};
    return texture_make_2x2(texels);
}

bool request_put(const std::string& bin, const std::string& text) {
    // The temporary sits in the same folder as engine.in. rename within one file system then
    // replaces engine.in in one step, so the engine never sees a partial request.
    const std::string tmp = bin + "/engine.in.tmp";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f) return false;
    const bool written = fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose flushes the data, so its failure is also a failed write; the partial temporary is
    // removed.
    if (fclose(f) != 0 || !written) {
        std::remove(tmp.c_str());
        return false;
    }
    return rename(tmp.c_str(), (bin + "/engine.in").c_str()) == 0;
}

bool request_send(engine_process& engine, const std::string& bin, const std::string& text) {
    if (!request_put(bin, text)) return false;
    return engine.wait_for_file_gone(bin + "/engine.in");
}

std::string query_answer(engine_process& engine, const std::string& bin, const std::string& text) {
    if (!request_send(engine, bin, text)) return "";
    // engine.out is read only after the engine has taken the request. A missing answer file reads
    // as "".
    return file_read(bin + "/engine.out");
}

int program_end_by_la(engine_process& engine, const std::string& bin, const std::string& line_end) {
    // -2 keeps a failed write apart from wait_exit's -1. No wait for engine.in to go: the program
    // ends and leaves it in place.
    if (!request_put(bin, "LA" + line_end)) return -2;
    return engine.wait_exit();
}

void requests_change_nothing(engine_process& engine, const std::string& bin, const std::vector<std::string>& requests,
                             const std::string& touching, const std::string& line_end) {
    const auto lines = [&line_end](const std::vector<std::string>& words) {
        std::string text;
        for (const std::string& word : words) text += word + line_end;
        return text;
    };
    int step = 1;
    for (const std::string& request : requests) {
        SCOPED_TRACE(request);
        ASSERT_TRUE(request_send(engine, bin, request)) << engine.output;
        EXPECT_EQ(query_answer(engine, bin, touching), "1\n");
        // The distance changes with every step: 1 expects "1.000000\n", 2 expects "2.000000\n". A
        // stale engine.out from the step before therefore cannot pass.
        const std::string distance = std::to_string(step++);
        EXPECT_EQ(query_answer(engine, bin, lines({"DB", "0", "0", "0", distance, "0", "0"})), distance + ".000000\n");
    }
}

bool ends_within_frames(engine_process& engine, const std::string& bin, const std::string& line_end, int frames) {
    std::string question = "DB" + line_end;
    // The question is "DB" followed by six "0" lines, each ending in `line_end`.
    for (int k = 0; k < 6; ++k) question += "0" + line_end;
    for (int taken = 0; request_send(engine, bin, question);) {
        // The loop ends with true when request_send fails because the output ended. Up to `frames`
        // questions may be taken; one more fails the case.
        if (++taken > frames) {
            ADD_FAILURE() << running_case_name() << ": the program went on for " << frames
                          << " frames after what should have ended it";
            engine.kill_now();
            return false;
        }
    }
    // The question the program did not take is not left for the next one in the folder.
    std::remove((bin + "/engine.in").c_str());
    return true;
}

bool loading_finished(engine_process& engine, const std::string& bin) {
    // Each question costs one frame. An empty answer after the program ended makes output_open
    // false, and the function returns false.
    while (query_answer(engine, bin, "ZA\n1211\n") != "10.000000\n1.200000\n10.000000\n") {
        if (!engine.output_open()) return false;
    }
    // One more frame after the match, so the show it drew is on the screen by the time this
    // returns.
    return request_send(engine, bin, "DB\n0\n0\n0\n0\n0\n0\n");
}
