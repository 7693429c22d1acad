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

    // ---- registration: see servicetool/adjust/RegistAdjustment.cpp and
    // OwedResistData.cpp ------------------------------------------------
    // Measures a dark chart's edges and stores the two corrections; any
    // error after the stored pair was read writes that pair back first.
    // When that write fails too, the pair stays owed (below) and the error,
    // the first one with its own sense, says in its detail that the scanner
    // still holds the temporary values.
    void RegistAdjustment();
    // One threaded 8-bit grey scan of a whole page; FALSE without a page.
    BOOL ReadRegistImage(CImage& image);

    // Every adjustment the tool runs, whichever box runs it, goes through
    // here on that box's worker: a registration pair an earlier run still
    // owes is settled first, so that no adjustment measures on the
    // temporary values. What the adjustment returns is handed back.
    template <class TAdjustment>
    auto RunAdjustment(TAdjustment&& adjustment) -> decltype(adjustment())
    {
        SettleOwedResistData();
        return adjustment();
    }
    // Settles a pair the registration adjustment still owes. The pair goes
    // back only over what that run sent: a pair written since, another
    // serial number or another pair on the scanner drops the debt (debug
    // log) and nothing is written. In the boot program it stays owed. A
    // device error leaves it owed and is thrown with the temporary values
    // named in its detail.
    void SettleOwedResistData();
    // TRUE while a pair is owed and no pair was written since.
    BOOL OwesResistData();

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
    // What a registration adjustment owes the scanner should it fail and
    // its stored pair not go back: that pair, the pairs the run sent (its
    // temporary values and its corrections), the unit's serial number, and
    // the scanner's count of pairs taken when the debt arose.
    struct OwedResistData {
        BOOL bOwed = FALSE;
        int nA = 0;
        int nB = 0;
        std::vector<std::pair<int, int>> sent;
        BOOL bSerialKnown = FALSE;
        CString strSerial;
        DWORD nResistWrites = 0;
    };
    // Under the device lock.
    OwedResistData m_OwedResist;
    // What the run will owe should it fail: the stored pair it read, and
    // the serial number of the unit holding it.
    OwedResistData NoteStoredResistData(int nA, int nB);
    // The run's pair to the scanner, noted as sent first: the scanner may
    // take it and leave before it answers.
    void SendRunResistData(OwedResistData& owed, int nA, int nB);
    // The stored pair back after a failed run; when the scanner does not
    // take it, it is owed and error (the run's, when a device error ended
    // it) says so.
    void GiveBackStoredResistData(OwedResistData& owed, CCmdError* pError);
    void DropOwedResistData(const char* pszWhy);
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
