/*
 * Builds the checker wizard on the stack, with every page sharing one result set. Only the pages
 * whose bit is in nPages are added, in a fixed order, and the final page always comes last. The
 * sheet then runs modally.
 */
#include "CheckerWizard.h"

#include "CheckerPropSheet.h"
#include "PspCmosCheckDlg.h"
#include "PspFinalPageDlg.h"
#include "PspFirmwareVersionCheckDlg.h"
#include "PspMotorCheckDlg.h"
#include "PspSensorCheckDlg.h"
#include "PspUssCheckDlg.h"
#include "ResultSet.h"
#include "ScannerParvane.h"

void RunCheckerWizard(CWnd* pParent, LPCSTR pszTitle, unsigned nPages)
{
    {
        CResultSet results;
        CPspSensorCheckDlg sensor(&results);
        CPspUssCheckDlg ultrasonic(&results);
        CPspMotorCheckDlg motor(&results);
        CPspCmosCheckDlg cmos(&results);
        CPspFirmwareVersionCheckDlg firmware(&results);
        CPspFinalPageDlg final(&results);
        CCheckerPropSheet sheet(nullptr, pParent);
        sheet.m_psh.dwFlags |= PSH_WIZARD;
        if (pszTitle)
            sheet.SetTitle(pszTitle, PSH_PROPTITLE);
        const struct {
            unsigned bit;
            CCheckTemplatePropertyPage* page;
        } pages[] = {
            {CheckerSensorPage, &sensor},
            {CheckerUltrasonicPage, &ultrasonic},
            {CheckerMotorPage, &motor},
            {CheckerCmosPage, &cmos},
            {CheckerFirmwarePage, &firmware},
        };
        // The table fixes the order whatever the bits. For example, nPages 5 (1 | 4) adds the
        // sensor and motor pages, then the final page.
        for (const auto& p : pages)
            if (nPages & p.bit)
                sheet.AddPage(p.page);
        sheet.AddPage(&final);
        sheet.DoModal();
    }
    AfxGetScanner()->CmdClearKeyBuffer();
}
