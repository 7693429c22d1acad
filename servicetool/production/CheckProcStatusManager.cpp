/*
 * Forwards a worker's status texts to its page's queue, returning 0 when no page is set. A list of
 * lines is translated one entry at a time and posted again after each entry.
 */
#include "CheckProcStatusManager.h"
#include "CheckTemplatePropertyPage.h"
#include "Localization.h"

int CCheckProcStatusManager::PostStatus(const char* pszText)
{
    if (!m_pPage)
        return 0;
    return m_pPage->QueueStatus(pszText);
}

void CCheckProcStatusManager::PostStatusLines(const char* const* ppszLines)
{
    CString text;
    for (; ppszLines && *ppszLines; ++ppszLines) {
        text += TranslateString(*ppszLines);
        text += "\r\n";
        // Each post holds every line so far: entries "A" and "B" post "A\r\n", then "A\r\nB\r\n".
        PostStatus(text);
    }
}
