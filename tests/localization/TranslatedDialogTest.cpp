/*
 * Runs the IDD_LOC_TEST template as a modal dialog, built by InitTranslatedTemplate with the
 * translated font and translating itself in OnInitDialog. RunTranslated sets the language, then
 * runs DoModal while a UiDriver script waits for the dialog by caption, records its texts and font
 * into Seen, and clicks OK. Each test compares the recorded values for one language.
 */
#include "CDialog.h"
#include "CDialogTemplate.h"
#include "LocDialogs.h"
#include "LocFixture.h"
#include "TranslateDialog.h"
#include "UiDriver.h"
#include <gtest/gtest.h>

namespace {

// A dialog as the tool opens them: built from its template with the
// translated font, translating itself when it initialises.
class CLocTestDlg : public CDialog {
public:
    BOOL OnInitDialog() override
    {
        // Translation runs after the base initialisation. Returning TRUE leaves the default focus
        // to the system.
        CDialog::OnInitDialog();
        TranslateDialog(this);
        return TRUE;
    }
};

std::wstring WideText(HWND h)
{
    wchar_t buf[128] = {};
    GetWindowTextW(h, buf, 128);
    return buf;
}

struct Seen {
    std::string caption, label, rescan, progress, empty, okText, face;
    // Reading these with GetWindowTextW lets the Japanese case compare Unicode text, independent
    // of the ANSI conversion.
    std::wstring wideCaption, wideLabel;
    int points = 0;
};

Seen RunTranslated(UINT lang, const char* captionToWaitFor)
{
    SetCurrentLanguage(lang);
    CLocTestDlg dlg;
    CDialogTemplate tmpl;
    Seen seen;
    EXPECT_TRUE(InitTranslatedTemplate(dlg, tmpl, IDD_LOC_TEST));
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
                                   // The wait matches the translated caption, so the caption
                                   // passed in must already be the expected translation, or the
                                   // wait fails.
                                   HWND h = ui.WaitForDialog(captionToWaitFor);
                                   seen.caption = ui.Caption(h);
                                   seen.label = ui.Text(h, IDC_LOC_LABEL);
                                   seen.rescan = ui.Text(h, IDC_LOC_RESCAN);
                                   seen.progress = ui.Text(h, IDC_LOC_PROGRESS);
                                   seen.empty = ui.Text(h, IDC_LOC_EMPTY);
                                   seen.okText = ui.Text(h, IDOK);
                                   seen.face = WindowFontFace(h);
                                   seen.points = WindowFontPointSize(h);
                                   seen.wideCaption = WideText(h);
                                   seen.wideLabel = WideText(ui.Control(h, IDC_LOC_LABEL));
                                   ui.Click(h, IDOK);
                               });
    // The script always ends by clicking OK, so any other result means the dialog closed another
    // way.
    EXPECT_EQ(IDOK, r);
    return seen;
}

} // namespace

TEST_F(LocTest, DialogFromTemplateGetsTranslatedTextsAndFont)
{
    Load(kToolLoc);
    Seen s = RunTranslated(1031, "Titel");
    EXPECT_EQ("Titel", s.caption);
    EXPECT_EQ("Hallo", s.label);
    EXPECT_EQ("&Erneut suchen", s.rescan);
    EXPECT_EQ("%s%s%s%n%d", s.progress); // format characters shown as text
    EXPECT_EQ("", s.empty);
    EXPECT_EQ("OK", s.okText); // no entry: English
    EXPECT_EQ("Tahoma", s.face);
    EXPECT_EQ(10, s.points);
}

TEST_F(LocTest, JapaneseDialogUnderCodePage932)
{
    // The Ansi conversions and the caption the dialog is waited for both rely on code page 932.
    ASSERT_EQ(932u, GetACP());
    Load(kToolLoc);
    Seen s = RunTranslated(1041, Ansi(L"表示").GetString());
    EXPECT_EQ(L"表示", s.wideCaption);
    EXPECT_EQ(L"こんにちは", s.wideLabel);
    EXPECT_EQ("MS UI Gothic", s.face);
    EXPECT_EQ(9, s.points);
}

TEST_F(LocTest, UnlistedLanguageKeepsTheEnglishDialogAndFont)
{
    Load(kToolLoc);
    // 0x0419 is not listed, so the caption stays "Caption" and the font falls back to the default
    // key, MS Sans Serif/8.
    Seen s = RunTranslated(0x0419, "Caption");
    EXPECT_EQ("Hello", s.label);
    EXPECT_EQ("MS Sans Serif", s.face);
    EXPECT_EQ(8, s.points);
}
