// Driving real windows in-process under Wine or Windows: message boxes and
// other dialogs caught on every thread of the process (a WH_CBT hook per
// thread), bounded pumping, window texts and screenshots.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct MessageBoxSeen {
    std::string caption;
    std::string text;
    bool infoIcon;
    bool onCallerThread;  // raised by the thread that made the watch
    HWND owner;
};

// Watches the threads of the process that exist when it is made. Modeless
// dialogs (their owner stays enabled) are left alone. Dialogs of
// the watching thread go to onDialog when it is set, called from inside their
// own loop once shown (it must close them); every other dialog is taken as a
// message box, recorded and closed with OK (or held open, see holdBoxes).
// One watch at a time.
class DialogWatch {
  public:
    DialogWatch();
    ~DialogWatch();
    DialogWatch(const DialogWatch&) = delete;
    DialogWatch& operator=(const DialogWatch&) = delete;

    // Message boxes seen since the last call.
    std::vector<MessageBoxSeen> takeBoxes();
    // While on, new boxes of other threads are recorded but stay open until
    // releaseHeldBoxes (a box of the watching thread would stop the test).
    void holdBoxes(bool on);
    void releaseHeldBoxes();
    int heldBoxes();

    std::function<void(HWND)> onDialog;
};

// How a program's loop handles one message; by default TranslateMessage and
// DispatchMessageA.
using GuiDispatch = std::function<void(MSG&)>;

// Dispatches this thread's messages for ms (sent messages of other threads
// included).
void guiPump(int ms, const GuiDispatch& dispatch = {});
// Pumps until done() or the bound; false on time-out.
bool guiWaitUntil(const std::function<bool()>& done, int ms, const GuiDispatch& dispatch = {});

// Text of any window, in the ANSI code page.
std::string windowText(HWND w);

// Raises the window and saves it as the screen shows it to
// <HARLOWEN_SHOT_DIR>/<name>.bmp when that variable is set.
void guiScreenshot(HWND window, const char* name);
