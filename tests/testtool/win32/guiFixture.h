// A test tool's window and a reader on loopback for each GUI test; no
// message box may open unless the test takes it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "guiHarness_win32.h"
#include "guiReader.h"
#include "resourceIds.h"

// First member of a fixture: each test starts without remembered settings.
struct FreshSettings {
    FreshSettings() { guiForgetSettings(); }
};

class GuiTest : public ::testing::Test {
  protected:
    void TearDown() override {
        for (const MessageBoxSeen& b : gui.takeBoxes()) {
            ADD_FAILURE() << "unexpected message box: " << b.caption << " / " << b.text;
        }
    }
    // Started, reader logged in.
    void logIn() { ASSERT_TRUE(reader->startAndLogIn(gui)) << "the reader did not log in"; }

    FreshSettings fresh;
    Gui gui;
    std::unique_ptr<Reader> reader = makeReader();
};

inline std::string boxText(const MessageBoxSeen& b) { return b.text + " | " + b.caption; }

// A dialog's window rectangle is centred over its owner's.
inline void expectCentredOver(const RECT& dialog, HWND owner) {
    RECT o;
    GetWindowRect(owner, &o);
    EXPECT_NEAR((dialog.left + dialog.right) / 2, (o.left + o.right) / 2, 1);
    EXPECT_NEAR((dialog.top + dialog.bottom) / 2, (o.top + o.bottom) / 2, 1);
}
