#pragma once
// The scanner with the tool's engine on it: the two scan threads and their
// queues, averaged and threaded page reads, raw scan images, and the LED,
// analog front end, shading, sensor and registration adjustments. The
// device layer's CScanner sends the commands; these members put them
// together, each group in its own file of this folder.
#include "AnalogSet.h"
#include "ScanThreadEnd.h"
#include "Scanner.h"
#include "SumBuf.h"
#include "WinThread.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CAddressData;
class CImage;
class CMessageImage;
class CMsgBuffer;

class CScannerEngine : public CScanner {
public:
    CScannerEngine() = default;

    // ---- scan reading: see servicetool/adjust/Scan*.cpp ----------------
    // The two scan threads: the assembler, then the reader. Commands of the
    // reader go through the Cmd... methods like any other.
    void StartReader() { StartReaderThreads(); }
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
    // What ends each queue of a threaded scan without needing memory: the
    // reader's error and end, the assembler's, and the end that stops a
    // reader still waiting for the caller. Made by StartReaderThreads
    // before either thread runs, freed by StopImageThreads.
    CScanThreadEnd m_ReaderEnd{m_RawQueue};
    CScanThreadEnd m_AssemblerEnd{m_ImageQueue};
    CScanThreadEnd m_ReaderStop{m_CommandQueue};

    // Test seam: asked by the scan threads before they make a line image,
    // keep bytes of an incomplete line, make a setting record of the page,
    // or post a page end or an end record (the reader's first, then the
    // assembler's as it passes them on), and by StartReaderThreads before
    // it makes each ending above, with what is made and its size in bytes;
    // it throws std::bad_alloc to play an exhausted heap. Set only while no
    // scan runs.
    enum ScanAlloc {
        ScanAllocLineImage,
        ScanAllocPending,
        ScanAllocRecord,
        ScanAllocPageEnd,
        ScanAllocEnd,
        ScanAllocReaderEnding,
        ScanAllocAssemblerEnding,
        ScanAllocReaderStop,
    };
    std::function<void(ScanAlloc what, INT_PTR nBytes)> m_scanAllocHook;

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
    // Leaves the scanner in boot mode. The file's header (its first 12
    // bytes) is written last, after every block was written and compared.
    void WriteAdjustDataToScanner(const char* pszPath);

    // Sensor connection check and document sensor level (adjust/).
    // Throws a CCmdError when a side sees no light or the types differ; the
    // setting comes back unchanged.
    void CheckSensorConnected();
    void AdjustDocumentSensor();

    // ---- registration: see servicetool/adjust/RegistAdjustment.cpp -----
    // Measures a dark chart's edges and stores the two corrections; any
    // error after the stored pair was read writes that pair back first.
    // When that write fails too, the pair stays owed (below) and the error
    // tells the user that the scanner still holds the temporary values; an
    // owed pair is written back before the adjustment measures again.
    void RegistAdjustment();
    // Writes back a pair the registration adjustment still owes the
    // scanner. TRUE when nothing is owed any more; FALSE (still owed) when
    // the scanner did not take it. Device errors stay here.
    BOOL RestoreOwedResistData();
    BOOL OwesResistData();
    // One threaded 8-bit grey scan of a whole page; FALSE without a page.
    BOOL ReadRegistImage(CImage& image);

private:
    void BeforeScanAlloc(ScanAlloc what, INT_PTR nBytes)
    {
        if (m_scanAllocHook)
            m_scanAllocHook(what, nBytes);
    }
    // Makes an ending ready before the threads run; a CCmdError "Not
    // enough memory." when it cannot be had.
    void PrepareEnding(CScanThreadEnd& ending, ScanAlloc what);
    // Posts a page end or end record to the queue, which owns it from here
    // on, also when the post fails.
    void PostEndRecord(CMessageQueue& queue, CMessage* pMsg);
    // The assembler's loop; bReaderEnded is set once the reader's end
    // record was taken.
    void AssembleImages(BOOL& bReaderEnded);
    // Takes the reader's records up to its end record, giving its blocks
    // back, so that a reader that goes on never waits for a block.
    void DrainRawQueue();
    // The pair read before the registration adjustment sent its temporary
    // values, kept until the scanner holds it again. Under the device lock.
    struct OwedResistData {
        BOOL bOwed = FALSE;
        int nA = 0;
        int nB = 0;
    } m_OwedResist;
    // Writes the owed pair back; a failure throws the error that tells the
    // user, the pair still owed.
    void WriteBackOwedResistData();
    // Reads the flash under a written block back and compares it.
    void ReadBackAndCompare(const CAddressData& written);

    BOOL BeginReadPage();
    void EndReadPage();
    void PostReadEnd();
    // Whole lines of the pending bytes followed by the block's into a line
    // image; what is left of both becomes the pending bytes. Null when the
    // line image cannot be made: the pending bytes are then as they were.
    CMessageImage* MakeLineImage(const CSetting& setting, CMsgBuffer& pending, const CMsgBuffer& block);
};
