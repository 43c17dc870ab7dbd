// A ConverterView that records what the engine shows and answers from a script.
#pragma once

#include "engine.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace orderflip::testing {

// Each override appends what the engine passed to the matching vector, so a test can check both
// what was shown and in what order. askYesNo, setSwapBusy and setProgress also call their optional
// hook, which lets a test act at exactly that moment, for example while the view is busy.
struct FakeView final : ConverterView {
    // Answers to the Yes/No questions, in order; a question with none left is a failure.
    std::deque<bool> answers;
    // Returned as is by selectedTarget; the default None means no target has been chosen.
    ByteOrder target = ByteOrder::None;
    std::function<void(bool)> onBusy;
    std::function<void(int)> onProgress;
    std::function<void(std::string_view)> onQuestion;

    std::vector<std::string> questions;
    std::vector<std::string> messages;
    std::vector<ByteOrder> shownOrders;
    std::vector<bool> busyCalls;
    std::vector<std::pair<int, int>> ranges;
    std::vector<int> progress;
    std::vector<std::string> captions;
    // Set when askYesNo found no answer left; that question was then answered No.
    bool unansweredQuestion = false;

    bool askYesNo(std::string_view text) override {
        questions.emplace_back(text);
        // The hook runs before the deque is checked, so it may push the answer to this very
        // question.
        if (onQuestion) onQuestion(text);
        if (answers.empty()) {
            unansweredQuestion = true;
            return false;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    ByteOrder selectedTarget() override { return target; }
    void showOrder(ByteOrder order) override { shownOrders.push_back(order); }
    void setSwapBusy(bool busy) override {
        busyCalls.push_back(busy);
        if (onBusy) onBusy(busy);
    }
    void setProgressRange(int low, int high) override { ranges.emplace_back(low, high); }
    void setProgress(int position) override {
        progress.push_back(position);
        if (onProgress) onProgress(position);
    }
    void setCaption(std::string_view text) override { captions.emplace_back(text); }
    void showMessage(std::string_view text) override { messages.emplace_back(text); }
};

}  // namespace orderflip::testing
