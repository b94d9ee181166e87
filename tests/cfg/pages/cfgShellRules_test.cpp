// What a device-information reply does to the main window, by the kind of
// the page shown and the reply's kind.
#include <gtest/gtest.h>

#include "cfgResourceIds.h"
#include "cfgShellRules.h"

namespace {

TEST(ShellRules, ReplyActionByPageShownAndKind) {
    struct Case {
        int shown;
        uint32_t kind;
        CfgReplyAction action;
        bool resizes;
    } const cases[] = {
        {0, 0, CfgReplyAction::FreshPortPage, false},
        {0, 1, CfgReplyAction::GrowToConfigPage, true},
        {0, 3, CfgReplyAction::GrowToConfigPage, true},
        {0, 4, CfgReplyAction::FreshPortPage, false},  // no empty window
        {0, 255, CfgReplyAction::FreshPortPage, false},
        {1, 1, CfgReplyAction::ReinitPage, false},
        {3, 3, CfgReplyAction::ReinitPage, false},
        // another reader on the port: the page of its kind
        {2, 1, CfgReplyAction::SwapConfigPage, true},
        {1, 3, CfgReplyAction::SwapConfigPage, true},
        {3, 2, CfgReplyAction::SwapConfigPage, true},
        {3, 0, CfgReplyAction::BackToPortPage, true},
        {1, 4, CfgReplyAction::ShowPortClosed, false},
        {3, 255, CfgReplyAction::ShowPortClosed, false},
    };
    for (const Case& c : cases) {
        const CfgReplyAction a = cfgReplyAction(c.shown, c.kind);
        EXPECT_EQ(a, c.action) << "page " << c.shown << " kind " << c.kind;
        EXPECT_EQ(cfgReplyResizes(a), c.resizes) << "page " << c.shown << " kind " << c.kind;
    }
}

TEST(ShellRules, EachPageGrowsTheFirstWindowAboutItsMiddle) {
    struct Case {
        uint32_t kind;
        int dialogTemplate;
        int height;
    } const cases[] = {
        {1, IDD_RS485_PAGE, 731},
        {2, IDD_SINGLE_ANTENNA_PAGE, 592},
        {3, IDD_WIFI_PAGE, 711},
    };
    for (const Case& c : cases) {
        const CfgPageEntry* e = cfgPageEntry(c.kind);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->dialogTemplate, c.dialogTemplate);
        EXPECT_EQ(CFG_MAIN_HEIGHT + e->addedHeight, c.height);
        EXPECT_EQ(e->movedUp, e->addedHeight / 2);
    }
    EXPECT_EQ(cfgPageEntry(0)->dialogTemplate, IDD_PORT_PAGE);
    EXPECT_EQ(cfgPageEntry(4), nullptr);
}

}  // namespace
