// Shared fixtures of the tests: a temporary data tree to run in, the engine program
// as a child process, and a GL context under the test's own Xvfb.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A fresh folder with DATA/, INFO/ and bin/ beneath it; the engine runs in bin/ and so
// finds ../DATA and ../INFO. Removed again on destruction.
struct temp_tree {
    temp_tree();
    ~temp_tree();
    temp_tree(const temp_tree&) = delete;
    temp_tree& operator=(const temp_tree&) = delete;

    std::string root;
    std::string bin() const { return root + "/bin"; }
    std::string path(const std::string& relative) const { return root + "/" + relative; }
    void write(const std::string& relative, const std::string& bytes) const;
    bool exists(const std::string& relative) const;
};

std::string file_read(const std::string& path);
// Whether anything stands under the name: a file of any kind, or a link (broken ones too).
bool name_there(const std::string& path);
// What a shell command writes to its standard output.
std::string command_output(const std::string& command);
// The engine's work files (name.~PID and name.~PID.gz, or their -N forms) anywhere under
// `folder`.
std::vector<std::string> work_files_under(const std::string& folder);
// How many times `part` stands in `text` (overlapping ones counted too).
size_t occurrences(const std::string& text, const std::string& part);
// Appends `path` to the engine's list of unpacked files as the engine lists a file it
// wrote: with the stamp of what stands there now.
void unpacked_list_add(const std::string& path);
// The names in a folder (not below it).
std::vector<std::string> names_in(const std::string& folder);
// The same, sorted.
std::vector<std::string> names_sorted(const std::string& folder);
// The bytes of the regular files in `folder` (not below it) whose names are not in
// `before`.
unsigned long long bytes_added(const std::string& folder, const std::vector<std::string>& before);

// Changes the working directory for the life of the object.
struct working_directory {
    explicit working_directory(const std::string& dir);
    ~working_directory();
    std::string previous;
};

// The engine program started in a folder, its standard output read through a pipe.
// Each wait ends on the state it names or on the end of the program's output, so a
// busy machine only makes it slower. Behind each stands a generous deadline, a safety
// net rather than a speed check (engine_wait_seconds): a program that never reaches the
// state fails the running case by its name with the last lines of its console, and is
// ended, so that the case's later waits end at once. The program also dies with the
// test process.
struct engine_process {
    pid_t pid = -1;
    int out_fd = -1;
    std::string output;
    // How the program ended, for failure messages: "exit status N", "signal N (name)",
    // or why no status was read; empty while it has not been waited for.
    std::string ending;

    // Starts the program at `binary` (the engine by default) in `dir` with the words.
    bool start(const std::string& dir, const std::vector<std::string>& words = {},
               const std::string& binary = "");
    // Reads output until `marker` has appeared (true) or the output has ended (false).
    bool wait_for_output(const std::string& marker);
    // True until the program's output has ended (it closes with the program).
    bool output_open() const { return out_fd >= 0; }
    // Waits until the file at `path` no longer exists (true), reading output meanwhile;
    // false when the output ends while the file is still there.
    bool wait_for_file_gone(const std::string& path);
    // Looks at `check` (a state outside the program, such as the screen) each time output
    // comes and at least every 20 ms until it holds (true) or the output has ended
    // (false); `what` names the state when the deadline passes.
    bool wait_until(const std::function<bool()>& check, const std::string& what);
    // Reads the output to its end and waits for the exit; the exit status, or -1 for a
    // signal or when no status could be read (`ending` tells which).
    int wait_exit();
    void kill_now();
    ~engine_process();
};

// The deadline of one wait of engine_process, in seconds: ENGINE_TEST_WAIT_SECONDS when
// set to a positive number, else 240.
int engine_wait_seconds();
// Stands guard over a step of the test itself that could hang in a call nothing can
// call off, such as a read of a kernel file that gives bytes without end: when the
// object is still alive `seconds` after it was made, the running case fails by its name
// with "<what> did not end within <seconds> s", and the test program ends there and
// then, so that CTest shows which case stalled rather than its own timeout.
struct step_deadline {
    explicit step_deadline(const std::string& what, int seconds = 60);
    ~step_deadline();
    step_deadline(const step_deadline&) = delete;
    step_deadline& operator=(const step_deadline&) = delete;

    std::mutex guard;
    std::condition_variable ended;
    bool step_over = false;
    std::thread watch;
};

// The last `count` lines of a console transcript (all of it when it has fewer).
std::string output_last_lines(const std::string& output, int count);

// Writes a request beside engine.in in `bin` and renames it onto that name, so that it
// is whole when it first stands there; the engine is not waited for. False when it could
// not be written whole or moved.
bool request_put(const std::string& bin, const std::string& text);
// Writes one request into `bin` so that it is complete when it first exists as
// engine.in, then waits until the engine has taken it (false when the engine ended
// first).
bool request_send(engine_process& engine, const std::string& bin, const std::string& text);
// A query's answer, read once the engine has taken the request ("" when it ended first).
std::string query_answer(engine_process& engine, const std::string& bin, const std::string& text);

// Writes LA (`line_end` after it: "\n", or "\r\n" for the Windows program) into `bin`
// as engine.in (whole when it first stands there, as request_send writes), left there as
// the program leaves it, and waits for the program's exit:
// its exit status, -1 for a signal, or -2 when the request could not be written.
int program_end_by_la(engine_process& engine, const std::string& bin, const std::string& line_end);
// Sends each request in turn and makes sure it changed nothing: after it the question
// `touching` (TA of two models placed at one point) is still answered "1", and a
// distance question (DB) that differs from step to step is answered right. `line_end`
// as for program_end_by_la. A request that is not taken fails the running case.
void requests_change_nothing(engine_process& engine, const std::string& bin, const std::vector<std::string>& requests,
                             const std::string& touching, const std::string& line_end);
// After what must end the program (a key, the window close): sends it distance
// questions, of which it takes one a frame, until it has ended. True when it ended
// within `frames` of them; when it went on taking them (the show would end by itself
// minutes later, as if it had ended on the close), the running case fails by its name and
// the program is ended. `line_end` as for program_end_by_la.
bool ends_within_frames(engine_process& engine, const std::string& bin, const std::string& line_end,
                        int frames = 100);
// Waits until the Linux program's scene set-up has run to its end (false when the
// program ended first). Its last writes (the clones, then the closing steps with the
// loading screen's removal) come with no frame in between, so a frame that finds the
// first clone (slot 1211) where the set-up puts it draws the show; one more frame has
// put that on the screen when this returns.
bool loading_finished(engine_process& engine, const std::string& bin);

// Sends one key press and release to the X server of $DISPLAY through XTEST.
bool x11_send_key(const char* keysym_name);
// The start of the title of the programs' window, the same in every encoding.
inline constexpr const char* engine_window_title = "Grafikusan";

// Sends the window `window` of $DISPLAY what a window manager sends when the user closes
// it (WM_PROTOCOLS, WM_DELETE_WINDOW). Closing the connection waits until the server has
// taken it.
bool x11_send_window_close(unsigned long window);
// Sends the window `window` of $DISPLAY a client message of the atom `type` whose first
// long is the atom `first`, as another client would.
bool x11_send_client_message(unsigned long window, const char* type, const char* first);
// The same to the top-level window of $DISPLAY whose title holds `title` (no window
// manager runs on the tests' servers, so the program's window is a child of the root);
// false when there is none.
bool x11_close_window_titled(const char* title);
// The share of sampled pixels in the middle half of that window (found by its title as
// there) that are not near black; 0 when there is no such window.
double window_lit_share(const char* title);
// The same for pixels that are white or nearly so.
double window_white_share(const char* title);

// Tells the program steered through `bin` to wait for the next request (KA 0) and makes
// sure its wait has begun. A white layer over its whole window, on top of every other
// (feher.tga of the generated tree), is taken with the frame after KA and drawn in it;
// once the window shows it, the frame after, which waits before it draws or swaps, has
// begun, and only the wait can take what comes now. `line_end` is "\n", or "\r\n" for
// the Windows program. A failed step fails the running case (ASSERT_NO_FATAL_FAILURE).
void request_wait_shown(engine_process& engine, const std::string& bin, const std::string& line_end);

// A GLUT window with a current context for GL tests; created once per process.
void gl_context_open(int width = 256, int height = 256);
// One integer of GL state (glGetIntegerv).
int integer_of(unsigned int name);
// A 2 x 2 RGBA texture of the given texels, nearest filtering; unbound afterwards.
unsigned int texture_make_2x2(const unsigned char texels[16]);
// The same of one colour, opaque.
unsigned int texture_make(unsigned char r, unsigned char g, unsigned char b);
// RGBA bytes of the back buffer's rectangle, rows bottom-up.
std::vector<unsigned char> gl_read_pixels(int x, int y, int width, int height);
