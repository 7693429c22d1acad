#pragma once
// A dialog test on the emulated scanner whose current folder, where the
// tool writes its relative files, is a folder under /tmp of its own.
#include "DeviceDialogFixture.h"
#include "HostTool.h"

class WorkFolderTest : public DeviceDialogTest {
protected:
    explicit WorkFolderTest(const char* name) : folder(name) {}

    void SetUp() override
    {
        DeviceDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        GetCurrentDirectoryA(MAX_PATH, m_oldDir);
        ASSERT_TRUE(SetCurrentDirectoryA(folder.winPath.c_str()));
    }

    void TearDown() override
    {
        SetCurrentDirectoryA(m_oldDir);
        DeviceDialogTest::TearDown();
    }

    SharedFolder folder;
    char m_oldDir[MAX_PATH] = {};
};
