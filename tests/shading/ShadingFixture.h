#pragma once
// The adjustment fixture with an application object, so that the profile
// entries the shading capture reads can be set per test.
#include "AdjustFixture.h"

#include "WinApp.h"

#include <string>

class ShadingTest : public AdjustTest {
protected:
    void SetUp() override
    {
        AdjustTest::SetUp();
        if (HasFatalFailure())
            return;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_key = std::string("TxShadingTests\\") + info->name() + "." + std::to_string(GetCurrentProcessId());
        RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + m_key).c_str());
        m_app = new CWinApp("K480IITool");
        m_app->SetRegistryKey(m_key.c_str());
    }

    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
        if (!m_key.empty())
            RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + m_key).c_str());
        AdjustTest::TearDown();
    }

    void SetProfile(const char* pszEntry, int nValue) { m_app->WriteProfileInt("Scanner", pszEntry, nValue); }

    // The progress texts posted so far, oldest first.
    std::vector<std::string> TakeProgress()
    {
        std::vector<std::string> out;
        while (CMessage* m = scanner->PeekProgress()) {
            std::unique_ptr<CMessage> owned(m);
            if (CMessageString* text = dynamic_cast<CMessageString*>(m))
                out.push_back((const char*)*text);
        }
        return out;
    }

    CWinApp* m_app = nullptr;
    std::string m_key;
};
