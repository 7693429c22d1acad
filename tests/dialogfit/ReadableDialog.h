#pragma once
// One expectation for every dialog a person meets: each visible text fits
// its control in the control's own font, and the dialog opens centred on
// its owner or on the screen. Boxes whose texts change while they work are
// also read through a ShownTextFit, every text as it is set.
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

// Every text the watch saw fitted its control; `shown` must be among them,
// so that the run is known to have reached the box that shows it.
inline void ExpectShownTextsFit(const ShownTextFit& watch, const std::string& shown, const std::string& what)
{
    for (const std::string& cut : watch.Cuts())
        ADD_FAILURE() << what << ": " << cut;
    bool seen = false;
    for (const std::string& text : watch.Texts())
        seen = seen || text.find(shown) != std::string::npos;
    EXPECT_TRUE(seen) << what << ": no text with \"" << shown << "\" was shown";
}
