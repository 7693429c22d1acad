/*
 * Starts the pipe client program as a child process and collects what it prints as whole lines.
 * The child's standard output and error share one anonymous pipe, and its standard input uses a
 * second pipe. ReadAvailable is the only reader: it peeks at the output pipe, reads what is there,
 * splits it on newlines into m_lines and keeps any unfinished tail in m_pending. WaitForLine,
 * Finish and OutputEnds all poll through it. Release writes to the child's input, CloseInput
 * closes that input, and Kill ends the child if it is still running; the destructor calls Kill.
 */
#include "PipeClientProcess.h"
#include "PluginFixture.h"

PipeClientProcess::PipeClientProcess(const std::wstring& pipeName, const std::vector<std::wstring>& steps)
{
    // The handles are inheritable so that CreateProcessW, called with bInheritHandles TRUE, can
    // hand the child its pipe ends.
    SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
    HANDLE outRead = NULL, outWrite = NULL, inRead = NULL, inWrite = NULL;
    if (!CreatePipe(&outRead, &outWrite, &sa, 0))
        return;
    m_hOut.Reset(outRead);
    // The child's write end is owned by a local and closed when the constructor returns. If the
    // parent kept a copy, the pipe would never report ERROR_BROKEN_PIPE and OutputEnds could not
    // see the child end.
    CHandle hOutWrite(outWrite);
    if (!CreatePipe(&inRead, &inWrite, &sa, 0))
        return;
    m_hIn.Reset(inWrite);
    CHandle hInRead(inRead);
    // The parent's own ends are made non-inheritable. A child holding the input's write end would
    // keep its own standard input from ever reaching end of file.
    SetHandleInformation(m_hOut, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(m_hIn, HANDLE_FLAG_INHERIT, 0);
    const std::wstring program = WindowsPath(TX_PIPECLIENT);
    std::wstring cmd = L"\"" + program + L"\" \"" + pipeName + L"\"";
    for (const std::wstring& s : steps)
        cmd += L" " + s;
    STARTUPINFOW si = {sizeof si};
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = hInRead;
    si.hStdOutput = hOutWrite;
    si.hStdError = hOutWrite;
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into the command line buffer, so it gets &cmd[0] rather than
    // c_str(). On failure m_process stays empty and Started() is false.
    if (CreateProcessW(program.c_str(), &cmd[0], NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi))
        m_process.Reset(pi);
    // The child's ends are its own now.
}

PipeClientProcess::~PipeClientProcess()
{
    Kill();
}

void PipeClientProcess::ReadAvailable(DWORD waitMs)
{
    DWORD avail = 0;
    const BOOL peeked = m_hOut.IsValid() && PeekNamedPipe(m_hOut, NULL, 0, NULL, &avail, NULL);
    if (!peeked || avail == 0) {
        // Its last writer gone: the process has ended, and all it wrote was read.
        if (m_hOut.IsValid() && !peeked && GetLastError() == ERROR_BROKEN_PIPE)
            m_bOutputEnded = true;
        Sleep(waitMs);
        return;
    }
    std::string buf(avail, 0);
    DWORD got = 0;
    if (!ReadFile(m_hOut, &buf[0], avail, &got, NULL))
        return;
    m_pending.append(buf.data(), got);
    size_t nl;
    // Worked example: pending "a\r\nb" yields "a" in m_lines, and "b" waits in m_pending until its
    // newline arrives.
    while ((nl = m_pending.find('\n')) != std::string::npos) {
        std::string line = m_pending.substr(0, nl);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        m_lines.push_back(line);
        m_pending.erase(0, nl + 1);
    }
}

bool PipeClientProcess::WaitForLine(const std::string& line, DWORD timeoutMs, bool prefix)
{
    const DWORD start = GetTickCount();
    // Lines that arrived before this call are checked too. The index persists across polls, so
    // each line is compared only once.
    size_t seen = 0;
    for (;;) {
        for (; seen < m_lines.size(); ++seen) {
            if (prefix ? m_lines[seen].compare(0, line.size(), line) == 0 : m_lines[seen] == line)
                return true;
        }
        // The unsigned subtraction still gives the elapsed time after GetTickCount wraps.
        if (GetTickCount() - start > timeoutMs)
            return false;
        ReadAvailable(20);
    }
}

std::vector<std::string> PipeClientProcess::Finish(DWORD timeoutMs)
{
    if (Started())
        WaitForSingleObject(m_process.hProcess, timeoutMs);
    // Whatever is still in the pipe.
    for (int i = 0; i < 5; ++i)
        ReadAvailable(0);
    return m_lines;
}

void PipeClientProcess::Release()
{
    DWORD written = 0;
    WriteFile(m_hIn, "\n", 1, &written, NULL);
}

void PipeClientProcess::ForgetProcess()
{
    m_process.Close();
}

bool PipeClientProcess::OutputEnds(DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!m_bOutputEnded) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        ReadAvailable(20);
    }
    return true;
}

void PipeClientProcess::CloseInput()
{
    // Closing the write end gives the child's standard input end of file.
    m_hIn.Close();
}

void PipeClientProcess::Kill()
{
    // A zero-timeout wait that times out means the process is still running. Only then is it
    // terminated with exit code 9, and then given up to 5 s to finish.
    if (Started() && WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(m_process.hProcess, 9);
        WaitForSingleObject(m_process.hProcess, 5000);
    }
}
