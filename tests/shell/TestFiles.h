#pragma once
// Scratch files for tests that run as parallel processes in one prefix:
// every name carries the process id.
#include "CString.h"
#include "FileHelpers.h"
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

inline CString TempFolder()
{
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    return CString(temp);
}

inline CString ScratchPath(const char* tag)
{
    CString name;
    name.Format("tx_%lu_%s", (unsigned long)GetCurrentProcessId(), tag);
    return TempFolder() + name;
}

inline std::string ReadAll(const char* path)
{
    return ReadWholeFile(std::string(path));
}

inline void WriteAll(const char* path, const std::string& data)
{
    ASSERT_TRUE(WriteWholeFile(path, data));
}

inline bool FileExists(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// Deletes the file when the test ends.
class ScratchFile {
public:
    explicit ScratchFile(const char* tag) : m_path(ScratchPath(tag)) { DeleteFileA(m_path); }
    ~ScratchFile() { DeleteFileA(m_path); }
    operator const char*() const { return m_path; }
    const CString& path() const { return m_path; }

private:
    CString m_path;
};
