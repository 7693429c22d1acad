// SET WINDOW: the window descriptor built from a setting block.
#include "StdCommandsFixture.h"
#include "SenseCodes.h"

namespace {

// The 52-byte list the device received for the last SET WINDOW.
class SetWindowTest : public StdCommandsTest {
protected:
    // The block must request 0x34 = 52 bytes; the data is sized to 52 so the comparisons that
    // follow still run when the size check has failed.
    std::vector<BYTE> List()
    {
        ScannerCommand c = Last(0x24);
        EXPECT_EQ(Bytes({0x24, 0, 0, 0, 0, 0, 0, 0, 0x34, 0}), c.Cdb());
        std::vector<BYTE> v = DataOut(c);
        EXPECT_EQ(52u, v.size());
        v.resize(52);
        return v;
    }
};

TEST_F(SetWindowTest, OwnSettingFillsEveryField)
{
    tagSETTING& s = scanner->m_Setting;
    // Positions and sizes are sent in 1200ths: 100 px at 600 dpi is 200, 50 lines at 300 dpi is
    // 200, and 3000 lines at 300 dpi is 12000.
    SetWindowOf(s, 600, 5104, 3000, 1, 12);
    s.wYResolution = 300;
    s.nLeft = 100;
    s.nTop = 50;
    s.bySensorMode = 32;
    s.bWindowOption = 1;
    scanner->CmdSetWindow(1);

    std::vector<BYTE> expected(52, 0);
    // The word at offset 6 is 0x2C = 44, the bytes from offset 8 to the end of the 52.
    expected[7] = 0x2C;
    expected[8] = 1;
    DevicePage::SetWord(expected.data(), 10, 600);
    DevicePage::SetWord(expected.data(), 12, 300);
    DevicePage::SetDword(expected.data(), 14, 200);    // 100 px at 600 dpi
    DevicePage::SetDword(expected.data(), 18, 200);    // 50 lines at 300 dpi
    DevicePage::SetDword(expected.data(), 22, 10208);  // 5104 px at 600 dpi
    DevicePage::SetDword(expected.data(), 26, 12000);
    // Image type 1 is sent as composition 2, the bit depth goes to byte 34 and the sensor mode to
    // byte 37.
    expected[33] = 2;
    expected[34] = 12;
    expected[37] = 32;
    // bWindowOption set puts 8 in byte 50.
    expected[50] = 8;
    EXPECT_EQ(expected, List());
}

TEST_F(SetWindowTest, GivenSettingGivesTheWindowButNotTheVendorFlag)
{
    struct Case {
        int ownOption;
        int givenOption;
        BYTE flag;
    };
    // The flag follows the scanner's own option and not the given one: own 1 with given 0 gives 8,
    // and own 0 with given 1 gives 0.
    for (Case c : {Case{1, 0, 8}, Case{0, 1, 0}}) {
        SCOPED_TRACE(c.ownOption);
        scanner->m_Setting.bWindowOption = c.ownOption;
        tagSETTING given = scanner->m_Setting;
        SetWindowOf(given, 200, 1000, 400, 3, 8);
        given.bWindowOption = c.givenOption;
        scanner->CmdSetWindow(0, &given);
        std::vector<BYTE> list = List();
        EXPECT_EQ(200, DevicePage::GetWord(list.data(), 10));
        // 1000 px and 400 lines at 200 dpi, times 6 to reach 1200ths: 6000 and 2400.
        EXPECT_EQ(6000u, DevicePage::GetDword(list.data(), 22));
        EXPECT_EQ(2400u, DevicePage::GetDword(list.data(), 26));
        EXPECT_EQ(5, list[33]) << "colour composition";
        EXPECT_EQ(8, list[34]);
        EXPECT_EQ(c.flag, list[50]);
    }
}

TEST_F(SetWindowTest, NoResolutionFailsWithoutSending)
{
    tagSETTING given = scanner->m_Setting;
    // A zero Y resolution is refused by the tool, so the error has no sense data and no SET WINDOW
    // is sent.
    given.wYResolution = 0;
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->CmdSetWindow(0, &given); });
    ASSERT_NE(nullptr, e.get());
    EXPECT_FALSE(e->HasSense());
    EXPECT_EQ(0u, CountOpcode(0x24));
}

// The device keeps what it was told and checks what it cannot use.
TEST_F(SetWindowTest, DeviceRefusesAWindowItCannotScan)
{
    struct Case {
        const char* name;
        size_t offset;
        int width;  // 1 or 2 bytes
        WORD value;
    };
    const Case cases[] = {
        {"window 2", 8, 1, 2},
        {"no X resolution", 10, 2, 0},
        {"composition 3", 33, 1, 3},
        {"no bits", 34, 1, 0},
        {"beyond 1200 dpi", 12, 2, 2400},
        {"descriptor length", 6, 2, 40},
    };
    // A descriptor the device accepts; each case changes a single field of a copy of it.
    CCDB_SetWindowData good;
    good.SetByte(7, 0x2C);
    good.SetWord(10, 300);
    good.SetWord(12, 300);
    good.SetByte(33, 2);
    good.SetByte(34, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCDB_SetWindowData list;
        list.Copy(good);
        if (c.width == 2)
            list.SetWord(c.offset, c.value);
        else
            list.SetByte(c.offset, c.value);
        std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->WriteData(CCDB_SetWindow(), list); });
        ASSERT_NE(nullptr, e.get());
        EXPECT_TRUE(e->IsSense(SENSE_INVALID_FIELD_IN_PARAMETERS));
    }
    CMsgBuffer shortList;
    // The first 40 of the 52 bytes, which the device refuses for its length.
    shortList.SetData(good.GetData(), 40);
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->WriteData(CCDB_SetWindow(), shortList); });
    ASSERT_NE(nullptr, e.get());
    EXPECT_TRUE(e->IsSense(SENSE_PARAMETER_LIST_LENGTH));
}

} // namespace
