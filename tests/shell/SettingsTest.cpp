/*
 * Tests the profile archives and CScannerSettings against the fixture's per-test key. An archive
 * holds its section, entry, loaded value and current value, and counts as modified while the two
 * values differ. WriteProfileLong and WriteProfileString store only modified archives, return
 * whether they wrote, and leave the loaded value alone. CScannerSettings reads a table of long
 * entries plus string entries in Load, and Save returns how many values it wrote.
 */
#include "ProfileSettings.h"
#include "RegistryFixture.h"
#include "ScannerSettings.h"
#include <gtest/gtest.h>

using ProfileSettings = RegistryTest;

TEST_F(ProfileSettings, MissingValueGivesDefaultAndAnUnmodifiedArchive)
{
    COvnArchiveLong l;
    // A missing value yields the default, records section and entry, and sets the loaded value
    // equal to it. The archive is therefore unmodified, the write does nothing, and no key is
    // created.
    EXPECT_EQ(0, ReadProfileLong(l, "General", "WRITELOG", 0));
    EXPECT_STREQ("General", l.section);
    EXPECT_STREQ("WRITELOG", l.entry);
    EXPECT_FALSE(l.IsModified());
    EXPECT_FALSE(WriteProfileLong(l));

    COvnArchiveString s;
    EXPECT_STREQ("", ReadProfileString(s, "General", "Key", ""));
    EXPECT_FALSE(WriteProfileString(s));
    EXPECT_FALSE(KeyExists(ProfilePath("General")));
}

TEST_F(ProfileSettings, ArchiveIsWrittenOnlyWhileItDiffersFromTheLoadedValue)
{
    COvnArchiveLong l;
    ReadProfileLong(l, "General", "WRITELOG", 0);
    l = 1;
    l = 0; // changed back: nothing to write
    EXPECT_FALSE(WriteProfileLong(l));
    EXPECT_EQ((DWORD)REG_NONE, ValueType("General", "WRITELOG"));

    l = 1;
    EXPECT_TRUE(WriteProfileLong(l));
    EXPECT_EQ(1u, StoredDword("General", "WRITELOG"));
    // A write leaves the loaded value alone, so a second save writes again.
    EXPECT_TRUE(l.IsModified());
    // Removing the stored value shows that the second save really writes it again.
    RegDeleteKeyValueA(HKEY_CURRENT_USER, ProfilePath("General"), "WRITELOG");
    EXPECT_TRUE(WriteProfileLong(l));
    EXPECT_EQ(1u, StoredDword("General", "WRITELOG"));
}

TEST_F(ProfileSettings, TextDifferingOnlyInCaseIsModified)
{
    ASSERT_TRUE(m_app->WriteProfileString("General", "Key", "glinto"));
    COvnArchiveString s;
    EXPECT_STREQ("glinto", ReadProfileString(s, "General", "Key", ""));
    // The comparison is case-sensitive, so a change of case alone counts as a change.
    s.SetValue("GLINTO");
    EXPECT_TRUE(s.IsModified());
    EXPECT_TRUE(WriteProfileString(s));
    EXPECT_STREQ("GLINTO", StoredText("General", "Key"));
}

TEST(OvnArchive, TypesConstructorsAndAssign)
{
    // A single argument sets both value and loaded, so the archive is unmodified. Two arguments
    // are (value, loaded), so c(6, 5) is modified.
    COvnArchiveLong a, b(5), c(6, 5);
    EXPECT_EQ(COvnArchive::TypeLong, a.GetType());
    EXPECT_FALSE(a.IsModified());
    EXPECT_FALSE(b.IsModified());
    EXPECT_TRUE(c.IsModified());
    c.section = "Scanner";
    c.entry = "SP1 Max";
    // Assign copies section, entry, current value and loaded value.
    a.Assign(c);
    EXPECT_STREQ("SP1 Max", a.entry);
    EXPECT_EQ(6, a.value);
    EXPECT_EQ(5, a.loaded);

    // t("y", "x") has value "y" and loaded "x", so it starts modified.
    COvnArchiveString s("x"), t("y", "x");
    EXPECT_EQ(COvnArchive::TypeString, s.GetType());
    EXPECT_FALSE(s.IsModified());
    EXPECT_TRUE(t.IsModified());
    COvnArchive base;
    EXPECT_EQ(COvnArchive::TypeBase, base.GetType());
    EXPECT_FALSE(base.IsModified());
}

using ScannerSettings = RegistryTest;

TEST_F(ScannerSettings, DefaultsWhenNothingIsStored)
{
    CScannerSettings s;
    s.Load("Scanner");
    int n = 0;
    // GetTable is static and reports the number of long entries through its argument.
    CScannerSettings::GetTable(&n);
    EXPECT_EQ(40, n);
    struct { const char* entry; int value; } expected[] = {
        {"OffsetTarget", 70}, {"GainTarget1", 3904}, {"SP1Target2", 3072}, {"SensorCheckLevelA", 2000},
        {"SP1 Max", 852}, {"SP1 Min", 113}, {"Offset Min", 10}, {"SP1 Default", 434}, {"LED Default", 1023},
        {"Window Width Default", 5104}, {"RGB Defalut Value", 16}, {"DFD Default Receive Light", 107},
        {"Motor Check Wait Time", 1500}, {"CardRegistSensorXPos", 53700}, {"CardApproachSrSlice", 216},
        {"SensorAdjustInitialValue", 1},
    };
    for (const auto& e : expected) {
        COvnArchiveLong* a = s.FindLong(e.entry);
        ASSERT_NE(nullptr, a) << e.entry;
        EXPECT_EQ(e.value, a->value) << e.entry;
        EXPECT_FALSE(a->IsModified()) << e.entry;
        EXPECT_STREQ("Scanner", a->section);
    }
    EXPECT_STREQ("", s.m_LogFile.value);
    EXPECT_STREQ("Checker Log File", s.m_CheckerLogFile.entry);
    // Lookup needs the entry's exact stored spelling, so another spelling finds nothing.
    EXPECT_EQ(nullptr, s.FindLong("RGB Default Value"));
}

TEST_F(ScannerSettings, StoredValuesAreRead)
{
    ASSERT_TRUE(m_app->WriteProfileInt("Scanner", "XResolution", 300));
    ASSERT_TRUE(m_app->WriteProfileString("Scanner", "Log File", "C:\\adj.log"));
    CScannerSettings s;
    s.Load("Scanner");
    EXPECT_EQ(300, s.m_XResolution.value);
    EXPECT_STREQ("C:\\adj.log", s.m_LogFile.value);
    // An entry with nothing stored keeps its default while stored ones are read.
    EXPECT_EQ(600, s.m_YResolution.value);
}

TEST_F(ScannerSettings, UnchangedRunWritesNothing)
{
    CScannerSettings s;
    s.Load("Scanner");
    s.m_GainMax = 100;
    // Back at the loaded value, the archive is unmodified, so Save writes nothing and creates no
    // key.
    s.m_GainMax = 255; // back to what was loaded
    EXPECT_EQ(0, s.Save());
    EXPECT_FALSE(KeyExists(ProfilePath("Scanner")));
}

TEST_F(ScannerSettings, ChangedValuesAreWrittenUnderTheExactKeyPath)
{
    // The tool's own key and profile name.
    const char* toolPath = "Software\\Tarvo Electronics Inc.\\TulmoII-ServiceTool\\K480IITool\\Scanner";
    // The fixture's application object is deleted and m_app cleared, so TearDown's delete does
    // nothing and only the object using the tool's own key exists.
    CWinApp* saved = m_app;
    m_app = nullptr;
    delete saved;
    // Clears values left by earlier runs, so the value count below sees only this test's writes.
    RegDeleteTreeA(HKEY_CURRENT_USER, toolPath);
    CWinApp app("K480IITool");
    app.SetRegistryKey("Tarvo Electronics Inc.\\TulmoII-ServiceTool");

    CScannerSettings s;
    s.Serialize(1);
    s.m_OffsetTarget = 80;
    s.m_LogFile.SetValue("C:\\adjust.log");
    // Exactly the two changed values are written.
    EXPECT_EQ(2, s.Save());

    DWORD v = 0, size = sizeof(v);
    ASSERT_EQ(ERROR_SUCCESS,
              RegGetValueA(HKEY_CURRENT_USER, toolPath, "OffsetTarget", RRF_RT_REG_DWORD, nullptr, &v, &size));
    EXPECT_EQ(80u, v);
    char text[64] = {};
    size = sizeof(text);
    ASSERT_EQ(ERROR_SUCCESS,
              RegGetValueA(HKEY_CURRENT_USER, toolPath, "Log File", RRF_RT_REG_SZ, nullptr, text, &size));
    EXPECT_STREQ("C:\\adjust.log", text);
    // Nothing else went in.
    HKEY h;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, toolPath, 0, KEY_READ, &h));
    DWORD values = 0;
    RegQueryInfoKeyA(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(h);
    // A value count of 2 shows that no unchanged setting was written.
    EXPECT_EQ(2u, values);
    RegDeleteTreeA(HKEY_CURRENT_USER, toolPath);
}

TEST_F(ScannerSettings, UnsavedSettingsNeverReachTheRegistry)
{
    CScannerSettings s;
    s.Load("Scanner");
    // Changing these two settings still leaves Save returning 0, and neither entry appears in the
    // registry.
    s.m_DFDDefaultTarget = 1;
    s.m_MotorCheckWaitTime = 2;
    EXPECT_EQ(0, s.Save());
    EXPECT_EQ((DWORD)REG_NONE, ValueType("Scanner", "DFD Default Target"));
    EXPECT_EQ((DWORD)REG_NONE, ValueType("Scanner", "Motor Check Wait Time"));
}

TEST_F(ScannerSettings, SavingTwiceWritesAModifiedValueTwice)
{
    CScannerSettings s;
    s.Load("Scanner");
    s.m_RGBDefaultValue = 32;
    // Save leaves the loaded value as it was, so the next Save finds the setting still modified
    // and writes it again.
    EXPECT_EQ(1, s.Save());
    EXPECT_EQ(32u, StoredDword("Scanner", "RGB Defalut Value"));
    RegDeleteKeyValueA(HKEY_CURRENT_USER, ProfilePath("Scanner"), "RGB Defalut Value");
    EXPECT_EQ(1, s.Save());
    EXPECT_EQ(32u, StoredDword("Scanner", "RGB Defalut Value"));
}
