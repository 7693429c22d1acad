// A temporary folder of this test process's own, as TMP and TEMP while the
// object lives: ctest runs test processes side by side, and files the code
// writes under fixed names in the temporary folder would meet otherwise.
#pragma once

#include <windows.h>

#include <string>

class PrivateTempFolder {
public:
    explicit PrivateTempFolder(const char* prefix)
    {
        m_old[0] = Get("TMP");
        m_old[1] = Get("TEMP");
        char dir[MAX_PATH] = "";
        GetTempPathA(MAX_PATH, dir);
        m_dir = std::string(dir) + prefix + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(m_dir.c_str(), nullptr);
        SetEnvironmentVariableA("TMP", m_dir.c_str());
        SetEnvironmentVariableA("TEMP", m_dir.c_str());
    }
    ~PrivateTempFolder()
    {
        SetEnvironmentVariableA("TMP", m_old[0].empty() ? nullptr : m_old[0].c_str());
        SetEnvironmentVariableA("TEMP", m_old[1].empty() ? nullptr : m_old[1].c_str());
        RemoveDirectoryA(m_dir.c_str());
    }
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    const std::string& Path() const { return m_dir; }

private:
    static std::string Get(const char* name)
    {
        char value[MAX_PATH] = "";
        return GetEnvironmentVariableA(name, value, MAX_PATH) ? std::string(value) : std::string();
    }
    std::string m_old[2];
    std::string m_dir;
};
