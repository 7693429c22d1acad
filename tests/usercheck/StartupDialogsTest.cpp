// The password dialog, the About box and the probe dialog's template, from
// the tool's own resource script.
#include "AboutDlg.h"
#include "CDialogTemplate.h"
#include "Localization.h"
#include "PasswordDialog.h"
#include "UiDriver.h"
#include "UserCheckSandbox.h"
#include "VersionInfo.h"
#include <gtest/gtest.h>

namespace {

// A .LOC image (UTF-16 with byte-order mark) from ASCII lines.
std::string LocImage(const char* text)
{
    // The two leading bytes are the UTF-16 little-endian byte-order mark, and each ASCII character
    // then becomes a two-byte unit with its low byte first. For example, "A" turns into 'A'
    // followed by a zero byte, so only ASCII text maps correctly.
    std::string bytes = "\xFF\xFE";
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            // The std::string length constructor is needed because the literal holds zero bytes,
            // where a plain char* constructor would stop. Each newline becomes a CR unit and an LF
            // unit, which gives the CRLF line ends of a .LOC file.
            bytes += std::string("\r\0\n\0", 4);
            continue;
        }
        bytes += *p;
        bytes += '\0';
    }
    return bytes;
}

// The first block pairs language numbers with names, and each later block pairs the English text
// with its German text. The last block translates the dialog font, written as face/point size, so
// the font goes through the same lookup as any other text.
const char kGermanLoc[] = "1033=English\n"
                          "1031=German\n"
                          "\n"
                          "English=Password\n"
                          "German=Kennwort\n"
                          "\n"
                          "English=Cancel\n"
                          "German=Abbrechen\n"
                          "\n"
                          "English=MS Sans Serif/8\n"
                          "German=Tahoma/10\n";

// Adds one step to the sandbox: the loaded translation table is global, so it is cleared after
// every test of this fixture, including tests that never loaded one.
class StartupDialogs : public UserCheckSandbox {
protected:
    void TearDown() override
    {
        // This runs before the sandbox tears down the application object and the private registry
        // and folder.
        GetLocText().Clear();
        UserCheckSandbox::TearDown();
    }
};

} // namespace

TEST_F(StartupDialogs, PasswordIsMaskedAndReturnedOnOk)
{
    // The text starts as "before" so the test can show that OK overwrites it, rather than the
    // result only looking right because the text was left empty.
    CString text = "before";
    INT_PTR r = RunModalScript([&] { return (INT_PTR)RunPasswordDialog(text); },
                               [&](UiDriver& ui) {
                                   HWND h = ui.WaitForDialog("Password");
                                   HWND edit = ui.Control(h, IDC_PASSWORD_EDIT);
                                   // ES_PASSWORD masks the typed characters, and ES_AUTOHSCROLL
                                   // lets a code longer than the box still be typed.
                                   const LONG_PTR style = GetWindowLongPtrA(edit, GWL_STYLE);
                                   EXPECT_TRUE(style & ES_PASSWORD);
                                   EXPECT_TRUE(style & ES_AUTOHSCROLL);
                                   EXPECT_EQ("Cancel", ui.Text(h, IDCANCEL));
                                   ui.Type(h, IDC_PASSWORD_EDIT, " Glinto ");
                                   ui.Click(h, IDOK);
                               });
    EXPECT_EQ(IDOK, r);
    // The leading and trailing blanks come back unchanged, so the dialog does not trim what was
    // typed.
    EXPECT_STREQ(" Glinto ", text);
}

TEST_F(StartupDialogs, CancelLeavesTheCallersTextAlone)
{
    CString text = "before";
    INT_PTR r = RunModalScript([&] { return (INT_PTR)RunPasswordDialog(text); },
                               [&](UiDriver& ui) {
                                   HWND h = ui.WaitForDialog("Password");
                                   ui.Type(h, IDC_PASSWORD_EDIT, "voska");
                                   // Escape ends the dialog as IDCANCEL, and the typed "voska"
                                   // must not reach the caller's text.
                                   ui.PressKey(VK_ESCAPE);
                               });
    EXPECT_EQ(IDCANCEL, r);
    EXPECT_STREQ("before", text);
}

TEST_F(StartupDialogs, PasswordDialogIsTranslatedWithTheTranslatedFont)
{
    const std::string loc = LocImage(kGermanLoc);
    ASSERT_TRUE(GetLocText().LoadFromMemory(loc.data(), loc.size()));
    const UINT savedLanguage = GetCurrentLanguage();
    // Selects the German number from the table's first block; the saved language is restored at
    // the end so later tests see the original one.
    SetCurrentLanguage(1031);
    CString text;
    RunModalScript([&] { return (INT_PTR)RunPasswordDialog(text); },
                   [&](UiDriver& ui) {
                       HWND h = ui.WaitForDialog("Kennwort");
                       EXPECT_EQ("Abbrechen", ui.Text(h, IDCANCEL));
                       // "OK" has no entry in the table, so it stays as it is.
                       EXPECT_EQ("OK", ui.Text(h, IDOK));
                       // Face and size come from the translated "Tahoma/10" entry, split at the
                       // slash.
                       EXPECT_EQ("Tahoma", WindowFontFace(h));
                       EXPECT_EQ(10, WindowFontPointSize(h));
                       ui.Click(h, IDCANCEL);
                   });
    SetCurrentLanguage(savedLanguage);
}

TEST(AboutTexts, ModelLineAndLegalNotice)
{
    // The cases show that the model names in the text gain "II" and that a blank and the version
    // follow. Unmatched text is kept as it is, and the blank is added even when the version is
    // empty.
    EXPECT_STREQ("Service Tool for TX-K480II/K-480II 2.1.0.3",
                 MakeAboutVersionText("Service Tool for TX-K480/K-480", "2.1.0.3"));
    EXPECT_STREQ("Other text ", MakeAboutVersionText("Other text", ""));

    const struct {
        const char* legal;
        const char* shown;
    } cases[] = {
        {"Copyright (C) 2008 Tarvo Electronics Inc.", "(C) 2008 Tarvo Electronics Inc."},
        {"COPYRIGHT 2008 Tarvo CopyRight ", "2008 Tarvo"},
        {"  (C) Tarvo  ", "(C) Tarvo"},
        {"copyright stays", "copyright stays"},
        {"CopyrightCopyright", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.shown, MakeAboutCopyrightText(c.legal)) << c.legal;
}

TEST(VersionInfo, ReadsTheProgramsOwnResource)
{
    // The running test program is the module examined here, and it carries the tool's version
    // resource.
    const CString self = GetModuleFilePath();
    ASSERT_FALSE(self.IsEmpty());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(self));
    EXPECT_STREQ("2.1.0.3", GetFileVersionText(self));
    EXPECT_STREQ("Copyright (C) 2008 Tarvo Electronics Inc.", GetFileCopyrightText(self));
    // An unknown value name gives an empty string rather than an error.
    EXPECT_STREQ("", GetFileVersionString(self, "NoSuchValue"));
}

TEST_F(StartupDialogs, FileWithoutVersionResourceGivesEmptyTexts)
{
    // Two cases give empty texts: a file that exists but has no version resource, and a path that
    // does not exist.
    const std::string path = InFolder("plain.txt");
    WriteFile(path, "no version here");
    EXPECT_STREQ("", GetFileVersionText(path.c_str()));
    EXPECT_STREQ("", GetFileCopyrightText(InFolder("missing.exe").c_str()));
}

TEST_F(StartupDialogs, AboutBoxShowsVersionAndNoticeOfTheProgram)
{
    CAboutDlg dlg;
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
                                   HWND h = ui.WaitForDialog("K480IITool");
                                   EXPECT_EQ("Service Tool for TX-K480II/K-480II 2.1.0.3",
                                             ui.Text(h, IDC_ABOUT_VERSION));
                                   // The dialog shows the same strings that MakeAboutVersionText
                                   // and MakeAboutCopyrightText produce from the module's own
                                   // resource.
                                   EXPECT_EQ("(C) 2008 Tarvo Electronics Inc.", ui.Text(h, IDC_ABOUT_COPYRIGHT));
                                   ui.Click(h, IDOK);
                               });
    EXPECT_EQ(IDOK, r);
}

TEST_F(StartupDialogs, AboutBoxOnAGarbledPathTellsAndCloses)
{
    CAboutDlg dlg;
    // This folder does not exist, so reading the version fails before the dialog appears.
    dlg.m_strModulePath = InFolder("gone\\TulmoToolII.exe").c_str();
    std::string message;
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) { message = ui.AnswerNextMessageBox(IDOK); });
    EXPECT_EQ("Error, can not get version infomaton, cause garbled full path to application.", message);
    EXPECT_EQ(IDCANCEL, r);
}

TEST(ProbeTemplate, ConfigHasRescanAndNoOkOrCancel)
{
    // A plain CDialog on the template tests the resource itself, without any behaviour from a
    // dialog class.
    CDialog dlg(IDD_CONFIG);
    RunModalScript([&] { return dlg.DoModal(); },
                   [&](UiDriver& ui) {
                       HWND h = ui.WaitForDialog("Config");
                       EXPECT_EQ("&Rescan", ui.Text(h, IDC_RESCAN));
                       EXPECT_NE(nullptr, ui.FindControlByText(h, "No Devices Found."));
                       EXPECT_EQ(nullptr, GetDlgItem(h, IDOK));
                       EXPECT_EQ(nullptr, GetDlgItem(h, IDCANCEL));
                       // Escape still ends the dialog with no Cancel button, because Windows sends
                       // IDCANCEL for it anyway.
                       ui.PressKey(VK_ESCAPE);
                   });
}
