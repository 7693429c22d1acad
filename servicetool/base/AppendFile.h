#pragma once
// Appending one entry to a log file that several threads and processes
// write: the file is opened for each entry and shared for reading only, so
// entries never interleave and a viewer can follow the file.
#include <cstddef>
#include <windows.h>

// Creates the file when missing; FALSE when it cannot be opened or written.
BOOL AppendToFile(const char* pszPath, const void* pData, size_t nBytes);

// The same entries through one handle kept open between them, for a writer
// that logs line after line in a loop: it saves the open and close of each
// entry. Every entry still goes to the file's end at once (nothing is kept
// back in memory), and the file is shared for reading, writing and deleting,
// so a reader sees each entry as soon as it is written and may remove the
// file. The caller serialises the entries.
class CHeldAppendFile {
public:
    CHeldAppendFile() = default;
    ~CHeldAppendFile() { Close(); }
    CHeldAppendFile(const CHeldAppendFile&) = delete;
    CHeldAppendFile& operator=(const CHeldAppendFile&) = delete;

    // Opens the file on the first entry (creating it when missing); after a
    // failed open or write the handle is given up and the next entry opens
    // it again. FALSE when the entry was not written.
    BOOL Append(const char* pszPath, const void* pData, size_t nBytes);
    void Close();

private:
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
};
