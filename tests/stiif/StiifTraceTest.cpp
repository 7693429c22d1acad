// The still-image transport's lines in the trace log.
#include "StiifFixture.h"

#include "OvnTrace.h"

#include <fstream>
#include <sstream>

namespace {

// A fixture that sends the trace to a per-process file in the temporary folder. Any file already
// at that path is deleted, so Lines sees only this test's output.
class StiifTrace : public StiifTest {
protected:
    void SetUp() override
    {
        StiifTest::SetUp();
        char name[64];
        // The process id in the file name keeps test processes that run at the same time from
        // sharing one log.
        snprintf(name, sizeof name, "StiifTrace-%lu.log", (unsigned long)GetCurrentProcessId());
        COvnTrace* trace = COvnTrace::GetInstance();
        ASSERT_TRUE(trace->OpenInTemp(name));
        path = trace->GetPath();
        DeleteFileA(path.c_str());
    }

    void TearDown() override
    {
        StiifTest::TearDown();
        // The trace has no off switch; later tests of this process must not
        // write the file again.
        COvnTrace::GetInstance()->m_bEnabled = 0;
        DeleteFileA(path.c_str());
    }

    // The texts of the lines written so far, without their stamps.
    std::vector<std::string> Lines()
    {
        // The whole file is read in binary mode, so the CRLF pairs survive for the split below.
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string all = ss.str();
        std::vector<std::string> out;
        size_t at = 0;
        // The split is at each CRLF, and stepping past the two bytes of the last one ends the
        // loop, so no empty trailing line is produced.
        while (at < all.size()) {
            size_t end = all.find("\r\n", at);
            if (end == std::string::npos)
                end = all.size();
            std::string line = all.substr(at, end - at);
            size_t text = line.find("]  ");
            // The text after the first "]" and two spaces is kept, so "[stamp]  CSTIIF::Load end"
            // becomes "CSTIIF::Load end". A line without that marker is kept whole.
            out.push_back(text == std::string::npos ? line : line.substr(text + 3));
            at = end + 2;
        }
        return out;
    }

    std::string path;
};

TEST_F(StiifTrace, LoadDeviceTracesEachStep)
{
    Bus({{L"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000", L"ACME PhotoMaster", 0},
         {L"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0001", L"TARVO TX-K480II USB", 0}});
    sti.names = {"STI\\TARVO K-480II", "STI\\TARVO TX-K480II"};
    ASSERT_EQ(1, sti.LoadDevice());
    // The szLocalName/lpszDeviceName pairs show the loops: the outer one runs over devices and the
    // inner one over accepted names. The search stops at the second device's second name, right
    // before CreateDevice.
    std::vector<std::string> expected = {
        "CSTIIF::LoadDevice start",
        "CSTIIF::Load start",
        "CSTIIF::Load end",
        "Calling m_pSti->GetDeviceList...",
        "m_pSti->GetDeviceList successfully end.",
        "dwStiTotal:2",
        "szLocalName : ACME PhotoMaster",
        "lpszDeviceName : STI\\TARVO K-480II",
        "szLocalName : ACME PhotoMaster",
        "lpszDeviceName : STI\\TARVO TX-K480II",
        "szLocalName : TARVO TX-K480II USB",
        "lpszDeviceName : STI\\TARVO K-480II",
        "szLocalName : TARVO TX-K480II USB",
        "lpszDeviceName : STI\\TARVO TX-K480II",
        "m_pSti->CreateDevice calling...",
        "Load device loop end.",
        "LockDevice calling...",
        "LockDevice successfully end.",
        "m_pDevice->GetInterfaceType calling...",
        "m_pDevice->SetUsbCommandSequence calling...",
        "scanner load trial end.",
        "CSTIIF::LoadDevice end",
    };
    EXPECT_EQ(expected, Lines());
}

TEST_F(StiifTrace, FailedLoadStopsTracingAtTheFailure)
{
    emu.ClearDevices();
    // With no devices, the trace ends right after the listing succeeds: no device count and no
    // loop lines.
    std::vector<std::string> expected = {
        "CSTIIF::LoadDevice start",
        "CSTIIF::Load start",
        "CSTIIF::Load end",
        "Calling m_pSti->GetDeviceList...",
        "m_pSti->GetDeviceList successfully end.",
    };
    EXPECT_EQ(0, sti.LoadDevice());
    EXPECT_EQ(expected, Lines());
}

TEST_F(StiifTrace, IsDevicePresentTracesOnlyTheLoad)
{
    EXPECT_EQ(1, sti.IsDevicePresent());
    // A presence check writes only the Load start and end lines, none of the listing lines.
    EXPECT_EQ((std::vector<std::string>{"CSTIIF::Load start", "CSTIIF::Load end"}), Lines());
}

}  // namespace
