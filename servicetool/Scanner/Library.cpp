/*
 * Frees the held module on destruction, on Free, and when Attach takes a different one.
 */
#include "Library.h"

CLibrary::~CLibrary()
{
    Free();
}

void CLibrary::Attach(HMODULE hModule)
{
    if (hModule != m_hModule)
        Free();
    m_hModule = hModule;
}

void CLibrary::Free()
{
    if (m_hModule)
        FreeLibrary(m_hModule);
    m_hModule = NULL;
}
