#pragma once
// The scanner with the tool's engine on it: the two scan threads and their
// queues, averaged and threaded page reads, raw scan images, and the LED,
// analog front end, shading, sensor and registration adjustments. The
// device layer's CScanner sends the commands; these members put them
// together, each group in its own file of this folder.
#include "AnalogSet.h"
#include "Scanner.h"
#include "SumBuf.h"
#include "WinThread.h"

#include <memory>
#include <utility>
#include <vector>

class CImage;
class CMessageImage;
class CMsgBuffer;

class CScannerEngine : public CScanner {
public:
    CScannerEngine() = default;

    // ---- scan reading: see servicetool/adjust/Scan*.cpp ----------------
    // The two scan threads: the assembler, then the reader. Commands of the
    // reader go through the Cmd... methods like any other.
    void StartReaderThreads();
    // 1 while either thread runs; once both ended their objects are freed.
    int IsReaderRunning();
    int WaitReaderThreads();
    UINT ReadDataThread();
    UINT AssembleImageThread();
    // The page's line images joined, or null when the scan ended without
    // one; a device error of the scan is thrown when its end arrives.
    CMessageImage* CollectPageImage(CSetting& setting);
    // An emptied line image back to m_SpareLineImages (a few are kept) or
    // deleted.
    void GiveBackLineImage(CMessageImage* pImage);
    // ReadImageBlock into a block of m_BlockPool (the threaded reader's).
    CMsgBuffer* ReadPooledBlock();
    // Every block of the page, read into one reused block, appended to
    // packed, which first gets room for nExpected bytes.
    void ReadPageInto(std::vector<BYTE>& packed, INT_PTR nExpected);
    // Waits for the threads and empties all four queues.
    void StopImageThreads();
    // One threaded scan: the setting records (code, value pairs) for the
    // reader, then start and end; the page goes into image. FALSE when the
    // scan ended without a page.
    BOOL ReadPageThreaded(const std::vector<std::pair<int, int>>& items, CImage& image);
    // Reads one page on this thread and leaves the per-position means of
    // its unpacked 12-bit samples in sum. Flags bit 2: scan code 509.
    int ReadAveragedImage(CSumBuf& sum, BOOL bInitialize, int nFlags);
    // Full-width 12-bit read of "AdjustScanLine" lines (64) of window FD.
    void ReadAdjustScanLine(CSumBuf& sum);
    enum { ReadFlagAdjustLine = 4 };

    // ---- raw scan images: see servicetool/adjust/RawScanImages.cpp -----
    // One sheet with the stored analog values, its 12-bit samples unpacked
    // to 16 bits: "shading.bmp" here and the TIFF at pszShadingTiff
    // ("GetShadingImage", default 1), "nama.bmp" here and "nama.tif" in the
    // temporary folder ("GetRawImage"). Only sensor mode 16 has its lines
    // in plane order; another shows "not line order" and scans nothing.
    void SaveRawScanImages(const char* pszShadingTiff);

    int m_bReadersStarted = 0;
    std::unique_ptr<CWinThread> m_pAssemblerThread;
    std::unique_ptr<CWinThread> m_pReaderThread;

    // ---- adjustments: see servicetool/adjust/Adjust*.cpp, LEDAdjustment.cpp,
    // AnaproAdjustment.cpp and ImageSensorAdjustment.cpp ------------------
    // The four analog members of the setting, and back.
    void GetAnalogSet(tagANALOGSET& set) const;
    void SetAnalogSet(const tagANALOGSET& set);
    // Only the two LED sets of the record.
    void StoreAnalogLEDs(const tagANALOGSET& set);
    void LogAnalogSet(const char* pszStep) const;
    void DumpSetting(const tagSETTING& setting) const;
    // One line, the mean of 8 lines of the caller's scan code, with the
    // colour options off for the read (restored on every exit).
    void ReadCalibrationLine(CSumBuf& sum);
    // Scan code 255, then the sixth of six calibration lines.
    void ReadSettledLine(CSumBuf& sum);
    // The non-zero colour words of the current LED sets into the stored ones.
    void MergeLEDWords();
    int GetGainTarget() const;
    // The analog members from the scanning driver's own settings; 0 for
    // each value that cannot be read.
    void LoadDriverAnalogSet();

    void LEDAdjustment();
    void LEDAdjustmentCore(int nFrontTarget, int nBackTarget, int nFrontItem, int nBackItem);
    void MeasureSaturation(int& nFront, int& nBack);
    void MeasureDarkLevel(int nFrontOffset, int nBackOffset);
    void ResetLEDs();
    void AnaproAdjustment();
    void OffsetAdjustmentStep();
    void OffsetAdjsutment(int nOffset);
    void GainAdjustmentStep();
    void GainAdjsutment(int nLow, int nHigh);

    // ---- shading capture and adjust data (ShadingAdjustment.cpp,
    // AdjustDataWrite.cpp) ----
    void BitAdjustment();
    void SensorAdjustment();
    // Leaves the scanner in boot mode.
    void WriteAdjustDataToScanner(const char* pszPath);

    // Sensor connection check and document sensor level (adjust/).
    // Throws a CCmdError when a side sees no light or the types differ; the
    // setting comes back unchanged.
    void CheckSensorConnected();
    void AdjustDocumentSensor();

    // ---- registration: see servicetool/adjust/RegistAdjustment.cpp -----
    // Measures a dark chart's edges and stores the two corrections; any
    // error after the stored pair was read writes that pair back first.
    void RegistAdjustment();
    // One threaded 8-bit grey scan of a whole page; FALSE without a page.
    BOOL ReadRegistImage(CImage& image);

private:
    BOOL BeginReadPage();
    void EndReadPage();
    void PostReadEnd();
    // Whole lines of the pending bytes followed by the block's into a line
    // image; what is left of both becomes the pending bytes.
    CMessageImage* MakeLineImage(const CSetting& setting, CMsgBuffer& pending, const CMsgBuffer& block);
};
