#pragma once
// S-record lines for tests that damage or build firmware files by hand.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

// One record line ("S" type count address data checksum) with its count and
// checksum made to fit; countAdjust makes the count lie by that much.
inline std::string RecordLine(char type, int addressBytes, DWORD address, const std::vector<BYTE>& data = {},
                              int countAdjust = 0)
{
    std::vector<BYTE> bytes;
    bytes.push_back((BYTE)(addressBytes + data.size() + 1 + countAdjust));
    for (int i = addressBytes - 1; i >= 0; --i)
        bytes.push_back((BYTE)(address >> (8 * i)));
    bytes.insert(bytes.end(), data.begin(), data.end());
    BYTE sum = 0;
    for (BYTE b : bytes)
        sum = (BYTE)(sum + b);
    bytes.push_back((BYTE)~sum);
    std::string line = std::string("S") + type;
    char hex[3];
    for (BYTE b : bytes) {
        snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
    }
    return line;
}

// The lines, each followed by the line end.
inline std::string JoinLines(const std::vector<std::string>& lines, const char* end = "\n")
{
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}
