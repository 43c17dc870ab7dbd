/*
 * Tests ConverterDialog against FakeWindow, a MainWindowPort that keeps the window as plain state.
 * It holds enabled, text and checked maps keyed by control id, queues of scripted yes/no answers
 * and file choices, and logs of messages, quits, About runs and focus. DialogFixture binds a
 * dialog to that window and a scratch folder, and its load helper queues a path before issuing the
 * load command, so the dialog's chooser call consumes it. Most tests copy the whole fake window as
 * a snapshot and compare it afterwards to show what a command changed. HeldSteps queues each
 * background step until the test runs it, and aboutCommand is checked on its own against
 * FakeAbout.
 */
#include "dialog.h"

#include "controls.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>

namespace orderflip {
namespace {

using namespace orderflip::testing;
namespace fs = std::filesystem;

// The main window as plain state, starting as the control table says.
struct FakeWindow final : MainWindowPort {
    // Filled from the control template in the constructor. Reading an unlisted id with operator[]
    // inserts a false entry, which would make later whole-map comparisons with a snapshot differ.
    std::map<int, bool> enabled;
    std::map<int, std::string> texts;
    std::map<int, bool> checked;
    // Starts as the template's caption, so a fresh window and a closed one can be compared by
    // caption.
    std::string caption{mainDialogTemplate().caption};
    // Consumed front first by askYesNo; once empty, every further question is answered no.
    std::deque<bool> answers;
    // Consumed by chooseFile; an empty queue or a nullopt entry stands for a cancelled chooser.
    std::deque<std::optional<std::string>> choices;
    // The starting path the dialog handed to each chooser call, recorded even when the choice is
    // cancelled.
    std::vector<std::string> previousChoices;
    std::vector<std::string> messages;
    std::vector<int> quitCodes;
    int aboutRuns = 0;
    int questions = 0;
    // Id of the last focused control, 0 until the dialog focuses one.
    int focused = 0;
    bool busyPointer = false;
    // Enabled state of close, exit and About at each question.
    std::vector<std::vector<bool>> enabledAtQuestion;

    // Mirrors the template: controls with id 0 or below get no entries, the disabled style bit
    // decides the enabled state, and no control starts checked.
    FakeWindow() {
        for (const ControlSpec& item : mainDialogTemplate().controls) {
            if (item.id <= 0) continue;
            enabled[item.id] = !(item.style & style::disabled);
            texts[item.id] = std::string(item.text);
            checked[item.id] = false;
        }
    }

    // What a click on a radio button does: check it, uncheck its group.
    void clickRadio(int id) {
        // The three radios form one group, so an id outside them unchecks all three.
        for (int radio : {ids::littleEndianRadio, ids::doctorV64Radio, ids::bigEndianRadio})
            checked[radio] = radio == id;
    }

    void enableControl(int id, bool on) override { enabled[id] = on; }
    void setControlText(int id, std::string_view text) override { texts[id] = std::string(text); }
    void setChecked(int id, bool on) override { checked[id] = on; }
    // Uses operator[], so asking about an id never set records it as false.
    bool isChecked(int id) override { return checked[id]; }
    void setCaption(std::string_view text) override { caption = std::string(text); }
    // Records the close, exit and About state at the moment of asking, which lets a test check
    // that a question is never asked while those are disabled.
    bool askYesNo(std::string_view) override {
        ++questions;
        enabledAtQuestion.push_back(
            {enabled[ids::closeButton], enabled[ids::exitButton], enabled[ids::aboutButton]});
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void showMessage(std::string_view text) override { messages.emplace_back(text); }
    // Records the starting path before popping, so cancelled choices still show what the dialog
    // offered.
    std::optional<std::string> chooseFile(std::string_view previous) override {
        previousChoices.emplace_back(previous);
        if (choices.empty()) return std::nullopt;
        auto choice = choices.front();
        choices.pop_front();
        return choice;
    }
    // Progress is ignored here; the engine tests check the bar through their own view.
    void setProgressRange(int, int) override {}
    void setProgress(int) override {}
    void focusControl(int id) override { focused = id; }
    void showBusy(bool busy) override { busyPointer = busy; }
    void runAbout() override { ++aboutRuns; }
    void quit(int code) override { quitCodes.push_back(code); }
};

// Members are built in declaration order, so the folder and the window exist before the dialog is
// constructed with the window.
struct DialogFixture : ::testing::Test {
    ScratchDir dir;
    FakeWindow window;
    ConverterDialog dialog{window};

    // Writes the bytes under the scratch folder and returns the full path, ready to be queued as a
    // choice.
    std::string image(const std::string& name, const ByteVector& bytes) {
        writeBytes(dir.file(name), bytes);
        return dir.file(name);
    }
    void load(const std::string& path) {
        window.choices.push_back(path);
        dialog.command(ids::loadButton);
    }
};

TEST_F(DialogFixture, LoadShowsTheOrderAndSwitchesTheButtons) {
    // The first bytes 37 80 40 12 are detected as Doctor V64, so that radio is checked, the label
    // shows its order, load is switched off and close on.
    load(image("game.v64", {0x37, 0x80, 0x40, 0x12}));
    EXPECT_EQ(window.caption, "Orderflip - game.v64");
    EXPECT_EQ(window.texts[ids::orderLabel], "Doctor V64 [ B A D C ]");
    EXPECT_TRUE(window.checked[ids::doctorV64Radio]);
    EXPECT_FALSE(window.checked[ids::bigEndianRadio] || window.checked[ids::littleEndianRadio]);
    EXPECT_FALSE(window.enabled[ids::loadButton]);
    EXPECT_TRUE(window.enabled[ids::closeButton]);
    EXPECT_TRUE(dialog.rom().romLoaded);
    EXPECT_EQ(dialog.rom().romTitle, "game.v64");
}

// Three failed loads in a row: a cancel with an empty choice queue, a folder, and a missing file.
// Only the two unreadable ones report, giving two messages; the cancel shows nothing.
TEST_F(DialogFixture, CancelledOrUnreadableChoiceLeavesTheWindowAsItWas) {
    const FakeWindow before = window;
    dialog.command(ids::loadButton);  // cancelled
    fs::create_directory(dir.file("folder.v64"));
    load(dir.file("folder.v64"));
    load(dir.file("vanished.z64"));
    EXPECT_EQ(window.caption, before.caption);
    EXPECT_EQ(window.enabled, before.enabled);
    EXPECT_EQ(window.texts, before.texts);
    EXPECT_FALSE(dialog.rom().romLoaded);
    EXPECT_EQ(window.messages.size(), 2u);
}

// The first chooser opens at an empty path; after load and close it opens at the loaded path.
TEST_F(DialogFixture, ChooserStartsAtThePreviousChoiceAndFollowsARename) {
    const std::string path = image("game.v64", {0x37, 0x80, 0x40, 0x12});
    load(path);
    dialog.command(ids::closeButton);
    dialog.command(ids::loadButton);  // cancelled, shown the earlier path
    EXPECT_EQ(window.previousChoices, (std::vector<std::string>{"", path}));

    load(path);
    window.clickRadio(ids::bigEndianRadio);
    // The first answer declines the backup, the second accepts the rename, so the image becomes
    // game.rom and the next chooser starts there.
    window.answers = {false, true};
    dialog.command(ids::swapButton);
    dialog.command(ids::closeButton);
    dialog.command(ids::loadButton);
    EXPECT_EQ(window.previousChoices.back(), dir.file("game.rom"));
}

// A second window loaded through the chooser is the reference for everything loadPath must leave
// on the fixture's window.
TEST_F(DialogFixture, LoadByPathDoesWhatTheChooserDoesAndOnlyWhenNothingIsLoaded) {
    const std::string path = image("game.v64", {0x37, 0x80, 0x40, 0x12});
    FakeWindow viaChooser;
    ConverterDialog chosen(viaChooser);
    viaChooser.choices.push_back(path);
    chosen.command(ids::loadButton);

    EXPECT_TRUE(dialog.canLoad());
    EXPECT_TRUE(dialog.loadPath(path));
    EXPECT_EQ(window.caption, viaChooser.caption);
    EXPECT_EQ(window.enabled, viaChooser.enabled);
    EXPECT_EQ(window.texts, viaChooser.texts);
    EXPECT_EQ(window.checked, viaChooser.checked);
    EXPECT_EQ(window.focused, viaChooser.focused);
    EXPECT_EQ(dialog.rom().romPath, path);

    // Like "Carica ROM", refused while an image is loaded.
    const FakeWindow loaded = window;
    EXPECT_FALSE(dialog.canLoad());
    EXPECT_FALSE(dialog.loadPath(image("other.z64", {0x80, 0x37, 0x12, 0x40})));
    EXPECT_EQ(window.caption, loaded.caption);
    EXPECT_EQ(window.texts, loaded.texts);
    EXPECT_EQ(dialog.rom().romPath, path);

    // The chooser then starts at it; an unreadable path loads nothing.
    dialog.command(ids::closeButton);
    const FakeWindow closed = window;
    dialog.command(ids::loadButton);
    // The fixture window never used its chooser before, so this cancelled call is its only entry.
    EXPECT_EQ(window.previousChoices, std::vector<std::string>{path});
    // A missing path fails with one message and leaves the closed window untouched.
    EXPECT_FALSE(dialog.loadPath(dir.file("vanished.z64")));
    EXPECT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.enabled, closed.enabled);
    EXPECT_EQ(window.caption, "Orderflip");
    EXPECT_FALSE(dialog.rom().romLoaded);
}

TEST_F(DialogFixture, CloseRestoresTheStartState) {
    const FakeWindow start = window;
    load(image("game.z64", {0x80, 0x37, 0x12, 0x40}));
    // After loading a big-endian image focus is on the big-endian radio; closing moves it back to
    // load.
    EXPECT_EQ(window.focused, ids::bigEndianRadio);
    dialog.command(ids::closeButton);
    EXPECT_EQ(window.focused, ids::loadButton);
    EXPECT_EQ(window.caption, "Orderflip");
    EXPECT_EQ(window.texts, start.texts);
    EXPECT_EQ(window.checked, start.checked);
    EXPECT_EQ(window.enabled, start.enabled);
    EXPECT_FALSE(dialog.rom().romLoaded);
    // Closing leaves the stored order as BigEndian rather than the detected order.
    EXPECT_EQ(dialog.rom().currentOrder, ByteOrder::BigEndian);
}

// Each command runs on a fresh window and dialog, so counts never carry from one case to the next.
// The close command and exit quit with 0, About runs once, and swap with no image, a radio or the
// group box do nothing at all.
TEST(ConverterDialog, CommandsOfTheMainWindow) {
    struct Case {
        int id;
        std::vector<int> quitCodes;
        int aboutRuns;
    } cases[] = {
        {ids::closeCommand, {0}, 0},
        {ids::exitButton, {0}, 0},
        {ids::aboutButton, {}, 1},
        {ids::swapButton, {}, 0},  // no image: ignored
        {ids::bigEndianRadio, {}, 0},
        {ids::infoGroup, {}, 0},
    };
    for (const auto& c : cases) {
        FakeWindow window;
        ConverterDialog dialog(window);
        dialog.command(c.id);
        EXPECT_EQ(window.quitCodes, c.quitCodes) << c.id;
        EXPECT_EQ(window.aboutRuns, c.aboutRuns) << c.id;
        EXPECT_EQ(window.questions, 0) << c.id;
        EXPECT_TRUE(window.messages.empty()) << c.id;
        EXPECT_EQ(dialog.defaultButton(), ids::loadButton);
    }
}

// Doctor V64 to big endian swaps each byte pair: 37 80 becomes 80 37 and 0F 00 becomes 00 0F.
// Answering yes twice keeps the old bytes in game.v64.bak and renames the image to game.rom.
TEST_F(DialogFixture, SwapConvertsRenamesAndShowsTheNewOrder) {
    load(image("game.v64", {0x37, 0x80, 0x40, 0x12, 0x00, 0x00, 0x0F, 0x00}));
    window.clickRadio(ids::bigEndianRadio);
    window.answers = {true, true};
    dialog.command(ids::swapButton);

    EXPECT_EQ(readBytes(dir.file("game.rom")), (ByteVector{0x80, 0x37, 0x12, 0x40, 0x00, 0x00, 0x00, 0x0F}));
    EXPECT_EQ(readBytes(dir.file("game.v64.bak")), (ByteVector{0x37, 0x80, 0x40, 0x12, 0x00, 0x00, 0x0F, 0x00}));
    EXPECT_EQ(window.caption, "Orderflip - game.rom");
    EXPECT_EQ(window.texts[ids::orderLabel], "Big Endian [ A B C D ]");
    EXPECT_TRUE(window.checked[ids::bigEndianRadio]);
    EXPECT_FALSE(window.checked[ids::doctorV64Radio]);
    // Both questions find close, exit and About enabled; the busy spans lie between.
    EXPECT_EQ(window.enabledAtQuestion, (std::vector<std::vector<bool>>{{true, true, true}, {true, true, true}}));
    // After the swap every control comes back on except load, the busy pointer is off and focus
    // rests on swap.
    for (int id : {ids::closeButton, ids::exitButton, ids::aboutButton, ids::swapButton, ids::littleEndianRadio,
                   ids::doctorV64Radio, ids::bigEndianRadio})
        EXPECT_TRUE(window.enabled[id]) << id;
    EXPECT_FALSE(window.enabled[ids::loadButton]);
    EXPECT_FALSE(window.busyPointer);
    EXPECT_EQ(window.focused, ids::swapButton);
}

// Holds each step until the test lets it run, as a worker thread would.
struct HeldSteps final : StepRunner {
    // Each entry pairs a step's work with the callback that must run after it.
    std::deque<std::pair<Work, std::function<void()>>> steps;
    void run(Work work, std::function<void()> done) override { steps.emplace_back(std::move(work), std::move(done)); }
    // Pops before running, so a step that schedules the next one, as the read does for the write,
    // queues it behind. Must not be called on an empty queue.
    void runNext() {
        auto [work, done] = std::move(steps.front());
        steps.pop_front();
        // The progress reports are dropped; only the order of work and completion matters here.
        work([](int) {});
        done();
    }
};

// With a held runner the dialog returns from swap after scheduling the read, so the test can act
// while work is pending.
TEST(ConverterDialog, WhileWorkRunsOnlyClosingGetsThroughAndWaitsForTheStep) {
    ScratchDir dir;
    const ByteVector doctorV64{0x37, 0x80, 0x40, 0x12, 0x00, 0x00, 0x0F, 0x00};
    writeBytes(dir.file("game.v64"), doctorV64);
    FakeWindow window;
    HeldSteps steps;
    ConverterDialog dialog(window, &steps);
    window.choices.push_back(dir.file("game.v64"));
    dialog.command(ids::loadButton);
    // Once an image is loaded the default button becomes swap.
    EXPECT_EQ(dialog.defaultButton(), ids::swapButton);
    window.clickRadio(ids::bigEndianRadio);
    // The backup is declined; the second answer is never used, because the closing request ends
    // the swap before a final question.
    window.answers = {false, true};
    dialog.command(ids::swapButton);

    // Reading: the window is busy and everything that could start a command is off.
    ASSERT_EQ(steps.steps.size(), 1u);
    EXPECT_TRUE(dialog.swapping());
    EXPECT_TRUE(window.busyPointer);
    for (int id : {ids::closeButton, ids::exitButton, ids::aboutButton, ids::swapButton, ids::bigEndianRadio})
        EXPECT_FALSE(window.enabled[id]) << id;
    // Commands issued while busy are dropped: no new step is queued and About does not run.
    for (int id : {ids::swapButton, ids::aboutButton, ids::closeButton}) dialog.command(id);
    EXPECT_EQ(steps.steps.size(), 1u);
    EXPECT_EQ(window.aboutRuns, 0);

    steps.runNext();  // read; then the backup question, then the write is held
    ASSERT_EQ(steps.steps.size(), 1u);
    // The close request arrives while the write is still queued, so quitting must wait for it.
    dialog.command(ids::closeCommand);
    EXPECT_TRUE(window.quitCodes.empty()) << "quit while the image is being written";
    // Running the write finishes the conversion in place and only then quits with 0.
    steps.runNext();
    EXPECT_EQ(window.quitCodes, std::vector<int>{0});
    EXPECT_EQ(readBytes(dir.file("game.v64")), (ByteVector{0x80, 0x37, 0x12, 0x40, 0x00, 0x00, 0x00, 0x0F}));
    EXPECT_EQ(window.questions, 1) << "no final question on the way out";
    EXPECT_FALSE(dialog.swapping());
    EXPECT_FALSE(window.busyPointer);
}

// Each case checks radios on a fresh window directly, bypassing clickRadio, so several can be on
// at once. None checked gives None, and with big endian and Doctor V64 both checked Doctor V64
// wins.
TEST(ConverterDialog, SelectedTargetTakesTheFirstCheckedRadio) {
    struct Case {
        std::vector<int> checkedIds;
        ByteOrder order;
    } cases[] = {
        {{}, ByteOrder::None},
        {{ids::bigEndianRadio}, ByteOrder::BigEndian},
        {{ids::doctorV64Radio}, ByteOrder::DoctorV64},
        {{ids::littleEndianRadio}, ByteOrder::LittleEndian},
        {{ids::bigEndianRadio, ids::doctorV64Radio}, ByteOrder::DoctorV64},
    };
    for (const auto& c : cases) {
        FakeWindow window;
        ConverterDialog dialog(window);
        for (int id : c.checkedIds) window.checked[id] = true;
        EXPECT_EQ(dialog.selectedTarget(), c.order);
    }
}

// Bytes 12 34 56 78 match no order, so no radio is checked and swap reports pickTargetMessage
// without asking anything.
TEST_F(DialogFixture, UnknownOrderChecksNothingAndSwapAsksForATarget) {
    load(image("odd.bin", {0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(window.texts[ids::orderLabel], " Formato sconosciuto ");
    EXPECT_FALSE(window.checked[ids::bigEndianRadio] || window.checked[ids::doctorV64Radio] ||
                 window.checked[ids::littleEndianRadio]);
    dialog.command(ids::swapButton);
    EXPECT_EQ(window.questions, 0);
    EXPECT_EQ(window.messages, std::vector<std::string>{std::string(pickTargetMessage)});
}

struct FakeAbout final : AboutWindowPort {
    // Addresses passed to openAddress and results passed to end, in call order.
    std::vector<std::string> opened;
    std::vector<int> ends;
    void openAddress(std::string_view address) override { opened.emplace_back(address); }
    void end(int result) override { ends.push_back(result); }
};

// OK and the close command end the dialog with 0, each page button opens its own address, and
// static text does nothing.
TEST(AboutCommand, CloseAndPageButtons) {
    struct Case {
        int id;
        std::vector<int> ends;
        std::vector<std::string> opened;
    } cases[] = {
        {ids::aboutOkButton, {0}, {}},
        {ids::closeCommand, {0}, {}},
        {ids::guidePageButton, {}, {std::string(guideAddress())}},
        {ids::formatsPageButton, {}, {std::string(formatsAddress())}},
        {ids::staticText, {}, {}},
    };
    for (const auto& c : cases) {
        FakeAbout about;
        aboutCommand(c.id, about);
        EXPECT_EQ(about.ends, c.ends) << c.id;
        EXPECT_EQ(about.opened, c.opened) << c.id;
    }
    // The two addresses differ, so one address opened for both buttons could not pass.
    EXPECT_NE(guideAddress(), formatsAddress());
}

}  // namespace
}  // namespace orderflip
