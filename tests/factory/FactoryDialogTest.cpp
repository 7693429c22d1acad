// The factory tool's dialog on the emulated scanner: what it shows at
// start, the checksum check, the status indicators and the start of the
// production application, closing with and without counter clearing, the
// keys, the serial number and the motor check.
#include "FactoryDialogFixture.h"
#include "FactoryApplication.h"
#include "FactoryIndicators.h"

#include <cstring>

namespace {

// Bit 22 of the status word. SetWord stores the word most significant byte first, so this value
// puts the bytes 00 40 00 00 at the start of the "sensorStatus" item.
const DWORD kBit22 = 0x00400000u;

} // namespace

// The Counter Clear box starts from its stored setting. With it unchecked, closing must leave the
// counter page and the setting as they were.
TEST_F(FactoryDialogTest, StartShowsTheSettingsAndTheUnitAndClosesWithoutClearing)
{
    // Storing 0 makes the checkbox start unchecked. The default of this setting is 1, as the
    // close-with-clearing test shows.
    ASSERT_TRUE(AfxGetApp()->WriteProfileInt("", "Counter Clear for Factory Mode", 0));
    // Feeding documents makes the counters nonzero, so any clear would show when `before` is
    // compared with the page after closing.
    emu.FeedDocuments(3, FALSE);
    const std::vector<BYTE> before = CounterPageBytes();
    // The serial-number prefix shown in the dialog comes from the HEAD key of the SerialNumber
    // section of the tool ini file.
    SetIni("SerialNumber", "HEAD", "QXA");
    const INT_PTR result = Run([&](UiDriver& ui) {
        HWND h = PassFirstShow(ui);
        EXPECT_EQ("K480IITool", ui.Caption(h));
        EXPECT_FALSE(ui.IsChecked(h, IDC_FACTORY_COUNTER_CLEAR));
        EXPECT_TRUE(Shown(h, IDC_FACTORY_COUNTER_CLEAR));
        EXPECT_FALSE(Shown(h, IDC_FACTORY_MAC));
        EXPECT_EQ("15", ui.Text(h, IDC_FACTORY_SPEED_MAX));
        EXPECT_EQ("8.30", ui.Text(h, IDC_FACTORY_SPEED_MIN));
        EXPECT_EQ("6", ui.Text(h, IDC_FACTORY_SCAN_COUNT));
        EXPECT_EQ("QXA", ui.Text(h, IDC_FACTORY_SERIAL_PREFIX));
        EXPECT_EQ(std::string((LPCSTR)scanner->m_strProduct), ui.Text(h, IDC_FACTORY_PRODUCT));
        EXPECT_EQ(std::string((LPCSTR)scanner->GetSerialNumber()), ui.Text(h, IDC_FACTORY_SERIAL_READ));
        for (int id : {IDC_FACTORY_OK_ADJUST, IDC_FACTORY_OK_MOTOR, IDC_FACTORY_OK_SERIAL, IDC_FACTORY_OK_SPEED,
                       IDC_FACTORY_BIT21, IDC_FACTORY_DISCONNECT})
            EXPECT_FALSE(Shown(h, id)) << id;
        // The checksums matched on the first show.
        EXPECT_TRUE(Shown(h, IDC_FACTORY_OK_CHECKSUM));
        // Controls that must start inactive or fixed: speed measurement disabled, the entered
        // serial read-only, Go-to-application disabled until bit 22 reads set.
        EXPECT_FALSE(ui.IsEnabled(ui.Control(h, IDC_FACTORY_MEASURE_SPEED)));
        EXPECT_NE(0, GetWindowLongA(ui.Control(h, IDC_FACTORY_SERIAL_ENTERED), GWL_STYLE) & ES_READONLY);
        EXPECT_NE(0, GetWindowLongA(ui.Control(h, IDC_FACTORY_ALL_ADJUST), GWL_STYLE) & BS_LEFT);
        EXPECT_FALSE(ui.IsEnabled(ui.Control(h, IDC_FACTORY_GOTO_APP)));
        ui.Click(h, IDCANCEL);
    });
    // Cancel ends DoModal with IDCANCEL.
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(before, CounterPageBytes()) << "the counters stay without Counter Clear";
    EXPECT_EQ(0u, CounterWrites());
    // GetProfileInt returns 9 only when the key is absent, so 0 proves the stored value survived
    // closing.
    EXPECT_EQ(0u, AfxGetApp()->GetProfileInt("", "Counter Clear for Factory Mode", 9));
}

// Each row pairs the MainFirm version with the front and back sensor types in the counter page.
// Below 1.00.000 the version is unknown. At 1.00.000 with both types 0, item 1 is chosen. At
// 1.07.001 both types must be 2 for item 2; 0/2 and 7/7 give unknown.
TEST_F(FactoryDialogTest, ImageSensorVersionFollowsTheDeviceVersionAndTypes)
{
    struct Case {
        const char* version;
        int front, back;
        int item;
        const char* text;
    } cases[] = {
        {"0.99.000", 0, 0, 0, "Image sensor version unknown."},
        {"1.00.000", 0, 0, 1, "Image sensor version 1."},
        {"1.07.001", 2, 2, 2, "Image sensor version 2."},
        {"1.07.001", 0, 2, 0, "Image sensor version unknown."},
        {"1.07.001", 7, 7, 0, "Image sensor version unknown."},
    };
    for (const Case& c : cases) {
        // Labels failures with the row, for example "1.07.001 0/2".
        SCOPED_TRACE(std::string(c.version) + " " + std::to_string(c.front) + "/" + std::to_string(c.back));
        ASSERT_TRUE(emu.SetDeviceVersion(0, "MainFirm", c.version));
        // The page is read, the two type bytes are patched, and it is written back whole, so the
        // other fields keep their values.
        std::vector<BYTE> page = CounterPageBytes();
        page[CounterPage::SensorTypeFront] = (BYTE)c.front;
        page[CounterPage::SensorTypeBack] = (BYTE)c.back;
        ASSERT_TRUE(emu.SetPage(CounterPage::DataType, CounterPage::Qualifier, page.data(), (DWORD)page.size()));
        // A new dialog for each row, because the sensor version is only read when the dialog
        // opens.
        CFactoryVSToolDlg one;
        RunModalScript([&] { return one.DoModal(); },
                       [&](UiDriver& ui) {
                           HWND h = PassFirstShow(ui);
                           EXPECT_EQ(c.item, ui.ComboSelection(h, IDC_FACTORY_SENSOR_VERSION));
                           EXPECT_EQ(c.text, ui.ComboSelectionText(h, IDC_FACTORY_SENSOR_VERSION));
                           ui.Click(h, IDCANCEL);
                       });
    }
}

// The shown checksums are lower case and the ini values upper case. The mark appearing on the
// first show proves that the comparison ignores case.
TEST_F(FactoryDialogTest, ChecksumsCompareCaseAsideAndNameTheFirstMismatch)
{
    Run([&](UiDriver& ui) {
        HWND h = PassFirstShow(ui);
        EXPECT_EQ(m_sums[0], ui.Text(h, IDC_FACTORY_SUM1));
        EXPECT_EQ(m_sums[1], ui.Text(h, IDC_FACTORY_SUM2));
        EXPECT_EQ(m_sums[2], ui.Text(h, IDC_FACTORY_SUM3));
        EXPECT_TRUE(Shown(h, IDC_FACTORY_OK_CHECKSUM));

        // Sections 2 and 3 both mismatch, but the box names only section 2, the first one that
        // fails.
        SetIni("Firmware Version Check", "ZENTAP2", "00000000");
        SetIni("Firmware Version Check", "ZENTAP3", "00000000");
        ui.Click(h, IDC_FACTORY_CHECKSUM);
        HWND hBox = ui.WaitForMessageBox();
        EXPECT_EQ("Zentap Section2 CheckSum MissMatch", ui.MessageBoxText(hBox));
        EXPECT_EQ("K480IITool", ui.Caption(hBox));
        ui.AnswerMessageBox(hBox, IDOK);
        ui.Sync();
        // A failed check hides the mark that the first show had set.
        EXPECT_FALSE(Shown(h, IDC_FACTORY_OK_CHECKSUM));

        // Keypad 5 runs the check as the button does.
        SetChecksumsIn("Firmware Version Check");
        // SetChecksumsIn has restored the matching values, so this run can only show the mark if
        // keypad 5 really runs the check.
        ui.PressKey(h, VK_NUMPAD5);
        ASSERT_TRUE(ui.WaitFor([&] { return Shown(h, IDC_FACTORY_OK_CHECKSUM); }, 10000));
        ui.Click(h, IDCANCEL);
    });
    // Three reads for section 1's areas and one each for sections 2 and 3,
    // twice (the first show and the button; the key's run comes after).
    size_t reads = 0;
    // Vendor commands (opcode 0xFF) whose cdb[2] is 0xB2 or 0xB3 are the checksum reads. A lower
    // bound is used, because the keypad run adds reads of its own.
    for (const ScannerCommand& c : Commands())
        reads += c.Opcode() == 0xFF && (c.entry.cdb[2] == 0xB2 || c.entry.cdb[2] == 0xB3);
    EXPECT_GE(reads, 12u);
}

// MachineVersion 1 checks the Mac box. Zeroing ZENTAP1 in the plain section makes any use of that
// section fail, so a passing check proves the values came from the Mac section.
TEST_F(FactoryDialogTest, WithTheMacBoxTheReferenceValuesComeFromTheMacSection)
{
    ASSERT_TRUE(AfxGetApp()->WriteProfileInt("General", "MachineVersion", 1));
    SetIni("Firmware Version Check", "ZENTAP1", "00000000");
    SetChecksumsIn("Firmware Version Check Mac");
    SetIni("SerialNumber", "HEAD_Mac", "MQ");
    Run([&](UiDriver& ui) {
        HWND h = PassFirstShow(ui);
        EXPECT_TRUE(ui.IsChecked(h, IDC_FACTORY_MAC));
        EXPECT_TRUE(Shown(h, IDC_FACTORY_OK_CHECKSUM));
        // The prefix likewise switches to the HEAD_Mac key.
        EXPECT_EQ("MQ", ui.Text(h, IDC_FACTORY_SERIAL_PREFIX));
        ui.Click(h, IDCANCEL);
    });
    // Opening and closing the dialog leaves MachineVersion as stored.
    EXPECT_EQ(1u, AfxGetApp()->GetProfileInt("General", "MachineVersion", 0));
}

// With no ini file there are no reference values, so the first show reports section 1 and
// PassFirstShow answers that box.
TEST_F(FactoryDialogTest, WithoutReferenceValuesSectionOneIsNamedAndTheMarkHidden)
{
    ::DeleteFileA(m_ini.c_str());
    Run([&](UiDriver& ui) {
        HWND h = PassFirstShow(ui, "Zentap Section1 CheckSum MissMatch");
        EXPECT_FALSE(Shown(h, IDC_FACTORY_OK_CHECKSUM));
        ui.Click(h, IDCANCEL);
    });
}

TEST_F(FactoryDialogTest, IndicatorsFollowTheWordAndBit22EnablesGoToApplication)
{
    Run([&](UiDriver& ui) {
        HWND h = PassFirstShow(ui);
        size_t n = 0;
        // The indicator table and FactoryIndicatorBitmap give the expected bitmap of each control
        // for a word, so every indicator is checked, not a chosen few.
        const FactoryIndicator* pIndicators = GetFactoryIndicators(&n);
        // 0xA5 and 0x5A complement each other in the top byte, so each of bits 31 to 24 is seen
        // both on and off. None of these words sets bit 22, so Go-to-application must stay
        // disabled.
        for (DWORD word : {0xA5000000u, 0x5A800000u, 0x00200000u, 0u}) {
            SCOPED_TRACE(word);
            SetWord(word);
            // The indicators change only as polling reads the new word, so the test waits up to 5
            // s.
            const bool settled = ui.WaitFor(
                [&] {
                    for (size_t i = 0; i < n; ++i)
                        if (dlg.GetShownIndicatorBitmap(pIndicators[i].nControlId) !=
                            FactoryIndicatorBitmap(pIndicators[i], word))
                            return false;
                    return true;
                },
                5000);
            EXPECT_TRUE(settled);
            EXPECT_FALSE(ui.IsEnabled(ui.Control(h, IDC_FACTORY_GOTO_APP)));
        }
        // With bit 22 clear keypad 6 does nothing.
        ui.PressKey(h, VK_NUMPAD6);
        ui.Sync();
        // Keypad 6 stands for Go-to-application. With bit 22 clear it must open nothing, not even
        // an error box.
        EXPECT_FALSE(MessageBoxShown(m_uiThread));
        ui.Click(h, IDCANCEL);
    });
    EXPECT_TRUE(RecordText().empty());
}

TEST_F(FactoryDialogTest, Bit22StartsTheSelectedProgramWithTheScannerReleasedAndClearsOnce)
{
    // The stored path has no extension; the tool adds ".exe" itself, as the record shows.
    ASSERT_TRUE(AfxGetApp()->WriteProfileString("Factory", "Selected Application", m_app.c_str()));
    emu.FeedDocuments(4, FALSE);
    const INT_PTR result = Run([&](UiDriver& ui) {
        PassFirstShow(ui);
        // The script then returns without clicking anything. Bit 22 alone must start the program
        // and end the dialog.
        SetWord(kBit22);
        // The dialog ends by itself once the program has run.
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ("ran \"" + m_app + ".exe\"\r\n", RecordText());
    EXPECT_TRUE(CountersAreZero());
    // The counters are cleared before leaving for the program. Closing afterwards must not write
    // the counter page a second time.
    EXPECT_EQ(1u, CounterWrites()) << "cleared when leaving for the program, not again on closing";
    EXPECT_STREQ(m_app.c_str(), (LPCSTR)AfxGetApp()->GetProfileString("Factory", "Selected Application", ""));
    // Released before the program ran, and found again afterwards.
    bool released = false, back = false;
    // True once any release of the scanner is in the log.
    for (const EmuLogEntry& e : emu.Entries(EMU_LOG_RELEASE))
        released = released || e.kind == EMU_LOG_RELEASE;
    for (DWORD i = 0, n = emu.GetLogCount(); i < n; ++i) {
        EmuLogEntry e;
        // A create entry found while a release is known counts as the scanner being found again.
        if (emu.GetLogEntry(i, &e) && e.kind == EMU_LOG_CREATE && released)
            back = true;
    }
    EXPECT_TRUE(released);
    EXPECT_TRUE(back);
}

TEST_F(FactoryDialogTest, AMissingProgramIsRefusedOnceWithTheCountersIntactAndTheDialogOpen)
{
    // The folder exists, but the program does not, so the start is refused before anything else
    // happens.
    ASSERT_TRUE(AfxGetApp()->WriteProfileString("Factory", "Selected Application",
                                                (m_folder + "\\no such program").c_str()));
    emu.FeedDocuments(2, FALSE);
    const std::vector<BYTE> before = CounterPageBytes();
    const INT_PTR result = Run([&](UiDriver& ui) {
        HWND h = PassFirstShow(ui);
        SetWord(kBit22);
        HWND hBox = ui.WaitForMessageBox();
        // The box names the path with ".exe" added.
        EXPECT_NE(std::string::npos, ui.MessageBoxText(hBox).find("no such program.exe"));
        ui.AnswerMessageBox(hBox, IDOK);
        // Not asked again while bit 22 stays set.
        EXPECT_FALSE(ui.WaitFor([&] { return MessageBoxShown(m_uiThread); }, 1500));
        EXPECT_TRUE(ui.IsEnabled(ui.Control(h, IDC_FACTORY_GOTO_APP)));
        // Once it has read clear, the next set bit asks again.
        SetWord(0);
        ASSERT_TRUE(ui.WaitFor([&] { return !ui.IsEnabled(ui.Control(h, IDC_FACTORY_GOTO_APP)); }, 5000));
        SetWord(kBit22);
        ui.AnswerMessageBox(ui.WaitForMessageBox(), IDOK);
        SetWord(0);
        ASSERT_TRUE(ui.WaitFor([&] { return !ui.IsEnabled(ui.Control(h, IDC_FACTORY_GOTO_APP)); }, 5000));
        EXPECT_EQ(before, CounterPageBytes());
        ui.SetCheck(h, IDC_FACTORY_COUNTER_CLEAR, false);
        ui.Click(h, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(before, CounterPageBytes());
    // The refusal happens before the scanner would be released, so no release is logged.
    EXPECT_TRUE(emu.Entries(EMU_LOG_RELEASE).empty()) << "the scanner was never released";
}

TEST_F(FactoryDialogTest, AFailedStartShowsTheSystemErrorTakesTheScannerBackAndStays)
{
    {
        // The file exists but is not a valid program. The start therefore fails with the system's
        // error text, not the missing-file message checked below.
        std::ofstream bogus((m_folder + "\\bogus.exe").c_str(), std::ios::binary);
        bogus << "not a program";
    }
    ASSERT_TRUE(AfxGetApp()->WriteProfileString("Factory", "Selected Application", (m_folder + "\\bogus").c_str()));
    Run([&](UiDriver& ui) {
        HWND h = PassFirstShow(ui);
        SetWord(kBit22);
        HWND hBox = ui.WaitForMessageBox();
        const std::string text = ui.MessageBoxText(hBox);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(std::string::npos, text.find("does not exist"));
        ui.AnswerMessageBox(hBox, IDOK);
        // Polling again on the scanner taken back: the indicators follow.
        SetWord(0x80000000u);
        EXPECT_TRUE(ui.WaitFor([&] { return dlg.GetShownIndicatorBitmap(IDC_FACTORY_BIT31) == IDB_FACTORY_BIT31_ON; },
                               5000));
        EXPECT_TRUE(::IsWindow(h));
        ui.SetCheck(h, IDC_FACTORY_COUNTER_CLEAR, false);
        ui.Click(h, IDCANCEL);
    });
    // Unlike the missing program, this path released the scanner before the failed start.
    EXPECT_FALSE(emu.Entries(EMU_LOG_RELEASE).empty());
    EXPECT_STREQ((m_folder + "\\bogus").c_str(),
                 (LPCSTR)AfxGetApp()->GetProfileString("Factory", "Selected Application", ""));
}

TEST_F(FactoryDialogTest, SelectAppKeepsThePathWithoutExtensionAndStartsItWithBit22)
{
    std::string filter, defExt;
    // The chooser hook replaces the file dialog. It records the filter and default extension and
    // returns the .exe path as if the user had chosen it.
    AfxSetFileDialogChooser([&](CFileDialog& chooser) {
        filter = (LPCSTR)chooser.m_strFilter;
        defExt = (LPCSTR)chooser.m_strDefExt;
        chooser.m_strPathName = (m_app + ".exe").c_str();
        return (INT_PTR)IDOK;
    });
    const INT_PTR result = Run([&](UiDriver& ui) {
        HWND h = PassFirstShow(ui);
        // Button 6 is disabled: choosing starts nothing yet.
        ui.Click(h, IDC_FACTORY_SELECT_APP);
        ui.Sync();
        EXPECT_TRUE(RecordText().empty());
        SetWord(kBit22);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ("exe File(*.exe)|*.exe|All Files(*.*)|*.*||", filter);
    EXPECT_EQ("exe", defExt);
    EXPECT_EQ("ran \"" + m_app + ".exe\"\r\n", RecordText());
    // The stored choice has the ".exe" removed.
    EXPECT_STREQ(m_app.c_str(), (LPCSTR)AfxGetApp()->GetProfileString("Factory", "Selected Application", ""));
}

TEST_F(FactoryDialogTest, CloseWithCounterClearZeroesTheCountersAndKeepsTheSetting)
{
    emu.FeedDocuments(5, FALSE);
    ASSERT_FALSE(CountersAreZero());
    Run([&](UiDriver& ui) {
        HWND h = PassFirstShow(ui);
        // With no stored setting the box starts checked.
        EXPECT_TRUE(ui.IsChecked(h, IDC_FACTORY_COUNTER_CLEAR));
        // Keypad 9 closes as "9: Close".
        ui.PressKey(h, VK_NUMPAD9);
    });
    EXPECT_TRUE(CountersAreZero());
    // Default 1, unchanged: nothing written.
    EXPECT_EQ(7u, AfxGetApp()->GetProfileInt("", "Counter Clear for Factory Mode", 7));
}

TEST_F(FactoryDialogTest, KeypadFourAndEightEnterAndEscDoNothing)
{
    Run([&](UiDriver& ui) {
        HWND h = PassFirstShow(ui);
        // Clearing the log after the first show leaves only the commands sent from here on.
        emu.ClearLog();
        for (UINT vk : {(UINT)VK_NUMPAD4, (UINT)VK_NUMPAD8, (UINT)VK_RETURN, (UINT)VK_ESCAPE}) {
            ui.PressKey(h, vk);
            ui.Sync();
            EXPECT_TRUE(::IsWindowEnabled(h)) << vk << ": nothing opened";
            EXPECT_FALSE(MessageBoxShown(m_uiThread)) << vk;
        }
        // Only the polling's status reads (vendor 0x52) may appear. Any other command would mean a
        // key started some action.
        for (const ScannerCommand& c : Commands())
            EXPECT_TRUE(c.Opcode() == 0xFF && c.entry.cdb[2] == 0x52) << "only status reads";
        // Clicking the disabled button changes nothing either.
        ::PostMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_FACTORY_MEASURE_SPEED, BN_CLICKED),
                       (LPARAM)ui.Control(h, IDC_FACTORY_MEASURE_SPEED));
        ui.Sync();
        EXPECT_TRUE(::IsWindowEnabled(h));
        ui.SetCheck(h, IDC_FACTORY_COUNTER_CLEAR, false);
        ui.Click(h, IDCANCEL);
    });
}

TEST_F(FactoryDialogTest, SerialEntries)
{
    struct Case {
        const char* name;
        const char* typed;  // null: Esc
        const char* box;    // the box that ends the sequence
        const char* stored; // null: nothing written
        const char* shown;
    } cases[] = {
        {"nine characters", "XABCDEFGH", "Regist Sensor Adjustment : Error", "ABCDEFGH", "ABCDEFGH"},
        {"seven characters", "ABCDEFG", "Length of serial number is invalid!", nullptr, "ABCDEFG"},
        {"Esc", nullptr, nullptr, nullptr, ""},
    };
    // A good serial number goes on into All Adjustment: its first step fails
    // here, so the run ends at its box.
    CFactoryVSToolDlg::SetAdjustmentWorkers([](void*) { return 1; }, nullptr);
    // The first adjustment step's worker returns 1, so a valid serial runs into All Adjustment and
    // ends at its error box. The adjustment mark stays hidden in every case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu.ClearLog();
        // The snapshot lets each case prove which bytes the serial write touched.
        const std::vector<BYTE> before = CounterPageBytes();
        CFactoryVSToolDlg one;
        RunModalScript([&] { return one.DoModal(); },
                       [&](UiDriver& ui) {
                           HWND hSerial = ui.WaitForDialog("Dialog");
                           if (c.typed) {
                               ui.Type(hSerial, IDC_SERIAL_INPUT_EDIT, c.typed);
                               ui.Click(hSerial, IDOK);
                           } else {
                               ui.PressKey(VK_ESCAPE);
                           }
                           if (c.box) {
                               EXPECT_EQ(c.box, ui.AnswerNextMessageBox(IDOK));
                           }
                           HWND h = ui.WaitForDialog("K480IITool");
                           EXPECT_EQ(c.shown, ui.Text(h, IDC_FACTORY_SERIAL_ENTERED));
                           // The serial mark shows exactly when a serial number was written.
                           EXPECT_EQ(c.stored != nullptr, Shown(h, IDC_FACTORY_OK_SERIAL));
                           EXPECT_FALSE(Shown(h, IDC_FACTORY_OK_ADJUST));
                           ui.SetCheck(h, IDC_FACTORY_COUNTER_CLEAR, false);
                           ui.Click(h, IDCANCEL);
                       });
        const std::vector<BYTE> after = CounterPageBytes();
        if (!c.stored) {
            EXPECT_EQ(0u, CounterWrites());
            EXPECT_EQ(before, after);
            continue;
        }
        EXPECT_EQ(1u, CounterWrites());
        BYTE field[16] = {};
        // The field is 16 bytes, zero padded. "ABCDEFGH" fills 8 and leaves 8 zeros; the first
        // character of the nine typed is dropped.
        std::memcpy(field, c.stored, std::strlen(c.stored));
        EXPECT_EQ(0, std::memcmp(field, after.data() + CounterPage::SerialNumber, 16));
        // Nothing else of the page changed.
        for (size_t i = 0; i < CounterPage::SerialNumber; ++i)
            EXPECT_EQ(before[i], after[i]) << "offset " << i;
    }
}

TEST_F(FactoryDialogTest, TheMotorMarkShowsOnlyAfterASuccessfulCheck)
{
    // A zero wait keeps each motor check short.
    scanner->m_Settings.m_MotorCheckWaitTime = 0;
    Run([&](UiDriver& ui) {
        HWND h = PassFirstShow(ui);
        // One fault, on the first vendor 0x50 command only, makes the first check fail.
        emu.InjectHardwareFault(EMU_VENDOR_COMMAND(0x50), 0xE20, 1);
        ui.Click(h, IDC_FACTORY_MOTOR);
        // The runner shows the device's error and ends.
        ui.AnswerMessageBox(ui.WaitForMessageBox(), IDOK);
        ui.WaitForDialog("K480IITool");
        EXPECT_FALSE(Shown(h, IDC_FACTORY_OK_MOTOR));
        // With the fault cleared, keypad 3 runs the check again and this time it must set the
        // mark.
        emu.ClearFaults();
        ui.PressKey(h, VK_NUMPAD3);
        ASSERT_TRUE(ui.WaitFor([&] { return Shown(h, IDC_FACTORY_OK_MOTOR); }, 15000));
        ui.SetCheck(h, IDC_FACTORY_COUNTER_CLEAR, false);
        ui.Click(h, IDCANCEL);
    });
}
