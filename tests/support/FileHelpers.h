#pragma once
// Whole-file reads and writes and folder removal for tests.
#include "HandleOwner.h"

#include <windows.h>

#include <string>

// What is left of an open file; empty when it is not open.
inline std::string ReadWholeFile(const CHandle& file)
{
    std::string out;
    if (!file.IsValid())
        return out;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(file, buf, sizeof(buf), &got, nullptr) && got)
        out.append(buf, got);
    return out;
}

// The whole file, or empty when it cannot be opened; others may keep it open.
inline std::string ReadWholeFile(const std::wstring& path)
{
    return ReadWholeFile(CHandle(CreateFileW(path.c_str(), GENERIC_READ,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, 0, nullptr)));
}

inline std::string ReadWholeFile(const std::string& path)
{
    return ReadWholeFile(CHandle(CreateFileA(path.c_str(), GENERIC_READ,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, 0, nullptr)));
}

// Creates or truncates the file with exactly these bytes; false when it
// cannot be written whole.
inline bool WriteWholeFile(const std::string& path, const void* data, size_t size)
{
    CHandle h(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.IsValid())
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(h, data, (DWORD)size, &written, nullptr) && written == size;
    return h.Close() && ok;
}

inline bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    return WriteWholeFile(path, bytes.data(), bytes.size());
}

// True while somebody has the file open: an open that shares nothing fails
// then with a sharing violation.
inline bool FileHeldOpen(const std::string& path)
{
    CHandle h(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return !h.IsValid() && GetLastError() == ERROR_SHARING_VIOLATION;
}

// Deletes the folder with everything below it.
inline void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryW(folder.c_str());
}

inline void RemoveTree(const std::string& folder)
{
    int n = MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, nullptr, 0);
    if (n <= 0)
        return;
    std::wstring wide((size_t)n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, &wide[0], n);
    wide.resize((size_t)n - 1);
    RemoveTree(wide);
}
