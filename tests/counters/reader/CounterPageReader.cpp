// Reads the counter page through the property page's device channel, as the
// property page does, and prints its counts:
//   total roller-base pad-base last-reset-base card
// Exit code 0 when the page was read.
#include "DeviceChannel.h"
#include "DevicePages.h"
#include "SystemLibrary.h"

#include <cstdio>

// Opens the first still-image device that sti.dll reports, reads its counter service page while
// holding the device lock, and prints five DWORDs from it on one line. Each setup step that fails
// returns its own exit code: 2 for the library, 3 for the instance, 4 for no devices, 5 for device
// creation and 6 when the channel throws ChannelFailure. The lock is held only inside the try
// block, so it ends before the device and the instance are released.
int main()
{
    typedef HRESULT(WINAPI * PFN_Create)(HINSTANCE, DWORD, IStillImageW**, LPUNKNOWN);
    HMODULE hSti = LoadSystemLibrary(L"sti.dll");
    if (!hSti)
        return 2;
    auto create = reinterpret_cast<PFN_Create>(reinterpret_cast<void*>(GetProcAddress(hSti, "StiCreateInstanceW")));
    IStillImageW* sti = NULL;
    if (!create || FAILED(create(GetModuleHandleW(NULL), STI_VERSION, &sti, NULL)))
        return 3;
    DWORD count = 0;
    LPVOID list = NULL;
    IStiDevice* device = NULL;
    if (FAILED(sti->GetDeviceList(0, 0, &count, &list)) || count == 0)
        return 4;
    HRESULT hr = sti->CreateDevice(static_cast<STI_DEVICE_INFORMATIONW*>(list)[0].szDeviceInternalName,
                                   STI_DEVICE_CREATE_BOTH, &device, NULL);
    // The device name points into list, so the list can only be freed once CreateDevice has used
    // it.
    LocalFree(list);
    if (FAILED(hr))
        return 5;
    int rc = 0;
    BYTE page[128] = {};
    try {
        DeviceLock lock(device);
        ReadServicePage(device, DevicePage::QualifierCounter, page);
        printf("%lu %lu %lu %lu %lu\n", (unsigned long)DevicePage::GetDword(page, CounterPage::TotalCount),
               (unsigned long)DevicePage::GetDword(page, CounterPage::RollerBase),
               (unsigned long)DevicePage::GetDword(page, CounterPage::PadBase),
               (unsigned long)DevicePage::GetDword(page, CounterPage::LastResetBase),
               (unsigned long)DevicePage::GetDword(page, CounterPage::CardCount));
    } catch (const ChannelFailure&) {
        // Output is printed only after the whole page has been read, so a failure prints nothing.
        rc = 6;
    }
    device->Release();
    sti->Release();
    return rc;
}
