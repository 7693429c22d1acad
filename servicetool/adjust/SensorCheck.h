#pragma once
// The connection check of both image sensors: each side must see light,
// and with firmware that knows sensor types the two must be of one type,
// which is then recorded in the scanner.
#include "Scanner.h"

// The connection-check error file in the temporary folder: the two minima
// and the level, then one line per pixel of the six colour buffers. A file
// that cannot be created is skipped without a word.
void WriteSensorCheckLog(const CSumBuf& frontRed, const CSumBuf& frontGreen, const CSumBuf& frontBlue,
                         const CSumBuf& backRed, const CSumBuf& backGreen, const CSumBuf& backBlue, int nFront,
                         int nBack, int nLevel);
// The error file's full path.
CString SensorCheckLogPath();

// ---- computations ----
// Firmware of this version records sensor types; an empty or older text
// (byte-wise, multibyte-aware) does not.
BOOL FirmwareKnowsSensorTypes(const char* pszVersion);
// 2 when one of the nine edge pixels (the back's first nine, the front's
// last nine, outermost first) is above a fifth of the side's average, else 0.
int EdgeSensorType(const CSumBuf& side, BOOL bFront);
// The colour planes of each side of a check line: sensor mode 16 holds each
// plane's front and back halves, sensor mode 32 one plane for both sides.
void SplitCheckPlanes(const CSumBuf& line, BYTE bySensorMode, CSumBuf front[3], CSumBuf back[3]);
// Feeder level for sensor mode 16, flatbed level otherwise.
int SensorCheckLevel(BYTE bySensorMode, int nFeeder, int nFlatBed);
