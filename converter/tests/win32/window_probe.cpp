// Looks into the running orderflip window from outside, as a user would see it:
//   window_probe controls IMAGE   the window of IMAGE shows every control of the
//                                 table with its text, and the detected order
//   window_probe about IMAGE      "About" opens the About window with its controls,
//                                 and Esc closes it
//   window_probe convert IMAGE    picks big endian, swaps with a backup, answers
//                                 the two questions, and checks the files
//   window_probe quit IMAGE       presses "Esci"
// Exit status 0 when everything is as expected; what is not goes to stderr.
#include "controls.h"
#include "dialog.h"
#include "engine.h"
#include "win_text.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include <windows.h>

namespace {

using namespace orderflip;
using platform::narrow;
using platform::widen;

int failures = 0;

void fail(const std::string& what) {
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    ++failures;
}

void expectEqual(const std::string& what, const std::string& actual, const std::string& expected) {
    if (actual != expected) fail(what + ": \"" + actual + "\", expected \"" + expected + "\"");
}

// WM_GETTEXT, as GetWindowTextW does not ask the controls of another process.
std::string textOf(HWND window) {
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    ::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                          5000, &copied);
    text.resize(copied);
    return narrow(text);
}

std::string classOf(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return narrow(name);
}

// Waits for a top-level window of `className` captioned `caption`.
HWND waitForWindow(const wchar_t* className, const std::string& caption, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        if (const HWND found = ::FindWindowW(className, widen(caption).c_str())) return found;
        ::Sleep(100);
    }
    return nullptr;
}

BOOL CALLBACK addChild(HWND child, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

std::vector<HWND> childrenOf(HWND window) {
    std::vector<HWND> children;
    ::EnumChildWindows(window, addChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

std::vector<std::uint8_t> bytesOf(const std::string& path) {
    std::ifstream in(widen(path).c_str(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

HWND mainWindow(const std::string& image) {
    const std::string caption = captionFor(fileNamePart(image));
    const HWND window = waitForWindow(nullptr, caption, 20);
    if (!window) fail("no window captioned \"" + caption + "\"");
    return window;
}

// Every control of `layout` is there with its text; the controls by id.
std::map<int, HWND> checkTable(HWND window, const DialogTemplate& layout) {
    std::map<int, HWND> byId;
    std::multimap<std::string, HWND> byText;
    for (HWND child : childrenOf(window)) {
        const int id = ::GetDlgCtrlID(child);
        byId[id] = child;
        byText.emplace(textOf(child), child);
        std::printf("%5d  %-18s  \"%s\"%s\n", id, classOf(child).c_str(), textOf(child).c_str(),
                    ::IsWindowEnabled(child) ? "" : "  (disabled)");
    }
    for (const ControlSpec& item : layout.controls) {
        const std::string shown =
            item.kind == ControlKind::Label ? std::string(item.text) : withAccessKey(item.text, item.accessKey);
        if (item.id == ids::staticText) {
            if (!byText.count(shown)) fail("no label \"" + shown + "\"");
            continue;
        }
        const auto found = byId.find(item.id);
        if (found == byId.end()) {
            fail("no control " + std::to_string(item.id));
            continue;
        }
        if (&layout == &mainDialogTemplate() && item.id == ids::orderLabel) continue;  // the order, below
        expectEqual("control " + std::to_string(item.id), textOf(found->second), shown);
    }
    return byId;
}

void checkControls(HWND window) {
    std::map<int, HWND> byId = checkTable(window, mainDialogTemplate());
    // A Doctor V64 image is loaded: its order shown and checked, load and close swapped.
    if (byId.count(ids::orderLabel))
        expectEqual("order label", textOf(byId[ids::orderLabel]), std::string(orderText(ByteOrder::DoctorV64)));
    if (::IsDlgButtonChecked(window, ids::doctorV64Radio) != BST_CHECKED) fail("Doctor V64 is not checked");
    if (::IsWindowEnabled(::GetDlgItem(window, ids::loadButton))) fail("\"Carica ROM\" is enabled");
    if (!::IsWindowEnabled(::GetDlgItem(window, ids::closeButton))) fail("\"Chiudi ROM\" is disabled");
    // With an image loaded, Return swaps.
    const auto defaultId = static_cast<DWORD>(::SendMessageW(window, DM_GETDEFID, 0, 0));
    if (HIWORD(defaultId) != DC_HASDEFID || LOWORD(defaultId) != ids::swapButton)
        fail("Return does not press \"Esegui Swap\"");
}

// Answers the next message box of the program, which must ask `question`.
void answer(std::string_view question, int button) {
    const HWND box = waitForWindow(L"#32770", std::string(boxCaption), 30);
    if (!box) {
        fail("no question \"" + std::string(question) + "\"");
        return;
    }
    bool asked = false;
    for (HWND child : childrenOf(box)) asked = asked || textOf(child) == question;
    if (!asked) fail("the box does not ask \"" + std::string(question) + "\"");
    ::PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(button), 0);
    for (int i = 0; i < 100 && ::IsWindow(box); ++i) ::Sleep(100);
}

// "About" opens the About window with its controls; Esc closes it.
void checkAbout(HWND window) {
    ::PostMessageW(::GetDlgItem(window, ids::aboutButton), BM_CLICK, 0, 0);
    const HWND about = waitForWindow(L"#32770", std::string(aboutDialogTemplate().caption), 20);
    if (!about) {
        fail("no About window");
        return;
    }
    std::printf("About window:\n");
    checkTable(about, aboutDialogTemplate());
    ::PostMessageW(about, WM_COMMAND, IDCANCEL, 0);
    for (int i = 0; i < 100 && ::IsWindow(about); ++i) ::Sleep(100);
    if (::IsWindow(about)) fail("the About window stays open");
}

void convert(HWND window, const std::string& image) {
    const std::vector<std::uint8_t> before = bytesOf(image);
    ::SendMessageW(::GetDlgItem(window, ids::bigEndianRadio), BM_CLICK, 0, 0);
    // Posted: the click runs the swap and its modal questions in the window's thread.
    ::PostMessageW(::GetDlgItem(window, ids::swapButton), BM_CLICK, 0, 0);
    answer(backupQuestion, IDYES);
    answer(finalQuestion, IDNO);

    std::vector<std::uint8_t> expected = before;
    convertImage(expected.data(), expected.size(), ByteOrder::DoctorV64, ByteOrder::BigEndian);
    if (bytesOf(image) != expected) fail("the image is not big endian now");
    if (bytesOf(image + ".bak") != before) fail("the backup does not hold the image as it was");
    expectEqual("order label after the swap", textOf(::GetDlgItem(window, ids::orderLabel)),
                std::string(orderText(ByteOrder::BigEndian)));
    if (::IsDlgButtonChecked(window, ids::bigEndianRadio) != BST_CHECKED) fail("Big Endian is not checked");
    if (!::IsWindowEnabled(::GetDlgItem(window, ids::exitButton))) fail("\"Esci\" stays disabled");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_probe controls|about|convert|quit IMAGE\n");
        return 2;
    }
    const std::wstring mode = argv[1];
    const std::string image = narrow(argv[2]);
    const HWND window = mainWindow(image);
    if (!window) return 1;
    if (mode == L"controls") checkControls(window);
    else if (mode == L"about") checkAbout(window);
    else if (mode == L"convert") convert(window, image);
    else if (mode == L"quit") ::PostMessageW(::GetDlgItem(window, ids::exitButton), BM_CLICK, 0, 0);
    else return 2;
    return failures == 0 ? 0 : 1;
}
