// Runs the real veldrix program (VELDRIX_BINARY) in a fresh temporary working
// directory and collects what it left: exit status, standard output and
// error, and the files it wrote there (screenshots, the printer stream).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vtest {

struct BinaryRun {
    BinaryRun() = default;
    BinaryRun(BinaryRun&& other) noexcept;
    BinaryRun& operator=(BinaryRun&& other) noexcept;
    BinaryRun(const BinaryRun&) = delete;
    BinaryRun& operator=(const BinaryRun&) = delete;
    // Removes the working directory (kept when VELDRIX_KEEP_RUNS is set).
    ~BinaryRun();

    int status = -1;         // exit status; -1 if it did not exit normally
    bool timed_out = false;  // killed after the time limit
    std::string out;         // standard output
    std::string err;         // standard error (console text, bells included)
    std::filesystem::path dir;

    // Bell characters (7) written to the console.
    long bells() const;
    // A file of the working directory, whole; empty when missing.
    std::string file(const std::string& name) const;
    bool has_file(const std::string& name) const;
    // A screenshot of the working directory read back into colour indices
    // (640 x 350 expected); false when missing or not in the palette.
    bool shot(const std::string& name, std::vector<uint8_t>* indices) const;
};

struct RunRequest {
    std::vector<std::string> args;
    // Written to "script.txt" in the working directory when not empty;
    // refer to it in args as that name.
    std::string script;
    // Files laid into the working directory first: name, contents.
    std::vector<std::pair<std::string, std::string>> files;
    // Extra environment settings NAME=VALUE, and names to remove.
    std::vector<std::string> set_env;
    std::vector<std::string> unset_env;
    int time_limit_s = 120;
    // The program to run (empty: veldrix) and a file of the working
    // directory to give it as standard input (empty: /dev/null).
    std::string binary;
    std::string stdin_file;
    // A file of the working directory to give it as standard output (a
    // device made there, say) instead of the captured ".stdout", or no
    // standard output at all (closed).
    std::string stdout_file;
    bool close_stdout = false;
    // A limit on the size of every file the program writes, in bytes, as
    // `ulimit -f` sets it; none when negative.
    long long file_size_limit = -1;
    // A limit on the program's address space, in bytes (ulimit -v); none
    // when negative.  Not for the sanitizer build, whose checker reserves
    // far more.
    long long address_space_limit = -1;
    // A limit on the size of the stack of the program's main thread, in
    // bytes (ulimit -s), which the worker threads take for theirs too; none
    // when negative.
    long long stack_limit = -1;
    // The user the program runs as (its primary group too), for what the
    // kernel refuses to a user other than root; the working directory is
    // given to that user.  The caller's own when negative.
    int run_as_uid = -1;
};

BinaryRun run_binary(const RunRequest& request);

// The two steps of a run, for tests that watch the program while it runs:
// a fresh working directory with the request's script and files (empty
// when it cannot be made), then the program started there with its
// standard output and error in ".stdout" and ".stderr" (the child's pid,
// or -1).
std::filesystem::path prepare_run(const RunRequest& request);
pid_t spawn_run(const RunRequest& request, const std::filesystem::path& dir);
// The usual headless run: --headless --script script.txt, then `args`.
BinaryRun run_headless(const std::string& script, const std::vector<std::string>& args = {});

// The binary under test.
std::string binary_path();

}  // namespace vtest
