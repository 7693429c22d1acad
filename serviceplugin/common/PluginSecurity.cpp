/*
 * Builds a protected DACL inside the object, giving SYSTEM and the Administrators fullRights and
 * Authenticated Users userRights. It then builds a security descriptor and attributes that point
 * at that DACL. Copying is deleted because a copy would still point into the original's buffers.
 */
#include "PluginSecurity.h"

CPluginSecurity::CPluginSecurity(DWORD fullRights, DWORD userRights)
{
    ZeroMemory(&m_sa, sizeof m_sa);
    const WELL_KNOWN_SID_TYPE types[3] = {WinLocalSystemSid, WinBuiltinAdministratorsSid, WinAuthenticatedUserSid};
    const DWORD rights[3] = {fullRights, fullRights, userRights};
    // Any failing step returns with m_bValid still false, so Attributes() answers null.
    if (!InitializeAcl(reinterpret_cast<PACL>(m_acl), sizeof m_acl, ACL_REVISION))
        return;
    for (int i = 0; i < 3; ++i) {
        DWORD cb = SECURITY_MAX_SID_SIZE;
        if (!CreateWellKnownSid(types[i], NULL, m_sids[i], &cb) ||
            !AddAccessAllowedAce(reinterpret_cast<PACL>(m_acl), ACL_REVISION, rights[i], m_sids[i]))
            return;
    }
    if (!InitializeSecurityDescriptor(&m_sd, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&m_sd, TRUE, reinterpret_cast<PACL>(m_acl), FALSE) ||
        !SetSecurityDescriptorControl(&m_sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return;
    m_sa.nLength = sizeof m_sa;
    m_sa.lpSecurityDescriptor = &m_sd;
    m_sa.bInheritHandle = FALSE;
    m_bValid = true;
}
