/*
 * Runs a program as a child process in a temporary directory and gathers its results.
 * prepare_run() lays out the directory, spawn_run() forks and starts the program there, and
 * run_binary() joins the two, polls until the child ends or its time is up, then reads the
 * captured output. The BinaryRun it returns owns the directory and deletes it when destroyed, so
 * files must be looked at while that object lives.
 */
#include "support/run_binary.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "picture/screen_png.h"

extern char** environ;

namespace vtest {

namespace fs = std::filesystem;

namespace {

// mkdtemp writes the chosen name over the X's, hence the writable, null-terminated copy. An empty
// path tells the caller that no directory was made.
fs::path fresh_directory() {
    fs::path base = fs::temp_directory_path();
    std::string pattern = (base / "veldrix-run-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return {};
    return fs::path(buffer.data());
}

std::string read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    return text.str();
}

void write_whole(const fs::path& path, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // a child can be started.
    std::ofstream(path, std::ios::binary) << text;
}

// Builds the child's environment from the caller's. An inherited entry is dropped when its name is
// set anew, so no name comes twice: inherited A=1 with A=2 in set_env leaves just A=2. A name in
// both lists ends up set, since set_env is added last.
std::vector<std::string> environment(const RunRequest& request) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool drop = std::find(request.unset_env.begin(), request.unset_env.end(), name) !=
                    request.unset_env.end();
        for (const std::string& set : request.set_env) {
            if (set.substr(0, set.find('=')) == name) drop = true;
        }
        if (!drop) env.push_back(entry);
    }
    for (const std::string& set : request.set_env) env.push_back(set);
    return env;
}

}  // namespace

std::string binary_path() {
    return VELDRIX_BINARY;
}

BinaryRun::BinaryRun(BinaryRun&& other) noexcept {
    *this = std::move(other);
}

BinaryRun& BinaryRun::operator=(BinaryRun&& other) noexcept {
    if (this != &other) {
        status = other.status;
        timed_out = other.timed_out;
        out = std::move(other.out);
        err = std::move(other.err);
        dir = std::move(other.dir);
        // A moved-from path has no guaranteed value; cleared, it keeps the other object's
        // destructor from deleting the directory that now belongs here.
        other.dir.clear();
    }
    return *this;
}

BinaryRun::~BinaryRun() {
    // The variable counts by being present, even with an empty value.
    if (dir.empty() || std::getenv("VELDRIX_KEEP_RUNS") != nullptr) return;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

long BinaryRun::bells() const {
    return std::count(err.begin(), err.end(), '\a');
}

std::string BinaryRun::file(const std::string& name) const {
    return read_whole(dir / name);
}

bool BinaryRun::has_file(const std::string& name) const {
    std::error_code ec;
    return fs::exists(dir / name, ec);
}

bool BinaryRun::shot(const std::string& name, std::vector<uint8_t>* indices) const {
    int w = 0;
    int h = 0;
    if (!vhost::read_indexed_png((dir / name).string(), indices, &w, &h)) return false;
    return w == 640 && h == 350;
}

fs::path prepare_run(const RunRequest& request) {
    fs::path dir = fresh_directory();
    if (dir.empty()) return dir;
    if (!request.script.empty()) write_whole(dir / "script.txt", request.script);
    // These come after the script, so an entry named "script.txt" replaces it.
    for (const auto& [name, text] : request.files) write_whole(dir / name, text);
    if (request.run_as_uid >= 0) {
        // The program's user owns its working directory, as a user owns the
        // folder it works in; the files laid here are its own too.
        const uid_t uid = static_cast<uid_t>(request.run_as_uid);
        const passwd* user = getpwuid(uid);
        // A uid without a passwd entry uses its own number as the group; spawn_run() follows the
        // same rule, so the directory and the process agree.
        const gid_t gid = user != nullptr ? user->pw_gid : static_cast<gid_t>(uid);
        std::error_code ec;
        bool owned = true;
        for (const auto& entry : fs::recursive_directory_iterator(dir, ec)) {
            // lchown stands first in the && so that it is tried on every entry even after one has
            // failed, and it changes a link itself rather than its target.
            owned = lchown(entry.path().c_str(), uid, gid) == 0 && owned;
        }
        if (!owned || chown(dir.c_str(), uid, gid) != 0) {
            fs::remove_all(dir, ec);
            return {};
        }
    }
    return dir;
}

// Strings, pointer arrays and the passwd lookup are all made ready before fork: in the child of a
// threaded process, allocating could wait forever on a lock that another thread held.
pid_t spawn_run(const RunRequest& request, const fs::path& dir) {
    std::string binary = request.binary.empty() ? binary_path() : request.binary;
    std::vector<std::string> args{binary};
    args.insert(args.end(), request.args.begin(), request.args.end());
    std::vector<char*> argv;
    // The pointers lead into `args`, which must not change or go away before execve.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = environment(request);
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string dir_text = dir.string();
    std::string out_path =
        (dir / (request.stdout_file.empty() ? ".stdout" : request.stdout_file)).string();
    const bool close_stdout = request.close_stdout;
    std::string err_path = (dir / ".stderr").string();
    std::string in_path =
        request.stdin_file.empty() ? "/dev/null" : (dir / request.stdin_file).string();
    const long long size_limit = request.file_size_limit;
    const long long memory_limit = request.address_space_limit;
    const long long stack_limit = request.stack_limit;
    const int run_as_uid = request.run_as_uid;
    const passwd* user = run_as_uid >= 0 ? getpwuid(static_cast<uid_t>(run_as_uid)) : nullptr;
    const gid_t run_as_gid = user != nullptr ? user->pw_gid : static_cast<gid_t>(run_as_uid);

    pid_t pid = fork();
    if (pid == 0) {
        // The child: only calls that are safe after fork.
        if (chdir(dir_text.c_str()) != 0) _exit(127);
        if (size_limit >= 0) {
            // Soft and hard limit are set alike, so an unprivileged program cannot raise it again.
            // A write past it raises SIGXFSZ; a program killed by that leaves status at -1.
            const rlimit limit = {static_cast<rlim_t>(size_limit), static_cast<rlim_t>(size_limit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
        }
        if (memory_limit >= 0) {
            const rlimit limit = {static_cast<rlim_t>(memory_limit),
                                  static_cast<rlim_t>(memory_limit)};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
        }
        if (stack_limit >= 0) {
            const rlimit limit = {static_cast<rlim_t>(stack_limit),
                                  static_cast<rlim_t>(stack_limit)};
            if (setrlimit(RLIMIT_STACK, &limit) != 0) _exit(127);
        }
        if (run_as_uid >= 0) {
            // The group first: once the user is not root it cannot change it.
            if (setgroups(0, nullptr) != 0 || setgid(run_as_gid) != 0 ||
                setuid(static_cast<uid_t>(run_as_uid)) != 0) {
                _exit(127);
            }
        }
        // Opened after the change of user, so the kernel checks these files against the rights of
        // the user the program runs as.
        int in = open(in_path.c_str(), O_RDONLY);
        int out = close_stdout ? -1 : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || (out < 0 && !close_stdout) || err < 0) _exit(127);
        dup2(in, 0);
        if (close_stdout) {
            // The child inherits the caller's standard output, so it has to be closed explicitly.
            close(1);
        } else {
            dup2(out, 1);
        }
        dup2(err, 2);
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails, as it does not return otherwise.
        _exit(127);
    }
    return pid;
}

// When the directory, the fork or the wait fails, the result keeps its defaults: status -1,
// timed_out false and no output.
BinaryRun run_binary(const RunRequest& request) {
    BinaryRun run;
    run.dir = prepare_run(request);
    if (run.dir.empty()) return run;
    pid_t pid = spawn_run(request, run.dir);
    if (pid < 0) return run;

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(request.time_limit_s);
    int wstatus = 0;
    for (;;) {
        // With WNOHANG the call gives 0 while the child still runs, which leads on to the deadline
        // check and a 2 ms sleep.
        pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done == pid) break;
        if (done < 0) return run;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // This wait blocks until the killed child is gone, so no zombie stays behind.
            waitpid(pid, &wstatus, 0);
            run.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Death by a signal or by the time limit leaves status at -1.
    if (!run.timed_out && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    run.out = read_whole(run.dir / ".stdout");
    run.err = read_whole(run.dir / ".stderr");
    std::error_code ec;
    // The captures are removed so that they do not show up among the files the program left. With
    // stdout_file set there is no ".stdout"; the error code form accepts that.
    fs::remove(run.dir / ".stdout", ec);
    fs::remove(run.dir / ".stderr", ec);
    return run;
}

BinaryRun run_headless(const std::string& script, const std::vector<std::string>& args) {
    RunRequest request;
    request.args = {"--headless", "--script", "script.txt"};
    request.args.insert(request.args.end(), args.begin(), args.end());
    // prepare_run() writes no file for an empty script, yet the arguments name one, so a lone
    // comment line makes it exist.
    request.script = script.empty() ? "# nothing\n" : script;
    return run_binary(request);
}

}  // namespace vtest
