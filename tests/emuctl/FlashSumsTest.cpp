// flashsums.exe, which run-tool.sh uses to give the tool's firmware checks
// their reference values: what it writes into an ini file is what the
// scanner answers the tool, for the factory tool's three sections and for
// the checker's four areas, with firmware in the flash.
#include "CheckerIni.h"
#include "EmuCtlProcess.h"
#include "FirmwareAreas.h"
#include "ScannerFixture.h"
#include "ZentapChecksums.h"

#include <string>
#include <utility>
#include <vector>

namespace {

class FlashSumsTest : public ScannerTest {
protected:
    void SetUp() override
    {
        ScannerTest::SetUp();
        char temp[MAX_PATH] = "";
        ::GetTempPathA(MAX_PATH, temp);
        // The process id in the name keeps test processes from sharing one ini file, and the
        // delete makes sure only what flashsums writes in this test is read back.
        m_ini = std::string(temp) + "TxFlashSums-" + std::to_string(::GetCurrentProcessId()) + ".INI";
        ::DeleteFileA(m_ini.c_str());
    }
    void TearDown() override
    {
        ::DeleteFileA(m_ini.c_str());
        ScannerTest::TearDown();
    }
    std::string Written(const char* key) const
    {
        char value[64] = "";
        ::GetPrivateProfileStringA(GetZentapIniSection(FALSE), key, "(none)", value, sizeof value, m_ini.c_str());
        return value;
    }
    std::string Answered(DWORD start, DWORD length)
    {
        // Formats the scanner's checksum of the area the same way the written values are compared,
        // so both sides are strings of one form.
        return (LPCSTR)FormatZentapChecksum(scanner->CmdGetAreaChecksum(start, length));
    }
    std::string m_ini;
};

}  // namespace

TEST_F(FlashSumsTest, TheReferenceValuesAreWhatTheScannerAnswers)
{
    // Some firmware in each area either check sums.
    std::vector<BYTE> firmware(0x2000);
    // Bytes of i*7+3 wrapped to 8 bits give a varying pattern, so a checksum over any part of it
    // depends on where the part lies.
    for (size_t i = 0; i < firmware.size(); ++i)
        firmware[i] = (BYTE)(i * 7 + 3);
    for (DWORD at : {0x10000100u, 0x10020000u, 0x10180000u, 0x10600000u, 0x10900000u, 0x11000000u})
        ASSERT_TRUE(emu.SetFlash(at, firmware.data(), (DWORD)firmware.size()));

    EmuCtlRun run = RunConsoleProgram(TX_FLASHSUMS, "factory \"" + m_ini + "\"");
    ASSERT_EQ(0u, run.exitCode) << run.out;
    DWORD sums[ZentapSectionCount] = {};
    CScannerParvane* pScanner = scanner.get();
    // The lambda hands the scanner's area checksum command to ReadZentapSections, which fills one
    // sum per factory section in sums.
    ReadZentapSections([pScanner](DWORD s, DWORD n) { return pScanner->CmdGetAreaChecksum(s, n); }, sums);
    // Section keys are numbered from 1, so sums[i] is compared with the key for i + 1.
    for (int i = 0; i < ZentapSectionCount; ++i)
        EXPECT_EQ((LPCSTR)FormatZentapChecksum(sums[i]), Written(GetZentapIniKey(i + 1))) << i + 1;

    ::DeleteFileA(m_ini.c_str());
    run = RunConsoleProgram(TX_FLASHSUMS, "checker \"" + m_ini + "\"");
    ASSERT_EQ(0u, run.exitCode) << run.out;
    size_t count = 0;
    const FirmwareArea* areas = GetFirmwareAreas(&count);
    ASSERT_EQ(4u, count);
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(Answered(areas[i].dwStart, areas[i].dwLength), Written(areas[i].pszName)) << areas[i].pszName;
    // The checker's own line says OK for each.
    for (size_t i = 0; i < count; ++i) {
        bool ng = false;
        // FormatFirmwareAreaLine sets ng when the scanner's answer for the area differs from the
        // written reference value.
        FormatFirmwareAreaLine(areas[i].pszName, scanner->CmdGetAreaChecksum(areas[i].dwStart, areas[i].dwLength),
                               Written(areas[i].pszName).c_str(), &ng);
        EXPECT_FALSE(ng) << areas[i].pszName;
    }
}

TEST_F(FlashSumsTest, AWrongCallChangesNothing)
{
    // No arguments, a mode without a file, and a mode that is neither factory nor checker: each
    // must exit with 2 and print the usage line.
    for (const std::string& args : {std::string(""), std::string("factory"), std::string("board ") + m_ini}) {
        EmuCtlRun run = RunConsoleProgram(TX_FLASHSUMS, args);
        EXPECT_EQ(2u, run.exitCode) << args;
        EXPECT_NE(std::string::npos, run.out.find("usage: flashsums factory|checker <ini file>")) << run.out;
    }
    // None of the wrong calls may create the ini file.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(m_ini.c_str()));
}
