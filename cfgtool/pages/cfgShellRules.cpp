#include "cfgShellRules.h"

#include "cfgResourceIds.h"
#include "configRecord.h"

namespace {

constexpr CfgPageEntry PAGES[] = {
    {KIND_PORT_PAGE, IDD_PORT_PAGE, 0, 0},
    {KIND_RS485, IDD_RS485_PAGE, 541, 270},
    {KIND_SINGLE_ANTENNA, IDD_SINGLE_ANTENNA_PAGE, 402, 201},
    {KIND_WIFI, IDD_WIFI_PAGE, 521, 260},
};

}  // namespace

const CfgPageEntry* cfgPageEntry(uint32_t kind) {
    return kind < sizeof PAGES / sizeof PAGES[0] ? &PAGES[kind] : nullptr;
}

CfgReplyAction cfgReplyAction(int shownKind, uint32_t kind) {
    const bool configShown = shownKind != KIND_PORT_PAGE;
    const bool configKind = kind >= KIND_RS485 && kind <= KIND_WIFI;
    if (configShown) {
        // Another reader on the port gets the page of its own kind: a record
        // built on another kind's page is one that reader ignores. Kind 0
        // asks for the port page again. Any reply has closed the port, so a
        // page left as it was would claim an open port.
        if (configKind)
            return uint32_t(shownKind) == kind ? CfgReplyAction::ReinitPage
                                               : CfgReplyAction::SwapConfigPage;
        return kind == KIND_PORT_PAGE ? CfgReplyAction::BackToPortPage
                                      : CfgReplyAction::ShowPortClosed;
    }
    // An unknown kind on the port page gets a fresh port page rather than none.
    return configKind ? CfgReplyAction::GrowToConfigPage : CfgReplyAction::FreshPortPage;
}
