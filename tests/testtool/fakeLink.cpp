// The link and view operations the page reaches, recording their calls.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "netDial.h"
#include "netListen.h"
#include "pageFakes.h"
#include "tagView.h"

int fakeServerOpenResult = 0;

std::vector<std::string>& linkLog() {
    static std::vector<std::string> log;
    return log;
}

namespace {

void record(const char* f, ...) __attribute__((format(printf, 1, 2)));
void record(const char* f, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    linkLog().push_back(buf);
}

}  // namespace

int netServerOpen(uint16_t port, const char* devName, const char* devPassword) {
    record("netServerOpen %u %s %s", unsigned(port), devName, devPassword);
    return fakeServerOpenResult;
}
void netClientOpen(const char* readerIp) { record("netClientOpen %s", readerIp); }
void netLoginSettingsSet(const char* name, const char* password) {
    record("netLoginSettingsSet %s %s", name, password);
}
void netClose() { record("netClose"); }
void netTick() { record("netTick"); }
void netStartup() { record("netStartup"); }
void netCmdLabelAlarm(int substation, uint32_t tagId, int lightMode, int alertLength) {
    record("netCmdLabelAlarm %d %u %d %d", substation, unsigned(tagId), lightMode, alertLength);
}
void netCmdSms(int substation, uint32_t tagId, int msgNo, const char* text) {
    record("netCmdSms %d %u %d [%s]", substation, unsigned(tagId), msgNo, text);
}

// One "show" per redraw of the page; rows are not of interest here.
void tagViewSetStatus(int loggedIn, int total, int offline) {
    record("show %d %d %d", loggedIn, total, offline);
}
void tagViewSetRow(int, const TagRow&) {}
void tagViewClearRow(int) {}
