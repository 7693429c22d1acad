#pragma once
// The scan-setting block: everything the tool knows about the next scan and
// the scanner's analog state, in one plain record copied by value.
#include <windows.h>
#include <stddef.h>

class CMessageLong;

#pragma pack(push, 1)
// Registers of the analog front end (gain or offset), one byte each.
struct tagAFESET {
    BYTE FrontAndFBRed;
    BYTE BackAndFBBlueGrayEven;
    BYTE FBGreenGrayOdd;
    BYTE FrontPara1;
    BYTE FrontPara2;
    BYTE FrontPara3;
    BYTE BackPara1;
    BYTE BackPara2;
    BYTE BackPara3;
};
#pragma pack(pop)
static_assert(sizeof(tagAFESET) == 9, "nine front-end registers");

// LED drive levels of one light source.
struct tagLEDSET {
    WORD Red;
    WORD Green;
    WORD Blue;
    WORD OppositeRed;
    WORD OppositeGreen;
    WORD OppositeBlue;
    WORD YGWord;  // low byte: the YG level
};
static_assert(sizeof(tagLEDSET) == 14, "seven LED words");

struct tagLEDPAIR {
    tagLEDSET Front;
    tagLEDSET Back;
};

// Index of the six colour-mode gain and offset sets.
enum {
    MODESET_GRAY = 0,
    MODESET_REDDROP = 1,
    MODESET_GREENDROP = 2,
    MODESET_BLUEDROP = 3,
    MODESET_REDEMPH = 4,
    MODESET_EMBOSS = 5,
    MODESET_COUNT = 6,
};
// Index of the seven colour-mode LED records (1 is a reserved pair).
enum {
    MODELED_GRAY = 0,
    MODELED_RESERVED = 1,
    MODELED_REDDROP = 2,
    MODELED_GREENDROP = 3,
    MODELED_BLUEDROP = 4,
    MODELED_REDEMPH = 5,
    MODELED_EMBOSS = 6,
    MODELED_COUNT = 7,
};
// Colour options: drop-out colour (1 red, 2 green, 3 blue), emphasis and
// emboss, each for the front and the back side.
enum {
    COLOROPT_DROPFRONT = 0,
    COLOROPT_DROPBACK = 1,
    COLOROPT_EMPHFRONT = 2,
    COLOROPT_EMPHBACK = 3,
    COLOROPT_EMBOSSFRONT = 4,
    COLOROPT_EMBOSSBACK = 5,
};

struct tagSETTING {
    WORD wSize;                 // 604 once the scanner is initialised
    WORD wReserved0;
    int nScanCode;              // window code sent by SCAN
    int bDuplex;
    int bShortPage;             // bit 0x20 of scan-mode page byte 10
    WORD wXResolution;
    WORD wYResolution;
    int nLeft;                  // pixels; -1 centres
    int nTop;                   // lines; -1 centres
    int nPixelsPerLine;         // negative: the maximum
    int nBytesPerLine;
    int nLines;                 // negative: the maximum
    WORD wBitsPerSample;
    WORD wImageType;            // samples per pixel: 1 gray, 3 colour
    int nComposition;           // 2 gray, 5 colour
    int nReserved[2];
    BYTE byFilter;              // byte 7 of filter page 0x36
    BYTE byReserved1[3];
    int bWindowOption;          // SET WINDOW byte 50 = 8
    int bAddMode;               // byte 6 of page 0x30
    char szImprinter[64];
    int bImprinter;
    WORD wImprinterPos;
    BYTE byReserved2[2];
    int bImprinterOption;
    BYTE bySensorMode;          // 16 front then back, 32 interleaved
    BYTE byReserved3;
    WORD wBaseXResolution;
    WORD wBaseYResolution;
    WORD wReserved4;
    DWORD dwMaxWidth;           // pixels at the base X resolution
    DWORD dwMaxLength;          // lines at the base Y resolution
    BYTE byDeviceInfo;
    BYTE byReserved5;
    WORD wItem12;
    tagAFESET setGain;
    tagAFESET setGainStored;
    tagAFESET setGainMode[MODESET_COUNT];
    tagAFESET setOffset;
    tagAFESET setOffsetStored;
    tagAFESET setOffsetMode[MODESET_COUNT];
    int nColorMode;             // last code given to SelectScanMode
    tagLEDSET setLEDFrontStored;
    tagLEDSET setLEDBackStored;
    tagLEDSET setLEDFront;
    tagLEDSET setLEDBack;
    tagLEDPAIR setLEDMode[MODELED_COUNT];
    BYTE byColorOption[6];
    BYTE byReserved7[2];
    int bCallerStarted;         // the reader thread neither waits nor sends SCAN
    BYTE byLongSize;
    BYTE byReserved8[3];
    int nLongDocMax;
    int nLongDocMin;
    int bItem53[2];
    int bKarayomi;              // dummy (no-paper) read
    int bScanMode08;            // bit 0x08 of scan-mode page byte 10
};
static_assert(sizeof(tagSETTING) == 604, "the setting block is 604 bytes");
static_assert(offsetof(tagSETTING, bySensorMode) == 144, "layout");
static_assert(offsetof(tagSETTING, setGain) == 164, "layout");
static_assert(offsetof(tagSETTING, nColorMode) == 308, "layout");
static_assert(offsetof(tagSETTING, setLEDMode) == 368, "layout");
static_assert(offsetof(tagSETTING, byColorOption) == 564, "layout");

// Item codes of CSetting::ApplyItem.
enum {
    SETITEM_DUPLEX = 1,
    SETITEM_XRES = 2,
    SETITEM_YRES = 3,
    SETITEM_PIXELS = 4,
    SETITEM_LINES = 5,
    SETITEM_LEFT = 6,
    SETITEM_TOP = 7,
    SETITEM_BITS = 8,
    SETITEM_IMAGETYPE = 9,
    SETITEM_BYTESPERLINE = 10,
    SETITEM_SCANCODE = 11,
    SETITEM_ITEM12 = 12,
    SETITEM_OFFSET_ALL = 13,
    SETITEM_OFFSET_FRONT = 14,
    SETITEM_OFFSET_GREEN = 15,
    SETITEM_OFFSET_BACK = 16,
    SETITEM_GAIN_ALL = 17,
    SETITEM_GAIN_FRONT = 18,
    SETITEM_GAIN_GREEN = 19,
    SETITEM_GAIN_BACK = 20,
    SETITEM_LED_FRONT_RGB = 21,
    SETITEM_LED_BACK_RGB = 22,
    SETITEM_LED_FRONT_RED = 23,
    SETITEM_LED_BACK_RED = 24,
    SETITEM_LED_FRONT_GREEN = 25,
    SETITEM_LED_BACK_GREEN = 26,
    SETITEM_LED_FRONT_BLUE = 27,
    SETITEM_LED_BACK_BLUE = 28,
    SETITEM_LED_FRONT_OPPRED = 29,
    SETITEM_LED_BACK_OPPRED = 30,
    SETITEM_LED_FRONT_OPPGREEN = 31,
    SETITEM_LED_BACK_OPPGREEN = 32,
    SETITEM_LED_FRONT_OPPBLUE = 33,
    SETITEM_LED_BACK_OPPBLUE = 34,
    SETITEM_LED_FRONT_YG = 35,
    SETITEM_LED_BACK_YG = 36,
    SETITEM_LED_FRONT_GB = 37,
    SETITEM_LED_BACK_GB = 38,
    SETITEM_DROP_BOTH = 39,
    SETITEM_DROP_FRONT = 40,
    SETITEM_DROP_BACK = 41,
    SETITEM_EMPH_BOTH = 42,
    SETITEM_EMPH_FRONT = 43,
    SETITEM_EMPH_BACK = 44,
    SETITEM_EMBOSS_BOTH = 45,
    SETITEM_EMBOSS_FRONT = 46,
    SETITEM_EMBOSS_BACK = 47,
    SETITEM_ITEM53 = 53,
};

// Colour-mode codes of CSetting::SelectScanMode.
enum {
    SCANMODE_COLOR = 0,
    SCANMODE_RED = 1,
    SCANMODE_GREEN = 2,
    SCANMODE_BLUE = 4,
    SCANMODE_EMPHASIS = 6,
    SCANMODE_GRAY = 7,
    SCANMODE_EMBOSS = 23,
    SCANMODE_GRAY_REDDROP = 0x4001,
    SCANMODE_GRAY_GREENDROP = 0x4002,
    SCANMODE_GRAY_BLUEDROP = 0x4004,
    SCANMODE_GRAY_REDEMPH = 0x4006,
    SCANMODE_GRAY_PLAIN = 0x4007,
    SCANMODE_GRAY_EMBOSS = 0x4017,
};

// Bytes of one window line: image type × the bits of all sides rounded up
// to whole 16-bit words, in bytes.
int BytesPerLine(int nPixels, int nBitsPerSample, int nImageType, BOOL bDuplex);

class CSetting {
public:
    CSetting();
    CSetting(const CSetting& other);
    explicit CSetting(const tagSETTING* pSetting);
    CSetting& operator=(const CSetting& other);
    virtual ~CSetting();

    // X resolution × maximum width ÷ base X resolution; 0 without a base.
    virtual int GetMaxWidth() const;
    int GetMaxLength() const;

    void ApplyItem(const CMessageLong& item);
    void ApplyItem(int nCode, int nValue);
    // 2 with the first item-53 flag, else 3 with the second, else 1.
    int GetItem53() const;
    // Loads a colour-mode preset; an unknown code throws a CCmdError after
    // the stored gains and LEDs have been restored.
    void SelectScanMode(int nCode);

    // Geometry of the next scan.
    int GetMaxPixels() const { return GetMaxWidth(); }
    int GetMaxLines() const { return GetMaxLength(); }
    int GetPixelsPerLine() const { return m_Setting.nPixelsPerLine; }
    int GetBytesPerLine(int nPixels) const;
    void SetPixelsPerLine(int nPixels);
    void SetLines(int nLines) { m_Setting.nLines = nLines; }
    void SetResolution(int x, int y);
    void SetDpi(int dpi) { SetResolution(dpi, dpi); }

    tagSETTING* GetSetting() { return &m_Setting; }
    const tagSETTING* GetSetting() const { return &m_Setting; }

    // Used by one thread at a time: the window thread, or the worker it
    // waits for (wait box, scan box, adjustment box); while the sensor
    // monitor's worker runs, both take that dialog's m_Lock around it.
    tagSETTING m_Setting;
};
