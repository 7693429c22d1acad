#pragma once
// Appending to a log in a folder that may be writable by others: a line is
// written only when the folder is a real folder (no reparse point) owned by
// SYSTEM, the Administrators or this process's user, and the file is a real
// file (no reparse point) with one name. The folder is never created.
#include <windows.h>

#include <stddef.h>

bool AppendToSafeLog(const wchar_t* folder, const wchar_t* fileName, const void* data, size_t size);
