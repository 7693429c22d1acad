/*
 * Reads and rewrites dialog templates in their binary form, both DLGTEMPLATE and the extended
 * form. ParseTemplate walks a buffer through bounds-checked Reader calls into a Layout of offsets,
 * header strings and font fields. Every getter parses again, and SetTemplate copies just the
 * parsed extent into a fixed global block the object owns. Rebuild writes a new header with a
 * changed caption or font, copies menu, class and control records as raw bytes, and swaps the
 * block.
 */
#include "CDialogTemplate.h"
#include "AfxCore.h"
#include <cstring>
#include <string>
#include <vector>

namespace {

// Layout of one template as found in memory (offsets from its start).
struct Layout {
    bool bEx = false;
    size_t cbFixed = 0;      // fixed header: 18 (DLGTEMPLATE) or 26 (EX)
    size_t styleOffset = 0;  // of the style DWORD in the header
    size_t menuClassBegin = 0, menuClassEnd = 0; // menu and class, raw
    std::wstring title;
    bool bFont = false;
    WORD pointSize = 0;
    WORD weight = FW_NORMAL;
    BYTE italic = 0;
    BYTE charset = DEFAULT_CHARSET;
    std::wstring face;
    size_t headerEnd = 0;
    WORD nItems = 0;
    // itemsEnd is the template's size; without controls it equals headerEnd.
    size_t itemsBegin = 0, itemsEnd = 0; // raw control records
};

class Reader {
public:
    Reader(const BYTE* p, size_t cb) : m_p(p), m_cb(cb) {}
    // Each read fails rather than pass the end, and off moves only on success.
    bool Word(size_t& off, WORD& w) const
    {
        if (off + 2 > m_cb)
            return false;
        memcpy(&w, m_p + off, 2);
        off += 2;
        return true;
    }
    bool Dword(size_t& off, DWORD& d) const
    {
        if (off + 4 > m_cb)
            return false;
        memcpy(&d, m_p + off, 4);
        off += 4;
        return true;
    }
    bool Skip(size_t& off, size_t n) const
    {
        // Written as off > m_cb - n so that off + n cannot wrap around.
        if (n > m_cb || off > m_cb - n)
            return false;
        off += n;
        return true;
    }
    // A zero-terminated UTF-16 string.
    bool String(size_t& off, std::wstring* pOut) const
    {
        for (;;) {
            WORD w;
            if (!Word(off, w))
                return false;
            if (w == 0)
                return true;
            if (pOut)
                pOut->push_back((wchar_t)w);
        }
    }
    // Empty (0), an ordinal (FFFF + id) or a string.
    bool StringOrOrdinal(size_t& off) const
    {
        // The first word is read on a copy so that a string starting at off is then read whole.
        size_t probe = off;
        WORD w;
        if (!Word(probe, w))
            return false;
        if (w == 0) {
            off = probe;
            return true;
        }
        if (w == 0xFFFF)
            return Skip(off, 4);
        return String(off, nullptr);
    }

private:
    const BYTE* m_p;
    size_t m_cb;
};

size_t AlignDword(size_t off)
{
    // Rounds up to a multiple of 4: 37 becomes 40.
    return (off + 3) & ~(size_t)3;
}

bool ParseTemplate(const BYTE* p, size_t cb, Layout& lay)
{
    Reader r(p, cb);
    size_t off = 0;
    WORD ver = 0, sig = 0;
    if (!r.Word(off, ver) || !r.Word(off, sig))
        return false;
    // Anything other than version 1 with signature FFFF is read as DLGTEMPLATE, whose first DWORD
    // is the style.
    lay.bEx = ver == 1 && sig == 0xFFFF;
    DWORD style = 0;
    off = 0;
    if (lay.bEx) {
        off = 4 + 4 + 4; // version and signature, help id, extended style
        lay.styleOffset = 12;
        if (!r.Dword(off, style))
            return false;
    } else {
        lay.styleOffset = 0;
        if (!r.Dword(off, style) || !r.Skip(off, 4))
            return false;
    }
    // The item count, then x, y, cx and cy, which stay raw in the fixed header.
    if (!r.Word(off, lay.nItems) || !r.Skip(off, 8))
        return false;
    // That comes to 4+4+2+8 = 18 bytes for the classic form and 12+4+2+8 = 26 for the extended
    // one.
    lay.cbFixed = off;
    lay.menuClassBegin = off;
    if (!r.StringOrOrdinal(off) || !r.StringOrOrdinal(off))
        return false;
    lay.menuClassEnd = off;
    if (!r.String(off, &lay.title))
        return false;
    lay.bFont = (style & DS_SETFONT) != 0;
    if (lay.bFont) {
        if (!r.Word(off, lay.pointSize))
            return false;
        if (lay.bEx) {
            size_t o = off;
            // Weight, italic and charset come before the face; Skip checks the two bytes that are
            // then read directly.
            if (!r.Word(o, lay.weight) || !r.Skip(o, 2))
                return false;
            lay.italic = p[off + 2];
            lay.charset = p[off + 3];
            off = o;
        }
        if (!r.String(off, &lay.face))
            return false;
    }
    lay.headerEnd = off;
    lay.itemsBegin = lay.itemsEnd = off;
    if (lay.nItems == 0)
        return true;
    // Each control record starts on a DWORD boundary.
    lay.itemsBegin = AlignDword(off);
    size_t end = off;
    size_t item = lay.itemsBegin;
    for (WORD i = 0; i < lay.nItems; ++i) {
        item = AlignDword(item);
        // help id, extended style, style, position and size, DWORD id; or
        // style, extended style, position and size, WORD id
        if (!r.Skip(item, lay.bEx ? 24 : 18))
            return false;
        if (!r.StringOrOrdinal(item) || !r.StringOrOrdinal(item))
            return false;
        WORD cbExtra = 0;
        if (!r.Word(item, cbExtra) || !r.Skip(item, cbExtra))
            return false;
        // The end follows the last record, without padding after it.
        end = item;
    }
    lay.itemsEnd = end;
    return true;
}

std::wstring Widen(LPCSTR psz)
{
    std::wstring w;
    if (!psz || !*psz)
        return w;
    // The count includes the terminator, which is cut after conversion: "Arial" gives n = 6 and
    // five characters.
    int n = ::MultiByteToWideChar(CP_ACP, 0, psz, -1, nullptr, 0);
    if (n > 1) {
        w.resize((size_t)n);
        ::MultiByteToWideChar(CP_ACP, 0, psz, -1, &w[0], n);
        w.resize((size_t)n - 1);
    }
    return w;
}

void PutWord(std::vector<BYTE>& v, WORD w)
{
    v.push_back((BYTE)(w & 0xFF));
    v.push_back((BYTE)(w >> 8));
}

void PutString(std::vector<BYTE>& v, const std::wstring& s)
{
    for (wchar_t c : s)
        PutWord(v, (WORD)c);
    PutWord(v, 0);
}

HGLOBAL CopyToGlobal(const void* p, size_t cb)
{
    // With GMEM_FIXED the handle is the memory pointer, so it is used without GlobalLock; a zero
    // size still gets one byte.
    HGLOBAL h = ::GlobalAlloc(GMEM_FIXED, cb ? cb : 1);
    if (h && cb)
        memcpy((void*)h, p, cb);
    return h;
}

} // namespace

CDialogTemplate::CDialogTemplate(const DLGTEMPLATE* pTemplate)
{
    // Resources and our own templates are complete; bound the walk anyway.
    if (pTemplate)
        SetTemplate(pTemplate, 0x10000 * 4);
}

CDialogTemplate::CDialogTemplate(HGLOBAL hTemplate)
{
    if (!hTemplate)
        return;
    SIZE_T cb = ::GlobalSize(hTemplate);
    const DLGTEMPLATE* p = (const DLGTEMPLATE*)::GlobalLock(hTemplate);
    // Sizes above the UINT range are clamped; SetTemplate has copied the block before it is
    // unlocked.
    if (p)
        SetTemplate(p, (UINT)(cb < 0xFFFFFFFFu ? cb : 0xFFFFFFFFu));
    ::GlobalUnlock(hTemplate);
}

CDialogTemplate::~CDialogTemplate()
{
    Free();
}

void CDialogTemplate::Free()
{
    if (m_hTemplate)
        ::GlobalFree(m_hTemplate);
    m_hTemplate = nullptr;
    m_dwTemplateSize = 0;
    m_bSystemFont = FALSE;
}

UINT CDialogTemplate::GetTemplateSize(const DLGTEMPLATE* pTemplate, UINT cbMax)
{
    Layout lay;
    if (!pTemplate || !ParseTemplate((const BYTE*)pTemplate, cbMax, lay))
        return 0;
    // The end of the last control record, which may lie below cbMax; zero means the template could
    // not be read.
    return (UINT)lay.itemsEnd;
}

BOOL CDialogTemplate::SetTemplate(const DLGTEMPLATE* pTemplate, UINT cb)
{
    UINT size = GetTemplateSize(pTemplate, cb);
    if (!size)
        return FALSE;
    // The new block is made before the old one is freed, so a failure keeps the current template.
    HGLOBAL h = CopyToGlobal(pTemplate, size);
    if (!h)
        return FALSE;
    Free();
    m_hTemplate = h;
    m_dwTemplateSize = size;
    Layout lay;
    // Parsed again only to learn whether the template names a font.
    ParseTemplate((const BYTE*)h, size, lay);
    m_bSystemFont = !lay.bFont;
    return TRUE;
}

BOOL CDialogTemplate::Load(LPCSTR lpDialogTemplateID)
{
    HINSTANCE hInst = AfxGetResourceHandle();
    HRSRC hRes = ::FindResourceA(hInst, lpDialogTemplateID, (LPCSTR)RT_DIALOG);
    if (!hRes)
        return FALSE;
    DWORD cb = ::SizeofResource(hInst, hRes);
    HGLOBAL hRsrc = ::LoadResource(hInst, hRes);
    const DLGTEMPLATE* p = hRsrc ? (const DLGTEMPLATE*)::LockResource(hRsrc) : nullptr;
    return p ? SetTemplate(p, cb) : FALSE;
}

BOOL CDialogTemplate::Rebuild(const WCHAR* pszCaption, const WCHAR* pszFace, WORD nFontSize)
{
    if (!m_hTemplate)
        return FALSE;
    const BYTE* p = (const BYTE*)m_hTemplate;
    Layout lay;
    if (!ParseTemplate(p, m_dwTemplateSize, lay))
        return FALSE;

    // Copies the fixed header as it is. A given face adds DS_SETFONT so that the font fields
    // written below are read.
    std::vector<BYTE> out(p, p + lay.cbFixed);
    if (pszFace) {
        DWORD style;
        memcpy(&style, &out[lay.styleOffset], 4);
        style |= DS_SETFONT;
        memcpy(&out[lay.styleOffset], &style, 4);
    }
    out.insert(out.end(), p + lay.menuClassBegin, p + lay.menuClassEnd);
    PutString(out, pszCaption ? std::wstring(pszCaption) : lay.title);
    // The extended font fields keep their old values.
    if (pszFace || lay.bFont) {
        PutWord(out, pszFace ? nFontSize : lay.pointSize);
        if (lay.bEx) {
            PutWord(out, lay.weight);
            out.push_back(lay.italic);
            out.push_back(lay.charset);
        }
        PutString(out, pszFace ? std::wstring(pszFace) : lay.face);
    }
    if (lay.nItems) {
        // The old and new starts are both multiples of 4, so the alignment inside the copied
        // records still holds.
        out.resize(AlignDword(out.size()), 0);
        out.insert(out.end(), p + lay.itemsBegin, p + lay.itemsEnd);
    }

    HGLOBAL h = CopyToGlobal(out.data(), out.size());
    if (!h)
        return FALSE;
    ::GlobalFree(m_hTemplate);
    m_hTemplate = h;
    m_dwTemplateSize = (DWORD)out.size();
    if (pszFace)
        m_bSystemFont = FALSE;
    return TRUE;
}

BOOL CDialogTemplate::SetFont(LPCSTR lpFaceName, WORD nFontSize)
{
    // A null or empty name still writes an empty face, with DS_SETFONT set.
    std::wstring face = Widen(lpFaceName);
    return Rebuild(nullptr, face.c_str(), nFontSize);
}

BOOL CDialogTemplate::GetFont(CString& strFaceName, WORD& nFontSize) const
{
    Layout lay;
    if (!m_hTemplate || !ParseTemplate((const BYTE*)m_hTemplate, m_dwTemplateSize, lay) || !lay.bFont)
        return FALSE;
    strFaceName = lay.face.c_str();
    nFontSize = lay.pointSize;
    return TRUE;
}

BOOL CDialogTemplate::SetCaption(LPCSTR lpszCaption)
{
    // Widen turns null into an empty string, so a null caption clears the title rather than
    // keeping it.
    std::wstring caption = Widen(lpszCaption);
    return Rebuild(caption.c_str(), nullptr, 0);
}

CString CDialogTemplate::GetCaption() const
{
    Layout lay;
    if (!m_hTemplate || !ParseTemplate((const BYTE*)m_hTemplate, m_dwTemplateSize, lay))
        return CString();
    return CString(lay.title.c_str());
}

BOOL CDialogTemplate::IsDialogEx() const
{
    Layout lay;
    return m_hTemplate && ParseTemplate((const BYTE*)m_hTemplate, m_dwTemplateSize, lay) && lay.bEx;
}

int CDialogTemplate::GetItemCount() const
{
    Layout lay;
    if (!m_hTemplate || !ParseTemplate((const BYTE*)m_hTemplate, m_dwTemplateSize, lay))
        return 0;
    return lay.nItems;
}

// The caller owns the block afterwards; m_bSystemFont is left as it was.
HGLOBAL CDialogTemplate::Detach()
{
    HGLOBAL h = m_hTemplate;
    m_hTemplate = nullptr;
    m_dwTemplateSize = 0;
    return h;
}
