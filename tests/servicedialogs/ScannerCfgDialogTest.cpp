// The configuration editor on the emulated scanner: its items and their
// list, the numbers of its two pages, what opening, "&Get", "&Set" and Esc
// send, and the pages' hexadecimal and decimal views.
#include "DeviceDialogFixture.h"
#include "ScannerCfgDlg.h"
#include "ScannerCfgText.h"

#include <string>
#include <vector>

namespace {

const std::vector<BYTE> kReadCard = Bytes({0xFF, 0, 0x80, 0, 0, 0xAC, 0, 0, 1, 0});
const std::vector<BYTE> kWriteCard = Bytes({0xFF, 0, 0x80, 0, 0, 0xAD, 0, 0, 1, 0});
const int kLastEdit = IDC_CFGPAGE_BYTE7;

// Counts the items alive, to see the list delete them.
struct CountedCfg : CScannerCfg {
    static int alive;
    explicit CountedCfg(const char* name) : CScannerCfg(name, 0x80, 1, 0x80, 2, 0, 4) { ++alive; }
    ~CountedCfg() override { --alive; }
};
int CountedCfg::alive = 0;

// The editor with the scanner's items and a 32-byte number on the
// dummy-scan page, shown on the value page.
class CfgDlgWithValueItem : public CScannerCfgDlg {
protected:
    void BuildItems(CScannerCfgList& list) override
    {
        CScannerCfgDlg::BuildItems(list);
        list.Add(new CScannerCfg("DUMMY SCAN", 0x80, 0x8C, 0x80, 0x8D, CScannerCfg::TypeValue, 32));
    }
};

class ScannerCfgDialogTest : public DeviceDialogTest {
protected:
    void SetCard(BYTE value)
    {
        ASSERT_TRUE(emu.SetVendorItem("cardMovement", &value, 1));
        emu.ClearLog();
    }
    INT_PTR Run(CScannerCfgDlg& dlg, const std::function<void(UiDriver&, HWND)>& script)
    {
        return RunTranslatedDialog(dlg, CScannerCfgDlg::IDD, [&](UiDriver& ui) {
            HWND h = ui.WaitForDialog("Scanner Configration");
            script(ui, h);
            ui.Click(h, IDC_CFG_CLOSE);
        });
    }
    // The page now shown inside the editor.
    HWND Page(HWND h)
    {
        for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (GetDlgItem(c, IDC_CFGPAGE_HEX) && IsWindowVisible(c) && IsWindowEnabled(c))
                return c;
        throw UiStepFailed("no page shown");
    }
    std::vector<std::vector<BYTE>> ParameterBlocks() const
    {
        std::vector<std::vector<BYTE>> out;
        for (const ScannerCommand& c : Commands())
            if (c.Opcode() == 0xFF && c.entry.cdb[2] == 0x80)
                out.push_back(c.Cdb());
        return out;
    }
};

} // namespace

TEST(ScannerCfgText, NumbersNeverFail)
{
    const struct {
        const char* text;
        BOOL hex;
        DWORD value;
    } cases[] = {
        {"1G", TRUE, 0x10},       {"ff", TRUE, 0xFF},   {"", TRUE, 0},          {"G", TRUE, 0},
        {"123456789", TRUE, 0x23456789}, {"258", FALSE, 258}, {"abc", FALSE, 0}, {"", FALSE, 0},
        {"4294967295", FALSE, 0xFFFFFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, ParseCfgNumber(c.text, c.hex)) << c.text << " " << c.hex;
    EXPECT_EQ("102", std::string(FormatCfgNumber(0x102, TRUE)));
    EXPECT_EQ("258", std::string(FormatCfgNumber(0x102, FALSE)));
    EXPECT_EQ("0", std::string(FormatCfgNumber(0, TRUE)));
    EXPECT_EQ("4294967295", std::string(FormatCfgNumber(0xFFFFFFFF, FALSE)));
}

TEST(ScannerCfgText, BigEndianBytesAndStatusLine)
{
    const BYTE two[] = {0x01, 0x02};
    EXPECT_EQ(0x102u, CfgBytesToValue(two, 2));
    const BYTE six[] = {0x77, 0x66, 0x11, 0x22, 0x33, 0x44};
    EXPECT_EQ(0x11223344u, CfgBytesToValue(six, 6));
    BYTE out[6];
    memset(out, 0xEE, sizeof out);
    CfgValueToBytes(0x1234, out, 2);
    EXPECT_EQ(Bytes({0x12, 0x34}), std::vector<BYTE>(out, out + 2));
    CfgValueToBytes(0x11223344, out, 6);
    EXPECT_EQ(Bytes({0, 0, 0x11, 0x22, 0x33, 0x44}), std::vector<BYTE>(out, out + 6));
    CfgValueToBytes(0x11223344, out, 1);
    EXPECT_EQ(0x44, out[0]);
    EXPECT_EQ("CARD MOVEMENT : 0A FF ", std::string(FormatCfgStatus("CARD MOVEMENT", Bytes({0x0A, 0xFF}).data(), 2)));
    EXPECT_EQ("X : ", std::string(FormatCfgStatus("X", nullptr, 0)));
}

TEST(ScannerCfgList, FindsByExactNameAndDeletesItsItems)
{
    {
        CScannerCfgList list;
        CountedCfg* a = new CountedCfg("Alpha");
        CountedCfg* b = new CountedCfg("alpha");
        CountedCfg* c = new CountedCfg("Alpha");
        list.Add(a);
        list.Add(b);
        list.Add(c);
        EXPECT_EQ(3, CountedCfg::alive);
        EXPECT_EQ(a, list.Find("Alpha"));
        EXPECT_EQ(b, list.Find("alpha"));
        EXPECT_EQ(nullptr, list.Find("Alph"));
        EXPECT_EQ(nullptr, list.Find("Alpha "));
        EXPECT_EQ(4, (int)a->m_Value.GetSize());
        EXPECT_EQ(0, a->m_Value.GetAt(3));
    }
    EXPECT_EQ(0, CountedCfg::alive);
}

TEST_F(ScannerCfgDialogTest, TheScannerOffersCardMovement)
{
    CScannerCfgList list;
    scanner->BuildConfigItems(list);
    ASSERT_EQ(1u, list.GetCount());
    const CScannerCfg* item = list.GetAt(0);
    EXPECT_EQ("CARD MOVEMENT", std::string(item->m_strName));
    EXPECT_EQ(0x80, item->m_nReadKind);
    EXPECT_EQ(0xAC, item->m_nReadCode);
    EXPECT_EQ(0x80, item->m_nWriteKind);
    EXPECT_EQ(0xAD, item->m_nWriteCode);
    EXPECT_EQ(CScannerCfg::TypeArray, item->m_nValueType);
    EXPECT_EQ(1, (int)item->m_Value.GetSize());
}

TEST_F(ScannerCfgDialogTest, OpeningReadsTheItemAndShowsItsByte)
{
    SetCard(0x5A);
    CScannerCfgDlg dlg;
    INT_PTR r = Run(dlg, [&](UiDriver& ui, HWND h) {
        EXPECT_EQ(std::vector<std::vector<BYTE>>{kReadCard}, ParameterBlocks());
        EXPECT_EQ("CARD MOVEMENT", ui.ComboSelectionText(h, IDC_CFG_ITEMS));
        HWND page = Page(h);
        EXPECT_EQ("5A", ui.Text(page, IDC_CFGPAGE_BYTE0));
        EXPECT_TRUE(ui.IsEnabled(ui.Control(page, IDC_CFGPAGE_BYTE0)));
        for (int id = IDC_CFGPAGE_BYTE1; id <= kLastEdit; ++id) {
            EXPECT_FALSE(ui.IsEnabled(ui.Control(page, id))) << id;
            EXPECT_EQ("", ui.Text(page, id)) << id;
        }
        EXPECT_TRUE(ui.IsChecked(page, IDC_CFGPAGE_HEX));
        EXPECT_EQ("CARD MOVEMENT : 5A ", ui.Text(h, IDC_CFG_STATUS));
        // The page sits at the frame's top-left corner.
        RECT frame, shown;
        GetWindowRect(ui.Control(h, IDC_CFG_FRAME), &frame);
        GetWindowRect(page, &shown);
        EXPECT_EQ(frame.left, shown.left);
        EXPECT_EQ(frame.top, shown.top);
    });
    EXPECT_EQ(IDC_CFG_CLOSE, r);
}

TEST_F(ScannerCfgDialogTest, SetSendsTheEditedByteAndShowsItWithoutReading)
{
    SetCard(0x01);
    CScannerCfgDlg dlg;
    Run(dlg, [&](UiDriver& ui, HWND h) {
        HWND page = Page(h);
        ui.Type(page, IDC_CFGPAGE_BYTE0, "1G");
        emu.ClearLog();
        ui.Click(h, IDCANCEL);
        ASSERT_EQ(std::vector<std::vector<BYTE>>{kWriteCard}, ParameterBlocks());
        EXPECT_EQ(Bytes({0x10}), DataOut(Commands()[0]));
        EXPECT_EQ(Bytes({0x10}), emu.VendorItem("cardMovement"));
        EXPECT_EQ("CARD MOVEMENT : 10 ", ui.Text(h, IDC_CFG_STATUS));
        EXPECT_EQ("10", ui.Text(page, IDC_CFGPAGE_BYTE0));

        // Decimal and back.
        ui.Click(page, IDC_CFGPAGE_DEC);
        EXPECT_EQ("16", ui.Text(page, IDC_CFGPAGE_BYTE0));
        ui.Type(page, IDC_CFGPAGE_BYTE0, "300");
        ui.Click(page, IDC_CFGPAGE_HEX);
        EXPECT_EQ("2C", ui.Text(page, IDC_CFGPAGE_BYTE0));

        // Esc sets too, and the dialog stays open.
        emu.ClearLog();
        ui.Type(page, IDC_CFGPAGE_BYTE0, "7e");
        ui.PressKey(VK_ESCAPE);
        ui.Sync();
        ASSERT_EQ(std::vector<std::vector<BYTE>>{kWriteCard}, ParameterBlocks());
        EXPECT_EQ(Bytes({0x7E}), emu.VendorItem("cardMovement"));
        EXPECT_TRUE(IsWindowVisible(h));
        EXPECT_EQ("CARD MOVEMENT : 7E ", ui.Text(h, IDC_CFG_STATUS));

        // The close box sets as well.
        ui.Type(page, IDC_CFGPAGE_BYTE0, "7F");
        PostMessageA(h, WM_CLOSE, 0, 0);
        ui.Sync();
        EXPECT_EQ(Bytes({0x7F}), emu.VendorItem("cardMovement"));
        EXPECT_TRUE(IsWindowVisible(h));
    });
}

TEST_F(ScannerCfgDialogTest, GetReadsAgainAndDeviceErrorsAreShown)
{
    SetCard(0x22);
    emu.InjectSense(EMU_VENDOR_COMMAND(0x80), 0x05, 0x24, 0x00, 1);
    CScannerCfgDlg dlg;
    INT_PTR r = RunTranslatedDialog(dlg, CScannerCfgDlg::IDD, [&](UiDriver& ui) {
        // The failed read on opening: shown, then the dialog opens with 00.
        const std::string error = ui.AnswerNextMessageBox(IDOK);
        EXPECT_FALSE(error.empty());
        HWND h = ui.WaitForDialog("Scanner Configration");
        HWND page = Page(h);
        EXPECT_EQ("00", ui.Text(page, IDC_CFGPAGE_BYTE0));
        emu.ClearLog();
        ui.Click(h, IDC_CFG_GET);
        EXPECT_EQ(std::vector<std::vector<BYTE>>{kReadCard}, ParameterBlocks());
        EXPECT_EQ("22", ui.Text(page, IDC_CFGPAGE_BYTE0));
        EXPECT_EQ("CARD MOVEMENT : 22 ", ui.Text(h, IDC_CFG_STATUS));

        // A failing write: shown; the dialog stays.
        emu.InjectSense(EMU_VENDOR_COMMAND(0x80), 0x05, 0x24, 0x00, 1);
        ui.Type(page, IDC_CFGPAGE_BYTE0, "33");
        ui.Click(h, IDCANCEL);
        EXPECT_EQ(error, ui.AnswerNextMessageBox(IDOK));
        EXPECT_EQ(Bytes({0x22}), emu.VendorItem("cardMovement"));
        ui.Click(h, IDC_CFG_CLOSE);
    });
    EXPECT_EQ(IDC_CFG_CLOSE, r);
}

TEST_F(ScannerCfgDialogTest, ValuePageShowsOneBigEndianNumber)
{
    std::vector<BYTE> page(32, 0);
    page[0] = 0x77;  // beyond 32 bits: not part of the number
    page[30] = 0x01;
    page[31] = 0x02;
    ASSERT_TRUE(emu.SetVendorItem("dummyScan", page.data(), 32));
    CfgDlgWithValueItem dlg;
    Run(dlg, [&](UiDriver& ui, HWND h) {
        ui.SelectComboItem(h, IDC_CFG_ITEMS, "DUMMY SCAN");
        ui.Sync();
        HWND value = Page(h);
        ASSERT_NE(nullptr, GetDlgItem(value, IDC_CFGPAGE_VALUE));
        EXPECT_EQ("102", ui.Text(value, IDC_CFGPAGE_VALUE));
        ui.Click(value, IDC_CFGPAGE_DEC);
        EXPECT_EQ("258", ui.Text(value, IDC_CFGPAGE_VALUE));
        ui.Click(value, IDC_CFGPAGE_HEX);
        ui.Type(value, IDC_CFGPAGE_VALUE, "1234");
        emu.ClearLog();
        ui.Click(h, IDCANCEL);
        ASSERT_EQ(1u, ParameterBlocks().size());
        std::vector<BYTE> expected(32, 0);
        expected[30] = 0x12;
        expected[31] = 0x34;
        EXPECT_EQ(expected, DataOut(Commands()[0]));
        EXPECT_EQ(expected, emu.VendorItem("dummyScan"));
        EXPECT_EQ(0u, std::string(ui.Text(h, IDC_CFG_STATUS)).find("DUMMY SCAN : 00 "));

        // Back to the byte row.
        ui.SelectComboItem(h, IDC_CFG_ITEMS, "CARD MOVEMENT");
        ui.Sync();
        EXPECT_NE(value, Page(h));
        EXPECT_FALSE(IsWindowVisible(value));
    });
}
