// Runs the long steps of a swap on a worker thread and brings their progress and
// their end back to the window's thread as posted messages, so that the window
// keeps repainting.
#pragma once

#include "step_runner.h"

#include <thread>
#include <windows.h>

namespace orderflip::win32 {

class ThreadRunner final : public StepRunner {
public:
    // The messages posted to the window.
    static constexpr UINT progressMessage = WM_APP + 1;
    static constexpr UINT doneMessage = WM_APP + 2;

    explicit ThreadRunner(Report show) : show_(std::move(show)) {}
    // Waits for a step under way.
    ~ThreadRunner();
    ThreadRunner(const ThreadRunner&) = delete;
    ThreadRunner& operator=(const ThreadRunner&) = delete;

    // The window that gets the messages; set once it exists.
    void attach(HWND window) { window_ = window; }
    void run(Work work, std::function<void()> done) override;
    // Handles one of the two messages; false for any other.
    bool handle(UINT message, WPARAM wParam);

private:
    HWND window_ = nullptr;
    Report show_;
    std::function<void()> done_;
    std::thread thread_;
};

}  // namespace orderflip::win32
