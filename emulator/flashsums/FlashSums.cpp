// flashsums.exe factory|checker <ini file>
// Writes the checksums the emulated scanner's flash answers into a tool ini
// file, as the reference values its firmware checks compare with, so that
// the tool run against the emulated scanner passes them. The factory tool
// sums three sections; the checker's firmware page (and the board check)
// checks four areas. Both read the section "Firmware Version Check" and both
// have a key "ZENTAP1" of different areas, so one file serves one of them.
#include "FirmwareAreas.h"
#include "FlashCommands.h"
#include "ScannerModel.h"
#include "StateStoreFile.h"
#include "ZentapChecksums.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

typedef std::vector<std::pair<std::string, DWORD>> Sums;

// What the device answers for the area [start, start + length).
DWORD AreaSum(const txemu::FlashState& flash, DWORD start, DWORD length)
{
    return txemu::FlashChecksum(flash, start, start + length - 1);
}

Sums FactorySums(const txemu::FlashState& flash)
{
    DWORD sums[ZentapSectionCount] = {};
    ReadZentapSections([&](DWORD start, DWORD length) { return AreaSum(flash, start, length); }, sums);
    Sums out;
    for (int i = 0; i < ZentapSectionCount; ++i)
        out.push_back({GetZentapIniKey(i + 1), sums[i]});
    return out;
}

Sums CheckerSums(const txemu::FlashState& flash)
{
    size_t count = 0;
    const FirmwareArea* areas = GetFirmwareAreas(&count);
    Sums out;
    for (size_t i = 0; i < count; ++i)
        out.push_back({areas[i].pszName, AreaSum(flash, areas[i].dwStart, areas[i].dwLength)});
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string kind = argc == 3 ? argv[1] : "";
    if (kind != "factory" && kind != "checker") {
        fprintf(stderr, "usage: flashsums factory|checker <ini file>\n");
        return 2;
    }
    txemu::FileStateStore store;
    txemu::ScannerModel model(store);
    Sums sums;
    const bool read = model.WithState([&](txemu::ScannerState& s) {
        sums = kind == "factory" ? FactorySums(s.device.flash) : CheckerSums(s.device.flash);
    });
    if (!read) {
        fprintf(stderr, "flashsums: the emulated scanner's state cannot be read\n");
        return 1;
    }
    const char* section = GetZentapIniSection(FALSE);
    for (const auto& sum : sums) {
        // As both checks show a sum: eight lower-case hex digits.
        const CString text = FormatZentapChecksum(sum.second);
        if (!WritePrivateProfileStringA(section, sum.first.c_str(), text, argv[2])) {
            fprintf(stderr, "flashsums: cannot write %s (error %lu)\n", argv[2], GetLastError());
            return 1;
        }
        printf("%s %s\n", sum.first.c_str(), (const char*)text);
    }
    return 0;
}
