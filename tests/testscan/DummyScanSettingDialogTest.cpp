// The dummy-scan settings dialog on the emulated scanner: the lists show
// the setting read, "Set" writes the selection back, and without a setting
// read (boot mode, a failed read) "Set" writes nothing.
#include "CommandBlocks.h"
#include "SenseCodes.h"
#include "DevicePages.h"
#include "DeviceDialogFixture.h"
#include "DummyScanSettingDlg.h"

#include <string>
#include <vector>

namespace {

// The four values of the device's dummy-scan setting; DeviceSetting returns -1 in all four when it
// cannot read them.
struct DummySetting {
    int mode;
    int resolution;
    int colour;
    int medium;
};

class DummyScanSettingDialogTest : public DeviceDialogTest {
protected:
    void PutSetting(const DummySetting& s)
    {
        // The resolution item holds two bytes, high byte first: 400 is 0x0190, stored as {0x01,
        // 0x90}.
        const BYTE res[2] = {(BYTE)(s.resolution >> 8), (BYTE)s.resolution};
        ASSERT_TRUE(emu.SetVendorItem("dummyResolution", res, 2));
        // All page bytes other than the three fields set below stay 0.
        std::vector<BYTE> page(DummyScanPage::Size, 0);
        page[DummyScanPage::Mode] = (BYTE)s.mode;
        page[DummyScanPage::Colour] = (BYTE)s.colour;
        page[DummyScanPage::Medium] = (BYTE)s.medium;
        ASSERT_TRUE(emu.SetVendorItem("dummyScan", page.data(), (DWORD)page.size()));
        // Placing the setting is not part of what the test measures, so it is cleared from the
        // command log.
        emu.ClearLog();
    }
    DummySetting DeviceSetting() const
    {
        const std::vector<BYTE> res = emu.VendorItem("dummyResolution");
        const std::vector<BYTE> page = emu.VendorItem("dummyScan");
        EXPECT_EQ(2u, res.size());
        EXPECT_EQ(DummyScanPage::Size, page.size());
        // The size expectations above already record the failure; the -1 values make every later
        // comparison fail as well.
        if (res.size() < 2 || page.size() < DummyScanPage::Size)
            return {-1, -1, -1, -1};
        // Reassembles the resolution the way PutSetting split it: 0x01 << 8 | 0x90 = 400.
        return {page[DummyScanPage::Mode], res[0] << 8 | res[1], page[DummyScanPage::Colour],
                page[DummyScanPage::Medium]};
    }
    void ExpectDeviceSetting(const DummySetting& want) const
    {
        const DummySetting now = DeviceSetting();
        EXPECT_EQ(want.mode, now.mode);
        EXPECT_EQ(want.resolution, now.resolution);
        EXPECT_EQ(want.colour, now.colour);
        EXPECT_EQ(want.medium, now.medium);
    }
    // Blocks that write the setting: the resolution and the parameter page.
    size_t SettingWrites() const
    {
        size_t n = 0;
        for (const ScannerCommand& c : Commands()) {
            // Only opcode 0xFF blocks are counted; byte 2 separates the resolution write (0x4C)
            // from parameter blocks, whose byte 5 must match the low byte of the set-dummy-scan
            // parameter.
            if (c.Opcode() != 0xFF)
                continue;
            const BYTE* b = c.entry.cdb;
            const bool resolution = b[2] == 0x4C;
            const bool page = b[2] == TxCdb::ParameterKind && b[5] == (TxCdb::ParamSetDummyScan & 0xFF);
            // Counts one for each block that matches either kind.
            n += resolution || page;
        }
        return n;
    }

    INT_PTR Run(const std::function<void(UiDriver&, HWND)>& script)
    {
        CDummyScanSettingDlg dlg;
        // The dialog's caption is "Dialog".
        return RunModalScript([&] { return dlg.DoModal(); },
                              [&](UiDriver& ui) { script(ui, ui.WaitForDialog("Dialog")); });
    }
    static void ExpectShown(UiDriver& ui, HWND h, const char* mode, const char* res, const char* colour,
                            const char* medium)
    {
        EXPECT_EQ(mode, ui.ComboSelectionText(h, IDC_DUMMY_SCAN_MODE));
        EXPECT_EQ(res, ui.ComboSelectionText(h, IDC_DUMMY_SCAN_RESOLUTION));
        EXPECT_EQ(colour, ui.ComboSelectionText(h, IDC_DUMMY_SCAN_COLOR));
        EXPECT_EQ(medium, ui.ComboSelectionText(h, IDC_DUMMY_SCAN_MEDIUM));
    }
};

} // namespace

// Returns the index of the last entry holding the value, else 0: 5 in {5, 7, 5, 9} is at 0 and 2,
// so 2; 6 is missing, so 0; an empty list also gives 0.
TEST(DummyScanEntries, LastEntryCarryingTheValueElseTheFirst)
{
    const int values[] = {5, 7, 5, 9};
    EXPECT_EQ(2, LastEntryWithValue(values, 4, 5));
    EXPECT_EQ(1, LastEntryWithValue(values, 4, 7));
    EXPECT_EQ(3, LastEntryWithValue(values, 4, 9));
    EXPECT_EQ(0, LastEntryWithValue(values, 4, 6));
    EXPECT_EQ(0, LastEntryWithValue(values, 0, 5));
}

TEST_F(DummyScanSettingDialogTest, ListsShowTheSettingReadAndSetSendsItBackUnchanged)
{
    const struct {
        DummySetting device;
        const char* shown[4];
    } cases[] = {
        {{1, 400, 0, 1}, {"Mecha", "400", "Gray", "Card"}},
        {{0, 150, 1, 0}, {"Usual", "150", "Color", "Document"}},
        {{1, 600, 1, 0}, {"Mecha", "600", "Color", "Document"}},
    };
    // Each row shows the device setting as text, e.g. mode 1 is "Mecha", colour 0 is "Gray" and
    // medium 1 is "Card".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device.resolution);
        PutSetting(c.device);
        const INT_PTR r = Run([&](UiDriver& ui, HWND h) {
            ExpectShown(ui, h, c.shown[0], c.shown[1], c.shown[2], c.shown[3]);
            // Changed behind the dialog: "Set" must write what it shows.
            PutSetting({2, 250, 3, 4});
            ui.Click(h, IDC_DUMMY_SCAN_SET);
            ui.Sync();
            // "Set" sends two writes: the resolution and the parameter page.
            EXPECT_EQ(2u, SettingWrites());
            ui.Click(h, IDOK);
        });
        EXPECT_EQ(IDOK, r);
        // The device ends with the values the dialog showed, not the ones put there behind it.
        ExpectDeviceSetting(c.device);
    }
}

TEST_F(DummyScanSettingDialogTest, ListsHoldTheirEntriesSortedInTheTemplatesOwnFont)
{
    PutSetting({0, 200, 1, 0});
    Run([&](UiDriver& ui, HWND h) {
        // Entries come out in alphabetical order, so the first entry of each list is the one a
        // missing value falls back to.
        EXPECT_EQ(ui.ComboItems(h, IDC_DUMMY_SCAN_MODE), (std::vector<std::string>{"Mecha", "Usual"}));
        EXPECT_EQ(ui.ComboItems(h, IDC_DUMMY_SCAN_RESOLUTION),
                  (std::vector<std::string>{"150", "200", "300", "400", "600"}));
        EXPECT_EQ(ui.ComboItems(h, IDC_DUMMY_SCAN_COLOR), (std::vector<std::string>{"Color", "Gray"}));
        EXPECT_EQ(ui.ComboItems(h, IDC_DUMMY_SCAN_MEDIUM), (std::vector<std::string>{"Card", "Document"}));
        EXPECT_EQ("MS Shell Dlg", WindowFontFace(h));
        EXPECT_EQ(9, WindowFontPointSize(h));
        ui.Click(h, IDOK);
    });
}

TEST_F(DummyScanSettingDialogTest, SetWritesTheNewSelectionAndOKWritesNothing)
{
    PutSetting({0, 200, 1, 0});
    const INT_PTR r = Run([&](UiDriver& ui, HWND h) {
        ui.SelectComboItem(h, IDC_DUMMY_SCAN_MODE, "Mecha");
        ui.SelectComboItem(h, IDC_DUMMY_SCAN_RESOLUTION, "300");
        ui.SelectComboItem(h, IDC_DUMMY_SCAN_COLOR, "Gray");
        ui.SelectComboItem(h, IDC_DUMMY_SCAN_MEDIUM, "Card");
        ui.Click(h, IDC_DUMMY_SCAN_SET);
        ui.Sync();
        ExpectDeviceSetting({1, 300, 0, 1});
        ui.SelectComboItem(h, IDC_DUMMY_SCAN_RESOLUTION, "600");
        // Clears the log so SettingWrites only counts what OK sends.
        emu.ClearLog();
        ui.Click(h, IDOK);
    });
    EXPECT_EQ(IDOK, r);
    EXPECT_EQ(0u, SettingWrites());
    // The 600 chosen after "Set" never reached the device.
    EXPECT_EQ(300, DeviceSetting().resolution);
}

TEST_F(DummyScanSettingDialogTest, ValueWithoutAnEntryShowsTheFirst)
{
    // None of these values has an entry, so each list shows its first entry.
    PutSetting({7, 250, 9, 5});
    Run([&](UiDriver& ui, HWND h) {
        ExpectShown(ui, h, "Mecha", "150", "Color", "Card");
        ui.Click(h, IDOK);
    });
}

TEST_F(DummyScanSettingDialogTest, WithoutASettingReadSetWritesNothing)
{
    // Boot mode asks nothing; a failed read of either part leaves the
    // dialog without the device's setting.
    const int parameterRead = EMU_VENDOR_PARAMETER(TxCdb::ParameterKind, TxCdb::ParamGetDummyScan);
    const struct {
        const char* what;
        bool bootMode;
        int failing;
    } cases[] = {{"boot mode", true, 0}, {"resolution read fails", false, EMU_VENDOR_COMMAND(0x4B)},
                 {"page read fails", false, parameterRead}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutSetting({1, 400, 0, 1});
        scanner->m_bBootMode = c.bootMode ? 1 : 0;
        if (c.failing)
            emu.InjectSense(c.failing, SENSE_INVALID_FIELD_IN_CDB, 1);
        Run([&](UiDriver& ui, HWND h) {
            if (c.bootMode) {
                // In boot mode the dialog reads nothing from the device and shows the first entry
                // of each list.
                EXPECT_TRUE(Commands().empty());
                ExpectShown(ui, h, "Mecha", "150", "Color", "Card");
            }
            emu.ClearLog();
            ui.Click(h, IDC_DUMMY_SCAN_SET);
            ui.Sync();
            EXPECT_EQ(0u, SettingWrites());
            ui.Click(h, IDOK);
        });
        // Boot mode and faults are reset so the next row starts clean; the device must still hold
        // the setting placed at the start.
        scanner->m_bBootMode = 0;
        emu.ClearFaults();
        ExpectDeviceSetting({1, 400, 0, 1});
    }
}
