/*
 * Reads through a 4096-byte read-ahead buffer, m_buf, with the cursor m_pos. In text mode it drops
 * a CR that precedes an LF when reading and puts a CR before each LF when writing. Writes, seeks
 * and SetLength first seek back over unread buffered bytes, so the handle's position matches what
 * the caller has consumed.
 */
#include "StdioFile.h"
#include <cstring>

namespace {
const UINT kReadAhead = 4096;
}

CStdioFile::CStdioFile(const char* pszFileName, UINT nOpenFlags)
{
    // Open reports into e; a heap copy is thrown as CFileException* for the catcher to Delete.
    CFileException e;
    if (!Open(pszFileName, nOpenFlags, &e))
        throw new CFileException(e);
}

BOOL CStdioFile::Open(const char* pszFileName, UINT nOpenFlags, CFileException* pError)
{
    m_buf.clear();
    m_pos = 0;
    m_bText = (nOpenFlags & typeBinary) == 0;
    // The type bits are stripped so CFile::Open gets only mode and share flags.
    return CFile::Open(pszFileName, nOpenFlags & ~(UINT)(typeText | typeBinary), pError);
}

bool CStdioFile::Fill()
{
    m_buf.resize(kReadAhead);
    m_pos = 0;
    // CFile::Read throws on failure; a short read shrinks the buffer, and 0 bytes means end of
    // file.
    UINT got = CFile::Read(m_buf.data(), kReadAhead);
    m_buf.resize(got);
    return got != 0;
}

int CStdioFile::GetByte()
{
    if (m_pos >= m_buf.size() && !Fill())
        return -1;
    return (unsigned char)m_buf[m_pos++];
}

int CStdioFile::PeekByte()
{
    if (m_pos >= m_buf.size() && !Fill())
        return -1;
    return (unsigned char)m_buf[m_pos];
}

void CStdioFile::DropReadAhead()
{
    size_t left = m_buf.size() - m_pos;
    m_buf.clear();
    m_pos = 0;
    // For example, with 4096 bytes read ahead and 10 consumed, this seeks back 4086, so the next
    // write lands after byte 10.
    if (left)
        CFile::Seek(-(LONGLONG)left, current);
}

BOOL CStdioFile::ReadString(CString& rString)
{
    std::string line;
    bool any = false;
    for (;;) {
        int c = GetByte();
        if (c < 0)
            break;
        any = true;
        if (c == '\n')
            break;
        // Only CR LF ends a line early. A lone CR stays in the line, and in binary mode the CR of
        // a CR LF stays in it too.
        if (c == '\r' && m_bText && PeekByte() == '\n') {
            GetByte();
            break;
        }
        line += (char)c;
    }
    rString = CString(line);
    return any ? TRUE : FALSE;
}

char* CStdioFile::ReadString(char* psz, UINT nMax)
{
    if (!psz || nMax == 0)
        return nullptr;
    UINT n = 0;
    bool any = false;
    while (n + 1 < nMax) {
        int c = GetByte();
        if (c < 0)
            break;
        any = true;
        if (c == '\r' && m_bText && PeekByte() == '\n')
            continue;
        psz[n++] = (char)c;
        if (c == '\n')
            break;
    }
    psz[n] = '\0';
    return any ? psz : nullptr;
}

void CStdioFile::WriteString(const char* psz)
{
    if (psz)
        Write(psz, (UINT)strlen(psz));
}

UINT CStdioFile::Read(void* pBuf, UINT nCount)
{
    char* out = (char*)pBuf;
    UINT n = 0;
    while (n < nCount) {
        int c = GetByte();
        if (c < 0)
            break;
        if (c == '\r' && m_bText && PeekByte() == '\n')
            continue;
        out[n++] = (char)c;
    }
    return n;
}

void CStdioFile::Write(const void* pBuf, UINT nCount)
{
    DropReadAhead();
    if (!m_bText) {
        CFile::Write(pBuf, nCount);
        return;
    }
    const char* p = (const char*)pBuf;
    std::string out;
    out.reserve((size_t)nCount + 16);
    for (UINT i = 0; i < nCount; ++i) {
        if (p[i] == '\n')
            out += '\r';
        out += p[i];
    }
    CFile::Write(out.data(), (UINT)out.size());
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom)
{
    DropReadAhead();
    return CFile::Seek(lOff, nFrom);
}

ULONGLONG CStdioFile::GetPosition() const
{
    // The handle position minus the unconsumed read-ahead: after one fill from 0 with 10 bytes
    // taken, 4096 - 4086 = 10.
    return CFile::GetPosition() - (ULONGLONG)(m_buf.size() - m_pos);
}

ULONGLONG CStdioFile::GetLength() const
{
    return CFile::GetLength();
}

void CStdioFile::SetLength(ULONGLONG nNewLen)
{
    DropReadAhead();
    CFile::SetLength(nNewLen);
}

void CStdioFile::Flush()
{
    CFile::Flush();
}

void CStdioFile::Close()
{
    m_buf.clear();
    m_pos = 0;
    CFile::Close();
}

void CStdioFile::Abort()
{
    m_buf.clear();
    m_pos = 0;
    CFile::Abort();
}
