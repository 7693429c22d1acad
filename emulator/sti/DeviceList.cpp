/*
 * Packs the given devices into one zeroed LocalAlloc block that holds their
 * STI_DEVICE_INFORMATIONW records and then their strings. A first pass sums the characters of
 * every non-null string, terminators included. A second pass fills the records in order and copies
 * each string into the tail after the last record, pointing the record's field at its copy. A null
 * string takes no room and leaves its field null.
 */
#include "DeviceList.h"

namespace {

size_t Chars(const WCHAR* s)
{
    // The count includes the terminator, so L"ab" gives 3 and null gives 0; the sizing pass and
    // Place agree on this.
    return s ? (size_t)lstrlenW(s) + 1 : 0;
}

// Copies s to *cursor and advances it; null stays null.
LPWSTR Place(WCHAR** cursor, const WCHAR* s)
{
    if (!s)
        return nullptr;
    LPWSTR at = *cursor;
    size_t n = Chars(s);
    CopyMemory(at, s, n * sizeof(WCHAR));
    *cursor += n;
    return at;
}

}  // namespace

void* BuildDeviceList(const EmuListedDevice* devices, DWORD n, DWORD* count)
{
    *count = 0;
    if (n == 0)
        return nullptr;
    size_t chars = 0;
    for (DWORD i = 0; i < n; ++i) {
        const EmuListedDevice& d = devices[i];
        chars += Chars(d.localName) + Chars(d.vendor) + Chars(d.description) + Chars(d.port) + Chars(d.propProvider);
    }
    // For example, two devices whose strings total 40 characters need two records plus 80 bytes,
    // and the text begins right after info[1].
    size_t bytes = n * sizeof(STI_DEVICE_INFORMATIONW) + chars * sizeof(WCHAR);
    auto* info = (STI_DEVICE_INFORMATIONW*)LocalAlloc(LPTR, bytes);
    if (!info)
        return nullptr;
    // The cursor starts just past the last record, so the strings never overlap any record.
    WCHAR* cursor = (WCHAR*)(info + n);
    for (DWORD i = 0; i < n; ++i) {
        const EmuListedDevice& d = devices[i];
        STI_DEVICE_INFORMATIONW& r = info[i];
        r.dwSize = sizeof r;
        // MAKELONG puts the scanner type in the high word and subtype 0 in the low word.
        r.DeviceType = MAKELONG(0, StiDeviceTypeScanner);
        // The name is truncated to the fixed field, terminator included.
        lstrcpynW(r.szDeviceInternalName, d.internalName, STI_MAX_INTERNAL_NAME_LENGTH);
        r.DeviceCapabilities.dwGeneric = STI_GENCAP_NOTIFICATIONS | STI_GENCAP_POLLING_NEEDED;
        r.dwHardwareConfiguration = STI_HW_CONFIG_USB;
        r.pszVendorDescription = Place(&cursor, d.vendor);
        r.pszDeviceDescription = Place(&cursor, d.description);
        r.pszPortName = Place(&cursor, d.port);
        r.pszPropProvider = Place(&cursor, d.propProvider);
        r.pszLocalName = Place(&cursor, d.localName);
    }
    *count = n;
    return info;
}
