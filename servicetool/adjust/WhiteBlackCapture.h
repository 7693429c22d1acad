#pragma once
// The white and black data capture of the engineering bench: one sheet held
// at the sensors, the image sensors adjusted for 300 dpi colour, and the
// analog values, the black line and the white line written as text files
// into a folder.
class CScannerEngine;
class CSumBuf;

// Every step's device error is thrown, and so are "No paper" (no sheet
// after four feeds), "Saturation error! Call voska" (a white value of 3800
// or more) and a file that cannot be written; the image threads are
// stopped for an error after the feed.
void CaptureWhiteBlackData(CScannerEngine& scanner, const char* pszFolder);

// A colour line, planes one after another and each plane's two sides one
// after the other, rebuilt side by side: every plane's first side, then
// every plane's second side.
void ReorderLineBySide(CSumBuf& line);

// White values at or above this saturate the sensor.
enum { CaptureSaturationLevel = 3800 };
