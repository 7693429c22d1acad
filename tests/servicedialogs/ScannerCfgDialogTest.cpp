// The configuration editor on the emulated scanner: its items and their
// list, the numbers of its two pages, what opening, "&Get", "&Set" and Esc
// send, and the pages' hexadecimal and decimal views.
#include "DeviceDialogFixture.h"
#include "ScannerCfgDlg.h"
#include "ScannerCfgText.h"

#include <string>
#include <vector>

namespace {

// The command block expected when the editor reads CARD MOVEMENT. It and kWriteCard differ only at
// index 5, where 0xAC and 0xAD are the read and write codes the scanner's item carries, as
// TheScannerOffersCardMovement checks.
const std::vector<BYTE> kReadCard = Bytes({0xFF, 0, 0x80, 0, 0, 0xAC, 0, 0, 1, 0});
const std::vector<BYTE> kWriteCard = Bytes({0xFF, 0, 0x80, 0, 0, 0xAD, 0, 0, 1, 0});
// Loops run from IDC_CFGPAGE_BYTE1 up to this id inclusive, so they rely on the byte edit ids
// being consecutive.
const int kLastEdit = IDC_CFGPAGE_BYTE7;

// Counts the items alive, to see the list delete them.
struct CountedCfg : CScannerCfg {
    // Shared by every instance. The constructor and destructor keep it equal to the number of
    // CountedCfg objects not yet deleted, so a list that frees its items brings it back to 0.
    static int alive;
    // The last argument is the item size; the list test reads it back as a four-byte m_Value.
    explicit CountedCfg(const char* name) : CScannerCfg(name, 0x80, 1, 0x80, 2, 0, 4) { ++alive; }
    ~CountedCfg() override { --alive; }
};
int CountedCfg::alive = 0;

// The editor with the scanner's items and a 32-byte number on the
// dummy-scan page, shown on the value page.
class CfgDlgWithValueItem : public CScannerCfgDlg {
protected:
    // Keeps the base items first and then appends one 32-byte value item. The list takes the new
    // object and deletes it with the others.
    void BuildItems(CScannerCfgList& list) override
    {
        CScannerCfgDlg::BuildItems(list);
        list.Add(new CScannerCfg("DUMMY SCAN", 0x80, 0x8C, 0x80, 0x8D, CScannerCfg::TypeValue, 32));
    }
};

// The card movement byte also as a number on the value page.
class CfgDlgWithCardValue : public CfgDlgWithValueItem {
protected:
    // Adds a one-byte value item on the same read and write codes as CARD MOVEMENT. This lets the
    // refusal test compare the byte page and the value page on one emulated setting.
    void BuildItems(CScannerCfgList& list) override
    {
        CfgDlgWithValueItem::BuildItems(list);
        list.Add(new CScannerCfg("CARD VALUE", 0x80, 0xAC, 0x80, 0xAD, CScannerCfg::TypeValue, 1));
    }
};

class ScannerCfgDialogTest : public DeviceDialogTest {
protected:
    // Sets the emulated byte directly and then clears the command log. Later ParameterBlocks
    // checks therefore see only what the dialog sends, not this setup.
    void SetCard(BYTE value)
    {
        ASSERT_TRUE(emu.SetVendorItem("cardMovement", &value, 1));
        emu.ClearLog();
    }
    // Runs dlg modally, calls the script once the window with this title appears, and then clicks
    // the close button, so r is IDC_CFG_CLOSE. A test that must answer a message box before the
    // window appears calls RunTranslatedDialog itself.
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
        // Walks only the editor's direct children and takes the first one that has a hex radio and
        // is visible and enabled. Hidden pages of other items are skipped, and if no page is found
        // the step fails instead of returning null.
        for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (GetDlgItem(c, IDC_CFGPAGE_HEX) && IsWindowVisible(c) && IsWindowEnabled(c))
                return c;
        throw UiStepFailed("no page shown");
    }
    std::vector<std::vector<BYTE>> ParameterBlocks() const
    {
        // Keeps only logged commands with opcode 0xFF and 0x80 at index 2. That is the kind every
        // item in these tests uses for both reading and writing. Their whole blocks are returned
        // in log order.
        std::vector<std::vector<BYTE>> out;
        for (const ScannerCommand& c : Commands())
            if (c.Opcode() == 0xFF && c.entry.cdb[2] == 0x80)
                out.push_back(c.Cdb());
        return out;
    }
};

} // namespace

// The cases show that ParseCfgNumber never refuses text. It takes the leading digits of the base,
// so "1G" in hex is 0x10, and gives 0 for empty or digit-less text. It keeps the low 32 bits, so
// the hex text "123456789" becomes 0x23456789.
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
    // No prefix and no leading zeros: 0x102 prints as "102" in hex and "258" in decimal, and zero
    // prints as a single "0".
    EXPECT_EQ("102", std::string(FormatCfgNumber(0x102, TRUE)));
    EXPECT_EQ("258", std::string(FormatCfgNumber(0x102, FALSE)));
    EXPECT_EQ("0", std::string(FormatCfgNumber(0, TRUE)));
    EXPECT_EQ("4294967295", std::string(FormatCfgNumber(0xFFFFFFFF, FALSE)));
}

// What "&Set" takes: a number of the chosen base that fits the item, or
// nothing at all.
TEST(ScannerCfgText, ValuesToWriteFitTheItemOrAreRefused)
{
    // The limit is 2^(8*bytes)-1 but stops at 32 bits, so a 32-byte item takes at most FFFFFFFF.
    // Leading zeros are accepted. Signs, a "0x" prefix, inner blanks, fractions and stray letters
    // are refused.
    const struct {
        const char* text;
        BOOL hex;
        size_t bytes;
        bool taken;
        DWORD value;
    } cases[] = {
        {"255", FALSE, 1, true, 255},          {"256", FALSE, 1, false, 0},
        {"300", FALSE, 1, false, 0},           {"FF", TRUE, 1, true, 0xFF},
        {"ff", TRUE, 1, true, 0xFF},           {"100", TRUE, 1, false, 0},
        {"1FF", TRUE, 1, false, 0},            {"65535", FALSE, 2, true, 0xFFFF},
        {"65536", FALSE, 2, false, 0},         {"70000", FALSE, 2, false, 0},
        {"FFFF", TRUE, 2, true, 0xFFFF},       {"10000", TRUE, 2, false, 0},
        {"1234", TRUE, 2, true, 0x1234},       {"4294967295", FALSE, 4, true, 0xFFFFFFFF},
        {"4294967296", FALSE, 4, false, 0},    {"FFFFFFFF", TRUE, 32, true, 0xFFFFFFFF},
        {"100000000", TRUE, 32, false, 0},     {"99999999999999999999999", FALSE, 4, false, 0},
        {"0000000000000000000001", TRUE, 1, true, 1},
        {"-1", FALSE, 2, false, 0},            {"-1", TRUE, 4, false, 0},
        {"+1", FALSE, 1, false, 0},            {"abc", FALSE, 1, false, 0},
        {"12G4", TRUE, 2, false, 0},           {"1G", TRUE, 1, false, 0},
        {"0x10", TRUE, 1, false, 0},           {"1 2", FALSE, 1, false, 0},
        {"12.5", FALSE, 1, false, 0},
        // Blanks around the number; an empty field is 0 as it always was.
        {" 42\t", FALSE, 1, true, 42},         {"", TRUE, 1, true, 0},
        {"  ", FALSE, 4, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" hex " << c.hex << " bytes " << c.bytes);
        // Preloaded with a marker. A refused parse must leave value untouched, while an accepted
        // one must store exactly the expected number.
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(c.taken, ParseCfgValue(c.text, c.hex, c.bytes, value) != FALSE);
        EXPECT_EQ(c.taken ? c.value : 0xDEADBEEF, value);
    }
    // The refusal quotes the text and names the base and the range in that base. For the 32-byte
    // item the range is again capped at FFFFFFFF.
    EXPECT_EQ("\"300\" is not a decimal number from 0 to 255.\nNothing was written.",
              std::string(FormatCfgRefusal("300", FALSE, 1)));
    EXPECT_EQ("\"12G4\" is not a hexadecimal number from 0 to FFFF.\nNothing was written.",
              std::string(FormatCfgRefusal("12G4", TRUE, 2)));
    EXPECT_EQ("\"-1\" is not a hexadecimal number from 0 to FFFFFFFF.\nNothing was written.",
              std::string(FormatCfgRefusal("-1", TRUE, 32)));
}

TEST(ScannerCfgText, BigEndianBytesAndStatusLine)
{
    // Read big-endian, keeping only the last four bytes: the six bytes give 0x11223344, and the
    // leading 0x77 0x66 are dropped.
    const BYTE two[] = {0x01, 0x02};
    EXPECT_EQ(0x102u, CfgBytesToValue(two, 2));
    const BYTE six[] = {0x77, 0x66, 0x11, 0x22, 0x33, 0x44};
    EXPECT_EQ(0x11223344u, CfgBytesToValue(six, 6));
    BYTE out[6];
    // Filled with 0xEE so the six-byte write proves that the bytes in front of the value are
    // zeroed rather than left as they were. A one-byte write keeps only the low byte, 0x44.
    memset(out, 0xEE, sizeof out);
    CfgValueToBytes(0x1234, out, 2);
    EXPECT_EQ(Bytes({0x12, 0x34}), std::vector<BYTE>(out, out + 2));
    CfgValueToBytes(0x11223344, out, 6);
    EXPECT_EQ(Bytes({0, 0, 0x11, 0x22, 0x33, 0x44}), std::vector<BYTE>(out, out + 6));
    CfgValueToBytes(0x11223344, out, 1);
    EXPECT_EQ(0x44, out[0]);
    // The status line is the name, " : ", then each byte as two hex digits followed by a space.
    // With no bytes, only the name and the separator remain.
    EXPECT_EQ("CARD MOVEMENT : 0A FF ", std::string(FormatCfgStatus("CARD MOVEMENT", Bytes({0x0A, 0xFF}).data(), 2)));
    EXPECT_EQ("X : ", std::string(FormatCfgStatus("X", nullptr, 0)));
}

TEST(ScannerCfgList, FindsByExactNameAndDeletesItsItems)
{
    {
        // Leaving this block destroys the list, which must take alive from 3 back to 0. Find
        // matches case-sensitively and returns the first match, so c, which has a's name, is never
        // returned. A prefix or a trailing blank finds nothing.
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
        // The value buffer has the size given to the constructor, here 4, and its last byte reads
        // 0.
        EXPECT_EQ(4, (int)a->m_Value.GetSize());
        EXPECT_EQ(0, a->m_Value.GetAt(3));
    }
    EXPECT_EQ(0, CountedCfg::alive);
}

TEST_F(ScannerCfgDialogTest, TheScannerOffersCardMovement)
{
    // The scanner offers exactly one item, and its kinds and codes are the ones kReadCard and
    // kWriteCard carry.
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
        // Opening sends the read block and nothing else before any user action, and byte 0 shows
        // the value in hex. The other byte edits stay disabled and empty because the item is one
        // byte long.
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
        // Screen rectangles are compared, so the page must sit exactly at the frame's corner, not
        // merely inside it.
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
        ui.Type(page, IDC_CFGPAGE_BYTE0, "10");
        // Typing sends nothing; the log is cleared only to isolate the Set. IDCANCEL acts as Set
        // here. The status and the edit then show the written value, and the log holds no read
        // block that could have supplied it.
        emu.ClearLog();
        ui.Click(h, IDCANCEL);
        ASSERT_EQ(std::vector<std::vector<BYTE>>{kWriteCard}, ParameterBlocks());
        EXPECT_EQ(Bytes({0x10}), DataOut(Commands()[0]));
        EXPECT_EQ(Bytes({0x10}), emu.VendorItem("cardMovement"));
        EXPECT_EQ("CARD MOVEMENT : 10 ", ui.Text(h, IDC_CFG_STATUS));
        EXPECT_EQ("10", ui.Text(page, IDC_CFGPAGE_BYTE0));

        // Decimal and back.
        ui.Click(page, IDC_CFGPAGE_DEC);
        // Switching base rewrites the edit from its current value, so 0x10 shows as 16.
        EXPECT_EQ("16", ui.Text(page, IDC_CFGPAGE_BYTE0));
        ui.Type(page, IDC_CFGPAGE_BYTE0, "300");
        ui.Click(page, IDC_CFGPAGE_HEX);
        // This switch keeps only the low byte without refusing: 300 is 0x12C, so the hex edit
        // shows 2C.
        EXPECT_EQ("2C", ui.Text(page, IDC_CFGPAGE_BYTE0));

        // Esc sets too, and the dialog stays open.
        emu.ClearLog();
        ui.Type(page, IDC_CFGPAGE_BYTE0, "7e");
        // Escape arrives as IDCANCEL and is handled as Set. Sync waits until the dialog has
        // processed it before the checks run.
        ui.PressKey(VK_ESCAPE);
        ui.Sync();
        ASSERT_EQ(std::vector<std::vector<BYTE>>{kWriteCard}, ParameterBlocks());
        EXPECT_EQ(Bytes({0x7E}), emu.VendorItem("cardMovement"));
        EXPECT_TRUE(IsWindowVisible(h));
        EXPECT_EQ("CARD MOVEMENT : 7E ", ui.Text(h, IDC_CFG_STATUS));

        // The close box sets as well.
        ui.Type(page, IDC_CFGPAGE_BYTE0, "7F");
        // Posted rather than sent, so the dialog handles the close on its own thread. It writes 7F
        // and the window stays open.
        PostMessageA(h, WM_CLOSE, 0, 0);
        ui.Sync();
        EXPECT_EQ(Bytes({0x7F}), emu.VendorItem("cardMovement"));
        EXPECT_TRUE(IsWindowVisible(h));
    });
}

TEST_F(ScannerCfgDialogTest, GetReadsAgainAndDeviceErrorsAreShown)
{
    SetCard(0x22);
    // Makes vendor command 0x80 fail with the given sense data. The Get below succeeds, so this
    // failure reaches only the read on opening.
    emu.InjectSense(EMU_VENDOR_COMMAND(0x80), 0x05, 0x24, 0x00, 1);
    CScannerCfgDlg dlg;
    INT_PTR r = RunTranslatedDialog(dlg, CScannerCfgDlg::IDD, [&](UiDriver& ui) {
        // The failed read on opening: shown, then the dialog opens with 00.
        const std::string error = ui.AnswerNextMessageBox(IDOK);
        EXPECT_FALSE(error.empty());
        HWND h = ui.WaitForDialog("Scanner Configration");
        HWND page = Page(h);
        // After the failed read, the byte shows 00.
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
        // The failed write reports the same text as the failed read, and the emulated byte keeps
        // 0x22.
        EXPECT_EQ(error, ui.AnswerNextMessageBox(IDOK));
        EXPECT_EQ(Bytes({0x22}), emu.VendorItem("cardMovement"));
        ui.Click(h, IDC_CFG_CLOSE);
    });
    EXPECT_EQ(IDC_CFG_CLOSE, r);
}

TEST_F(ScannerCfgDialogTest, ValuePageShowsOneBigEndianNumber)
{
    // Only the last four bytes form the number, so the page holds 0x0102. Byte 0 is set to prove
    // it is ignored.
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
        // 0x0102 shows as "102" in hex and "258" in decimal.
        EXPECT_EQ("102", ui.Text(value, IDC_CFGPAGE_VALUE));
        ui.Click(value, IDC_CFGPAGE_DEC);
        EXPECT_EQ("258", ui.Text(value, IDC_CFGPAGE_VALUE));
        ui.Click(value, IDC_CFGPAGE_HEX);
        ui.Type(value, IDC_CFGPAGE_VALUE, "1234");
        emu.ClearLog();
        ui.Click(h, IDCANCEL);
        ASSERT_EQ(1u, ParameterBlocks().size());
        // Writing 0x1234 sends all 32 bytes, with the number big-endian at the end and zeros
        // elsewhere, so the 0x77 at byte 0 is cleared.
        std::vector<BYTE> expected(32, 0);
        expected[30] = 0x12;
        expected[31] = 0x34;
        EXPECT_EQ(expected, DataOut(Commands()[0]));
        EXPECT_EQ(expected, emu.VendorItem("dummyScan"));
        // The status begins with the item name and its first byte, now 00.
        EXPECT_EQ(0u, std::string(ui.Text(h, IDC_CFG_STATUS)).find("DUMMY SCAN : 00 "));

        // Back to the byte row.
        ui.SelectComboItem(h, IDC_CFG_ITEMS, "CARD MOVEMENT");
        ui.Sync();
        // Selecting the byte item shows a different page and hides the value page.
        EXPECT_NE(value, Page(h));
        EXPECT_FALSE(IsWindowVisible(value));
    });
}

// Typed into the real pages and set: a value that is no number of the base
// or does not fit the item is refused with a message and nothing is sent;
// its neighbour that fits is written.
TEST_F(ScannerCfgDialogTest, SetRefusesWhatTheItemCannotHoldAndSendsNothing)
{
    const struct {
        const char* item;
        BOOL hex;
        const char* text;
        // Bytes expected at the end of the sent data; the checks below require every byte in front
        // of them to be zero.
        std::vector<BYTE> written;  // empty: refused
    } cases[] = {
        {"CARD MOVEMENT", FALSE, "300", {}},
        {"CARD MOVEMENT", FALSE, "256", {}},
        {"CARD MOVEMENT", FALSE, "255", Bytes({0xFF})},
        {"CARD MOVEMENT", TRUE, "1FF", {}},
        {"CARD MOVEMENT", TRUE, "100", {}},
        {"CARD MOVEMENT", TRUE, "fe", Bytes({0xFE})},
        {"CARD MOVEMENT", FALSE, "-1", {}},
        {"CARD MOVEMENT", FALSE, "abc", {}},
        {"CARD MOVEMENT", TRUE, "1G", {}},
        {"CARD MOVEMENT", TRUE, "", Bytes({0x00})},
        {"CARD VALUE", FALSE, "300", {}},
        {"CARD VALUE", FALSE, "255", Bytes({0xFF})},
        {"CARD VALUE", TRUE, "1FF", {}},
        {"CARD VALUE", TRUE, "-1", {}},
        {"CARD VALUE", TRUE, "", Bytes({0x00})},
        {"DUMMY SCAN", FALSE, "-1", {}},
        {"DUMMY SCAN", FALSE, "abc", {}},
        {"DUMMY SCAN", TRUE, "12G4", {}},
        {"DUMMY SCAN", FALSE, "4294967296", {}},
        {"DUMMY SCAN", FALSE, "4294967295", Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"DUMMY SCAN", TRUE, "100000000", {}},
        {"DUMMY SCAN", TRUE, "1204", Bytes({0x12, 0x04})},
    };
    // Both emulated items start from known values, so a refusal can be shown to leave them
    // unchanged.
    SetCard(0x5A);
    std::vector<BYTE> dummy(32, 0);
    dummy[31] = 0x77;
    ASSERT_TRUE(emu.SetVendorItem("dummyScan", dummy.data(), 32));
    CfgDlgWithCardValue dlg;
    Run(dlg, [&](UiDriver& ui, HWND h) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.item << " " << (c.hex ? "hex" : "dec") << " \"" << c.text << '"');
            ui.SelectComboItem(h, IDC_CFG_ITEMS, c.item);
            ui.Sync();
            HWND page = Page(h);
            // Value pages have IDC_CFGPAGE_VALUE and byte pages do not, so on a byte page the edit
            // is byte 0.
            const int edit = GetDlgItem(page, IDC_CFGPAGE_VALUE) ? IDC_CFGPAGE_VALUE : IDC_CFGPAGE_BYTE0;
            ui.Click(page, c.hex ? IDC_CFGPAGE_HEX : IDC_CFGPAGE_DEC);
            // Snapshots taken before typing; a refused Set must leave all three as they are.
            const std::string status = ui.Text(h, IDC_CFG_STATUS);
            const std::vector<BYTE> card = emu.VendorItem("cardMovement");
            const std::vector<BYTE> scan = emu.VendorItem("dummyScan");
            ui.Type(page, edit, c.text);
            emu.ClearLog();
            ui.Click(h, IDCANCEL);
            if (c.written.empty()) {
                const std::string message = ui.AnswerNextMessageBox(IDOK);
                // The message quotes the input, and on a byte page it begins with "Byte 0: ".
                // Nothing is sent, and the edit keeps the text.
                EXPECT_NE(std::string::npos, message.find("\"" + std::string(c.text) + "\" is not a ")) << message;
                if (edit == IDC_CFGPAGE_BYTE0) {
                    EXPECT_EQ(0u, message.find("Byte 0: ")) << message;
                }
                EXPECT_TRUE(ParameterBlocks().empty()) << "nothing sent after a refused value";
                EXPECT_EQ(card, emu.VendorItem("cardMovement"));
                EXPECT_EQ(scan, emu.VendorItem("dummyScan"));
                EXPECT_EQ(status, ui.Text(h, IDC_CFG_STATUS));
                EXPECT_EQ(c.text, ui.Text(page, edit)) << "the edit stays for a correction";
            } else {
                ASSERT_EQ(1u, ParameterBlocks().size());
                const std::vector<BYTE> sent = DataOut(Commands()[0]);
                ASSERT_GE(sent.size(), c.written.size());
                // Compares the tail of the sent data with the expected bytes and requires the rest
                // to be zero. For DUMMY SCAN "1204", the 32 bytes sent are 30 zeros and then 0x12
                // 0x04, which clears the 0x77 set up above.
                EXPECT_EQ(c.written, std::vector<BYTE>(sent.end() - (long)c.written.size(), sent.end()));
                for (size_t i = 0; i + c.written.size() < sent.size(); ++i)
                    EXPECT_EQ(0, sent[i]) << i;
            }
        }
    });
}
