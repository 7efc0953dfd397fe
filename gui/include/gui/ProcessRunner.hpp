// Runs one tool at a time as a child process and hands its output, piece by
// piece and in order, to a sink: the main frame, which turns each piece into
// a queued output event, or a test's own collector.
//
// A child runs in a process group of its own with standard input at end of
// file and its standard output and standard error on two pipes.  Two reader
// threads copy the pipes to the sink; a third thread reaps the child.  When
// both pipes have reached their end and the child has been reaped, the sink
// gets the end of the child after all its output.  The runner is free for the
// next child once the sink's owner reports that end as delivered.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "gui_base/ProgramLookup.hpp"

namespace qzgui {

// Receives a child's output.  Called on the runner's threads, one call at a
// time per stream; the end comes after every piece of both streams.
class ChildOutputSink {
public:
    virtual ~ChildOutputSink() = default;
    // A piece of standard output (stream 0) or standard error (stream 1) of
    // the child with this serial number.  The owner reports the piece's size
    // through ProcessRunner::OutputHandled once it has dealt with it.
    virtual void ChildOutput(unsigned serial, int stream, const char* data, std::size_t size) = 0;
    // Both pipes have reached their end (or were given up after a kill) and
    // the child has been reaped.  The owner reports it through
    // ProcessRunner::EndDelivered once it has dealt with it.
    virtual void ChildEnded(unsigned serial) = 0;
};

class ProcessRunner {
public:
    // Results of the last Start or Kill.
    enum State {
        stateOk = 0,
        stateBusy = 2,           // a child is still running
        stateCannotExecute = 3,  // no such program, not executable, bad folder, spawn failed
        stateNoStdoutReader = 4,
        stateNoStderrReader = 5,
        stateKillFailed = 6,
    };

    // Largest piece read from a pipe at once.
    static constexpr std::size_t readSize = 65536;
    // Output of one child handed to the sink but not yet reported handled;
    // the readers wait while this much is outstanding.
    static constexpr std::size_t inFlightLimit = 65536;
    // After a kill, how long the readers wait for pipes that processes
    // outside the child's group keep open, counted from the child's end.
    static constexpr std::chrono::milliseconds giveUpTime{2000};

    explicit ProcessRunner(ChildOutputSink& sink);
    // Kills a running child's process group and waits for the runner's
    // threads; nothing reaches the sink afterwards.
    ~ProcessRunner();

    ProcessRunner(const ProcessRunner&) = delete;
    ProcessRunner& operator=(const ProcessRunner&) = delete;

    // Makes `directory` the working folder of this process (an empty text
    // keeps the current one), then starts argv[0] with these arguments and
    // this environment ("NAME=value" entries, the child's whole
    // environment).  A program name without "/" is looked up in the PATH of
    // `environment`.  False with state 2 while the previous child's end has
    // not been delivered; false with state 3 and a reason
    // (GetFailureReason) when the folder cannot be entered or the program is
    // missing or not executable.
    bool Start(const std::vector<std::string>& argv, const std::string& directory,
               const std::vector<std::string>& environment);

    // Sends SIGKILL to the running child's process group; again on every call
    // until the child's end has been delivered.  True when there is no child
    // or the signal was sent; false with state 6 when it could not be.
    bool Kill();

    // From a successful Start until the child's end has been delivered.
    bool IsRunning() const;
    // Waits until the current child has been reaped, at most `timeout`;
    // true when it has been (or there is none).
    bool WaitUntilReaped(std::chrono::milliseconds timeout);
    // The last reaped child's exit code: 0-255 for a normal exit, minus the
    // signal number when a signal ended it; -1 before any child ended.
    int GetExitCode() const;
    int GetState() const { return m_state; }
    // Why the last Start failed, e.g. "'/opt/qz/bin/qzc' is not executable".
    const std::string& GetFailureReason() const { return m_failureReason; }
    // Serial number of the current or last child (0 before the first).
    unsigned GetSerial() const;
    // Process id of the current or last child, -1 when none.
    pid_t GetPid() const;

    // The sink's owner has handled `bytes` bytes of that child's output.
    void OutputHandled(unsigned serial, std::size_t bytes);
    // The sink's owner has handled the end of that child.
    void EndDelivered(unsigned serial);

    // This process's own environment, as "NAME=value" entries.
    static std::vector<std::string> CurrentEnvironment();
    // Sets NAME to value in `environment`, replacing an earlier entry.
    static void SetVariable(std::vector<std::string>& environment, const std::string& name,
                            const std::string& value);

    struct Child;

private:
    bool Fail(int state, std::string reason);
    void Release();

    ChildOutputSink& m_sink;
    std::shared_ptr<Child> m_child;  // the current or last child
    int m_lastExitCode = -1;         // of the child before m_child
    unsigned m_nextSerial = 1;
    int m_state = stateOk;
    std::string m_failureReason;
};

}  // namespace qzgui
