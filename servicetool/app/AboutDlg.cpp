#include "AboutDlg.h"
#include "AfxMessageBox.h"
#include "Localization.h"
#include "TranslateDialog.h"
#include "VersionInfo.h"
#include "WinApp.h"

CAboutDlg::CAboutDlg(CWnd* pParentWnd) : CDialog(IDD, pParentWnd), m_strModulePath(GetModuleFilePath()) {}

CString MakeAboutVersionText(const char* pszTemplateText, const char* pszFileVersion)
{
    CString text(pszTemplateText ? pszTemplateText : "");
    // Every occurrence of the older model text is replaced. "TX-K480/K-480 Service" becomes
    // "TX-K480II/K-480II Service", followed by a space and the version.
    text.Replace("TX-K480/K-480", "TX-K480II/K-480II");
    text += " ";
    text += pszFileVersion ? pszFileVersion : "";
    return text;
}

CString MakeAboutCopyrightText(const char* pszLegalCopyright)
{
    CString text(pszLegalCopyright ? pszLegalCopyright : "");
    text.Replace("Copyright", "");
    text.Replace("CopyRight", "");
    text.Replace("COPYRIGHT", "");
    text.Trim(" ");
    return text;
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    const DWORD attributes = m_strModulePath.IsEmpty() ? INVALID_FILE_ATTRIBUTES
                                                        : GetFileAttributesA(m_strModulePath);
    // A path that does not exist or names a directory gives no version data, so the dialog closes
    // before reading any.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        AfxMessageBox(TranslateString(
                          "Error, can not get version infomaton, cause garbled full path to application."),
                      MB_OK);
        EndDialog(IDCANCEL);
        return FALSE;
    }

    if (const char* pszAppName = AfxGetAppName())
        SetWindowText(pszAppName);

    CString model;
    // The resource's own text is the template, so the model name comes from the dialog resource
    // rather than from code.
    GetDlgItemText(IDC_ABOUT_VERSION, model);
    SetDlgItemText(IDC_ABOUT_VERSION, MakeAboutVersionText(model, GetFileVersionText(m_strModulePath)));
    SetDlgItemText(IDC_ABOUT_COPYRIGHT, MakeAboutCopyrightText(GetFileCopyrightText(m_strModulePath)));

    // Translation runs after all texts are set, as the last step before the dialog shows.
    TranslateDialog(this);
    return TRUE;
}
