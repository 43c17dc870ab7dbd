// The real widgets, driven headless: clicks, the Qt file chooser, and every modal
// box answered from a timer.
#include "about_window.h"
#include "command_line.h"
#include "controls.h"
#include "dialog_units.h"
#include "main_window.h"
#include "scratch_dir.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <filesystem>
#include <functional>
#include <optional>

namespace orderflip {
namespace {

using namespace orderflip::testing;
namespace fs = std::filesystem;

// The folder where the screenshots of the main and About windows are saved, fixed at build time by
// the ORDERFLIP_SHOT_DIR macro.
const std::string shotDir = ORDERFLIP_SHOT_DIR;

// Runs each action on the next modal window that comes up. A modal window that no
// action is left for is closed and counted, so a test never hangs on it. Only the
// newest script acts.
class ModalScript {
public:
    using Action = std::function<void(QWidget*)>;

    // Each script saves the one that was active and makes itself active, so a script made inside
    // another's action takes over until it is destroyed. Polling every 10 ms still works while a
    // modal window runs its own event loop, because that loop also fires the timer.
    explicit ModalScript(std::vector<Action> actions) : actions_(std::move(actions)), previous_(active) {
        active = this;
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(10);
    }
    // Hands control back to the script that was active before; scripts must end in reverse order
    // of creation, as scoped locals do.
    ~ModalScript() { active = previous_; }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;
    // Also the index of the next action to run.
    std::size_t handled() const { return next_; }
    int unexpected() const { return unexpected_; }

private:
    // last_ remembers the modal window already handled, so a window gets at most one action
    // however many ticks it stays open. As a QPointer it becomes null once that window is deleted.
    void poll() {
        if (active != this) return;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last_) return;
        last_ = modal;
        if (next_ < actions_.size()) {
            actions_[next_++](modal);
        } else {
            ++unexpected_;
            // A modal widget that is not a QDialog is counted but left open.
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->done(0);
        }
    }

    QTimer timer_;
    QPointer<QWidget> last_;
    std::vector<Action> actions_;
    std::size_t next_ = 0;
    int unexpected_ = 0;
    ModalScript* previous_;
    static inline ModalScript* active = nullptr;
};

// Tries up to 250 times at 20 ms apart, about five seconds, with events processed while waiting;
// the last call reports the state at the deadline.
bool waitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 250 && !condition(); ++i) QTest::qWait(20);
    return condition();
}

// Each test gets a fresh scratch folder and a shown MainWindow. Its quit callback records exit
// codes, and its page opener records addresses and returns openFailure, so tests check both here.
struct WindowTest : ::testing::Test {
    ScratchDir dir;
    std::vector<int> quitCodes;
    std::vector<std::string> opened;
    std::optional<std::string> openFailure;  // what the opener answers
    // Declared after the members its callbacks write to, so those are built before the window and
    // destroyed after it.
    MainWindow window{[this](int code) { quitCodes.push_back(code); },
                      [this](std::string_view address) {
                          opened.emplace_back(address);
                          return openFailure;
                      }};

    void SetUp() override {
        window.show();
        // Clicks, focus and key checks later on need the window really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    template <class T = QWidget>
    T* control(int id) {
        // An id with no control, or with one of another type, gives null and a failed expectation
        // naming that id.
        auto* widget = qobject_cast<T*>(window.control(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    void click(int id) { QTest::mouseClick(control(id), Qt::LeftButton); }
    // Clicks "Esegui Swap" and waits for the whole command, which runs in steps.
    void swap() {
        // The click returns before the work ends, so this polls swapping() until the whole command
        // has finished.
        click(ids::swapButton);
        EXPECT_TRUE(waitFor([&] { return !window.logic().swapping(); }));
    }
    QString labelText() { return control<QLabel>(ids::orderLabel)->text(); }
    bool radioChecked(int id) { return control<QRadioButton>(id)->isChecked(); }

    // Writes the bytes into the scratch folder and returns the full path, ready for load or a
    // drop.
    std::string image(const std::string& name, const ByteVector& bytes) {
        writeBytes(dir.file(name), bytes);
        return dir.file(name);
    }

    // The chooser action: types the path into Qt's own file dialog and presses Enter.
    static ModalScript::Action choose(const std::string& path) {
        // fileNameEdit is the object name of the name field in Qt's own widget file dialog; a full
        // path typed there and confirmed with Return picks that file.
        return [path](QWidget* modal) {
            auto* chooser = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(chooser, nullptr);
            auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(path));
            QTest::keyClick(name, Qt::Key_Return);
        };
    }
    static ModalScript::Action answer(std::string_view text, QMessageBox::StandardButton button) {
        // The text is copied into the action because the action runs later, after the caller's
        // string_view may be gone.
        return [text = std::string(text), button](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), "Vidudadovez");
            EXPECT_EQ(box->text().toStdString(), text);
            EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
            // Qt's own texts speak Italian too.
            EXPECT_EQ(box->button(QMessageBox::Yes)->text(), "&Sì");
            // Clicking the button ends the box's loop, so the code that opened the question gets
            // that answer and continues.
            QTest::mouseClick(box->button(button), Qt::LeftButton);
        };
    }

    // Loading goes through the real chooser, so exactly one modal window must come up and be
    // handled.
    void load(const std::string& path) {
        ModalScript script({choose(path)});
        click(ids::loadButton);
        EXPECT_EQ(script.handled(), 1u);
        EXPECT_EQ(script.unexpected(), 0);
    }
};

TEST_F(WindowTest, StartStateAtTheTopLeftInDialogUnits) {
    EXPECT_EQ(window.windowTitle(), "Orderflip");
    EXPECT_EQ(labelText(), "");
    for (int id : {ids::littleEndianRadio, ids::doctorV64Radio, ids::bigEndianRadio}) EXPECT_FALSE(radioChecked(id));
    for (int id : {ids::loadButton, ids::exitButton, ids::aboutButton, ids::swapButton, ids::littleEndianRadio,
                   ids::doctorV64Radio, ids::bigEndianRadio})
        EXPECT_TRUE(control(id)->isEnabled()) << id;
    EXPECT_FALSE(control(ids::closeButton)->isEnabled());
    // Only the access key's underline is added to the text.
    EXPECT_EQ(control<QRadioButton>(ids::doctorV64Radio)->text(), "&Doctor V64  [ B A D C ]");
    EXPECT_EQ(control<QPushButton>(ids::closeButton)->text(), "C&hiudi ROM");

    // The frame, not only the client area, starts at the primary screen's top left.
    EXPECT_EQ(window.frameGeometry().topLeft(), QGuiApplication::primaryScreen()->geometry().topLeft());
    const BaseUnits units = baseUnitsOf(window.font());
    // Sizes and places are given in dialog units and converted with the window font's base units,
    // so they hold for whatever font the platform picks.
    EXPECT_EQ(window.size(), toPixels(0, 0, 191, 135, units).size());
    EXPECT_EQ(control(ids::closeButton)->geometry(), toPixels(52, 7, 43, 15, units));
    EXPECT_EQ(control(ids::swapProgress)->geometry(), toPixels(69, 110, 107, 11, units));

    // Esc does not close the main window.
    QTest::keyClick(&window, Qt::Key_Escape);
    // Esc neither hides the window nor records an exit code.
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(quitCodes.empty());
}

// Draws a label's text in the window font on a white 200 by 40 image and counts the pixels that
// are not white. More than 50 shows that a real font drew glyphs, which a family name alone cannot
// show.
TEST_F(WindowTest, TextReallyRenders) {
    const QFontInfo info(window.font());
    EXPECT_FALSE(info.family().isEmpty());
    EXPECT_TRUE(info.bold());
    QImage canvas(200, 40, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setFont(window.font());
    painter.setPen(Qt::black);
    painter.drawText(canvas.rect(), Qt::AlignCenter, QStringLiteral("Carica ROM"));
    painter.end();
    int inked = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) inked += canvas.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(inked, 50);
}

// Whether the window takes `path` dropped on it, and drops it when it does.
bool drop(QWidget& window, const std::string& path) {
    // The drag-enter event decides whether the drop is offered at all; when it is refused the drop
    // event is never sent, as with a real drag.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    const QPoint middle = window.rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &dropped);
    // Lets the window finish work queued by the drop before the caller checks its state.
    QApplication::processEvents();
    return dropped.isAccepted();
}

TEST_F(WindowTest, FileFromTheCommandLineOrDroppedOpensAsChosen) {
    const std::string path = image("game.v64", {0x37, 0x80, 0x40, 0x12});
    // One file on the command line asks for both the window and that file; loadFile then loads it
    // as the program would at start.
    const cli::Launch launch = cli::chooseLaunch({path});
    ASSERT_TRUE(launch.window && launch.file);
    EXPECT_TRUE(window.loadFile(*launch.file));
    EXPECT_EQ(window.windowTitle(), "Orderflip - game.v64");
    EXPECT_EQ(labelText(), "Doctor V64 [ B A D C ]");
    EXPECT_TRUE(radioChecked(ids::doctorV64Radio));
    EXPECT_FALSE(control(ids::loadButton)->isEnabled());
    EXPECT_TRUE(control(ids::closeButton)->isEnabled());

    // While an image is loaded a drop is refused, as "Carica ROM" is.
    const std::string other = image("other.z64", {0x80, 0x37, 0x12, 0x40});
    EXPECT_FALSE(drop(window, other));
    EXPECT_EQ(window.windowTitle(), "Orderflip - game.v64");

    // After closing, the same drop is accepted, and bytes 80 37 12 40 are shown as big endian.
    click(ids::closeButton);
    EXPECT_TRUE(drop(window, other));
    EXPECT_EQ(window.windowTitle(), "Orderflip - other.z64");
    EXPECT_EQ(labelText(), "Big Endian [ A B C D ]");
    EXPECT_FALSE(control(ids::loadButton)->isEnabled());
}

TEST_F(WindowTest, LoadThroughTheChooserShowsTheOrder) {
    const std::string path = image("game.v64", {0x37, 0x80, 0x40, 0x12, 0x00, 0x00, 0x0F, 0x00});
    // Every name here gets one byte. Under the filter shown below, notes.txt and game64, which has
    // no dot before 64, are the two names left out of the six expected.
    for (const char* other : {"game.z64", "game.n64", "game.rom", "game.bin", "GAME.V64", "notes.txt", "game64"})
        writeBytes(dir.file(other), {0});

    std::vector<std::string> listed;
    QString filterShown;
    ModalScript script({[&](QWidget* modal) {
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(chooser, nullptr);
        filterShown = chooser->selectedNameFilter();
        // The chooser is pointed at the scratch folder, so the listing holds only the files
        // written above.
        chooser->setDirectory(QString::fromStdString(dir.path().string()));
        auto* view = chooser->findChild<QListView*>("listView");
        ASSERT_NE(view, nullptr);
        // The listing fills in the background.
        waitFor([&] { return view->model()->rowCount(view->rootIndex()) >= 6; });
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            listed.push_back(view->model()->index(row, 0, view->rootIndex()).data().toString().toStdString());
        // The same action that load uses then picks the file.
        choose(path)(modal);
    }});
    click(ids::loadButton);
    ASSERT_EQ(script.handled(), 1u);

    // Qt folds the double blank of the filter text into one.
    EXPECT_EQ(filterShown, "N64 ROM File (*.bin *.rom *.*64)");
    // Sorted because the dialog's own order is not under test.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"GAME.V64", "game.bin", "game.n64", "game.rom", "game.v64",
                                                "game.z64"}));
    EXPECT_EQ(window.windowTitle(), "Orderflip - game.v64");
    EXPECT_EQ(labelText(), "Doctor V64 [ B A D C ]");
    EXPECT_TRUE(radioChecked(ids::doctorV64Radio));
    EXPECT_FALSE(control(ids::loadButton)->isEnabled());
    EXPECT_TRUE(control(ids::closeButton)->isEnabled());
    // Saves a screenshot of the loaded state into shotDir.
    EXPECT_TRUE(window.grab().save(QString::fromStdString(shotDir + "/orderflip-main.png")));

    // Clicking another radio button only moves the check.
    click(ids::littleEndianRadio);
    EXPECT_TRUE(radioChecked(ids::littleEndianRadio));
    EXPECT_FALSE(radioChecked(ids::doctorV64Radio));
    EXPECT_EQ(labelText(), "Doctor V64 [ B A D C ]");
    // A radio click does not touch the file: its first byte is still 0x37.
    EXPECT_EQ(readBytes(path)[0], 0x37);

    // Closing restores the start state; the chooser then starts at the last choice,
    // and cancelling it changes nothing.
    click(ids::closeButton);
    EXPECT_EQ(window.windowTitle(), "Orderflip");
    EXPECT_EQ(labelText(), "");
    EXPECT_FALSE(radioChecked(ids::littleEndianRadio));
    EXPECT_TRUE(control(ids::loadButton)->isEnabled());
    EXPECT_FALSE(control(ids::closeButton)->isEnabled());
    QStringList startsAt;
    ModalScript again({[&](QWidget* modal) {
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(chooser, nullptr);
        // Right after opening, selectedFiles shows where the chooser starts, which must be the
        // file chosen last.
        startsAt = chooser->selectedFiles();
        QTest::keyClick(chooser, Qt::Key_Escape);
    }});
    click(ids::loadButton);
    ASSERT_EQ(again.handled(), 1u);
    EXPECT_EQ(startsAt, QStringList{QString::fromStdString(path)});
    EXPECT_EQ(window.windowTitle(), "Orderflip");
    EXPECT_TRUE(control(ids::loadButton)->isEnabled());

    // The chooser keeps no history in the user's settings.
    EXPECT_FALSE(fs::exists(fs::path(std::getenv("XDG_CONFIG_HOME")) / "QtProject.conf"));
}

TEST_F(WindowTest, SwapAnswersBothQuestionsAndRenames) {
    load(image("game.v64", {0x37, 0x80, 0x40, 0x12, 0x00, 0x00, 0x0F, 0x00}));
    click(ids::bigEndianRadio);
    bool blockedDuringQuestion = false;
    bool buttonsBackAtFinalQuestion = false;
    // Made before the click, so its timer is already polling when the first question comes up.
    ModalScript script({
        [&](QWidget* modal) {
            // The backup question must be the active modal window and a child of the main window,
            // which blocks the rest of the window while it is open.
            blockedDuringQuestion = QApplication::activeModalWidget() == modal && modal->parentWidget() == &window;
            answer(backupQuestion, QMessageBox::Yes)(modal);
        },
        [&](QWidget* modal) {
            // By the final question the busy state is over: close, exit and about are enabled
            // again, while the bar still stands at 1000.
            buttonsBackAtFinalQuestion = control(ids::closeButton)->isEnabled() &&
                                         control(ids::exitButton)->isEnabled() &&
                                         control(ids::aboutButton)->isEnabled();
            EXPECT_EQ(control<QProgressBar>(ids::swapProgress)->value(), 1000);
            answer(finalQuestion, QMessageBox::Yes)(modal);
        },
    });
    click(ids::swapButton);
    // The image is read away from the window, which is busy meanwhile.
    EXPECT_TRUE(window.logic().swapping());
    EXPECT_EQ(window.cursor().shape(), Qt::BusyCursor);
    for (int id : {ids::swapButton, ids::closeButton, ids::exitButton, ids::aboutButton, ids::littleEndianRadio,
                   ids::doctorV64Radio, ids::bigEndianRadio})
        EXPECT_FALSE(control(id)->isEnabled()) << id;
    // Connected after the click, so it records only the values set while the steps run through the
    // event loop.
    std::vector<int> positions;
    QObject::connect(control<QProgressBar>(ids::swapProgress), &QProgressBar::valueChanged,
                     [&](int value) { positions.push_back(value); });
    EXPECT_TRUE(waitFor([&] { return !window.logic().swapping(); }));
    ASSERT_EQ(script.handled(), 2u);
    EXPECT_EQ(script.unexpected(), 0);
    EXPECT_NE(window.cursor().shape(), Qt::BusyCursor);
    // The bar moved with the work: read, backup, convert, write, then back to 0.
    ASSERT_GE(positions.size(), 4u);
    // All values but the last must rise, the last being the reset to 0. More than one value
    // strictly between 0 and 1000 shows steps in between.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end() - 1));
    EXPECT_GT(std::count_if(positions.begin(), positions.end(), [](int p) { return p > 0 && p < 1000; }), 1);
    EXPECT_TRUE(blockedDuringQuestion);
    EXPECT_TRUE(buttonsBackAtFinalQuestion);

    // Swapping each byte pair turns 37 80 40 12 00 00 0F 00 into 80 37 12 40 00 00 00 0F.
    EXPECT_EQ(readBytes(dir.file("game.rom")), (ByteVector{0x80, 0x37, 0x12, 0x40, 0x00, 0x00, 0x00, 0x0F}));
    // Yes to the backup keeps the original bytes under the old name plus .bak; Yes to the final
    // question renamed game.v64 to game.rom.
    EXPECT_EQ(readBytes(dir.file("game.v64.bak"))[0], 0x37);
    EXPECT_FALSE(fs::exists(dir.file("game.v64")));
    EXPECT_EQ(window.windowTitle(), "Orderflip - game.rom");
    EXPECT_EQ(labelText(), "Big Endian [ A B C D ]");
    EXPECT_TRUE(radioChecked(ids::bigEndianRadio));
    EXPECT_EQ(control<QProgressBar>(ids::swapProgress)->value(), 0);

    // A second swap, to little endian, answered No twice, opens the renamed file.
    click(ids::littleEndianRadio);
    ModalScript second({answer(backupQuestion, QMessageBox::No), answer(finalQuestion, QMessageBox::No)});
    swap();
    EXPECT_EQ(second.handled(), 2u);
    // 0x40 is the last byte of the first big-endian word, 80 37 12 40, and reversing that word
    // brings it to the front. The title stays game.rom.
    EXPECT_EQ(readBytes(dir.file("game.rom"))[0], 0x40);
    EXPECT_EQ(window.windowTitle(), "Orderflip - game.rom");
}

TEST_F(WindowTest, UnknownOrderAndNoTargetGetAMessage) {
    const std::string path = image("odd.bin", {0x12, 0x34, 0x56, 0x78});
    load(path);
    // Bytes 12 34 56 78 are shown as unknown, blanks included, and no radio button is checked.
    EXPECT_EQ(labelText(), " Formato sconosciuto ");
    for (int id : {ids::littleEndianRadio, ids::doctorV64Radio, ids::bigEndianRadio}) EXPECT_FALSE(radioChecked(id));
    std::string shown;
    ModalScript script({[&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Vidudadovez");
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        shown = box->text().toStdString();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    }});
    // With no target checked, Swap shows only an OK message and asks nothing; the file keeps its
    // bytes.
    swap();
    EXPECT_EQ(script.handled(), 1u);
    EXPECT_EQ(shown, pickTargetMessage);
    EXPECT_EQ(readBytes(path), (ByteVector{0x12, 0x34, 0x56, 0x78}));
}

TEST_F(WindowTest, FailureMessageShowsTheFileNameAsPlainText) {
    // A legal file name that Qt would otherwise take for markup and drop.
    const std::string path = image("<i>game.v64", {0x37, 0x80, 0x40, 0x12});
    load(path);
    // Removing the file after loading makes the swap fail when it opens the file, so the message
    // has to name the path.
    fs::remove(path);
    click(ids::bigEndianRadio);
    ModalScript script({[&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Vidudadovez");
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        // qt_msgbox_label is the object name of the label that holds a QMessageBox's text; with
        // PlainText the <i> stays visible in the name.
        auto* text = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->textFormat(), Qt::PlainText);
        EXPECT_NE(text->text().toStdString().find("Impossibile aprire la ROM \"" + path + "\""), std::string::npos);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    }});
    swap();
    EXPECT_EQ(script.handled(), 1u);
    EXPECT_EQ(script.unexpected(), 0);
    // No backup appears when the image cannot be opened.
    EXPECT_FALSE(fs::exists(path + ".bak"));
}

TEST_F(WindowTest, ClosingDuringASwapWaitsForTheStepUnderWay) {
    const ByteVector doctorV64{0x37, 0x80, 0x40, 0x12, 0x00, 0x00, 0x0F, 0x00};
    const std::string path = image("game.v64", doctorV64);
    load(path);
    click(ids::bigEndianRadio);
    // An empty script closes and counts any modal window, so a question asked on the way out would
    // show in unexpected().
    ModalScript script({});
    click(ids::swapButton);
    // Closing while the image is read must put off the quit until that step ends, then quit with 0
    // and leave the file unchanged.
    window.close();
    EXPECT_TRUE(quitCodes.empty()) << "the image is still being read";
    EXPECT_TRUE(waitFor([&] { return !quitCodes.empty(); }));
    EXPECT_EQ(quitCodes, std::vector<int>{0});
    EXPECT_EQ(script.unexpected(), 0) << "no question on the way out";
    EXPECT_EQ(readBytes(path), doctorV64);
}

// The id of the control with the keyboard focus; -1 for none of them.
int focusedId(const MainWindow& window) {
    // Scans every id from loadButton to aboutButton; every control whose focus is checked must
    // have its id in that range. control() may give null for an id with no control.
    for (int id = ids::loadButton; id <= ids::aboutButton; ++id) {
        if (window.control(id) && window.control(id) == QApplication::focusWidget()) return id;
    }
    return -1;
}

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Keys go to the focused widget, or to the active window when nothing has focus, as a real
    // keyboard's would.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    // An access key presses its button with a short animation.
    if (modifiers & Qt::AltModifier) QTest::qWait(250);
}

// Tab from the focus once round the window, back to where it started.
std::vector<int> tabRound(const MainWindow& window) {
    // Starts at the current focus and stops when the focus comes back to it; 15 presses bound the
    // loop if it never does.
    std::vector<int> seen{focusedId(window)};
    for (int i = 0; i < 15; ++i) {
        press(Qt::Key_Tab);
        if (focusedId(window) == seen.front()) return seen;
        seen.push_back(focusedId(window));
    }
    return seen;
}

ModalScript::Action keys(std::vector<std::pair<int, Qt::KeyboardModifiers>> strokes) {
    // The strokes are copied into the action, which runs later from the script's timer.
    return [strokes](QWidget* modal) {
        // Access keys work in the active window only.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(modal));
        modal->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
        for (const auto& [key, modifiers] : strokes) {
            QTest::keyClick(modal, static_cast<Qt::Key>(key), modifiers);
            if (modifiers & Qt::AltModifier) QTest::qWait(250);
        }
    };
}

// The headless platform has no window manager to give the main window back its
// activation when a modal window closes; a desktop does that by itself.
void reactivate(MainWindow& window) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

TEST_F(WindowTest, TheWholeWindowWorksFromTheKeyboardAlone) {
    reactivate(window);
    const std::string path = image("game.v64", {0x37, 0x80, 0x40, 0x12, 0x00, 0x00, 0x0F, 0x00});
    // When the window first shows, the focus is on the load button.
    EXPECT_EQ(focusedId(window), ids::loadButton);
    // Every enabled control, the radio buttons as one stop, in the table's order.
    EXPECT_EQ(tabRound(window), (std::vector<int>{ids::loadButton, ids::exitButton, ids::swapButton,
                                                  ids::littleEndianRadio, ids::aboutButton}));

    // Alt+C opens the chooser; the focus then waits on the order found.
    ModalScript loading({choose(path)});
    press(Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(loading.handled(), 1u);
    reactivate(window);
    EXPECT_EQ(window.windowTitle(), "Orderflip - game.v64");
    // After loading the B A D C bytes, the focus rests on the checked doctorV64Radio.
    EXPECT_EQ(focusedId(window), ids::doctorV64Radio);
    // With an image loaded, the load button leaves the tab order and the close button joins it;
    // the radio group stays one stop, at its checked button.
    EXPECT_EQ(tabRound(window), (std::vector<int>{ids::doctorV64Radio, ids::aboutButton, ids::closeButton,
                                                  ids::exitButton, ids::swapButton}));

    // The arrow keys move the check through the group; Alt picks one directly.
    press(Qt::Key_Down);
    EXPECT_EQ(focusedId(window), ids::bigEndianRadio);
    EXPECT_TRUE(radioChecked(ids::bigEndianRadio));
    // Two Ups from big endian pass doctorV64Radio and land on little endian, the top of the group;
    // the check moves with the focus.
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_TRUE(radioChecked(ids::littleEndianRadio));
    EXPECT_FALSE(radioChecked(ids::doctorV64Radio));
    press(Qt::Key_B, Qt::AltModifier);
    EXPECT_TRUE(radioChecked(ids::bigEndianRadio));
    EXPECT_EQ(focusedId(window), ids::bigEndianRadio);

    // Return on a radio button presses the default, "Esegui Swap". No backup (N),
    // then Sì to the rename (S).
    ModalScript swapping({keys({{Qt::Key_N, {}}}), keys({{Qt::Key_S, {}}})});
    press(Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return !window.logic().swapping(); }));
    EXPECT_EQ(swapping.handled(), 2u);
    reactivate(window);
    EXPECT_EQ(readBytes(dir.file("game.rom")), (ByteVector{0x80, 0x37, 0x12, 0x40, 0x00, 0x00, 0x00, 0x0F}));
    EXPECT_EQ(window.windowTitle(), "Orderflip - game.rom");
    // After the swap the focus rests on the swap button.
    EXPECT_EQ(focusedId(window), ids::swapButton);

    // Return on a push button presses that one: Alt+S's button again, to little
    // endian this time, both questions answered No by Esc.
    press(Qt::Key_L, Qt::AltModifier);
    // From the radio group the tab order runs about, close, exit, swap, so two Tabs reach close
    // and two more reach swap.
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(focusedId(window), ids::closeButton);
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(focusedId(window), ids::swapButton);
    ModalScript again({keys({{Qt::Key_Escape, {}}}), keys({{Qt::Key_Escape, {}}})});
    press(Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return !window.logic().swapping(); }));
    EXPECT_EQ(again.handled(), 2u);
    reactivate(window);
    // First byte 0x40 shows that the little-endian conversion ran, with both questions answered
    // No.
    EXPECT_EQ(readBytes(dir.file("game.rom"))[0], 0x40);

    // Alt+H closes the image and leaves the focus on "Carica ROM", so a Space
    // there opens the chooser (cancelled by Esc) instead of quitting.
    press(Qt::Key_H, Qt::AltModifier);
    EXPECT_EQ(window.windowTitle(), "Orderflip");
    EXPECT_EQ(focusedId(window), ids::loadButton);
    ModalScript chooser({keys({{Qt::Key_Escape, {}}})});
    press(Qt::Key_Space);
    EXPECT_EQ(chooser.handled(), 1u);
    // Space on the load button opened the chooser and recorded no exit code.
    EXPECT_TRUE(quitCodes.empty());
    reactivate(window);

    // Alt+A opens About, where Alt+G opens the guide and Esc closes.
    ModalScript about({keys({{Qt::Key_G, Qt::AltModifier}, {Qt::Key_Escape, {}}})});
    // The About window hands its addresses to the window's opener callback, so the guide address
    // ends up in opened.
    press(Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(about.handled(), 1u);
    reactivate(window);
    EXPECT_EQ(opened, std::vector<std::string>{std::string(guideAddress())});

    // Alt+E presses the exit button, which records exit code 0.
    press(Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(quitCodes, std::vector<int>{0});
}

TEST_F(WindowTest, EsciAndTheCloseBoxEndWithZero) {
    click(ids::exitButton);
    // Closing after the exit button still goes through the quit callback, so two zeros are
    // recorded.
    window.close();
    EXPECT_EQ(quitCodes, (std::vector<int>{0, 0}));
}

TEST(MainWindowProcess, CloseBoxEndsTheEventLoopWithZero) {
    MainWindow window;  // the program's own quit
    window.show();
    // Queued, so the close runs only once exec has started the event loop.
    QTimer::singleShot(0, &window, [&] { window.close(); });
    QTimer guard;
    guard.setSingleShot(true);
    // The guard ends the loop with 99 after ten seconds, so a close that does not quit fails the
    // check instead of hanging the test.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(WindowTest, AboutWindowOpensPagesAndCloses) {
    bool checked = false;
    ModalScript script({
        [&](QWidget* modal) {
            auto* about = dynamic_cast<AboutWindow*>(modal);
            ASSERT_NE(about, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
            EXPECT_EQ(about->windowTitle(), "Riguardo questo vidudadovez");
            EXPECT_FALSE(QFontInfo(about->font()).bold());
            EXPECT_FALSE(QFontInfo(about->font()).family().isEmpty());
            // The About window opens at the main window's client top left in global coordinates,
            // sized 103 by 127 dialog units in its own font, which is not bold.
            EXPECT_EQ(about->pos(), window.mapToGlobal(QPoint(0, 0)));
            EXPECT_EQ(about->size(), toPixels(0, 0, 103, 127, baseUnitsOf(about->font())).size());
            EXPECT_TRUE(about->grab().save(QString::fromStdString(shotDir + "/orderflip-about.png")));
            // Each page button hands its address to the opener callback, and the About window
            // stays open afterwards.
            QTest::mouseClick(about->control(ids::guidePageButton), Qt::LeftButton);
            QTest::mouseClick(about->control(ids::formatsPageButton), Qt::LeftButton);
            EXPECT_TRUE(about->isVisible());
            checked = true;
            // OK closes this About window; the second action closes the next one with Esc.
            QTest::mouseClick(about->control(ids::aboutOkButton), Qt::LeftButton);
        },
        [](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); },
    });
    click(ids::aboutButton);
    EXPECT_TRUE(checked);
    EXPECT_EQ(opened, (std::vector<std::string>{std::string(guideAddress()), std::string(formatsAddress())}));
    click(ids::aboutButton);  // closed by Esc this time
    EXPECT_EQ(script.handled(), 2u);
    EXPECT_EQ(script.unexpected(), 0);
    EXPECT_TRUE(quitCodes.empty());
}

// A page that cannot be opened is named in a message; the About window stays.
TEST_F(WindowTest, AboutWindowSaysWhenAPageCannotBeOpened) {
    // The opener callback now reports this text as its failure for every page.
    openFailure = documentFailureText("/usr/share/doc/romtools/README.md", true);
    QString shown;
    ModalScript script({
        [](QWidget* modal) {
            // Queued, so that the message box comes up once this action has returned.
            QWidget* guide = dynamic_cast<AboutWindow*>(modal)->control(ids::guidePageButton);
            QMetaObject::invokeMethod(
                guide, [guide] { QTest::mouseClick(guide, Qt::LeftButton); }, Qt::QueuedConnection);
        },
        [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), "Vidudadovez");
            shown = box->text();
            // Accepting the message returns to the About window, which the third action then
            // closes with Esc.
            box->accept();
        },
        [](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); },
    });
    click(ids::aboutButton);
    EXPECT_EQ(script.handled(), 3u);
    // The box shows exactly the text the opener returned.
    EXPECT_EQ(shown, "Impossibile aprire il documento \"/usr/share/doc/romtools/README.md\": il file non esiste.");
}

TEST(OpenInBrowser, AMissingDocumentIsNamedAndNotHandedOn) {
    // The program's own opener returns a failure text, not nullopt, for a page that is not there;
    // the text names the page by a path ending in /no-such-page.md.
    const std::optional<std::string> failure = openInBrowser("no-such-page.md");
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("Impossibile aprire il documento \""), std::string::npos) << *failure;
    EXPECT_NE(failure->find("/no-such-page.md\": il file non esiste."), std::string::npos) << *failure;
}

}  // namespace
}  // namespace orderflip
