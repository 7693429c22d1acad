/*
 * Maps a key-down to a button command, to passing the key on, or to swallowing it.
 */
#include "FactoryKeys.h"
#include "TulmoToolIIResource.h"

namespace {

const int kKeypadButtons[] = {IDC_FACTORY_SET_SERIAL,    IDC_FACTORY_ALL_ADJUST, IDC_FACTORY_MOTOR,
                              IDC_FACTORY_MEASURE_SPEED, IDC_FACTORY_CHECKSUM,   IDC_FACTORY_GOTO_APP,
                              IDC_FACTORY_SELECT_APP};

} // namespace

int FactoryKeyCommand(UINT vk, BOOL bInSerialEdit)
{
    // While the serial edit has focus, only Enter is taken; the edit keeps every other key.
    if (bInSerialEdit)
        return vk == VK_RETURN ? IDC_FACTORY_SET_SERIAL : FactoryKeyPass;
    // VK_NUMPAD1 to VK_NUMPAD7 are consecutive codes, so the index runs 0 to 6. Keypad 4, for
    // example, runs IDC_FACTORY_MEASURE_SPEED.
    if (vk >= VK_NUMPAD1 && vk <= VK_NUMPAD7)
        return kKeypadButtons[vk - VK_NUMPAD1];
    if (vk == VK_NUMPAD9)
        return IDCANCEL;
    if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_NUMPAD8)
        return FactoryKeySwallow;
    return FactoryKeyPass;
}
