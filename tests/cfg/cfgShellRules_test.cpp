// What a device-information reply does to the main window, by the height of
// the window (which page is shown) and the reply's kind.
#include <gtest/gtest.h>

#include "cfgResourceIds.h"
#include "cfgShellRules.h"

namespace {

TEST(ShellRules, ReplyActionByPageShownAndKind) {
    struct Case {
        int height;
        uint32_t kind;
        CfgReplyAction action;
    } const cases[] = {
        {190, 0, CfgReplyAction::FreshPortPage},
        {190, 1, CfgReplyAction::GrowToConfigPage},
        {299, 3, CfgReplyAction::GrowToConfigPage},
        {190, 4, CfgReplyAction::FreshPortPage},  // no empty window
        {190, 255, CfgReplyAction::FreshPortPage},
        {300, 1, CfgReplyAction::ReinitPage},
        {592, 1, CfgReplyAction::ReinitPage},  // the page shown stays whatever kind comes
        {731, 3, CfgReplyAction::ReinitPage},
        {731, 0, CfgReplyAction::BackToPortPage},
        {731, 4, CfgReplyAction::Nothing},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cfgReplyAction(c.height, c.kind), c.action) << c.height << " kind " << c.kind;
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
        // Kinds without a page give nullptr, so the test must stop here before the entry is
        // dereferenced.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->dialogTemplate, c.dialogTemplate);
        EXPECT_EQ(CFG_MAIN_HEIGHT + e->addedHeight, c.height);
        // Half the added height goes above the old window, by integer division: an odd growth of
        // 139 would move it up 69.
        EXPECT_EQ(e->movedUp, e->addedHeight / 2);
    }
    EXPECT_EQ(cfgPageEntry(0)->dialogTemplate, IDD_PORT_PAGE);
    EXPECT_EQ(cfgPageEntry(4), nullptr);
}

}  // namespace
