#pragma once
// S-record lines for tests that damage or build firmware files by hand.
#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>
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

// Index of the last count record (S5 or S6), or the number of lines when
// there is none.
inline size_t CountRecordIndex(const std::vector<std::string>& lines)
{
    for (size_t i = lines.size(); i-- > 0;)
        if (lines[i].compare(0, 2, "S5") == 0 || lines[i].compare(0, 2, "S6") == 0)
            return i;
    return lines.size();
}

// The lines with the count of their last count record changed by delta,
// the record otherwise sound.
inline std::vector<std::string> CountRecordOffBy(std::vector<std::string> lines, int delta)
{
    const size_t at = CountRecordIndex(lines);
    if (at == lines.size())
        return lines;
    const int addressBytes = lines[at][1] == '5' ? 2 : 3;
    const DWORD count = (DWORD)std::stoul(lines[at].substr(4, 2 * addressBytes), nullptr, 16);
    lines[at] = RecordLine(lines[at][1], addressBytes, count + (DWORD)delta);
    return lines;
}

// The lines with the data record before the last count record moved after
// it, the count lowered by one so that it still matches the records before
// it: a file that goes on past a sound count record.
inline std::vector<std::string> DataRecordAfterTheCount(std::vector<std::string> lines)
{
    const size_t at = CountRecordIndex(lines);
    if (at == 0 || at == lines.size())
        return lines;
    lines = CountRecordOffBy(lines, -1);
    std::swap(lines[at - 1], lines[at]);
    return lines;
}
