// Every dialog template linked into this program, created with its own fonts
// (under Wine: the replacements the prefix maps them to): each static text,
// button, check box and group box shows its whole text.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "guiFit_win32.h"

namespace {

BOOL CALLBACK addTemplate(HMODULE, LPCSTR, LPSTR name, LONG_PTR list) {
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<int>*>(list)->push_back(int(reinterpret_cast<UINT_PTR>(name)));
    return TRUE;
}

}  // namespace

TEST(Fit, EveryTextOfEveryTemplateFitsItsControl) {
    HINSTANCE self = GetModuleHandleA(nullptr);
    std::vector<int> templates;
    EnumResourceNamesA(self, MAKEINTRESOURCEA(5) /* RT_DIALOG */, addTemplate,
                       reinterpret_cast<LONG_PTR>(&templates));
    ASSERT_FALSE(templates.empty());
    for (int id : templates) {
        const std::vector<TextMisfit> misfits = guiTemplateMisfits(self, id);
        EXPECT_TRUE(misfits.empty()) << "template " << id << ":\n" << guiDescribe(misfits);
    }
}
