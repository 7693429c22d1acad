#pragma once
// The probed scanner on the emulated device with an application object (the
// light-guide keys live in its "General" section), a temporary folder of
// the test's own and readers of the two data files.
#include "AdjustFixture.h"
#include "FileHelpers.h"
#include "LightGuideCorrection.h"
#include "PrivateTempFolder.h"

#include "WinApp.h"

#include <string.h>
#include <string>
#include <vector>

// One block of a data file as stored.
struct StoredBlock {
    DokotaiBlockHead head;
    std::vector<WORD> values;
};
struct StoredFile {
    bool ok = false;  // the bytes hold the header and whole blocks, nothing more
    DWORD time = 0, zero = 0, count = 0;
    std::vector<StoredBlock> blocks;
};

inline StoredFile ParseDokotaiFile(const std::string& bytes)
{
    StoredFile f;
    if (bytes.size() < 12)
        return f;
    memcpy(&f.time, bytes.data(), 4);
    memcpy(&f.zero, bytes.data() + 4, 4);
    memcpy(&f.count, bytes.data() + 8, 4);
    size_t at = 12;
    while (at + sizeof(DokotaiBlockHead) <= bytes.size()) {
        StoredBlock b;
        memcpy(&b.head, bytes.data() + at, sizeof b.head);
        at += sizeof b.head;
        if (at + b.head.dwDataBytes > bytes.size())
            return f;
        b.values.resize(b.head.dwDataBytes / 2);
        memcpy(b.values.data(), bytes.data() + at, b.values.size() * 2);
        at += b.head.dwDataBytes;
        f.blocks.push_back(b);
    }
    f.ok = at == bytes.size();
    return f;
}

class LightGuideTest : public AdjustTest {
protected:
    PrivateTempFolder m_temp{"TxLightGuide"};

    void SetUp() override
    {
        AdjustTest::SetUp();
        if (HasFatalFailure())
            return;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_key = std::string("TxLightGuideTests\\") + info->name() + "." + std::to_string(GetCurrentProcessId());
        RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + m_key).c_str());
        m_app = new CWinApp("K480IITool");
        m_app->SetRegistryKey(m_key.c_str());
        emu.SetRestartTime(0);
        emu.ClearLog();
    }

    void TearDown() override
    {
        if (emu.Load())
            SetEmuBrightWindow(1);
        delete m_app;
        m_app = nullptr;
        if (!m_key.empty())
            RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + m_key).c_str());
        // Everything the runs left in the private folder.
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((m_temp.Path() + "\\*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileA((m_temp.Path() + "\\" + fd.cFileName).c_str());
            } while (FindNextFileA(h, &fd));
            FindClose(h);
        }
        AdjustTest::TearDown();
    }

    void SetGeneral(const char* pszEntry, int nValue) { m_app->WriteProfileInt("General", pszEntry, nValue); }

    std::string TempFile(const std::string& name) const { return m_temp.Path() + "\\" + name; }
    bool Exists(const std::string& name) const
    {
        return GetFileAttributesA(TempFile(name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    // Names of the files in the private folder that start with prefix.
    std::vector<std::string> FilesStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> out;
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((m_temp.Path() + "\\" + prefix + "*").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE)
            return out;
        do
            out.push_back(fd.cFileName);
        while (FindNextFileA(h, &fd));
        FindClose(h);
        return out;
    }

    // Lines of a text log.
    size_t LineCount(const std::string& name) const
    {
        const std::string text = ReadWholeFile(TempFile(name));
        size_t n = 0;
        for (char c : text)
            n += c == '\n';
        return n;
    }

    std::unique_ptr<CCmdError> Run(int nSelector)
    {
        return CatchCmdError([&] { WriteDokotaiData(*scanner, nSelector); });
    }

    static std::string Text(const std::unique_ptr<CCmdError>& e)
    {
        return e ? std::string((const char*)e->GetText()) : std::string("(no error)");
    }

    bool SheetInPath() const
    {
        DWORD feeder = 0;
        BOOL inPath = FALSE;
        emu.GetPaperPath(&feeder, &inPath);
        return inPath != FALSE;
    }

    // Commands that write or erase flash or switch to the boot program.
    size_t FlashCommands() const
    {
        size_t n = 0;
        for (const ScannerCommand& c : Commands())
            n += c.Opcode() == 0x2C || c.Opcode() == 0x2D || (c.Opcode() == 0xFF && c.entry.cdb[2] == 0x66);
        return n;
    }

    // The maximum width at a resolution, as the scanner computes it.
    int WidthAt(int dpi) const
    {
        CSetting copy(*scanner);
        copy.SetResolution(dpi, dpi);
        return copy.GetMaxWidth();
    }

    CWinApp* m_app = nullptr;
    std::string m_key;
};
