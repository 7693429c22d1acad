/*
 * Each test gets a fresh emulated scanner opened through sti.dll's StiCreateInstanceW, plus a
 * blank page dialog, and TearDown releases these in reverse order. SetOpenDevice hands the device
 * to the page operations. Page message boxes go to RecordBox, which logs each box id and returns a
 * scripted answer, IDYES by default. The emulator log is cleared last, so a test sees only its own
 * escapes.
 */
#pragma once
// The emulated scanner opened the way the property page's host opens it
// (system sti.dll, still-image instance, device), and a page dialog with
// the page's control ids.
#include "DeviceChannel.h"
#include "EmuControl.h"
#include "PageDialog.h"
#include "PageOperations.h"
#include "SystemLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline INT_PTR CALLBACK TestPageProc(HWND, UINT msg, WPARAM, LPARAM)
{
    // Returning TRUE only for WM_INITDIALOG lets the dialog manager set default focus; every other
    // message gets default handling.
    return msg == WM_INITDIALOG;
}

class ZdkTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(emu.Load());
        // When m_keepState is true, Reset is skipped and emulator state from earlier tests carries
        // over.
        if (!m_keepState)
            emu.Reset();
        m_hSti = LoadSystemLibrary(L"sti.dll");
        ASSERT_NE(nullptr, m_hSti);
        typedef HRESULT(WINAPI * PFN_Create)(HINSTANCE, DWORD, IStillImageW**, LPUNKNOWN);
        auto create = reinterpret_cast<PFN_Create>(reinterpret_cast<void*>(GetProcAddress(m_hSti, "StiCreateInstanceW")));
        ASSERT_NE(nullptr, create);
        ASSERT_EQ(S_OK, create(GetModuleHandleW(NULL), STI_VERSION, &m_sti, NULL));
        DWORD count = 0;
        LPVOID list = NULL;
        ASSERT_EQ(S_OK, m_sti->GetDeviceList(0, 0, &count, &list));
        // Exactly one device must be listed, so info[0] is the emulated scanner.
        ASSERT_EQ(1u, count);
        auto* info = static_cast<STI_DEVICE_INFORMATIONW*>(list);
        HRESULT hr = m_sti->CreateDevice(info[0].szDeviceInternalName, STI_DEVICE_CREATE_BOTH, &device, NULL);
        // The list is freed before hr is checked, so a failing ASSERT's early return does not leak
        // it.
        LocalFree(list);
        ASSERT_EQ(S_OK, hr);
        SetOpenDevice(device);
        page = CreateDialogParamW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(IDD_TEST_PAGE), NULL, TestPageProc, 0);
        ASSERT_NE(nullptr, page);
        s_answer = IDYES;
        s_boxes.clear();
        g_pfnPageMessageBox = RecordBox;
        emu.ClearLog();
    }

    void TearDown() override
    {
        // Cleared before the device is released, so the page operations stop referring to it
        // first.
        SetOpenDevice(NULL);
        if (page)
            DestroyWindow(page);
        if (device)
            device->Release();
        if (m_sti)
            m_sti->Release();
        if (m_hSti)
            FreeLibrary(m_hSti);
    }

    std::vector<BYTE> Page(BYTE qualifier)
    {
        std::vector<BYTE> p(128);
        // Records a failure without aborting unless all 128 bytes come back.
        EXPECT_EQ(128u, emu.GetPage(0x8C, qualifier, p.data(), 128));
        return p;
    }
    void SetPage(BYTE qualifier, const std::vector<BYTE>& p) { ASSERT_TRUE(emu.SetPage(0x8C, qualifier, p.data(), 128)); }

    std::wstring Text(int id)
    {
        WCHAR t[64] = {};
        // Longer text is truncated to 63 characters.
        GetDlgItemTextW(page, id, t, 64);
        return t;
    }

    std::vector<EmuLogEntry> Escapes()
    {
        return emu.Entries(EMU_LOG_ESCAPE);
    }

    static int RecordBox(HWND, UINT id, LPCWSTR, UINT)
    {
        s_boxes.push_back(id);
        return s_answer;
    }

    // Static because RecordBox is installed as a plain function pointer with no fixture instance.
    static int s_answer;
    static std::vector<UINT> s_boxes;
    bool m_keepState = false;
    CEmuControl emu;
    HMODULE m_hSti = nullptr;
    IStillImageW* m_sti = nullptr;
    IStiDevice* device = nullptr;
    HWND page = nullptr;
};
