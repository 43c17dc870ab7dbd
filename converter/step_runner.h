// Where the long steps of a command run. The window runs them on a worker thread
// so that it keeps repainting; tests and command-line use run them at once.
#pragma once

#include <functional>

namespace orderflip {

class StepRunner {
public:
    // Sets the progress bar; `work` may call it from its own thread.
    using Report = std::function<void(int position)>;
    using Work = std::function<void(const Report& report)>;

    // Runs `work`, then `done` on the thread that called run(). Every report made
    // by `work` reaches the bar before `done` runs. `work` must not touch the window.
    virtual void run(Work work, std::function<void()> done) = 0;

protected:
    ~StepRunner() = default;
};

// Runs each step on the spot, on the calling thread.
class ImmediateRunner final : public StepRunner {
public:
    explicit ImmediateRunner(Report show) : show_(std::move(show)) {}
    void run(Work work, std::function<void()> done) override {
        work(show_);
        done();
    }

private:
    Report show_;
};

}  // namespace orderflip
