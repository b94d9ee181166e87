// The dialing tool's page: the reader's address, opened without checks.
#include "loginSettings.h"
#include "pageLink.h"
#include "pageLogic.h"
#include "resourceIds.h"

namespace {

const int kInputs[] = {IDC_READER_ADDRESS};

void fillDefaults(PageControls& c) { c.setText(IDC_READER_ADDRESS, "192.168.1.195"); }

bool open(PageControls& c) {
    c.enable(IDC_READER_ADDRESS, false);
    const std::string address = c.text(IDC_READER_ADDRESS, PAGE_NUMBER_TEXT_MAX);
    loginSettingsApply();
    const PageMessage failure = pageDialOpenFailure(pageLink().clientOpen(address.c_str()));
    if (failure.refused()) {
        // No socket: stay stopped with the address open for another try.
        c.enable(IDC_READER_ADDRESS, true);
        c.message(failure);
        return false;
    }
    return true;
}

}  // namespace

const PageRole pageRoleDial = {kInputs, 1, fillDefaults, open, false};
