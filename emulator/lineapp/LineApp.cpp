// lineapp: stands in for the production application that the factory tool
// starts once a unit is done. It appends one line to the file named by
// TX_LINEAPP_RECORD (else "<its own path>.ran"): "ran " and its command line
// as it got it. Exit code 0, or 1 when the record could not be written.
#include <windows.h>
#include <stdio.h>

int main()
{
    char path[MAX_PATH + 8] = "";
    DWORD n = GetEnvironmentVariableA("TX_LINEAPP_RECORD", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        n = GetModuleFileNameA(nullptr, path, MAX_PATH);
        if (n == 0 || n >= MAX_PATH)
            return 1;
        lstrcatA(path, ".ran");
    }
    FILE* f = fopen(path, "ab");
    if (!f)
        return 1;
    fprintf(f, "ran %s\r\n", GetCommandLineA());
    fclose(f);
    return 0;
}
