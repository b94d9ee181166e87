#include "cfgShellState_win32.h"

#include <atomic>

namespace {

HINSTANCE instance;
std::atomic<HWND> mainWindow{nullptr};
std::atomic<HWND> currentPage{nullptr};
DeviceInfo shownInfo;

}  // namespace

HINSTANCE cfgShellInstance() { return instance; }
void cfgShellSetInstance(HINSTANCE inst) { instance = inst; }
HWND cfgShellMainWindow() { return mainWindow.load(); }
void cfgShellSetMainWindow(HWND main) { mainWindow.store(main); }
HWND cfgShellCurrentPage() { return currentPage.load(); }
void cfgShellSetCurrentPage(HWND page) { currentPage.store(page); }
HWND cfgShellTakeCurrentPage() { return currentPage.exchange(nullptr); }
const DeviceInfo& cfgShellDeviceInfo() { return shownInfo; }
void cfgShellSetDeviceInfo(const DeviceInfo& info) { shownInfo = info; }
