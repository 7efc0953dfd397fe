// A sink that collects a child's output for the runner tests, and scripts
// for the stand-in tool.
#pragma once

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "gui/OutputLines.hpp"
#include "gui/ProcessRunner.hpp"

namespace qztest {

// What reached the sink, in order: pieces of stream 0/1, and "end" events
// (stream -1).
struct SinkEvent {
    unsigned serial;
    int stream;
    std::string bytes;
};

class CollectingSink : public qzgui::ChildOutputSink {
public:
    // With `handleAtOnce`, every piece is reported handled as it arrives.
    explicit CollectingSink(bool handleAtOnce = true) : m_handleAtOnce(handleAtOnce) {}

    void Attach(qzgui::ProcessRunner& runner) { m_runner = &runner; }

    void ChildOutput(unsigned serial, int stream, const char* data, std::size_t size) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_keepEvents)
                m_events.push_back(SinkEvent{serial, stream, std::string(data, size)});
            m_outstanding += size;
            m_lastSerial = serial;
            if (stream == 0)
                m_assembler.Add(data, size, m_lines);
            else
                m_stderr.append(data, size);
            if (m_lines.size() > 100000 && !m_keepEvents) {
                m_lineCount += m_lines.size();
                m_checkLines(m_lines);
                m_lines.clear();
            }
        }
        if (m_handleAtOnce)
            Handled();
        m_changed.notify_all();
    }

    void ChildEnded(unsigned serial) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back(SinkEvent{serial, -1, std::string()});
            m_assembler.Flush(m_lines);
            ++m_ends;
            m_endTime = std::chrono::steady_clock::now();
        }
        m_runner->EndDelivered(serial);
        m_changed.notify_all();
    }

    // Reports everything received so far as handled.
    void Handled()
    {
        std::size_t bytes;
        unsigned serial;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            bytes = m_outstanding;
            serial = m_lastSerial;
            m_outstanding = 0;
        }
        m_runner->OutputHandled(serial, bytes);
    }

    // Waits until `count` ends arrived; false after the timeout.
    bool WaitForEnds(int count, std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_ends >= count; });
    }

    // Waits until `bytes` bytes are outstanding or the timeout passed.
    std::size_t WaitForOutstanding(std::size_t bytes, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, timeout, [&] { return m_outstanding >= bytes; });
        return m_outstanding;
    }

    std::vector<SinkEvent> Events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    std::vector<std::wstring> Lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    std::string Stderr()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stderr;
    }
    std::chrono::steady_clock::time_point EndTime()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_endTime;
    }

    // For floods: lines are checked in batches by `check` and only counted.
    template <class Check> void CountLinesOnly(Check check)
    {
        m_keepEvents = false;
        m_checkLines = check;
    }
    std::size_t LineCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_lines.empty() && m_checkLines) {
            m_lineCount += m_lines.size();
            m_checkLines(m_lines);
            m_lines.clear();
        }
        return m_lineCount;
    }

private:
    bool m_handleAtOnce;
    qzgui::ProcessRunner* m_runner = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<SinkEvent> m_events;
    qzgui::LineAssembler m_assembler;
    std::vector<std::wstring> m_lines;
    std::string m_stderr;
    std::size_t m_outstanding = 0;
    unsigned m_lastSerial = 0;
    int m_ends = 0;
    std::chrono::steady_clock::time_point m_endTime;
    bool m_keepEvents = true;
    std::size_t m_lineCount = 0;
    std::function<void(const std::vector<std::wstring>&)> m_checkLines;
};

// A temporary folder with a script for the stand-in tool; the environment
// handed to the runner names it.
class StandInScript {
public:
    StandInScript()
    {
        char dirTemplate[] = "/tmp/qz_runner_XXXXXX";
        if (::mkdtemp(dirTemplate))
            m_dir = dirTemplate;
    }
    ~StandInScript()
    {
        // The runner moved this process into the folder.
        (void)!::chdir("/");
        std::string command = "rm -rf '" + m_dir + "'";
        (void)!std::system(command.c_str());
    }
    const std::string& Dir() const { return m_dir; }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    // The environment of a run of `script`.
    std::vector<std::string> Environment(const std::string& script) const
    {
        std::string path = Path("script");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << script;
        std::vector<std::string> env = qzgui::ProcessRunner::CurrentEnvironment();
        qzgui::ProcessRunner::SetVariable(env, "QZ_STANDIN_SCRIPT", path);
        return env;
    }

private:
    std::string m_dir;
};

}  // namespace qztest
