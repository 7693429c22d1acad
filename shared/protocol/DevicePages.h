#pragma once
// Byte layouts of the scanner's data pages: the one definition that the
// tool, the property page, the plug-ins and the emulator all include.
//
// Every multi-byte field is big-endian; offsets count from the start of the
// page. Bytes without a name here mean nothing to us and must be written
// back exactly as they were read, so pages are always handled as whole byte
// arrays and fields are read and patched in place with the helpers below.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "CommandBlocks.h"

namespace DevicePage {

inline uint8_t GetByte(const void* page, size_t off)
{
    return static_cast<const uint8_t*>(page)[off];
}
inline uint16_t GetWord(const void* page, size_t off)
{
    const uint8_t* p = static_cast<const uint8_t*>(page) + off;
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t GetUInt24(const void* page, size_t off)
{
    const uint8_t* p = static_cast<const uint8_t*>(page) + off;
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}
inline uint32_t GetDword(const void* page, size_t off)
{
    const uint8_t* p = static_cast<const uint8_t*>(page) + off;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline void SetByte(void* page, size_t off, uint32_t v)
{
    static_cast<uint8_t*>(page)[off] = static_cast<uint8_t>(v);
}
inline void SetWord(void* page, size_t off, uint32_t v)
{
    uint8_t* p = static_cast<uint8_t*>(page) + off;
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void SetUInt24(void* page, size_t off, uint32_t v)
{
    uint8_t* p = static_cast<uint8_t*>(page) + off;
    p[0] = static_cast<uint8_t>(v >> 16);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v);
}
inline void SetDword(void* page, size_t off, uint32_t v)
{
    uint8_t* p = static_cast<uint8_t*>(page) + off;
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Data type codes (byte 2) and qualifiers (byte 5) of READ(10)/WRITE(10).
enum : uint8_t {
    DataTypeImage = 0x00,
    DataTypeKeyBuffer = 0x84,
    DataTypeCardSlot = 0x8B,
    DataTypeService = 0x8C,
    DataTypeDoubleFeed = 0x99,
};
enum : uint8_t {
    QualifierCounter = 0,
    QualifierSettings = 1,
};

// READ(10) (data in) and WRITE(10) (data out): all bytes not named are 0.
struct Transfer10 {
    static constexpr size_t Size = sizeof TxCdb::Read10;
    static constexpr uint8_t OpRead = TxCdb::Read10[0];
    static constexpr uint8_t OpWrite = 0x2A;
    static constexpr size_t Opcode = 0;
    static constexpr size_t DataType = TxCdb::Read10DataType;
    static constexpr size_t Qualifier = TxCdb::Read10Qualifier;
    static constexpr size_t Length = TxCdb::Read10Length;  // 24-bit
    static constexpr uint32_t MaxImageBlock = 0x100000;

    static void Build(uint8_t cdb[Size], uint8_t op, uint8_t type, uint8_t qualifier, uint32_t length)
    {
        memcpy(cdb, TxCdb::Read10, Size);
        cdb[Opcode] = op;
        cdb[DataType] = type;
        cdb[Qualifier] = qualifier;
        SetUInt24(cdb, Length, length);
    }
};

} // namespace DevicePage

// Counters, reset bases and the serial number (type 0x8C, qualifier 0).
struct CounterPage {
    static constexpr size_t Size = 128;
    static constexpr uint8_t DataType = DevicePage::DataTypeService;
    static constexpr uint8_t Qualifier = DevicePage::QualifierCounter;

    static constexpr size_t TotalCount = 4;       // u32
    static constexpr size_t TotalCount2 = 28;     // u32
    static constexpr size_t Jam1Count = 32;       // u32
    static constexpr size_t Jam2Count = 36;       // u32
    static constexpr size_t Jam3Count = 40;       // u32
    static constexpr size_t SensorTypeFront = 60; // u8
    static constexpr size_t SensorTypeBack = 62;  // u8
    static constexpr size_t RollerBase = 68;      // u32
    static constexpr size_t RollerResetTime = 72; // u32, seconds since 1970 UTC
    static constexpr size_t PadBase = 76;         // u32
    static constexpr size_t PadResetTime = 80;    // u32
    static constexpr size_t LastResetBase = 84;   // u32
    static constexpr size_t LastResetTime = 88;   // u32
    static constexpr size_t SerialNumber = 108;   // 16 bytes of text
    static constexpr size_t SerialNumberLength = 16;
    static constexpr size_t CardCount = 124;      // u32

    // The u32 fields that a counter clear zeroes; the serial number and the
    // sensor types survive it.
    static constexpr size_t CounterFields[12] = {
        TotalCount, TotalCount2, Jam1Count, Jam2Count, Jam3Count, RollerBase,
        RollerResetTime, PadBase, PadResetTime, LastResetBase, LastResetTime, CardCount,
    };

    // Counts wrap modulo 2^32 like the device's own counters; the card
    // pages are subtracted only where the model has a card slot.
    static uint32_t RollerCount(const void* page, bool withCardSlot)
    {
        uint32_t n = DevicePage::GetDword(page, TotalCount) - DevicePage::GetDword(page, RollerBase);
        return withCardSlot ? n - DevicePage::GetDword(page, CardCount) : n;
    }
    static uint32_t PadCount(const void* page, bool withCardSlot)
    {
        uint32_t n = DevicePage::GetDword(page, TotalCount) - DevicePage::GetDword(page, PadBase);
        return withCardSlot ? n - DevicePage::GetDword(page, CardCount) : n;
    }

    // The serial number as text, cut at the first zero byte; out must hold
    // SerialNumberLength + 1 characters (the field is not terminated when
    // all 16 bytes are used). Returns the text length.
    static size_t GetSerialNumber(const void* page, char* out)
    {
        const uint8_t* p = static_cast<const uint8_t*>(page) + SerialNumber;
        size_t n = 0;
        while (n < SerialNumberLength && p[n] != 0) {
            out[n] = static_cast<char>(p[n]);
            ++n;
        }
        out[n] = '\0';
        return n;
    }
    // Stores at most 16 bytes of text; the rest of the field is zeroed.
    static void SetSerialNumber(void* page, const char* text, size_t len)
    {
        uint8_t* p = static_cast<uint8_t*>(page) + SerialNumber;
        if (len > SerialNumberLength)
            len = SerialNumberLength;
        memset(p, 0, SerialNumberLength);
        memcpy(p, text, len);
    }
};

// Settings (type 0x8C, qualifier 1); always changed by read, patch, write.
struct DeviceSettingsPage {
    static constexpr size_t Size = 128;
    static constexpr uint8_t DataType = DevicePage::DataTypeService;
    static constexpr uint8_t Qualifier = DevicePage::QualifierSettings;

    static constexpr size_t SleepTime = 12;         // u32
    static constexpr size_t MaxDocumentLength = 16; // u32, micrometres
    static constexpr size_t ScalingWord = 44;       // u16, 0x8000 = 100 %
    static constexpr size_t AutoOffTime = 56;       // u32, milliseconds

    static constexpr uint32_t SleepOn = 10000;
    static constexpr uint32_t SleepOff = 0;
    static constexpr uint32_t LengthStandard = 355600;
    static constexpr uint32_t LengthLong = 1000000;
    static constexpr uint32_t LengthLongExtended = 3000000;
    static constexpr uint16_t ScalingUnity = 0x8000;
};

// Button state and panel (type 0x84).
struct KeyBuffer {
    static constexpr size_t Size = 8;
    static constexpr uint8_t DataType = DevicePage::DataTypeKeyBuffer;

    static constexpr size_t EventBits = 0;
    static constexpr size_t ControlFlags = 2;
    static constexpr size_t JobNumber = 3;

    static constexpr uint8_t EventPressed = 0x80;
    static constexpr uint8_t EventPressedAlt = 0x10;  // also watched by the plug-ins
    static constexpr uint8_t ControlBlink = 2;
    static constexpr uint8_t ControlAck = 1;
};

// Card slot (type 0x8B), one byte.
struct CardSlotStatus {
    static constexpr size_t Size = 1;
    static constexpr uint8_t DataType = DevicePage::DataTypeCardSlot;

    static bool IsCardEvent(uint8_t status) { return (status & 0x08) != 0 && (status & 0x01) == 0; }
};

// Double-feed sensor data (type 0x99).
struct DoubleFeedPage {
    static constexpr size_t Size = 16;
    static constexpr uint8_t DataType = DevicePage::DataTypeDoubleFeed;

    static constexpr size_t ValueOld = 3;  // u16, firmware before "0.13"
    static constexpr size_t ValueNew = 7;  // u16, "0.13" and later

    // Revisions are compared byte-wise as text, like the firmware's own
    // version strings sort.
    static size_t ValueOffset(const char* revision)
    {
        return strcmp(revision, "0.13") < 0 ? ValueOld : ValueNew;
    }
};

// Analog front-end page (vendor E0 read / E1 write).
struct AnalogPage {
    static constexpr size_t Size = 40;
    static constexpr size_t FrontGain = 0;     // u8 x3: Para1..Para3
    static constexpr size_t FrontOffset = 4;   // u8 x3
    static constexpr size_t FrontLED = 8;      // u16 x3: red, green, blue
    static constexpr size_t BackGain = 20;     // u8 x3
    static constexpr size_t BackOffset = 24;   // u8 x3
    static constexpr size_t BackLED = 28;      // u16 x3
};

// Light-adjustment page (FF 1E read / FF 1F write): the analog values of
// the six colour modes. LED values u16; gains, offsets and YG levels u8.
struct LightAdjPage {
    static constexpr size_t Size = 176;

    static constexpr size_t GrayFrontLED = 0;      // u16 x3: red, green, blue
    static constexpr size_t GrayBackLED = 6;       // u16 x3
    static constexpr size_t GrayGainFront = 12;
    static constexpr size_t GrayGainBack = 14;
    static constexpr size_t GrayOffsetFront = 16;
    static constexpr size_t GrayOffsetBack = 18;
    static constexpr size_t RedDropFrontLED = 20;   // u16, red LED only
    static constexpr size_t GreenDropFrontLED = 22; // u16, green LED only
    static constexpr size_t BlueDropFrontLED = 24;  // u16, blue LED only
    static constexpr size_t RedDropBackLED = 26;
    static constexpr size_t GreenDropBackLED = 28;
    static constexpr size_t BlueDropBackLED = 30;
    static constexpr size_t DropGainFront = 32;     // red, green, blue dropout at +0, +4, +8
    static constexpr size_t DropOffsetFront = 44;   // likewise
    static constexpr size_t DropStride = 4;
    static constexpr size_t RedEmphFrontLED = 56;   // u16 x3
    static constexpr size_t RedEmphGainFront = 68;
    static constexpr size_t RedEmphOffsetFront = 72;
    static constexpr size_t EmbossFrontLED = 116;   // u16 x3
    static constexpr size_t EmbossGainFront = 128;
    static constexpr size_t EmbossOffsetFront = 132;
    static constexpr size_t GrayYGFront = 144;
    static constexpr size_t GrayYGBack = 146;
    static constexpr size_t DropYGFront = 148;      // red, green, blue dropout at +0, +2, +4; written 0
    static constexpr size_t RedEmphYGFront = 160;
    static constexpr size_t EmbossYGFront = 166;    // written 0
};

// INQUIRY standard data: ASCII fields padded with blanks.
struct InquiryData {
    static constexpr size_t Size = 36;
    static constexpr size_t Vendor = 8;
    static constexpr size_t VendorLength = 8;
    static constexpr size_t Product = 16;
    static constexpr size_t ProductLength = 16;
    static constexpr size_t Revision = 32;
    static constexpr size_t RevisionLength = 4;

    // The boot program reports a revision ending in 'B'.
    static bool IsBootRevision(const void* inquiry)
    {
        return DevicePage::GetByte(inquiry, Revision + RevisionLength - 1) == 'B';
    }
};

// Device information (INQUIRY with EVPD, page code F0).
struct DeviceInfoPage {
    static constexpr size_t Size = 30;
    static constexpr uint8_t PageCode = 0xF0;
    static constexpr size_t BaseXResolution = 5;  // u16, dpi
    static constexpr size_t BaseYResolution = 7;  // u16, dpi
    static constexpr size_t MaxWidth = 20;        // u32, pixels at base X
    static constexpr size_t MaxLength = 24;       // u32, lines at base Y
    static constexpr size_t InfoByte = 29;        // u8
};

// Control page (FF AE read / FF AF write). A write carries one item code
// at byte 0 and its value at byte 1; a read answers all values as u16. A
// write of the single byte 0 (StartLevelling) makes the firmware level its
// registration sensors itself.
struct ControlPage {
    static constexpr size_t Size = 64;
    static constexpr size_t StartLevelling = 1;
    static constexpr size_t ItemCode = 0;
    static constexpr size_t ItemValue = 1;

    static constexpr uint8_t ItemCurrentLimit = 0x04;
    static constexpr uint8_t ItemRegistSlice = 0x21;
    static constexpr uint8_t ItemCardRegistSlice = 0x22;
    static constexpr uint8_t ItemCardApproachVoltage = 0x23;
    static constexpr uint8_t ItemRegistTarget = 0x41;
    static constexpr uint8_t ItemCardApproachTarget = 0x43;

    static constexpr size_t RegistSlice = 8;
    static constexpr size_t CardRegistSlice = 10;
    static constexpr size_t CardApproachVoltage = 12;
    static constexpr size_t CurrentLimit = 14;
    static constexpr size_t RegistTarget = 18;
    static constexpr size_t CardApproachTarget = 22;
};

// Dummy-scan page (parameter 0x8C read / 0x8D write of kind 0x80).
struct DummyScanPage {
    static constexpr size_t Size = 32;
    static constexpr size_t Mode = 0;    // 0 "Usual", 1 "Mecha"
    static constexpr size_t Medium = 1;  // 0 "Document", 1 "Card"
    static constexpr size_t Colour = 2;  // 0 "Gray", 1 "Color"
};

// Device version (FF CF): name and version text, zero-filled.
struct DeviceVersionPage {
    static constexpr size_t Size = 24;
    static constexpr size_t Name = 0;
    static constexpr size_t NameLength = 16;
    static constexpr size_t Version = 16;
    static constexpr size_t VersionLength = 8;

    // A page whose bytes add up to 0 reports that the part is absent.
    static bool IsPresent(const void* page)
    {
        unsigned sum = 0;
        for (size_t i = 0; i < Size; ++i)
            sum += DevicePage::GetByte(page, i);
        return sum != 0;
    }
};

// Status (C5).
struct StatusPage {
    static constexpr size_t Size = 8;
    static constexpr size_t Status = 0;        // u32
    static constexpr size_t Status2 = 4;       // u32
    static constexpr uint32_t ShadingBusy = 0x2000000;
};

// Sensor status (FF 52): one 32-bit word of sensor bits.
struct SensorStatusPage {
    static constexpr size_t Size = 4;
    static constexpr size_t Bits = 0;
};

// Flash checksum (FF B2 write / FF B3 read).
struct ChecksumPage {
    static constexpr size_t Size = 12;
    static constexpr size_t FirstAddress = 0;  // u32
    static constexpr size_t LastAddress = 4;   // u32, first + length - 1
    static constexpr size_t Checksum = 8;      // u32, 0 when written
};

// RECEIVE DIAGNOSTIC reply.
struct DiagnosticReply {
    static constexpr size_t Size = 8;
    static constexpr size_t HardwareError = 4; // u32
};
