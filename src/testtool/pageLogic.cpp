#include "pageLogic.h"

#include "eventTime.h"
#include "linkStatus.h"
#include "netReports.h"
#include "pageLink.h"
#include "resourceIds.h"
#include "tagRegistry.h"

namespace {

// The page owns the registry: the link's reports go there.
const NetReportSink kToRegistry = {tagRegistryUpdate, tagRegistryReset};

const int kCallInputs[] = {IDC_CALL_SUBSTATION, IDC_CALL_TAG, IDC_GREEN, IDC_RED, IDC_BUZZER};
const int kSmsBox[] = {IDC_SMS_SUBSTATION, IDC_SMS_TAG,  IDC_SMS_NUMBER,
                       IDC_SMS_TEXT,       IDC_SMS_SEND, IDC_DETAILS};

template <size_t N>
void enableAll(PageControls& c, const int (&ids)[N], bool on) {
    for (int id : ids) c.enable(id, on);
}

void enableLinkInputs(PageControls& c, const PageRole& role, bool on) {
    for (int i = 0; i < role.linkInputCount; ++i) c.enable(role.linkInputs[i], on);
}

void showLinkStatus(const PageState& s, PageControls& c, const PageRole& role) {
    const LinkStatusFacts f = linkStatusWatch().facts();
    const std::string text = linkStatusText(s.running, role.listening, pageLink().loggedIn(), f,
                                            eventUtcOffsetAt(f.loggedInUs));
    c.setText(IDC_LINK_STATUS, text.c_str());
}

void start(PageState& s, PageControls& c, const PageRole& role) {
    // Listening before the open: dialing sends its first login in it.
    linkStatusWatch().start();
    if (!role.open(c)) {
        linkStatusWatch().stop();
        return;
    }
    enableAll(c, kCallInputs, true);
    c.enable(IDC_CALL, true);
    c.setText(IDC_CALL, "启动");
    c.setText(IDC_START, "停止");
    enableAll(c, kSmsBox, true);
    testSessionStart(s);
    c.startTimer();
    showLinkStatus(s, c, role);
}

void stop(PageState& s, PageControls& c, const PageRole& role) {
    testSessionStop(s);
    linkStatusWatch().stop();
    showLinkStatus(s, c, role);
    c.stopTimer();
    enableAll(c, kCallInputs, false);
    c.enable(IDC_CALL, false);
    enableAll(c, kSmsBox, false);
    c.setText(IDC_CALL, "启动");
    enableLinkInputs(c, role, true);
    c.setText(IDC_START, "开始");
}

}  // namespace

void pageInitControls(PageState& s, PageControls& c, const PageRole& role) {
    pageLink().reportTo(&kToRegistry);
    role.fillDefaults(c);
    c.limitText(IDC_SMS_TEXT, PAGE_SMS_TEXT_MAX);
    c.enable(IDC_CALL, false);
    c.setChecked(IDC_GREEN, true);
    c.setChecked(IDC_RED, false);
    c.setChecked(IDC_BUZZER, true);
    enableAll(c, kCallInputs, false);
    enableAll(c, kSmsBox, false);
    s.callActive = false;
}

void pageStartStop(PageState& s, PageControls& c, const PageRole& role) {
    if (s.running) {
        stop(s, c, role);
    } else {
        start(s, c, role);
    }
}

void pageCallButton(PageState& s, PageControls& c) {
    // During a call the inputs are disabled, so the press that ends it skips the checks and gives
    // them back.
    if (s.callActive) {
        testSessionEndCall(s);
        c.setText(IDC_CALL, "启动");
        enableAll(c, kCallInputs, true);
        return;
    }
    CallRequest r;
    // The strings from c.text are temporaries that live until the end of this statement, which is
    // long enough for the check to read their c_str pointers.
    const PageMessage refusal =
        pageCheckCall(c.text(IDC_CALL_TAG, PAGE_NUMBER_TEXT_MAX).c_str(),
                      c.text(IDC_CALL_SUBSTATION, PAGE_NUMBER_TEXT_MAX).c_str(),
                      c.checked(IDC_GREEN), c.checked(IDC_RED), c.checked(IDC_BUZZER), &r);
    if (refusal.refused()) {
        c.message(refusal);
        return;
    }
    c.setText(IDC_CALL, "停止");
    enableAll(c, kCallInputs, false);
    testSessionCall(s, r);
}

void pageSmsButton(PageControls& c) {
    SmsRequest r;
    const PageMessage refusal =
        pageCheckSms(c.text(IDC_SMS_TAG, PAGE_NUMBER_TEXT_MAX).c_str(),
                     c.text(IDC_SMS_SUBSTATION, PAGE_NUMBER_TEXT_MAX).c_str(),
                     c.text(IDC_SMS_NUMBER, PAGE_NUMBER_TEXT_MAX).c_str(), &r);
    if (refusal.refused()) {
        c.message(refusal);
        return;
    }
    // Read with the same limit the edit box was given in pageInitControls. The text itself is not
    // checked, so an empty one is passed on as it is.
    testSessionSms(r, c.text(IDC_SMS_TEXT, PAGE_SMS_TEXT_MAX));
}

void pageTick(const PageState& s) { testSessionTick(s); }

void pageShowLinkStatus(const PageState& s, PageControls& c, const PageRole& role) {
    if (s.running) linkStatusWatch().keep();
    showLinkStatus(s, c, role);
}
