#pragma once
// What the sensor adjustments share: the LED channel table, translated
// progress texts, profile values, the read set-up, the side split of a
// calibration line and the small level computations.
#include "ScannerEngine.h"

// The six LED channels with their targets and setting item codes.
class CLight {
public:
    virtual ~CLight() = default;
    virtual int GetFrontTarget(int nChannel) = 0;
    virtual int GetBackTarget(int nChannel) = 0;
    virtual int GetFrontItem(int nChannel) = 0;
    virtual int GetBackItem(int nChannel) = 0;
};

class CLEDAdjustment : public CLight {
public:
    enum { Channels = 6 };
    // Item codes of channel i: 23 + 2i front, 24 + 2i back; targets 0.
    CLEDAdjustment();
    void SetTargets(int nChannel, int nFront, int nBack);
    // The entry's value for channels 0 to 5, else 0.
    int GetFrontTarget(int nChannel) override;
    int GetBackTarget(int nChannel) override;
    int GetFrontItem(int nChannel) override;
    int GetBackItem(int nChannel) override;

private:
    struct Entry {
        INT32 frontTarget;
        INT32 backTarget;
        INT32 frontItem;
        INT32 backItem;
    };
    Entry m_Entry[Channels];
};

// The text in the current language on the scanner's progress queue; an
// empty translation posts an empty line.
void PostTranslatedProgress(CScannerEngine& scanner, const char* pszText);
// An integer of the "Scanner" section of the profile, read now.
int AdjustProfileInt(const char* pszEntry, int nDefault);

// Duplex, resolution, 12 bits, full width, 8 lines, no filter, no window
// option: the set-up of every adjustment read. The scan code is the caller's.
void PrepareAdjustScan(CScannerEngine& scanner);

// 3685 for sensor mode 16 (front and back in one line), else 4000.
int GainTargetFor(BYTE bySensorMode);
// Largest above the maximum or smallest below the minimum (unsigned) over
// [first, first + count) gives FALSE, each logged.
BOOL CheckRange(const CSumBuf& sum, int nFirst, int nCount, UINT nMin, UINT nMax);
// The x at which the line through (x0, y0) and (x1, y1) reaches y; 0 for
// y 0 or a flat line.
int Interpolate(int x0, int y0, int x1, int y1, int y);
// Switches off the colour words the drop-out and switch-off options name.
void ApplyColourDropout(tagSETTING& setting);

// The two sides of a sensor-mode-16 line: in colour the plane thirds are
// halved and the halves of red, green and blue joined per side, else the
// line is halved.
void SplitSides(const CSumBuf& line, BOOL bColour, CSumBuf& front, CSumBuf& back);

// A file of this name in the temporary folder (the bare name when the
// folder is unknown).
CString AdjustTempFile(const char* pszName);
