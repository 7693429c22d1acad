/*
 * Holds one scan-setting record and derives the scan geometry from it. The maximum width and
 * length scale the device's pixel and line counts from its base resolution to the chosen one, and
 * the bytes per line follow from pixels, bit depth, samples per pixel and sides. ApplyItem writes
 * one coded value into the record, and some codes resolve against the current geometry.
 * SelectScanMode first restores the stored gains and LED levels and then lays a colour-mode preset
 * over them. All state lives in m_Setting, which the constructors and assignment copy as raw
 * bytes.
 */
#include "Setting.h"
#include "CmdError.h"
#include "Message.h"
#include <cstring>

namespace {

// Source path that the preset error names, as the service staff know it.
const char kSettingErrorText[] = ".\\Scanner\\Setting" "Software";

// Widens to 64 bits before multiplying so large counts cannot overflow. Example: 2550 pixels at
// base 300 and resolution 200 give 200 × 2550 ÷ 300 = 1700, truncated toward zero.
int ScaleToResolution(int nResolution, DWORD dwBaseSize, WORD wBaseResolution)
{
    if (wBaseResolution == 0)
        return 0; // boot mode: nothing read from the device yet
    return (int)((INT64)nResolution * dwBaseSize / wBaseResolution);
}

// Gives every register of the set the same byte.
void FillSet(tagAFESET& set, BYTE value)
{
    memset(&set, value, sizeof set);
}

// Leaves lit only the given colour and its opposite; the seventh word stays.
void KeepColour(tagLEDSET& led, WORD tagLEDSET::*colour, WORD tagLEDSET::*opposite)
{
    // Both values are read before the zeroing below, which would otherwise wipe them. Example: Red
    // 100, OppositeRed 50 and Green 80 become Red 100, OppositeRed 50 and Green 0.
    const WORD keep = led.*colour, keepOpp = led.*opposite;
    led.Red = led.Green = led.Blue = 0;
    led.OppositeRed = led.OppositeGreen = led.OppositeBlue = 0;
    led.*colour = keep;
    led.*opposite = keepOpp;
}

} // namespace

// Example: 100 pixels of 8 bits with image type 3, simplex: 800 bits, already a multiple of 16, so
// 3 × 800 ÷ 8 = 300 bytes. With 9 one-bit pixels and type 1, 9 rounds up to 16 bits, giving 2
// bytes.
int BytesPerLine(int nPixels, int nBitsPerSample, int nImageType, BOOL bDuplex)
{
    const INT64 sides = bDuplex ? 2 : 1;
    // Adding 15 and clearing the low four bits rounds up to whole 16-bit words; both sides are
    // summed before rounding.
    const INT64 bits = (sides * nBitsPerSample * nPixels + 15) & ~(INT64)15;
    return (int)(nImageType * bits / 8);
}

// All zero, so both base resolutions are 0 and every maximum reads 0 until the device values are
// filled in.
CSetting::CSetting()
{
    memset(&m_Setting, 0, sizeof m_Setting);
}

// Only the record is copied; the object's vtable pointer is untouched.
CSetting::CSetting(const CSetting& other)
{
    memcpy(&m_Setting, &other.m_Setting, sizeof m_Setting);
}

// A null pointer leaves the all-zero record.
CSetting::CSetting(const tagSETTING* pSetting)
{
    memset(&m_Setting, 0, sizeof m_Setting);
    if (pSetting)
        memcpy(&m_Setting, pSetting, sizeof m_Setting);
}

CSetting& CSetting::operator=(const CSetting& other)
{
    if (this != &other)
        memcpy(&m_Setting, &other.m_Setting, sizeof m_Setting);
    return *this;
}

CSetting::~CSetting() = default;

int CSetting::GetMaxWidth() const
{
    return ScaleToResolution(m_Setting.wXResolution, m_Setting.dwMaxWidth, m_Setting.wBaseXResolution);
}

int CSetting::GetMaxLength() const
{
    return ScaleToResolution(m_Setting.wYResolution, m_Setting.dwMaxLength, m_Setting.wBaseYResolution);
}

int CSetting::GetBytesPerLine(int nPixels) const
{
    return BytesPerLine(nPixels, m_Setting.wBitsPerSample, m_Setting.wImageType, m_Setting.bDuplex);
}

// Bytes per line are computed from the bit depth, image type and duplex flag at this moment;
// changing those later does not update nBytesPerLine.
void CSetting::SetPixelsPerLine(int nPixels)
{
    m_Setting.nPixelsPerLine = nPixels;
    m_Setting.nBytesPerLine = GetBytesPerLine(nPixels);
}

// Resets the window to the full area at the new resolution. Example: a width of 2550 at base 300
// gives 2550 pixels at 300 and 5100 at 600.
void CSetting::SetResolution(int x, int y)
{
    m_Setting.wXResolution = (WORD)x;
    m_Setting.wYResolution = (WORD)y;
    SetPixelsPerLine(ScaleToResolution(x, m_Setting.dwMaxWidth, m_Setting.wBaseXResolution));
    SetLines(ScaleToResolution(y, m_Setting.dwMaxLength, m_Setting.wBaseYResolution));
}

// The first flag wins: after values 2 and then 3, both flags are set and 2 is returned.
int CSetting::GetItem53() const
{
    if (m_Setting.bItem53[0])
        return 2;
    if (m_Setting.bItem53[1])
        return 3;
    return 1;
}

void CSetting::ApplyItem(const CMessageLong& item)
{
    ApplyItem(item.code, item.value);
}

// Word and byte items keep only the low 16 or 8 bits of nValue; 0x1234 arrives as the byte 0x34.
void CSetting::ApplyItem(int nCode, int nValue)
{
    tagSETTING& s = m_Setting;
    const WORD w = (WORD)nValue;
    const BYTE b = (BYTE)nValue;
    switch (nCode) {
    case SETITEM_DUPLEX: s.bDuplex = nValue; break;
    case SETITEM_XRES: s.wXResolution = w; break;
    case SETITEM_YRES: s.wYResolution = w; break;
    // Any negative value means the maximum at the current X resolution, so XRES must come before
    // PIXELS for the maximum to match.
    case SETITEM_PIXELS: s.nPixelsPerLine = nValue < 0 ? GetMaxWidth() : nValue; break;
    case SETITEM_LINES: s.nLines = nValue < 0 ? GetMaxLength() : nValue; break;
    // Only -1 centres; other negatives are stored as they are. Centring uses the pixel count
    // already stored, so PIXELS must come first. Example: (2550 − 2000) ÷ 2 = 275.
    case SETITEM_LEFT: s.nLeft = nValue == -1 ? (GetMaxWidth() - s.nPixelsPerLine) / 2 : nValue; break;
    case SETITEM_TOP: s.nTop = nValue == -1 ? (GetMaxLength() - s.nLines) / 2 : nValue; break;
    case SETITEM_BITS: s.wBitsPerSample = w; break;
    case SETITEM_IMAGETYPE: s.wImageType = w; break;
    case SETITEM_BYTESPERLINE: s.nBytesPerLine = nValue; break;
    case SETITEM_SCANCODE: s.nScanCode = nValue; break;
    case SETITEM_ITEM12: s.wItem12 = w; break;

    // Covers the working offset and all six mode sets; the stored offset set is left alone.
    case SETITEM_OFFSET_ALL:
        FillSet(s.setOffset, b);
        for (tagAFESET& set : s.setOffsetMode)
            FillSet(set, b);
        break;
    case SETITEM_OFFSET_FRONT: s.setOffset.FrontAndFBRed = b; break;
    case SETITEM_OFFSET_GREEN: s.setOffset.FBGreenGrayOdd = b; break;
    case SETITEM_OFFSET_BACK: s.setOffset.BackAndFBBlueGrayEven = b; break;
    case SETITEM_GAIN_ALL:
        FillSet(s.setGain, b);
        for (tagAFESET& set : s.setGainMode)
            FillSet(set, b);
        break;
    case SETITEM_GAIN_FRONT: s.setGain.FrontAndFBRed = b; break;
    case SETITEM_GAIN_GREEN: s.setGain.FBGreenGrayOdd = b; break;
    case SETITEM_GAIN_BACK: s.setGain.BackAndFBBlueGrayEven = b; break;

    case SETITEM_LED_FRONT_RGB: s.setLEDFront.Red = s.setLEDFront.Green = s.setLEDFront.Blue = w; break;
    case SETITEM_LED_BACK_RGB: s.setLEDBack.Red = s.setLEDBack.Green = s.setLEDBack.Blue = w; break;
    case SETITEM_LED_FRONT_RED: s.setLEDFront.Red = w; break;
    case SETITEM_LED_BACK_RED: s.setLEDBack.Red = w; break;
    case SETITEM_LED_FRONT_GREEN: s.setLEDFront.Green = w; break;
    case SETITEM_LED_BACK_GREEN: s.setLEDBack.Green = w; break;
    case SETITEM_LED_FRONT_BLUE: s.setLEDFront.Blue = w; break;
    case SETITEM_LED_BACK_BLUE: s.setLEDBack.Blue = w; break;
    case SETITEM_LED_FRONT_OPPRED: s.setLEDFront.OppositeRed = w; break;
    case SETITEM_LED_BACK_OPPRED: s.setLEDBack.OppositeRed = w; break;
    case SETITEM_LED_FRONT_OPPGREEN: s.setLEDFront.OppositeGreen = w; break;
    case SETITEM_LED_BACK_OPPGREEN: s.setLEDBack.OppositeGreen = w; break;
    case SETITEM_LED_FRONT_OPPBLUE: s.setLEDFront.OppositeBlue = w; break;
    case SETITEM_LED_BACK_OPPBLUE: s.setLEDBack.OppositeBlue = w; break;
    // Replaces the low byte and keeps the high one: 0x1234 with 0x56 becomes 0x1256.
    case SETITEM_LED_FRONT_YG: s.setLEDFront.YGWord = (WORD)((s.setLEDFront.YGWord & 0xFF00) | b); break;
    case SETITEM_LED_BACK_YG: s.setLEDBack.YGWord = (WORD)((s.setLEDBack.YGWord & 0xFF00) | b); break;
    // Green and blue get only the byte value, so levels above 255 cannot be set this way.
    case SETITEM_LED_FRONT_GB: s.setLEDFront.Green = s.setLEDFront.Blue = b; break;
    case SETITEM_LED_BACK_GB: s.setLEDBack.Green = s.setLEDBack.Blue = b; break;

    case SETITEM_DROP_BOTH: s.byColorOption[COLOROPT_DROPFRONT] = s.byColorOption[COLOROPT_DROPBACK] = b; break;
    case SETITEM_DROP_FRONT: s.byColorOption[COLOROPT_DROPFRONT] = b; break;
    case SETITEM_DROP_BACK: s.byColorOption[COLOROPT_DROPBACK] = b; break;
    case SETITEM_EMPH_BOTH: s.byColorOption[COLOROPT_EMPHFRONT] = s.byColorOption[COLOROPT_EMPHBACK] = b; break;
    case SETITEM_EMPH_FRONT: s.byColorOption[COLOROPT_EMPHFRONT] = b; break;
    case SETITEM_EMPH_BACK: s.byColorOption[COLOROPT_EMPHBACK] = b; break;
    case SETITEM_EMBOSS_BOTH: s.byColorOption[COLOROPT_EMBOSSFRONT] = s.byColorOption[COLOROPT_EMBOSSBACK] = b; break;
    case SETITEM_EMBOSS_FRONT: s.byColorOption[COLOROPT_EMBOSSFRONT] = b; break;
    case SETITEM_EMBOSS_BACK: s.byColorOption[COLOROPT_EMBOSSBACK] = b; break;

    // 1 clears both flags; 2 or 3 sets one flag and leaves the other; any other value changes
    // nothing.
    case SETITEM_ITEM53:
        if (nValue == 1)
            s.bItem53[0] = s.bItem53[1] = 0;
        else if (nValue == 2)
            s.bItem53[0] = 1;
        else if (nValue == 3)
            s.bItem53[1] = 1;
        break;
    default:
        break; // 48 to 52 and unknown codes change nothing
    }
}

// Restoring first means that a new mode never builds on the preset of the previous one.
void CSetting::SelectScanMode(int nCode)
{
    tagSETTING& s = m_Setting;
    s.setGain = s.setGainStored;
    s.setLEDFront = s.setLEDFrontStored;
    s.setLEDBack = s.setLEDBackStored;

    // Options: drop-out front/back, emphasis front/back, emboss front/back.
    BYTE options[6] = {0, 0, 0, 0, 0, 0};
    // Takes the gains from the chosen mode set and turns off all LEDs of both sources; offsets are
    // not touched.
    auto gainPreset = [&](int set) {
        s.setGain = s.setGainMode[set];
        memset(&s.setLEDFront, 0, sizeof s.setLEDFront);
        memset(&s.setLEDBack, 0, sizeof s.setLEDBack);
    };
    switch (nCode) {
    // Colour and gray keep the restored gains and LEDs, and the options below are all cleared.
    case SCANMODE_COLOR:
    case SCANMODE_GRAY:
        break;
    case SCANMODE_RED:
        KeepColour(s.setLEDFront, &tagLEDSET::Red, &tagLEDSET::OppositeRed);
        KeepColour(s.setLEDBack, &tagLEDSET::Red, &tagLEDSET::OppositeRed);
        break;
    case SCANMODE_GREEN:
        KeepColour(s.setLEDFront, &tagLEDSET::Green, &tagLEDSET::OppositeGreen);
        KeepColour(s.setLEDBack, &tagLEDSET::Green, &tagLEDSET::OppositeGreen);
        break;
    case SCANMODE_BLUE:
        KeepColour(s.setLEDFront, &tagLEDSET::Blue, &tagLEDSET::OppositeBlue);
        KeepColour(s.setLEDBack, &tagLEDSET::Blue, &tagLEDSET::OppositeBlue);
        break;
    case SCANMODE_EMPHASIS:
        options[COLOROPT_EMPHFRONT] = options[COLOROPT_EMPHBACK] = 1;
        break;
    case SCANMODE_EMBOSS:
        options[COLOROPT_EMBOSSFRONT] = options[COLOROPT_EMBOSSBACK] = 1;
        break;
    case SCANMODE_GRAY_REDDROP:
        gainPreset(MODESET_REDDROP);
        options[COLOROPT_DROPFRONT] = options[COLOROPT_DROPBACK] = 1;
        break;
    case SCANMODE_GRAY_GREENDROP:
        gainPreset(MODESET_GREENDROP);
        // Drop-out colour 2 is green, following the colour-option codes.
        options[COLOROPT_DROPFRONT] = options[COLOROPT_DROPBACK] = 2;
        break;
    case SCANMODE_GRAY_BLUEDROP:
        gainPreset(MODESET_BLUEDROP);
        options[COLOROPT_DROPFRONT] = options[COLOROPT_DROPBACK] = 3;
        break;
    case SCANMODE_GRAY_REDEMPH:
        gainPreset(MODESET_REDEMPH);
        options[COLOROPT_EMPHFRONT] = options[COLOROPT_EMPHBACK] = 1;
        break;
    case SCANMODE_GRAY_PLAIN:
        gainPreset(MODESET_GRAY);
        break;
    case SCANMODE_GRAY_EMBOSS:
        gainPreset(MODESET_EMBOSS);
        options[COLOROPT_EMBOSSFRONT] = options[COLOROPT_EMBOSSBACK] = 1;
        break;
    default:
        // Thrown before the options are copied, so byColorOption and nColorMode keep their old
        // values, while the gains and LEDs have already been restored.
        throw new CCmdError(kSettingErrorText);
    }
    // Overwrites all six options, so options from an earlier mode or from ApplyItem do not carry
    // over.
    memcpy(s.byColorOption, options, sizeof options);
    s.nColorMode = nCode;
}
