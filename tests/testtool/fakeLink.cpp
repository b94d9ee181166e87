// The link and the view the page reaches, recording their calls.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "netDefaultLink.h"
#include "netLinkState.h"
#include "pageFakes.h"
#include "pageLink.h"
#include "tagView.h"

// Tests set these to choose what the fake opens return. fakeLinkInstall() does not reset them, so
// a value stays until it is changed.
int fakeServerOpenResult = 0;
int fakeClientOpenResult = 0;
const NetReportSink* fakeReportSink = nullptr;

// The log is built on first use, so it does not depend on the order in which globals are
// initialized. The returned reference lets a test read or empty it.
std::vector<std::string>& linkLog() {
    static std::vector<std::string> log;
    return log;
}

namespace {

// Declared apart from its body to carry the format attribute, which has the compiler check the
// arguments against the format string.
void record(const char* f, ...) __attribute__((format(printf, 1, 2)));
void record(const char* f, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, f);
    // The buffer bounds each entry: text beyond 255 characters is cut off.
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    linkLog().push_back(buf);
}

int fakeServerOpen(uint16_t port, const char* devName, const char* devPassword) {
    record("netServerOpen %u %s %s", unsigned(port), devName, devPassword);
    return fakeServerOpenResult;
}
int fakeClientOpen(const char* readerIp) {
    record("netClientOpen %s", readerIp);
    return fakeClientOpenResult;
}
void fakeLoginSettingsSet(const char* name, const char* password) {
    record("netLoginSettingsSet %s %s", name, password);
}
void fakeClose() {
    record("netClose");
    // fakeLoggedIn() reads the real link state, so without this the page would still see a login
    // after closing.
    netDefaultLinkForTests().netLoggedIn = 0;  // as the link's close does
}
void fakeTick() { record("netTick"); }
void fakeLabelAlarm(int substation, uint32_t tagId, int lightMode, int alertLength) {
    record("netCmdLabelAlarm %d %u %d %d", substation, unsigned(tagId), lightMode, alertLength);
}
void fakeSms(int substation, uint32_t tagId, int msgNo, const char* text) {
    record("netCmdSms %d %u %d [%s]", substation, unsigned(tagId), msgNo, text);
}
// Keeps the pointer for tests to report through and adds nothing to the log.
void fakeReportTo(const NetReportSink* sink) { fakeReportSink = sink; }
// The logged-in flag is the link state's, which the tests set.
// State, peer and observers are the real link's.
int fakeLoggedIn() { return netLoggedIn(); }
// Filled by position, so the entries must follow the member order of PageLink. The first nine are
// fakes; the last six are taken from the real link.
const PageLink kFakeLink = {fakeServerOpen,
                            fakeClientOpen,
                            fakeLoginSettingsSet,
                            fakeClose,
                            fakeTick,
                            fakeLabelAlarm,
                            fakeSms,
                            fakeLoggedIn,
                            fakeReportTo,
                            pageLinkReal().substationState,
                            pageLinkReal().peer,
                            pageLinkReal().diagAdd,
                            pageLinkReal().diagRemove,
                            pageLinkReal().answerAdd,
                            pageLinkReal().answerRemove};

// One "show" per redraw of the page; rows are not of interest here.
class ShowView final : public TagView {
  public:
    void setStatus(int loggedIn, int total, int offline) override {
        // Goes into the same log as the link calls, so a test can check where a redraw falls among
        // them.
        record("show %d %d %d", loggedIn, total, offline);
    }
    void setRow(int, const TagRow&) override {}
    void clearRow(int) override {}
};
ShowView showView;

}  // namespace

// Both installed objects are globals, so the pointers stay valid after this returns. The call log
// is left as it is; only the report sink is cleared.
void fakeLinkInstall() {
    fakeReportSink = nullptr;
    pageLinkInstall(&kFakeLink);
    tagViewInstall(&showView);
}
