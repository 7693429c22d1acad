#pragma once
// Security attributes of the objects that the service side shares with the
// user side and with job programs of other accounts (the shared record, the
// job pipes): SYSTEM and the Administrators have full access, Authenticated
// Users the rights given, nobody else anything (no Everyone, no Anonymous).
#include <windows.h>

// Rights of Authenticated Users on the shared record.
const DWORD kRecordUserRights = FILE_MAP_READ | FILE_MAP_WRITE;
// Rights of Authenticated Users on a job pipe: read and write, but not the
// right to add instances of the pipe.
const DWORD kPipeUserRights = (FILE_GENERIC_READ | FILE_GENERIC_WRITE) & ~FILE_CREATE_PIPE_INSTANCE;

class CPluginSecurity {
public:
    // fullRights: the object type's all-access mask for SYSTEM and the
    // Administrators.
    CPluginSecurity(DWORD fullRights, DWORD userRights);
    CPluginSecurity(const CPluginSecurity&) = delete;
    CPluginSecurity& operator=(const CPluginSecurity&) = delete;

    // Null when the descriptor could not be built.
    SECURITY_ATTRIBUTES* Attributes() { return m_bValid ? &m_sa : NULL; }

private:
    SECURITY_ATTRIBUTES m_sa;
    SECURITY_DESCRIPTOR m_sd;
    BYTE m_sids[3][SECURITY_MAX_SID_SIZE];
    BYTE m_acl[512];
    bool m_bValid = false;
};
