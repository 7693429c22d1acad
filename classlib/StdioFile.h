#pragma once
// Line-oriented file. In text mode (the default) a CR LF read from the file
// comes back as LF and every LF written goes out as CR LF, as the C
// runtime's text streams do; typeBinary turns both off.
#include "File.h"
#include <vector>

class CStdioFile : public CFile {
public:
    CStdioFile() = default;
    // Opens or throws a CFileException*.
    CStdioFile(const char* pszFileName, UINT nOpenFlags);

    BOOL Open(const char* pszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;

    // Next line without its line end; FALSE at end of file with nothing read.
    BOOL ReadString(CString& rString);
    // Next line including its "\n", cut to nMax - 1 characters and always
    // terminated; nullptr at end of file with nothing read.
    char* ReadString(char* psz, UINT nMax);
    void WriteString(const char* psz);

    UINT Read(void* pBuf, UINT nCount) override;
    void Write(const void* pBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetPosition() const override;
    ULONGLONG GetLength() const override;
    void SetLength(ULONGLONG nNewLen) override;
    void Flush() override;
    void Close() override;
    void Abort() override;

private:
    // Next byte, -1 at end of file.
    int GetByte();
    int PeekByte();
    bool Fill();
    // Gives back read-ahead bytes to the file position before a write or seek.
    void DropReadAhead();

    bool m_bText = true;
    std::vector<char> m_buf;
    size_t m_pos = 0;
};
