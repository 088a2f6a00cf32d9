#pragma once
// A command file as data: lines of program calls, each call with its
// arguments, the variables set for it alone and the files its output goes to;
// the calls of one line are joined by pipes. It is rendered for the shell that
// runs it, every argument escaped for that shell, so no argument can become
// shell text. Secrets travel in variables, never in the file's text.
#include <string>
#include <utility>
#include <vector>

struct CmdCommand {
    CmdCommand() = default;
    CmdCommand(std::vector<std::string> arguments) : args(std::move(arguments)) {}

    std::vector<std::string> args; // the program first
    // Set in this program's environment only; the sh form passes the values
    // beside the file, never in it.
    std::vector<std::pair<std::string, std::string>> env;
    std::string stdoutFile; // empty: inherited
    // Empty: inherited. The same name as stdoutFile joins both streams in
    // that one file, in the order they were written.
    std::string stderrFile;
    // Streams that go to the program that runs the file, through a pipe of
    // their own (CmdRun::TakeOutputs), in place of a file.
    enum class Capture { None, Errors, Both };
    Capture capture = Capture::None;

    CmdCommand& Env(std::string name, std::string value) {
        env.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    CmdCommand& Stdout(std::string file) {
        stdoutFile = std::move(file);
        return *this;
    }
    CmdCommand& Stderr(std::string file) {
        stderrFile = std::move(file);
        return *this;
    }
    // Both streams into one file.
    CmdCommand& Output(const std::string& file) {
        stdoutFile = file;
        stderrFile = file;
        return *this;
    }
    CmdCommand& ErrorsToProgram() {
        capture = Capture::Errors;
        return *this;
    }
    CmdCommand& OutputToProgram() {
        capture = Capture::Both;
        return *this;
    }
};

// The output of each command goes to the input of the next.
using CmdPipeline = std::vector<CmdCommand>;

class CmdScript {
public:
    CmdScript& Add(CmdCommand command);
    CmdScript& AddPipe(CmdPipeline pipeline);

    const std::vector<CmdPipeline>& Lines() const { return lines_; }
    // Commands in the order of the file, pipes included: the numbering of the
    // recorded exit statuses.
    size_t CommandCount() const;
    // The commands whose output goes to the program, in the order of the
    // file: the k-th (from 0) writes to the file's fd kFirstCaptureFd + k.
    size_t CaptureCount() const;
    static constexpr int kFirstCaptureFd = 5;
    static constexpr size_t kMaxCaptures = 5; // fds 5 to 9

    // Empty when the script can be rendered; else why not, in Russian. An
    // argument or file name holding CR, LF or NUL is refused, as is an empty
    // command or a variable name other than [A-Za-z_][A-Za-z0-9_]*, a stream
    // sent both to a file and to the program, and more than kMaxCaptures
    // commands whose output goes to the program.
    std::string Problem() const;
    // An argument or a file name can stand in a command of the file: it
    // holds no CR, LF or NUL (the cmd form ends its line at each).
    static bool Carries(const std::string& arg);

    // POSIX sh: UTF-8, LF, every argument single-quoted. Each command's exit
    // status is written as "<number> <status>" to fd 3 when it is open. When
    // the runner hands fd 4 over (the read end of a pipe it holds, announced by
    // DBC_LIFE_LINE=4 in the environment), the whole process group is killed as
    // soon as that pipe reaches its end: the commands never outlive the
    // program, however it ends. A file started otherwise has no such watch. Throws
    // std::invalid_argument when Problem() is not empty.
    std::string ToSh() const;
    // The variables the sh form expects in its environment, "NAME=value": the
    // file copies each to its command and removes it from its own environment.
    std::vector<std::string> ShEnvironment() const;
    // The commands as one readable text for log lines: sh-quoted, variables
    // shown by name only.
    std::string Display() const;

    // cmd.exe for the Windows build: code page 866 bytes, CR LF, each line
    // followed by CR LF and one more CR LF at the end. Variables are not
    // written: the Windows runner hands them to cmd.exe's environment, so two
    // commands may not give one name different values. Throws
    // std::invalid_argument for what cmd.exe cannot carry safely.
    std::string ToCmd() const;

private:
    // The fd each command's captured streams go to, in the order of the
    // file; -1 for a command that captures nothing.
    std::vector<int> CaptureFds() const;
    // Its redirection, the same text in sh and cmd.exe (" 2>&5", " >&6 2>&6");
    // empty for fd -1.
    static std::string CaptureRedirect(const CmdCommand& command, int fd);

    std::vector<CmdPipeline> lines_;
};
