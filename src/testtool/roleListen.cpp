// The listening tool's page: port, device name and password, checked and
// handed to netServerOpen.
#include "pageLink.h"
#include "pageLogic.h"
#include "resourceIds.h"

namespace {

const int kInputs[] = {IDC_LISTEN_PORT, IDC_DEVICE_NAME, IDC_DEVICE_PASSWORD};

void fillDefaults(PageControls& c) {
    c.setText(IDC_LISTEN_PORT, "8800");
    c.setText(IDC_DEVICE_NAME, "dev001");
    c.setText(IDC_DEVICE_PASSWORD, "602417");
    c.limitText(IDC_DEVICE_NAME, PAGE_NAME_TEXT_MAX);
    c.limitText(IDC_DEVICE_PASSWORD, PAGE_NAME_TEXT_MAX);
}

bool open(PageControls& c) {
    const std::string port = c.text(IDC_LISTEN_PORT, PAGE_NUMBER_TEXT_MAX);
    const std::string name = c.text(IDC_DEVICE_NAME, PAGE_NAME_TEXT_MAX);
    const std::string password = c.text(IDC_DEVICE_PASSWORD, PAGE_NAME_TEXT_MAX);
    StartRequest start;
    const PageMessage refusal =
        pageCheckListenStart(port.c_str(), name.c_str(), password.c_str(), &start);
    if (refusal.refused()) {
        c.message(refusal);
        return false;
    }
    for (int id : kInputs) c.enable(id, false);
    const PageMessage failure =
        pageLinkOpenFailure(pageLink().serverOpen(start.port, name.c_str(), password.c_str()));
    if (failure.refused()) {
        // Nothing is listening: stay stopped with the inputs open for a fix.
        for (int id : kInputs) c.enable(id, true);
        c.message(failure);
        return false;
    }
    return true;
}

}  // namespace

const PageRole pageRoleListen = {kInputs, 3, fillDefaults, open, true};
