// Runs the long steps of a swap on a worker thread and brings their progress and
// their end back to the window's thread, so that the window keeps repainting.
#pragma once

#include "step_runner.h"

#include <memory>

class QObject;
class QThread;

namespace orderflip {

class ThreadRunner final : public StepRunner {
public:
    // `show` and every `done` run on the thread of `owner`, and only while it lives.
    ThreadRunner(QObject& owner, Report show);
    // Waits for a step under way.
    ~ThreadRunner();
    ThreadRunner(const ThreadRunner&) = delete;
    ThreadRunner& operator=(const ThreadRunner&) = delete;

    void run(Work work, std::function<void()> done) override;
    bool running() const;

private:
    QObject& owner_;
    Report show_;
    std::unique_ptr<QThread> thread_;
};

}  // namespace orderflip
