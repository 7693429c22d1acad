#pragma once
// The page's code and resources linked into this program, shown by the
// control panel stand-in.
#include "PageFixture.h"

#include "MaintenancePage.h"

class StaticPage : public PageSheet {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PageModuleAttach(GetModuleHandleW(NULL)));
        PageSheet::SetUp();
    }
    void Attach(CCplHost& h) override { h.UseExtension(EnumStiPropPages); }
};
