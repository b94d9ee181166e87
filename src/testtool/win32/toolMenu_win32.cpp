/*
 * Carries out the extra system-menu commands of the main window and handles the two timers that
 * belong to them. A find marks a row until its timer ticks once, while the event log looks at the
 * link and the tags on its ticks and writes what the watch reports. The menu check mark, the log
 * timer and the open log file go together: toggleLog sets all three and stopLog undoes them.
 */
#include "toolMenu_win32.h"

#include <cstdio>
#include <vector>

#include "controlPage_win32.h"
#include "diagWindow_win32.h"
#include "eventLog.h"
#include "findDialog_win32.h"
#include "netAnswers.h"
#include "netDiagView.h"
#include "netLinkState.h"
#include "pageLink.h"
#include "pageRules.h"
#include "resourceIds.h"
#include "saveDialog_win32.h"
#include "shell_win32.h"
#include "tagClock.h"
#include "tagCsv.h"
#include "tagRegistry.h"
#include "tagTable_win32.h"
#include "textCode.h"

namespace {

// Looks at the link four times a second, at the tags once a second.
constexpr UINT kLogLookMs = 250;
constexpr int kLinkLooksPerTagLook = 4;

// What the running log has seen so far. It is replaced whole when a log starts, so nothing carries
// over from an earlier one.
struct LogState {
    EventWatch watch;
    int looks = 0;
};
LogState logState;

// The reader's answers to calls and short messages, the same lines as
// harlowen-cli's; the log drops them while it is off.
class AnswerLines final : public NetAnswerObserver {
  public:
    // Any kind but Call is logged as a short-message answer.
    void answered(const NetAnswer& a) override {
        eventLogRecord({{"event", a.kind == NetAnswerKind::Call ? "callAnswer" : "smsAnswer"},
                        {"accepted", a.accepted}});
    }
};
AnswerLines answerLines;

// "标签列表-20261216-214500.csv": the clock's date and time in the name, so
// exports of one site never overwrite each other by default.
std::string stampedName(const char* prefix, const char* extension) {
    const TagTime t = tagClockNow();
    char name[96];
    std::snprintf(name, sizeof name, "%s-%04d%02d%02d-%02d%02d%02d.%s", prefix, t.year, t.month,
                  t.day, t.hour, t.minute, t.second, extension);
    return name;
}

void findTag(HWND main) {
    TagFindRequest r;
    if (!findDialogAsk(main, &r)) return;
    if (!tagRegistryFindAndTurn(r.tagId, r.substation, pageLink().loggedIn(), nullptr)) {
        MessageBoxA(main, tagFindNotFoundText(r).c_str(), PAGE_CAPTION, MB_OK | MB_ICONINFORMATION);
        return;
    }
    tagTableMark(r.tagId, r.substation);
    // Setting a timer whose id is already running restarts it, so a second find within the 3000 ms
    // gives its row the full time.
    SetTimer(main, IDT_FIND_MARK, TOOL_FIND_MARK_MS, nullptr);
}

void exportTags(HWND main) {
    std::string path;
    if (!saveDialogAsk(main, "导出标签列表", "CSV 文件 (*.csv)\0*.csv\0所有文件 (*.*)\0*.*\0",
                       stampedName("标签列表", "csv"), false, &path))
        return;
    // Taken after the dialog has closed, so the file holds the tags as they are when saved, not as
    // they were when the command was given.
    std::vector<TagRow> rows;
    tagRegistrySnapshot(rows);
    std::string error;
    if (!tagCsvWriteFile(textPath(path), tagCsvText(rows), &error)) {
        const std::string text = "导出失败：" + path + "\n" + textFromUtf8(error);
        MessageBoxA(main, text.c_str(), PAGE_CAPTION, MB_OK | MB_ICONERROR);
    }
}

void setLogChecked(HWND main, bool on) {
    CheckMenuItem(GetSystemMenu(main, FALSE), IDM_EVENT_LOG,
                  MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void stopLog(HWND main) {
    KillTimer(main, IDT_EVENT_LOG);
    eventLogShared().close();
    setLogChecked(main, false);
}

void lookAndLog(HWND main) {
    std::vector<nlohmann::json> events;
    uint8_t states[NET_SUBSTATIONS];
    for (int s = 0; s < NET_SUBSTATIONS; ++s) states[s] = pageLink().substationState(s);
    LogState& l = logState;
    l.watch.login(pageLink().loggedIn(), tagClockNow(), events);
    // Stopped, the link's substation states are left from before (or unset).
    if (controlPageState().running)
        l.watch.substations(states, NET_SUBSTATIONS, tagClockNow(), events);
    // True for looks 0, 4, 8 and so on: the first look includes the tags, and after it every
    // fourth tick does, 4 x 250 ms = 1 s.
    if (l.looks++ % kLinkLooksPerTagLook == 0) {
        std::vector<TagRow> rows;
        const uint32_t emptied = tagRegistrySnapshot(rows);
        l.watch.tags(rows, emptied, tagClockNow(), events);
    }
    for (const nlohmann::json& e : events) eventLogShared().write(e);
    if (eventLogShared().takeFailure()) {
        // Stopped before the message box, whose modal loop still delivers timer messages: a
        // running timer would enter this function again while the box is open.
        stopLog(main);
        MessageBoxA(main, "无法写入事件记录文件，已停止记录。", PAGE_CAPTION, MB_OK | MB_ICONERROR);
    }
}

void toggleLog(HWND main) {
    if (eventLogShared().on()) {
        stopLog(main);
        return;
    }
    std::string path;
    if (!saveDialogAsk(main, "记录事件到文件", "日志文件 (*.log)\0*.log\0所有文件 (*.*)\0*.*\0",
                       stampedName("事件记录", "log"), true, &path))
        return;
    if (!eventLogShared().open(path)) {
        const std::string text = "无法打开事件记录文件：" + path;
        MessageBoxA(main, text.c_str(), PAGE_CAPTION, MB_OK | MB_ICONERROR);
        return;
    }
    // A fresh watch tells the state as it stands first: login, substations, tags.
    logState = LogState{};
    setLogChecked(main, true);
    // Started before the first look, since that look may fail and stop the log; in the other order
    // the timer would be left running without a log.
    SetTimer(main, IDT_EVENT_LOG, kLogLookMs, nullptr);
    lookAndLog(main);
}

}  // namespace

void toolMenuAdd(HWND main) {
    HMENU menu = GetSystemMenu(main, FALSE);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, IDM_FIND_TAG, "查找标签...\tCtrl+F");
    AppendMenuA(menu, MF_STRING, IDM_EXPORT_TAGS, "导出标签列表...");
    AppendMenuA(menu, MF_STRING, IDM_EVENT_LOG, "记录事件到文件...");
    AppendMenuA(menu, MF_STRING, IDM_DIAGNOSTICS, "通信诊断...");
    // One observer for the program, however many windows were made.
    static bool answersAdded = false;
    // answerLines has static storage, so the address handed over outlives the windows.
    if (!answersAdded) pageLink().answerAdd(&answerLines);
    answersAdded = true;
}

bool toolMenuCommand(HWND main, UINT command) {
    switch (command) {
        case IDM_FIND_TAG:
            findTag(main);
            return true;
        case IDM_EXPORT_TAGS:
            exportTags(main);
            return true;
        case IDM_EVENT_LOG:
            toggleLog(main);
            return true;
        case IDM_DIAGNOSTICS:
            diagWindowOpen(shellInstance(), main, netDiagSource());
            return true;
    }
    return false;
}

bool toolMenuTimer(HWND main, UINT_PTR id) {
    switch (id) {
        case IDT_FIND_MARK:
            // Windows timers repeat until killed, and the mark needs one tick only.
            KillTimer(main, IDT_FIND_MARK);
            tagTableUnmark();
            return true;
        case IDT_EVENT_LOG:
            lookAndLog(main);
            return true;
    }
    return false;
}

void toolMenuRelease(HWND main) {
    KillTimer(main, IDT_FIND_MARK);
    if (eventLogShared().on()) {
        // The program ends: a login still standing gets its closing line.
        std::vector<nlohmann::json> events;
        // The login is looked at once more, for a change since the last tick, before the watch is
        // closed. The events are written here because stopLog below closes the file.
        logState.watch.login(pageLink().loggedIn(), tagClockNow(), events);
        logState.watch.close(tagClockNow(), events);
        for (const nlohmann::json& e : events) eventLogShared().write(e);
    }
    stopLog(main);
}
