#pragma once
// Vendor commands of the device: motors (FF 50, 5E, 5F), switches (FF 5F
// with one byte), LED (FF 53), sensors and A/D (FF 52, 55, 29), double-feed
// parameters and mode (FF 20, 21, C9), registration (FF 47, 48), feed
// sensor level (FF 4D, 4E), scaling (FF 43, 44), control page (FF AE, AF),
// the kind-and-code parameters (FF 80), dummy scan (FF 4B, 4C), light data
// (FF 1E, 1F; E0, E1), imprinter (FF D6, CC), shading and status (C2, C5),
// paper out (E9), the scan-mode pages (D5 sense, D6 select), the delay
// record (FF B0, B1) and the double-feed wave (FF 80, code FF). The boot
// program knows none of them.
#include "CommandTable.h"

#include <cstddef>

namespace txemu {

void AddVendorCommands(CommandTable& table);

// The items of VendorState with the names the test controls use and their
// sizes, in the order of VendorItem.
struct VendorItemDef {
    VendorItem id;
    const char* name;
    size_t size;
};
const VendorItemDef* VendorItems(size_t* count);
// The item of that name, or null.
std::vector<uint8_t>* FindVendorItem(VendorState& vendor, const char* name);

// Bytes of one A/D reading (FF 55): one per channel.
const size_t AdReadingSize = 16;
// Plans the readings FF 55 answers in turn (count of AdReadingSize bytes
// each, repeated from the first after the last); count 0 ends the plan.
void SetAdSequence(VendorState& vendor, const uint8_t* readings, size_t count);
// count values of size bytes that reads of the item answer one per read,
// the last one staying: "sensorStatus", "analogData" or "motorSpeed" (u16,
// the measured speed). Count 0 ends the sequence; false for another name
// or a size that is not the item's.
bool SetVendorSequence(VendorState& vendor, const char* name, const uint8_t* values, size_t size, size_t count);

}  // namespace txemu
