// The hardware, memory-dump and dump-save dialogs on the emulated scanner:
// hexadecimal input and output, the dump's lines, what each button reads
// and writes, the settings they keep, and a saved dump read back by host
// tools.
#include "DeviceDialogFixture.h"
#include "SenseCodes.h"
#include "DumpDialog.h"
#include "DumpSaveDlg.h"
#include "HardwareDlg.h"
#include "FileHelpers.h"
#include "HostTool.h"
#include "MemoryText.h"
#include "WinApp.h"

#include <string>
#include <vector>

namespace {

// These opcodes are compared with ScannerCommand::Opcode() to pick the dialog's memory reads and
// writes out of the emulator log.
const BYTE kMemoryRead = 0x3B;
const BYTE kMemoryWrite = 0x3C;

std::string Dump(const std::vector<BYTE>& bytes)
{
    // The expected dump text is built with the same formatter the dump dialog uses, so tests
    // compare whole texts.
    return (const char*)FormatMemoryDump(bytes.data(), bytes.size());
}

std::vector<BYTE> Counting(size_t n, BYTE first = 0)
{
    // Byte i is first + 7·i, wrapping through the BYTE cast, so neighbouring bytes differ. For
    // example, Counting(3, 3) is 3, 10, 17.
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (BYTE)(first + i * 7);
    return v;
}

class MemoryDialogsTest : public DeviceDialogTest {
protected:
    void PutMemory(DWORD address, const std::vector<BYTE>& bytes)
    {
        CByteArray data;
        data.SetSize((INT_PTR)bytes.size());
        memcpy(data.GetData(), bytes.data(), bytes.size());
        scanner->CmdWriteMemory(address, data);
        // The log is cleared after the setup write, so later command checks see only what the
        // dialogs send.
        emu.ClearLog();
    }
    std::vector<BYTE> GetMemory(DWORD address, size_t n)
    {
        CByteArray data;
        data.SetSize((INT_PTR)n);
        scanner->CmdReadMemory(address, data);
        // The test reads back through the scanner object, bypassing the dialogs, to check what
        // they wrote.
        return std::vector<BYTE>(data.GetData(), data.GetData() + n);
    }
    // Lengths of the memory reads sent, in order.
    std::vector<DWORD> ReadLengths() const
    {
        std::vector<DWORD> out;
        for (const ScannerCommand& c : Commands())
            if (c.Opcode() == kMemoryRead)
                out.push_back((DWORD)c.entry.cdb[6] << 16 | (DWORD)c.entry.cdb[7] << 8 | c.entry.cdb[8]);
        return out;
    }
    std::string Setting(const char* section, const char* entry)
    {
        return (const char*)m_app->GetProfileString(section, entry, "<none>");
    }
    void PutSetting(const char* section, const char* entry, const char* value)
    {
        m_app->WriteProfileString(section, entry, value);
    }

    INT_PTR RunHardware(const std::function<void(UiDriver&, HWND)>& script)
    {
        CHardwareDlg dlg;
        return RunTranslatedDialog(dlg, CHardwareDlg::IDD, [&](UiDriver& ui) { script(ui, ui.WaitForDialog("Hardware")); });
    }
    // The dump dialog as the hardware dialog opens it.
    void RunDump(const std::function<void(UiDriver&, HWND)>& script)
    {
        // The dump dialog is reached only through the hardware dialog's memory button. After the
        // script runs, the dump is closed and the hardware dialog cancelled, so the hardware
        // dialog's addresses are not stored.
        RunHardware([&](UiDriver& ui, HWND h) {
            ui.Click(h, IDC_HW_MEMORY);
            HWND hDump = ui.WaitForDialog("Memory Dump");
            script(ui, hDump);
            ui.Click(hDump, IDC_DUMP_CLOSE);
            ui.WaitUntilClosed(hDump);
            ui.Click(h, IDCANCEL);
        });
    }
};

} // namespace

// Only bare hex digits are accepted, and an empty text is accepted as 0. With more than eight
// digits, only the last eight remain: "123456789" gives 0x23456789. Prefixes, suffixes, spaces and
// non-hex characters are refused.
TEST(MemoryText, HexInputOfTheHardwareDialog)
{
    const struct {
        const char* text;
        BOOL ok;
        DWORD value;
    } cases[] = {
        {"1FF", TRUE, 0x1FF}, {"abcdef", TRUE, 0xABCDEF}, {"", TRUE, 0}, {"123456789", TRUE, 0x23456789},
        {"G1", FALSE, 0},     {"0x10", FALSE, 0},         {"10h", FALSE, 0}, {" 1", FALSE, 0},
    };
    for (const auto& c : cases) {
        // The value 77 shows that a refused parse leaves the output untouched.
        DWORD v = 77;
        EXPECT_EQ(c.ok, ParseHardwareHex(c.text, &v)) << c.text;
        EXPECT_EQ(c.ok ? c.value : 77u, v) << c.text;
    }
}

// Here, an optional "0x"/"0X" prefix and an optional "h"/"H" suffix are accepted, and both may
// appear together. An empty text, a prefix or suffix with no digits, and a doubled suffix are
// refused.
TEST(MemoryText, HexInputOfTheDumpDialogs)
{
    const struct {
        const char* text;
        BOOL ok;
        DWORD value;
    } cases[] = {
        {"0x1000", TRUE, 0x1000}, {"1000h", TRUE, 0x1000}, {"1000", TRUE, 0x1000}, {"0X1000H", TRUE, 0x1000},
        {"0x1000h", TRUE, 0x1000}, {"ff", TRUE, 0xFF},      {"0x", FALSE, 0},      {"12G", FALSE, 0},
        {"", FALSE, 0},            {"h", FALSE, 0},         {"0xh", FALSE, 0},     {"10hh", FALSE, 0},
    };
    for (const auto& c : cases) {
        DWORD v = 77;
        EXPECT_EQ(c.ok, ParseAddressHex(c.text, &v)) << c.text;
        EXPECT_EQ(c.ok ? c.value : 77u, v) << c.text;
    }
}

TEST(MemoryText, OutputDumpLinesAndChunks)
{
    // Digits are upper case and zero-padded to the requested width.
    EXPECT_EQ("00", std::string(FormatHexDigits(0, 2)));
    EXPECT_EQ("0A05", std::string(FormatHexDigits(0x0A05, 4)));
    EXPECT_EQ("DEADBEEF", std::string(FormatHexDigits(0xDEADBEEF, 8)));

    std::vector<BYTE> bytes(20);
    for (int i = 0; i < 20; ++i)
        bytes[i] = (BYTE)i;
    // Each group of eight bytes is followed by "-" and each full sixteen by "\r\n". Other bytes
    // are followed by a space, so a partial line ends in a space with no line break, and eight
    // bytes end on the dash.
    EXPECT_EQ("00 01 02 03 04 05 06 07-08 09 0A 0B 0C 0D 0E 0F\r\n10 11 12 13 ", Dump(bytes));
    bytes.resize(16);
    EXPECT_EQ("00 01 02 03 04 05 06 07-08 09 0A 0B 0C 0D 0E 0F\r\n", Dump(bytes));
    bytes.resize(8);
    EXPECT_EQ("00 01 02 03 04 05 06 07-", Dump(bytes));
    EXPECT_EQ("", Dump({}));

    // Per these cases, 256 or more reads a 256-byte chunk, 33 and 44 round up to 64, and 1 and 32
    // read 32.
    const DWORD chunks[][2] = {{300, 256}, {257, 256}, {256, 256}, {44, 64}, {33, 64}, {32, 32}, {1, 32}};
    for (const auto& c : chunks)
        EXPECT_EQ(c[1], DumpChunkSize(c[0])) << c[0];

    // Sizes of zero or less, or anything past 0xFFFFFF (the largest a 24-bit read length holds),
    // fall back to 256. Sizes from 1 to 0xFFFFFF are kept.
    EXPECT_EQ(256, DumpLoadSize(0));
    EXPECT_EQ(256, DumpLoadSize(-5));
    EXPECT_EQ(256, DumpLoadSize(0x1000000));
    EXPECT_EQ(1, DumpLoadSize(1));
    EXPECT_EQ(0xFFFFFF, DumpLoadSize(0xFFFFFF));

    // The folder keeps its trailing backslash. A path whose only backslash is its first character,
    // or which has none, gives an empty folder.
    EXPECT_EQ("C:\\dumps\\", std::string(FolderOfPath("C:\\dumps\\a.dat")));
    EXPECT_EQ("", std::string(FolderOfPath("\\a.dat")));
    EXPECT_EQ("", std::string(FolderOfPath("a.dat")));
}

TEST_F(MemoryDialogsTest, ReadsShowTwoFourOrEightUpperCaseDigits)
{
    PutMemory(0x0, {0x00});
    PutMemory(0x100, {0x0A, 0x05});
    PutMemory(0x200, {0xDE, 0xAD, 0xBE, 0xEF});
    PutMemory(0x300, {0x7F});
    RunHardware([&](UiDriver& ui, HWND h) {
        // An empty address reads address 0.
        ui.SetText(h, IDC_HW_DATA_B, "zz");
        ui.Click(h, IDC_HW_READ_B);
        EXPECT_EQ("00", ui.Text(h, IDC_HW_DATA_B));
        ui.SetText(h, IDC_HW_ADDR_W3, "100");
        ui.Click(h, IDC_HW_READ_W3);
        EXPECT_EQ("0A05", ui.Text(h, IDC_HW_DATA_W3));
        ui.SetText(h, IDC_HW_ADDR_D4, "200");
        ui.Click(h, IDC_HW_READ_D4);
        EXPECT_EQ("DEADBEEF", ui.Text(h, IDC_HW_DATA_D4));
        // Only the last eight digits of an address count.
        ui.SetText(h, IDC_HW_ADDR_B, "1000000300");
        ui.Click(h, IDC_HW_READ_B);
        EXPECT_EQ("7F", ui.Text(h, IDC_HW_DATA_B));
        ui.Click(h, IDCANCEL);
    });
    // One read was sent per click, sized by the field's width: byte, word, dword, byte.
    EXPECT_EQ((std::vector<DWORD>{1, 2, 4, 1}), ReadLengths());
}

TEST_F(MemoryDialogsTest, WritesTruncateTheDataAndRefuseBadDigits)
{
    PutMemory(0x40, std::vector<BYTE>(8, 0x11));
    // Each write keeps only the data digits that fit its width, taken from the right. Shorter data
    // is zero-padded on the left.
    RunHardware([&](UiDriver& ui, HWND h) {
        ui.SetText(h, IDC_HW_ADDR_B, "40");
        ui.SetText(h, IDC_HW_DATA_B, "1FF");
        ui.Click(h, IDC_HW_WRITE_B);
        ui.SetText(h, IDC_HW_ADDR_W2, "42");
        ui.SetText(h, IDC_HW_DATA_W2, "abcde");
        ui.Click(h, IDC_HW_WRITE_W2);
        ui.SetText(h, IDC_HW_ADDR_D3, "44");
        ui.SetText(h, IDC_HW_DATA_D3, "1234567");
        ui.Click(h, IDC_HW_WRITE_D3);
        EXPECT_EQ(3u, CountOpcode(kMemoryWrite));

        // A bad digit in the data or the address: nothing is sent.
        emu.ClearLog();
        ui.SetText(h, IDC_HW_DATA_B, "G1");
        ui.Click(h, IDC_HW_WRITE_B);
        EXPECT_EQ("Invalid param", ui.AnswerNextMessageBox(IDOK));
        ui.SetText(h, IDC_HW_DATA_B, "1");
        ui.SetText(h, IDC_HW_ADDR_B, "4-0");
        ui.Click(h, IDC_HW_WRITE_B);
        EXPECT_EQ("Invalid param", ui.AnswerNextMessageBox(IDOK));
        // A read with the bad address is refused too, before any command is sent.
        ui.Click(h, IDC_HW_READ_B);
        EXPECT_EQ("Invalid param", ui.AnswerNextMessageBox(IDOK));
        EXPECT_TRUE(Commands().empty());
        ui.Click(h, IDCANCEL);
    });
    // From 0x40: "1FF" left 0xFF, 0x41 kept its 0x11, "abcde" became 0xBC 0xDE, and "1234567"
    // became 0x01234567 in big-endian order.
    EXPECT_EQ(Bytes({0xFF, 0x11, 0xBC, 0xDE, 0x01, 0x23, 0x45, 0x67}), GetMemory(0x40, 8));
}

TEST_F(MemoryDialogsTest, DeviceErrorIsShownAndTheDataKept)
{
    RunHardware([&](UiDriver& ui, HWND h) {
        ui.SetText(h, IDC_HW_ADDR_W1, "10");
        ui.SetText(h, IDC_HW_DATA_W1, "BEEF");
        // The injected sense fails the next memory read only. Its message differs from the local
        // "Invalid param" refusal, and the data field is left as it was.
        emu.InjectSense(kMemoryRead, SENSE_INVALID_FIELD_IN_CDB, 1);
        ui.Click(h, IDC_HW_READ_W1);
        const std::string text = ui.AnswerNextMessageBox(IDOK);
        EXPECT_FALSE(text.empty());
        EXPECT_NE("Invalid param", text);
        EXPECT_EQ("BEEF", ui.Text(h, IDC_HW_DATA_W1));
        ui.Click(h, IDCANCEL);
    });
}

TEST_F(MemoryDialogsTest, AddressesAreStoredOnOkOnly)
{
    // The stored address is loaded into its field at opening, while the data field starts empty.
    PutSetting("Hardware", "Address DWORD(4)", "ABC");
    RunHardware([&](UiDriver& ui, HWND h) {
        EXPECT_EQ("ABC", ui.Text(h, IDC_HW_ADDR_D4));
        EXPECT_EQ("", ui.Text(h, IDC_HW_DATA_D4));
        ui.SetText(h, IDC_HW_ADDR_W1, "1234");
        ui.Click(h, IDCANCEL);
    });
    // Cancel stores nothing, so the edited word address never reaches the settings.
    EXPECT_EQ("<none>", Setting("Hardware", "Address WORD(1)"));
    RunHardware([&](UiDriver& ui, HWND h) {
        ui.SetText(h, IDC_HW_ADDR_B, "10");
        ui.SetText(h, IDC_HW_ADDR_W4, "20");
        // Clearing a field and pressing OK stores an empty string over the earlier "ABC" instead
        // of keeping it.
        ui.SetText(h, IDC_HW_ADDR_D4, "");
        ui.Click(h, IDOK);
    });
    EXPECT_EQ("10", Setting("Hardware", "Address BYTE(0)"));
    EXPECT_EQ("20", Setting("Hardware", "Address WORD(4)"));
    EXPECT_EQ("", Setting("Hardware", "Address DWORD(4)"));
    RunHardware([&](UiDriver& ui, HWND h) {
        EXPECT_EQ("10", ui.Text(h, IDC_HW_ADDR_B));
        EXPECT_EQ("20", ui.Text(h, IDC_HW_ADDR_W4));
        ui.Click(h, IDCANCEL);
    });
}

TEST_F(MemoryDialogsTest, DumpLoadsTheTypedAddressInEveryForm)
{
    // The opening load reads 256 bytes, so the whole 256-byte block fills one dump.
    const std::vector<BYTE> block = Counting(256, 3);
    PutMemory(0x1000, block);
    PutSetting("DumpDialog", "Start Address", "1000");
    RunDump([&](UiDriver& ui, HWND h) {
        // The stored address is loaded on opening.
        EXPECT_EQ(Dump(block), ui.Text(h, IDC_DUMP_TEXT));
        EXPECT_EQ("FixedSys", WindowFontFace(ui.Control(h, IDC_DUMP_TEXT)));
        for (const char* text : {"0x1000", "1000h", "1000", "0X1000H"}) {
            // The text is cleared before each load, so a match proves this load wrote it.
            ui.SetText(h, IDC_DUMP_TEXT, "");
            ui.SetText(h, IDC_DUMP_ADDRESS, text);
            ui.Click(h, IDC_DUMP_LOAD);
            EXPECT_EQ(Dump(block), ui.Text(h, IDC_DUMP_TEXT)) << text;
        }
        for (const char* text : {"0x", "12G"}) {
            // An address the parser refuses empties the text and sends no read.
            ui.SetText(h, IDC_DUMP_TEXT, "old");
            ui.SetText(h, IDC_DUMP_ADDRESS, text);
            ui.Click(h, IDC_DUMP_LOAD);
            EXPECT_EQ("", ui.Text(h, IDC_DUMP_TEXT)) << text;
        }
        // Enter loads too.
        ui.Type(h, IDC_DUMP_ADDRESS, "1010");
        ui.PressKey(VK_RETURN);
        ui.Sync();
        // From 0x1010, the first 240 bytes of the block are expected, followed by sixteen zero
        // bytes that this setup never wrote.
        std::vector<BYTE> shifted(block.begin() + 16, block.end());
        shifted.resize(256, 0);
        EXPECT_EQ(Dump(shifted), ui.Text(h, IDC_DUMP_TEXT));
    });
    // Six reads of 256 were sent: opening, the four accepted forms, and Enter. The two refused
    // addresses sent none.
    EXPECT_EQ((std::vector<DWORD>(6, 256)), ReadLengths());
    // The last address that loaded.
    EXPECT_EQ("1010", Setting("DumpDialog", "Start Address"));
}

TEST_F(MemoryDialogsTest, DumpOfTheStoredSizeKeepsItsTextOnDeviceError)
{
    PutMemory(0x20, Counting(20));
    PutSetting("DumpDialog", "Start Address", "20");
    // A stored size of 20 makes every load read 20 bytes instead of the default 256.
    m_app->WriteProfileInt("DumpDialog", "Dump Memory Size", 20);
    RunDump([&](UiDriver& ui, HWND h) {
        const std::string first = ui.Text(h, IDC_DUMP_TEXT);
        EXPECT_EQ(Dump(Counting(20)), first);
        emu.InjectSense(kMemoryRead, SENSE_INVALID_FIELD_IN_CDB, 1);
        ui.SetText(h, IDC_DUMP_ADDRESS, "40");
        ui.Click(h, IDC_DUMP_LOAD);
        // A failed read leaves the previous dump in place. The start address stays "20" because
        // only addresses that loaded are stored, and the stored size is kept.
        EXPECT_EQ(first, ui.Text(h, IDC_DUMP_TEXT));
    });
    EXPECT_EQ("20", Setting("DumpDialog", "Start Address"));
    EXPECT_EQ(20u, m_app->GetProfileInt("DumpDialog", "Dump Memory Size", 0));
}

TEST_F(MemoryDialogsTest, DumpTextFollowsTheWindowSize)
{
    RunDump([&](UiDriver& ui, HWND h) {
        HWND hText = ui.Control(h, IDC_DUMP_TEXT);
        RECT before, after, dlg;
        GetWindowRect(hText, &before);
        GetWindowRect(h, &dlg);
        // The dialog grows by 120 × 60. The text box must grow by exactly that much while keeping
        // its offset from the dialog's top-left corner.
        SetWindowPos(h, nullptr, 0, 0, dlg.right - dlg.left + 120, dlg.bottom - dlg.top + 60,
                     SWP_NOMOVE | SWP_NOZORDER);
        ui.Sync();
        GetWindowRect(hText, &after);
        EXPECT_EQ(before.right - before.left + 120, after.right - after.left);
        EXPECT_EQ(before.bottom - before.top + 60, after.bottom - after.top);
        POINT a = {before.left - dlg.left, before.top - dlg.top};
        GetWindowRect(h, &dlg);
        EXPECT_EQ(a.x, after.left - dlg.left);
        EXPECT_EQ(a.y, after.top - dlg.top);
        // The dialog's frame allows resizing, maximizing and minimizing, so the growth above comes
        // from the user as well as from SetWindowPos.
        LONG style = GetWindowLongA(h, GWL_STYLE);
        EXPECT_TRUE(style & WS_THICKFRAME);
        EXPECT_TRUE(style & WS_MAXIMIZEBOX);
        EXPECT_TRUE(style & WS_MINIMIZEBOX);
    });
}

namespace {

// Saves through the dump dialog's "&Save", the file dialog confirmed as
// suggested; the save dialog must close.
void SaveDump(UiDriver& ui, HWND hDump, const char* start, const char* end, bool expectFileDialog = true)
{
    ui.Click(hDump, IDC_DUMP_SAVE);
    HWND hSave = ui.WaitForDialog("Restore");
    if (start)
        ui.SetText(hSave, IDC_DUMPSAVE_START, start);
    if (end)
        ui.SetText(hSave, IDC_DUMPSAVE_END, end);
    ui.Click(hSave, IDC_DUMPSAVE_SAVE);
    // A refused range shows a message box instead of a file dialog. The caller answers it, and the
    // save dialog stays open.
    if (!expectFileDialog)
        return;
    HWND hFile = ui.WaitForDialog("Save As");
    ui.Click(hFile, IDOK);
    ui.WaitUntilClosed(hSave);
}

} // namespace

TEST_F(MemoryDialogsTest, SaveWritesTheRangeSwappedIntoTheSuggestedFile)
{
    SharedFolder folder("txdumpsave");
    // The suggested name is the start and end as eight hex digits each, joined by "_".
    const std::string name = "00001000_00002000.dat";
    DeleteFileA(folder.Win(name).c_str());
    const std::vector<BYTE> memory = Counting(0x1000, 9);
    PutMemory(0x1000, memory);
    PutSetting("Restore", "InitalDir", (folder.winPath + "\\").c_str());
    RunDump([&](UiDriver& ui, HWND h) {
        emu.ClearLog();
        // The start and end are typed reversed. They are stored swapped, so the range runs 0x1000
        // to 0x2000.
        SaveDump(ui, h, "2000", "1000");
    });
    // The range 0x2000 − 0x1000 = 4096 bytes was read as sixteen 256-byte chunks. The file holds
    // exactly those bytes, the end address excluded.
    EXPECT_EQ(std::vector<DWORD>(16, 256), ReadLengths());
    EXPECT_EQ("00001000", Setting("Restore", "StartAddress"));
    EXPECT_EQ("00002000", Setting("Restore", "EndAddress"));
    EXPECT_EQ(folder.winPath + "\\", Setting("Restore", "InitalDir"));

    // Read back by host tools: its size, and every byte against memory.
    HostToolResult size = RunHostTool("stat -c %s " + folder.Unix(name));
    ASSERT_TRUE(size.started);
    EXPECT_EQ("4096\n", size.output);
    // The expected file holds the same Counting bytes written at 0x1000, so "cmp" exiting with 0
    // means the dump equals memory byte for byte.
    ASSERT_TRUE(WriteWholeFile(folder.Win("expected.bin"), memory.data(), memory.size()));
    HostToolResult cmp = RunHostTool("cmp " + folder.Unix(name) + " " + folder.Unix("expected.bin"));
    ASSERT_TRUE(cmp.started);
    EXPECT_EQ(0u, cmp.exitCode) << cmp.output;
    DeleteFileA(folder.Win(name).c_str());
    DeleteFileA(folder.Win("expected.bin").c_str());
    RemoveDirectoryA(folder.winPath.c_str());
}

TEST_F(MemoryDialogsTest, SaveReadsWholeChunksAndWritesTheRemainder)
{
    SharedFolder folder("txdumpsave300");
    // Memory runs 20 bytes past the range, so any extra bytes written would show up in the
    // comparison.
    const std::vector<BYTE> memory = Counting(320, 1);
    PutMemory(0x0, memory);
    PutSetting("Restore", "InitalDir", (folder.winPath + "\\").c_str());
    RunDump([&](UiDriver& ui, HWND h) {
        emu.ClearLog();
        SaveDump(ui, h, "0", "12C");
    });
    // The range 0 to 0x12C is 300 bytes. 256 are read first, then the remaining 44 round up to a
    // 64-byte read, and only the 44 are written.
    EXPECT_EQ((std::vector<DWORD>{256, 64}), ReadLengths());
    const std::string path = folder.Win("00000000_0000012C.dat");
    const std::string saved = ReadWholeFile(path);
    EXPECT_EQ(std::string(memory.begin(), memory.begin() + 300), saved);
    HostToolResult od = RunHostTool("od -An -tx1 -j298 " + folder.Unix("00000000_0000012C.dat"));
    char tail[16];
    // "od" prints the bytes at 298 and 299 as lower-case hex, each with a leading space, which
    // confirms the file's last two bytes.
    snprintf(tail, sizeof tail, " %02x %02x\n", memory[298], memory[299]);
    EXPECT_EQ(tail, od.output);
    DeleteFileA(path.c_str());
    RemoveDirectoryA(folder.winPath.c_str());
}

TEST_F(MemoryDialogsTest, SaveOfAnEmptyRangeStoresTheSettingsOnly)
{
    SharedFolder folder("txdumpsaveempty");
    PutSetting("Restore", "InitalDir", (folder.winPath + "\\").c_str());
    RunDump([&](UiDriver& ui, HWND h) {
        emu.ClearLog();
        // Two different spellings parse to the same address, which gives an empty range. Nothing
        // is read and no file is made, but both addresses are stored in eight-digit form.
        SaveDump(ui, h, "0x500", "500h");
    });
    EXPECT_TRUE(ReadLengths().empty());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(folder.Win("00000500_00000500.dat").c_str()));
    EXPECT_EQ("00000500", Setting("Restore", "StartAddress"));
    EXPECT_EQ("00000500", Setting("Restore", "EndAddress"));
    RemoveDirectoryA(folder.winPath.c_str());
}

TEST_F(MemoryDialogsTest, SaveWithABadAddressWritesNothing)
{
    PutSetting("Restore", "StartAddress", "100");
    RunDump([&](UiDriver& ui, HWND h) {
        // An end that is empty or refused shows "Invalid param" and sends no read. The save dialog
        // stays open with the stored start, and EndAddress is never written.
        for (const char* end : {"", "12G", "0x"}) {
            emu.ClearLog();
            SaveDump(ui, h, nullptr, end, false);
            EXPECT_EQ("Invalid param", ui.AnswerNextMessageBox(IDOK)) << end;
            HWND hSave = ui.WaitForDialog("Restore");
            EXPECT_EQ("100", ui.Text(hSave, IDC_DUMPSAVE_START));
            ui.Click(hSave, IDCANCEL);
            ui.WaitUntilClosed(hSave);
            EXPECT_TRUE(ReadLengths().empty());
        }
    });
    EXPECT_EQ("<none>", Setting("Restore", "EndAddress"));
}

TEST_F(MemoryDialogsTest, SaveFailuresAreShownAndTheSettingsStillStored)
{
    SharedFolder folder("txdumpsavefail");
    PutMemory(0x0, Counting(0x300));
    PutSetting("Restore", "InitalDir", (folder.winPath + "\\").c_str());

    // A failed read: shown; the file keeps what came before it (nothing).
    const std::string name = "00000000_00000200.dat";
    DeleteFileA(folder.Win(name).c_str());
    RunDump([&](UiDriver& ui, HWND h) {
        emu.ClearLog();
        // The first 256-byte read fails. The file was already created and stays empty, the error
        // is shown, and the end address is still stored.
        emu.InjectSense(kMemoryRead, SENSE_INVALID_FIELD_IN_CDB, 1);
        ui.Click(h, IDC_DUMP_SAVE);
        HWND hSave = ui.WaitForDialog("Restore");
        ui.SetText(hSave, IDC_DUMPSAVE_START, "0");
        ui.SetText(hSave, IDC_DUMPSAVE_END, "200");
        ui.Click(hSave, IDC_DUMPSAVE_SAVE);
        ui.Click(ui.WaitForDialog("Save As"), IDOK);
        EXPECT_FALSE(ui.AnswerNextMessageBox(IDOK).empty());
        ui.WaitUntilClosed(hSave);
    });
    EXPECT_EQ((std::vector<DWORD>{256}), ReadLengths());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(folder.Win(name).c_str()));
    EXPECT_EQ("", ReadWholeFile(folder.Win(name)));
    EXPECT_EQ("00000200", Setting("Restore", "EndAddress"));

    // A file that cannot be created: shown, nothing read.
    const std::string locked = "00000000_00000100.dat";
    // The file is opened with no sharing, so the save's own create fails on it. The "keep" content
    // proves the file was not touched.
    CHandle hFile(CreateFileA(folder.Win(locked).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(hFile.IsValid());
    DWORD written = 0;
    WriteFile(hFile, "keep", 4, &written, nullptr);
    // Held open without sharing until the save has failed.
    RunDump([&](UiDriver& ui, HWND h) {
        emu.ClearLog();
        ui.Click(h, IDC_DUMP_SAVE);
        HWND hSave = ui.WaitForDialog("Restore");
        // Only the end is set; the start comes from the "00000000" stored above. The suggested
        // name therefore matches the locked file, and the message must name that file.
        ui.SetText(hSave, IDC_DUMPSAVE_END, "100");
        ui.Click(hSave, IDC_DUMPSAVE_SAVE);
        ui.Click(ui.WaitForDialog("Save As"), IDOK);
        const std::string text = ui.AnswerNextMessageBox(IDOK);
        EXPECT_NE(std::string::npos, text.find(locked)) << text;
        ui.WaitUntilClosed(hSave);
    });
    hFile.Close();
    // A file that cannot be created stops the save before any read, although the addresses are
    // stored.
    EXPECT_TRUE(ReadLengths().empty());
    EXPECT_EQ("keep", ReadWholeFile(folder.Win(locked)));
    EXPECT_EQ("00000100", Setting("Restore", "EndAddress"));
    DeleteFileA(folder.Win(locked).c_str());
    DeleteFileA(folder.Win(name).c_str());
    RemoveDirectoryA(folder.winPath.c_str());
}
