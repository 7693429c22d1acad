#pragma once
// Appending one entry to a log file that several threads and processes
// write: the file is opened for each entry and shared for reading only, so
// entries never interleave and a viewer can follow the file.
#include <cstddef>
#include <windows.h>

// Creates the file when missing; FALSE when it cannot be opened or written.
BOOL AppendToFile(const char* pszPath, const void* pData, size_t nBytes);
