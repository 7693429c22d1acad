#pragma once
// One expectation for every dialog a person meets: each visible text fits
// its control in the control's own font, and the dialog opens centred on
// its owner or on the screen.
#include "TextFit.h"
#include <gtest/gtest.h>
#include <string>

inline void ExpectReadable(HWND hDlg, const std::string& what)
{
    ASSERT_NE(nullptr, hDlg) << what;
    for (const std::string& cut : ClippedTexts(hDlg))
        ADD_FAILURE() << what << ": " << cut;
    EXPECT_EQ("", CentringFault(hDlg)) << what;
}
